// SPDX-License-Identifier: GPL-3.0-or-later
#include "storedTimes.h"

#include <QFutureWatcher>
#include <QMutexLocker>
#include <QtConcurrent>

#include "store/airTimes.h"
#include "store/localStore.h"
#include "store/settingsTable.h"
#include "store/storeEvents.h"
#include "store/storeTransaction.h"
#include "store/subscriptionTable.h"

// Moves the stored air times to the computer's clock, one background run at a time. follow()
// compares the zones and starts a run on a pool thread; the watcher brings its result back to
// ended(), which notes the zone, announces moved rows and looks again if asked meanwhile. The
// members have no lock, so calls belong on this object's own thread; the run shares only the
// store's lock and the stop flag.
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

localZone storedTimes::clock() const
{
    return rowsOn.isEmpty() ? localZone::named(computerZone()) : localZone::named(rowsOn);
}

void storedTimes::follow()
{
    // A store that could not be opened has no rows to move.
    if (stop || !store.database().isOpen())
        return;
    const QByteArray current = computerZone();
    lastSeen = current;
    if (running) {
        lookAgain = true;
        return;
    }
    // Only a completed run fills `remembered`, so the first look, or one after a failed run, goes
    // on even in an unchanged zone.
    if (!remembered.isEmpty() && current == remembered)
        return;
    if (rowsOn.isEmpty()) {
        // None remembered: the rows are on the computer's clock already.
        QMutexLocker lock(&store.dbLock);
        rowsOn = settingsTable::readText(store.database(), setting::localZone).toUtf8();
        if (rowsOn.isEmpty())
            rowsOn = current;
    }
    moving = rowsOn != current;
    running = true;
    QMutex *dbLock = &store.dbLock;
    const std::atomic<bool> *halt = &stop;
    watcher = new QFutureWatcher<airTimes::followResult>(this);
    // Connected before setFuture, so that even a very quick run's end is noticed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this] {
        const airTimes::followResult result = watcher->result();
        // We are inside the watcher's own signal, so it can't be deleted here. It is cleared
        // before ended(), which may start a run with a new one.
        watcher->deleteLater();
        watcher = nullptr;
        ended(result.zone, result.moved);
    });
    watcher->setFuture(QtConcurrent::run([dbLock, halt, current] {
        threadConnection connection;
        return airTimes::followZone(*dbLock, connection.database(), current, *halt);
    }));
}

bool storedTimes::applyOffset(const QString &name, int minutes, storeProblem *refusal)
{
    if (!airTimes::offsetAllowed(minutes))
        return false;
    storeProblem problem;
    int subId = 0;
    {
        // The block frees the lock before the event goes out, so listeners can take it.
        QMutexLocker lock(&store.dbLock);
        QSqlDatabase db = store.database();
        problem = storeTransaction::runBriefly(
            db, [&] { return airTimes::offsetShow(db, name, minutes, QDateTime::currentDateTime()); });
        if (!problem)
            subId = subscriptionTable::idOf(db, name).value_or(0);
    }
    if (problem) {
        if (refusal)
            *refusal = problem;
        return false;
    }
    events.announceEpisodes(subId);
    return true;
}

void storedTimes::ended(const QByteArray &zone, qint64 moved)
{
    running = false;
    moving = false;
    // A run cut short or refused by the store is tried again at the next look.
    if (!zone.isEmpty()) {
        remembered = zone;
        rowsOn = zone;
    }
    if (moved > 0)
        events.announceEpisodes(0);
    if (lookAgain) {
        lookAgain = false;
        follow();
    }
    if (settled() && !running)
        emit rowsSettled();
}
