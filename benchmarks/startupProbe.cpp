// SPDX-License-Identifier: GPL-3.0-or-later
// A start of the program, or of a bare Qt window for comparison, that writes
// one byte to its output as soon as its event loop first runs idle, then ends:
// what bench_startup times, process start included, shutdown not. "startupProbe bare" shows an empty main window;
// "startupProbe bareTray" a main window with a six-column tree view and a tray icon, Kestro's kind of window;
// "startupProbe" starts Kestro as main() does, quiet, and shows its window. "startupProbe settled" starts Kestro
// the same way, waits until its every thread has settled and writes the processor time the process used, in
// microseconds, instead of the byte.
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QSystemTrayIcon>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <cstring>

#include <sys/resource.h>
#include <unistd.h>

#include "app/appCore.h"
#include "app/kestro.h"
#include "app/singleInstance.h"
#include "startupMeasures.h"
#include "store/localStore.h"

namespace {

int idleByte()
{
    return write(STDOUT_FILENO, "i", 1) == 1 ? 0 : 1;
}

// The processor time of every thread the process ran, those that ended too.
long long processorMicroseconds()
{
    rusage used {};
    getrusage(RUSAGE_SELF, &used);
    return (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1000000LL + used.ru_utime.tv_usec + used.ru_stime.tv_usec;
}

// Runs the event loop until the calendar file is written and the pool and the
// start copy's check have nothing left to do.
void settle(appCore &core)
{
    QElapsedTimer waited;
    waited.start();
    while ((core.calendar().busy() || QThreadPool::globalInstance()->activeThreadCount() > 0)
        && waited.elapsed() < 60000) {
        QEventLoop pause;
        QTimer::singleShot(20, &pause, &QEventLoop::quit);
        pause.exec();
    }
    core.settle();
    runUntilIdle();
}

} // namespace

int main(int argc, char *argv[])
{
    const char *mode = argc > 1 ? argv[1] : "";
    QApplication app(argc, argv);
    if (std::strcmp(mode, "bare") == 0) {
        QMainWindow window;
        window.resize(800, 450);
        window.show();
        runUntilIdle();
        return idleByte();
    }
    if (std::strcmp(mode, "bareTray") == 0) {
        QMainWindow window;
        QStandardItemModel model(0, 6);
        model.setHorizontalHeaderLabels({ QStringLiteral("Show"), QStringLiteral("Network"), QStringLiteral("No."),
            QStringLiteral("Title"), QStringLiteral("Airdate"), QStringLiteral("Airtime") });
        auto *view = new QTreeView(&window);
        view->setModel(&model);
        window.setCentralWidget(view);
        QSystemTrayIcon tray;
        tray.show();
        window.resize(800, 450);
        window.show();
        runUntilIdle();
        return idleByte();
    }
    singleInstance instance(localStore::folderPath());
    if (!instance.claim())
        return 1;
    appCore core;
    kestro window(core, { QStringLiteral("-quiet") });
    window.followInstance(instance);
    window.show();
    runUntilIdle();
    if (std::strcmp(mode, "settled") != 0)
        return idleByte();
    settle(core);
    const QByteArray used = QByteArray::number(processorMicroseconds()) + '\n';
    return write(STDOUT_FILENO, used.constData(), size_t(used.size())) == used.size() ? 0 : 1;
}
