// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include "app/announcements.h"
#include "calendar/calendarWriter.h"
#include "guide/guideUpdater.h"
#include "guide/posterStore.h"
#include "guide/storedTimes.h"
#include "store/localStore.h"
#include "store/markTable.h"
#include "store/storeEvents.h"
#include "tz/localZone.h"
#include "tz/timezoneConverter.h"

// What Kestro keeps and the work on it, without a widget: the store, the
// time-zone engine, the store's events, the update cycle, the time keeper and
// the calendar file. main() builds it and then the window around it; a test
// that needs the store builds it alone.
class appCore : public QObject
{
    Q_OBJECT

public:
    // Opens the store (storeProblem() says what went wrong) and, when it
    // opened, brings the calendar file up to date.
    explicit appCore(QObject *parent = nullptr);
    // settle(), then the cycle, the time keeper and the calendar go before
    // the store they use.
    ~appCore() override;

    localStore &store() { return storeFile; }
    QMutex &dbLock() { return storeFile.dbLock; }
    // The one set of zone tables, shared with the computer's clock.
    const timezoneConverter &converter() const { return localZone::tables(); }
    storeEvents &events() { return changes; }
    guideUpdater &updater() { return cycle; }
    storedTimes &times() { return timeKeeper; }
    calendarWriter &calendar() { return calendarFile; }
    // Show posters, for whatever shows them.
    posterStore &posters() { return posterFiles; }

    // What went wrong opening the store, in the user's words
    // (app/storeMessages.h); empty when nothing did. Worded when asked, in
    // the language installed after the store told which one.
    QString storeProblem() const;
    // Restore Backup: puts the store's backup copy in place of a store that
    // could not be used and opens it; the new storeProblem(). `keptAs` gets
    // where the unusable file went. Everything the store holds is then new.
    QString restoreBackup(QString *keptAs = nullptr);

    // What the minute tick announces at the instant `now` (see
    // announcements::ticker), marked announced: nothing while the time
    // keeper is moving the rows to the computer's clock, then on that clock.
    announcements::message announceDue(const QDateTime &now, int delayMinutes, bool before, const QString &timeFormat);
    // Notifications were off: what passed meanwhile is not announced later.
    void forgetAnnounced() { ticks.forget(); }

    // What a mark reaches besides the episode itself.
    enum class markReach
    {
        episode,
        // And every earlier episode of its show that has aired.
        upToHere,
        // Every aired episode of its season.
        season
    };
    // Marks `key`'s episode, and what `reach` adds, watched at the current
    // instant, or unwatched; never an episode that has not aired, unless it
    // is `key`'s own and the reach is episode. The store's refusal is
    // returned, nothing written; else marksChanged tells whoever shows them.
    // Another program's lock is waited out only for a moment.
    ::storeProblem markWatched(const markTable::episodeKey &key, markReach reach, bool watched);

    // The start copy's check begins now rather than hold up the end, and every
    // task on the pool ends while the cycle still exists: parse tasks reach
    // back into it. Whoever owns parts that use the pool calls it before they go.
    void settle();

private:
    localStore storeFile;
    storeEvents changes;
    ::storeProblem openProblem;
    guideUpdater cycle;
    storedTimes timeKeeper;
    calendarWriter calendarFile;
    posterStore posterFiles;
    announcements::ticker ticks;
};
