// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "app/appCore.h"
#include "app/kestro.h"
#include "generatedCore.h"
#include "guide/guideUpdater.h"
#include "startupMeasures.h"

// Runs the registered benchmarks against a main window over a generated store
// of 300 shows with 300 episodes each, in a temporary HOME. `prepare` runs once
// the store is filled.
inline int runOnGeneratedStore(int argc, char **argv, kestro *&window, const std::function<void()> &prepare = {})
{
    QTemporaryDir home;
    benchmarkEnvironment(home);
    QApplication app(argc, argv);

    auto core = std::make_unique<appCore>();
    auto mainWindow = std::make_unique<kestro>(*core, QStringList { QStringLiteral("-quiet") });
    window = mainWindow.get();
    fillGeneratedCore(*core);
    if (prepare)
        prepare();
    return runRegisteredBenchmarks(argc, argv);
}

// The window shown at 1200 by 800 pixels on the All view of the generated
// store, laid out; then `more`, before the events are run.
inline void showAllView(kestro *window, const std::function<void()> &more = {})
{
    window->resize(1200, 800);
    window->show();
    window->parts().actionAll->setChecked(true);
    if (more)
        more();
    QCoreApplication::processEvents();
}
