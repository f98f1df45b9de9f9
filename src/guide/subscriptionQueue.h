// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QMutex>
#include <QSqlDatabase>
#include <QVector>

#include "store/localStore.h"
#include "store/subscriptionTable.h"

// The subscriptions an update cycle has still to start. They are read from
// the store a batch at a time as the cycle asks for the next, so a cycle over
// thousands of subscriptions holds one batch, never the whole list.
class subscriptionQueue
{
public:
    // Rows read from the store at once; tests may change it.
    static inline int batchSize = 64;

    // From the first: the subscriptions stale at `threshold` in rowid order,
    // or every one in name order when `all`.
    void start(const QDateTime &threshold, bool all);
    // Nothing more to start.
    void clear();
    bool all() const { return everyOne; }
    bool exhausted() const { return done && position >= batch.size(); }

    // The next subscription, reading a batch under `lock` when the last one is
    // used up; false when none is left.
    bool next(QSqlDatabase db, QMutex &lock, subscriptionTable::rememberedShow &out);

private:
    QDateTime threshold;
    bool everyOne = false;
    bool done = true;
    // Where the next batch begins: after this rowid, or after this name.
    int afterId = 0;
    QString afterName;
    QVector<subscriptionTable::rememberedShow> batch;
    qsizetype position = 0;
};
