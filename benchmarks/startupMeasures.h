#pragma once

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QStringList>
#include <QTemporaryDir>

#include "app/kestro.h"

// A headless run in its own HOME, where automatic updates reach nowhere.
inline void benchmarkEnvironment(const QTemporaryDir &home)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KESTRO_GUIDE_URL", "http://127.0.0.1:9/");
    qputenv("HOME", home.path().toLocal8Bit());
}

// Runs the event loop until it has nothing left to do and would wait for the
// next event: where a start-up ends for the user.
inline void runUntilIdle()
{
    QEventLoop loop;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    const auto connection
        = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
}

// The floor of a start-up: a bare main window of the same size shown until idle.
inline void bareWindowToIdle(benchmark::State &state)
{
    for (auto _ : state) {
        QMainWindow bare;
        bare.resize(800, 450);
        bare.show();
        runUntilIdle();
        state.PauseTiming();
        bare.hide();
        state.ResumeTiming();
    }
}

// A whole start of the main window with `arguments`, shown until idle.
inline void startupToIdle(benchmark::State &state, const QStringList &arguments)
{
    for (auto _ : state) {
        kestro started(arguments);
        started.show();
        runUntilIdle();
        state.PauseTiming();
        started.hide();
        started.exit();
        state.ResumeTiming();
    }
}
