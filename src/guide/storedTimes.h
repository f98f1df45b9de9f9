// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

#include "store/airTimes.h"
#include "store/storeProblem.h"
#include "tz/localZone.h"

template<typename T> class QFutureWatcher;
class localStore;
class storeEvents;

// Keeps the stored local times on the computer's clock. Asked at start and at
// every minute tick, it compares the zone the rows were worked out for with
// the computer's and, when they differ (or at the first look, when rows an
// older program stored still lack their instant), works the rows out again on
// a pool thread with a connection of its own. A show's offset is applied here
// too. Either way the store's events announce the moved rows.
class storedTimes : public QObject
{
    Q_OBJECT

public:
    // `stop` cuts a run short when the program ends; moved rows are announced on `events`.
    storedTimes(localStore &store, storeEvents &events, const std::atomic<bool> &stop, QObject *parent = nullptr);
    ~storedTimes() override;

    // Starts a run off this thread when the computer's zone is not the one
    // the rows are on; a call during a run looks again once it ends. The
    // first look reads which zone the store's rows are on.
    void follow();
    // Gives the subscription `name` the air-time offset `minutes` and moves
    // its converted rows at once; false, with nothing changed, when the
    // offset is beyond two days or the store refused it. The user waits for
    // it: another program's lock is waited out only briefly
    // (storeTransaction::runBriefly), and `refusal` gets what refused it.
    bool applyOffset(const QString &name, int minutes, storeProblem *refusal = nullptr);
    // Whether a run is under way.
    bool busy() const { return running; }
    // The zone the rows are known to be on; empty before the first run ends.
    QByteArray zone() const { return remembered; }
    // The clock the stored rows are on now, as the last look found it (the
    // computer's before the first look).
    localZone clock() const;
    // Whether the rows are on the computer's clock as the last look saw it:
    // false from a look that saw the zone move until the run that moves the
    // rows has ended, so nothing compares the new clock with old rows.
    bool settled() const { return !rowsOn.isEmpty() && rowsOn == lastSeen && !moving; }

    // Where the computer's zone is read; tests may change it.
    std::function<QByteArray()> computerZone;

signals:
    // A run moved the rows to the computer's clock: what is due on it can
    // be looked for.
    void rowsSettled();

private:
    void ended(const QByteArray &zone, qint64 moved);

    localStore &store;
    storeEvents &events;
    const std::atomic<bool> &stop;
    QByteArray remembered;
    // The zone the rows are on and the computer's at the last look.
    QByteArray rowsOn;
    QByteArray lastSeen;
    // A run is moving the rows to another zone.
    bool moving = false;
    bool running = false;
    bool lookAgain = false;
    QFutureWatcher<airTimes::followResult> *watcher = nullptr;
};
