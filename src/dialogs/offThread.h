// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent>

#include <utility>

// Runs `task` on the global thread pool and hands the value it returns to
// `done` on `owner`'s thread, unless `owner` is gone by then. The task gets
// plain values, never widgets.
template<typename Task, typename Done> void runOffThread(QObject *owner, Task task, Done done)
{
    using value = decltype(task());
    auto *watcher = new QFutureWatcher<value>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner, [watcher, done] {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(std::move(task)));
}
