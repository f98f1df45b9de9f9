// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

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
