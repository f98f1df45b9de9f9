// SPDX-License-Identifier: GPL-3.0-or-later
#include "announcements.h"

#include <QCoreApplication>
#include <QTimeZone>

#include "store/episodeTable.h"
#include "store/storeTransaction.h"
#include "store/storedForms.h"
#include "text/episodeText.h"
#include "text/showNames.h"

namespace announcements {

// Works out which stored moments a minute tick covers, then finds, words and marks the episodes in
// that span. ticker::announce runs next, dueEpisodes, compose and markAnnounced in that order, and
// the ticker remembers the end of the last span so the following one can reach back to it.
span tickSpan(const QDateTime &now, int delayMinutes, bool before)
{
    const qint64 delay = qint64(delayMinutes) * 60;
    const QDateTime second = now.addMSecs(-now.time().msec());
    if (before)
        return { storedForms::momentText(second), storedForms::momentText(second.addSecs(delay)) };
    // At 20:00:30 with a delay of 5 the seconds are dropped first, which gives 19:54:00 to
    // 19:55:00.
    const QDateTime minute = second.addSecs(-now.time().second());
    return { storedForms::momentText(minute.addSecs(-delay - 60)), storedForms::momentText(minute.addSecs(-delay)) };
}

message compose(const QVector<episodeTable::dueEpisode> &rows, bool before, const QString &timeFormat)
{
    message m;
    // The episode, its network and the time.
    const QString line = before ? QCoreApplication::translate("announcements", "%1 airs on %2 at %3")
                                : QCoreApplication::translate("announcements", "%1 finished airing on %2 at %3");
    for (const episodeTable::dueEpisode &row : rows) {
        const QTime at = before ? row.airFrom : row.airTo;
        m.lines << line.arg(episodeText::label(row.name, row.no, episodeText::whole), showNames::shown(row.network),
            at.toString(timeFormat));
        m.rowIds << row.rowId;
    }
    return m;
}

namespace {

    // A span's limit as the reading it stands for, marked UTC.
    QDateTime readingOf(const QString &moment)
    {
        return QDateTime(
            storedForms::parseDate(moment.left(10)), storedForms::parseTime(moment.mid(11)), QTimeZone::utc());
    }

} // namespace

span ticker::next(const QDateTime &now, int delayMinutes, bool before)
{
    span own = tickSpan(now, delayMinutes, before);
    if (previous && previous->before == before) {
        // Wall-clock arithmetic on the text, as the statement compares it.
        const QDateTime wall = readingOf(previous->to);
        const QString afterPrevious = storedForms::momentText(wall.addSecs(1));
        // A clock set back leaves the tick its own span.
        if (afterPrevious < own.from)
            own.from = afterPrevious;
    }
    previous = covered { own.to, before };
    return own;
}

message ticker::announce(
    QSqlDatabase db, const QDateTime &now, int delayMinutes, bool before, const QString &timeFormat)
{
    const span covered = next(now, delayMinutes, before);
    message m = compose(episodeTable::dueEpisodes(db, before, covered.from, covered.to), before, timeFormat);
    // On the window's thread: another program's lock is waited out only
    // briefly, and the rows stay unmarked when it outlasts that.
    if (!m.rowIds.isEmpty()) {
        (void)storeTransaction::runBriefly(db, [&db, &m] {
            episodeTable::markAnnounced(db, m.rowIds);
            return true;
        });
    }
    return m;
}

message ticker::announce(QSqlDatabase db, const localZone &clock, const QDateTime &at, int delayMinutes, bool before,
    const QString &timeFormat)
{
    if (previous && previousClock && *previousClock != clock) {
        const QDateTime wall = readingOf(previous->to);
        previous->to = storedForms::momentText(clock.readingAt(previousClock->instantOf(wall.date(), wall.time())));
    }
    previousClock = clock;
    return announce(db, clock.readingAt(at), delayMinutes, before, timeFormat);
}

} // namespace announcements
