#include <QApplication>

#include "app/kestro.h"

int main(int argc, char *argv[])
{
    const QStringList arguments = kestro::argumentList(argc, argv);
    QApplication app(argc, argv);

    int result = 0;
    {
        kestro window(arguments);
        if (window.showAtStart())
            window.show();
        result = QApplication::exec();
    }
    return result;
}
