#include <QApplication>

#include "app/kestro.h"
#include "app/singleInstance.h"
#include "store/localStore.h"

int main(int argc, char *argv[])
{
    const QStringList arguments = kestro::argumentList(argc, argv);
    QApplication app(argc, argv);

    // A second start for the same home only brings the first one forward; it
    // must not open the store the first one is writing.
    singleInstance instance(localStore::folderPath());
    if (!instance.claim()) {
        if (instance.askToShow())
            qInfo("Kestro is already running for %s; its window was asked to show.",
                qPrintable(localStore::folderPath()));
        else
            qWarning("Kestro is already running for %s but did not answer.", qPrintable(localStore::folderPath()));
        return 0;
    }

    int result = 0;
    {
        kestro window(arguments);
        window.followInstance(instance);
        window.showAsStarted();
        result = QApplication::exec();
    }
    return result;
}
