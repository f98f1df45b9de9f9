// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <optional>

#include "store/episodeTable.h"
#include "store/localStore.h"
#include "tz/localZone.h"

// What the minute tick announces: which start or end times a tick covers, and
// the message lines for the episodes found in that span. No widgets.
namespace announcements {

// Both limits included, as "yyyy-MM-dd hh:mm:ss" local time, compared as text
// with the start (before) or the end (after) of an episode.
struct span
{
    QString from;
    QString to;
    bool covers(const QString &moment) const { return from <= moment && moment <= to; }
};

// Before: from now to now plus the delay, so the first tick at or after
// start minus delay announces it. After: the one whole minute that lies the
// delay behind the clock, so each end time falls in exactly one tick's span.
span tickSpan(const QDateTime &now, int delayMinutes, bool before);

struct message
{
    QStringList lines;
    QVariantList rowIds;
};
message compose(const QVector<episodeTable::dueEpisode> &rows, bool before, const QString &timeFormat);

// Follows the ticks of one run. A tick's span reaches back to just after the
// previous tick's, so a moment that falls between two ticks (a delay of 0, a
// tick that came late) is still covered, once.
class ticker
{
public:
    span next(const QDateTime &now, int delayMinutes, bool before);
    // Notifications were off: what passed meanwhile is not announced later.
    void forget() { previous.reset(); }

    // Announces what falls in the next tick's span on `db` (dbLock held) and
    // marks it, whether or not the desktop can show it: once is enough.
    message announce(QSqlDatabase db, const QDateTime &now, int delayMinutes, bool before, const QString &timeFormat);
    // The same at the instant `at` on `clock`, the clock the stored rows are
    // on. When the rows moved to another clock since the last tick, the span
    // covered so far is read on the new one first: its next span starts on
    // the new clock where the old one left off, so nothing is announced
    // twice or passed over.
    message announce(QSqlDatabase db, const localZone &clock, const QDateTime &at, int delayMinutes, bool before,
        const QString &timeFormat);

private:
    struct covered
    {
        QString to;
        bool before = true;
    };
    std::optional<covered> previous;
    // The clock of `previous`, when a tick gave one.
    std::optional<localZone> previousClock;
};

} // namespace announcements
