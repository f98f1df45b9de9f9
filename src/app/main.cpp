#include <QApplication>

#include "app/kestro.h"

int main(int argc, char *argv[])
{
    // Only the first three arguments after the program name are looked at.
    QStringList arguments;
    for (int i = 1; i < argc && i <= 3; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QApplication app(argc, argv);
    // The program lives in the tray: closing a dialog while the window is
    // hidden must not end it. Only exit() does.
    QApplication::setQuitOnLastWindowClosed(false);

    int result = 0;
    {
        kestro window(arguments);
        if (window.showAtStart())
            window.show();
        result = QApplication::exec();
    }
    return result;
}
