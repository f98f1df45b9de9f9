// SPDX-License-Identifier: GPL-3.0-or-later
// A start of the program, or of a bare Qt window for comparison, that writes
// one byte to its output as soon as its event loop first runs idle, then ends:
// what bench_startup times, process start included, shutdown not. "startupProbe bare" shows an empty main window;
// "startupProbe" starts Kestro as main() does, quiet, and shows its window.
#include <QApplication>
#include <QMainWindow>

#include <cstring>

#include <unistd.h>

#include "app/appCore.h"
#include "app/kestro.h"
#include "app/singleInstance.h"
#include "startupMeasures.h"
#include "store/localStore.h"

int main(int argc, char *argv[])
{
    const bool bare = argc > 1 && std::strcmp(argv[1], "bare") == 0;
    QApplication app(argc, argv);
    if (bare) {
        QMainWindow window;
        window.resize(800, 450);
        window.show();
        runUntilIdle();
        return write(STDOUT_FILENO, "i", 1) == 1 ? 0 : 1;
    }
    singleInstance instance(localStore::folderPath());
    if (!instance.claim())
        return 1;
    appCore core;
    kestro window(core, { QStringLiteral("-quiet") });
    window.followInstance(instance);
    window.show();
    runUntilIdle();
    return write(STDOUT_FILENO, "i", 1) == 1 ? 0 : 1;
}
