// SPDX-License-Identifier: GPL-3.0-or-later
#include "storedTimes.h"

#include <QFutureWatcher>
#include <QMutexLocker>
#include <QtConcurrent>

#include "store/airTimes.h"
#include "store/localStore.h"
#include "store/storeEvents.h"
#include "store/subscriptionTable.h"

storedTimes::storedTimes(localStore &store, storeEvents &events, const std::atomic<bool> &stop, QObject *parent)
    : QObject(parent)
    , computerZone(airTimes::computerZone)
    , store(store)
    , events(events)
    , stop(stop)
{
}

storedTimes::~storedTimes()
{
    // The run uses the store's lock, which may go with the owner.
    if (watcher)
        watcher->waitForFinished();
}

void storedTimes::follow()
{
    // A store that could not be opened has no rows to move.
    if (stop || !store.database().isOpen())
        return;
    if (running) {
        lookAgain = true;
        return;
    }
    const QByteArray current = computerZone();
    if (!remembered.isEmpty() && current == remembered)
        return;
    running = true;
    QMutex *dbLock = &store.dbLock;
    const std::atomic<bool> *halt = &stop;
    watcher = new QFutureWatcher<airTimes::followResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this] {
        const airTimes::followResult result = watcher->result();
        watcher->deleteLater();
        watcher = nullptr;
        ended(result.zone, result.moved);
    });
    watcher->setFuture(QtConcurrent::run([dbLock, halt, current] {
        threadConnection connection;
        return airTimes::followZone(*dbLock, connection.database(), current, *halt);
    }));
}

bool storedTimes::applyOffset(const QString &name, int minutes)
{
    bool applied = false;
    int subId = 0;
    {
        QMutexLocker lock(&store.dbLock);
        applied = airTimes::setShowOffset(store.database(), name, minutes, QDateTime::currentDateTime());
        const QVector<subscriptionTable::subscriptionRef> subs = applied
            ? subscriptionTable::subscriptionsByName(store.database())
            : QVector<subscriptionTable::subscriptionRef>();
        for (const subscriptionTable::subscriptionRef &sub : subs) {
            if (sub.name == name)
                subId = sub.id;
        }
    }
    if (applied)
        events.announceEpisodes(subId);
    return applied;
}

void storedTimes::ended(const QByteArray &zone, qint64 moved)
{
    running = false;
    // A run cut short or refused by the store is tried again at the next look.
    if (!zone.isEmpty())
        remembered = zone;
    if (moved > 0)
        events.announceEpisodes(0);
    if (lookAgain) {
        lookAgain = false;
        follow();
    }
}
