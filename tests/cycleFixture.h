#pragma once

#include <QMutexLocker>
#include <QSqlQuery>
#include <QThreadPool>
#include <QtTest>

#include "guide/guideUpdater.h"
#include "storeFixture.h"

// What the update cycle's tests do to the updater's store, and how they wait
// for a cycle to settle.
namespace cycleFixture {

inline int addSubscription(guideUpdater &data, const QString &name, const QString &cached)
{
    QMutexLocker lock(&data.dbLock);
    QSqlQuery q(data.database());
    q.prepare(QStringLiteral("insert into subscription (name, lastCached) values (?, ?)"));
    q.addBindValue(name);
    q.addBindValue(cached);
    q.exec();
    return q.lastInsertId().toInt();
}

inline QString lastCached(guideUpdater &data, int subId)
{
    return storeRows(
        data.dbLock, data.database(), QStringLiteral("select lastCached from subscription where rowid = %1").arg(subId))
        .value(0);
}

inline void setLastCached(guideUpdater &data, int subId, const QString &value)
{
    QMutexLocker lock(&data.dbLock);
    QSqlQuery q(data.database());
    q.prepare(QStringLiteral("update subscription set lastCached = ? where rowid = ?"));
    q.addBindValue(value);
    q.addBindValue(subId);
    q.exec();
}

// busy() also counts a request that a finished task asked for and that is not
// sent yet, which the pool and the reply list cannot show.
inline bool idle(guideUpdater &data)
{
    return !data.busy() && QThreadPool::globalInstance()->activeThreadCount() == 0;
}

// Nothing outstanding, no task running, and nothing more asked for.
inline void waitIdle(guideUpdater &data, int timeoutMs = 10000)
{
    for (int settled = 0; settled < 3; ++settled) {
        QTRY_VERIFY_WITH_TIMEOUT(idle(data), timeoutMs);
        QTest::qWait(50);
    }
}

} // namespace cycleFixture
