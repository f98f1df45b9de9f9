// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "app/appCore.h"
#include "generatedStore.h"
#include "startupMeasures.h"

// Fills the store `core` opened with 300 shows of 300 episodes each.
inline void fillGeneratedCore(appCore &core)
{
    QMutexLocker lock(&core.dbLock());
    fillGeneratedStore(core.store().database(), 300, 300);
}

inline int runRegisteredBenchmarks(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Runs the registered benchmarks against the application core alone, no
// window, over the same generated store as runOnGeneratedStore, in a
// temporary HOME. `prepare` runs once the store is filled.
inline int runOnGeneratedCore(int argc, char **argv, appCore *&core, const std::function<void()> &prepare = {})
{
    QTemporaryDir home;
    benchmarkEnvironment(home);
    QCoreApplication app(argc, argv);

    auto ownedCore = std::make_unique<appCore>();
    core = ownedCore.get();
    fillGeneratedCore(*core);
    if (prepare)
        prepare();
    return runRegisteredBenchmarks(argc, argv);
}
