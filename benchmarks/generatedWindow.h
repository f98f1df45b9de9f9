// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "app/appCore.h"
#include "app/kestro.h"
#include "generatedStore.h"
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
    {
        QMutexLocker lock(&window->updater()->dbLock);
        fillGeneratedStore(window->updater()->database(), 300, 300);
    }
    if (prepare)
        prepare();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
