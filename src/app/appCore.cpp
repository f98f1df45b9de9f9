// SPDX-License-Identifier: GPL-3.0-or-later
#include "appCore.h"

#include <QMutexLocker>
#include <QThreadPool>

#include "app/storeMessages.h"
#include "store/settingsTable.h"
#include "store/storedForms.h"

appCore::appCore(QObject *parent)
    : QObject(parent)
    , openProblem(storeFile.open())
    , cycle(storeFile, localZone::tables(), changes)
    , timeKeeper(storeFile, changes, cycle.shuttingDown)
    , calendarFile(storeFile.dbLock)
{
    // The calendar is written from the rows: it follows every write of them,
    // each stored subscription of a cycle included.
    for (const auto written : { &storeEvents::subscriptionsRemoved, &storeEvents::networksChanged,
             &storeEvents::settingsChanged, &storeEvents::storeReplaced })
        connect(&changes, written, &calendarFile, &calendarWriter::storeTimesChanged);
    connect(&changes, &storeEvents::episodesStored, &calendarFile, &calendarWriter::storeTimesChanged);
    // A store that could not be opened has nothing to give the calendar.
    if (!openProblem) {
        QMutexLocker lock(&storeFile.dbLock);
        calendarFile.writeIfOutdated(storeFile.database(), storeFile.endedCleanly());
    }
}

appCore::~appCore()
{
    settle();
}

announcements::message appCore::announceDue(
    const QDateTime &now, int delayMinutes, bool before, const QString &timeFormat)
{
    // Rows on their way to another clock read right on neither.
    if (!timeKeeper.settled())
        return {};
    QMutexLocker lock(&storeFile.dbLock);
    return ticks.announce(storeFile.database(), timeKeeper.clock(), now, delayMinutes, before, timeFormat);
}

::storeProblem appCore::markWatched(const markTable::episodeKey &key, markReach reach, bool watched)
{
    QSet<int> written;
    ::storeProblem refusal;
    {
        QMutexLocker lock(&storeFile.dbLock);
        QSqlDatabase db = storeFile.database();
        // Aired as the schedule reads it, on the clock the rows are on.
        const QString now = storedForms::momentText(timeKeeper.clock().now());
        QVector<markTable::episodeKey> keys { key };
        if (reach == markReach::upToHere)
            keys = markTable::upToHere(db, key, now);
        else if (reach == markReach::season)
            keys = markTable::seasonOf(db, key, now);
        if (keys.isEmpty())
            return {};
        refusal = markTable::setWatched(db, keys, watched, QDateTime::currentDateTimeUtc(), &written);
    }
    if (refusal)
        return refusal;
    for (const int subId : std::as_const(written))
        emit changes.marksChanged(subId);
    return {};
}

void appCore::settle()
{
    storeFile.backup.settle();
    QThreadPool::globalInstance()->waitForDone();
}

QString appCore::restoreBackup(QString *keptAs)
{
    {
        QMutexLocker lock(&storeFile.dbLock);
        openProblem = storeFile.restoreBackup(keptAs);
        if (!openProblem)
            cycle.chooseSource(settingsTable::readText(storeFile.database(), setting::guideSource));
    }
    if (!openProblem)
        emit changes.storeReplaced();
    return storeProblem();
}

QString appCore::storeProblem() const
{
    return storeMessages::text(openProblem);
}
