// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QVector>

#include <limits>

struct scheduleRow;

// What tells a schedule row apart from its neighbours at a glance: whether it
// airs today, is the next to air, is on now, has aired, or was watched. The
// rules only; the view words and paints them.
namespace rowCues {

enum cue
{
    today = 1,
    // The earliest start still to come among the rows, as the tray names
    // its next episode: a known date and a converted time.
    nextToAir = 2,
    // Started, not yet ended. Like today and next, only for a date known to
    // the day: another date is an estimate.
    onNow = 4,
    // Ended, as Hide aired counts it; every other row has not aired yet.
    aired = 8,
    // Marked watched by the user, aired or not.
    watched = 16
};

// Where a row stands in time, on the rows' clock: milliseconds since 1970
// of its readings, as if they were UTC.
struct moments
{
    qint64 start = 0;
    qint64 end = 0;
    // Has a start time at all.
    bool timed = false;
    // The date is known to the day.
    bool fullDate = false;
    bool converted = false;
    bool validDate = false;
};
moments of(const scheduleRow &row);

// The clock the cues are worked out at.
struct cueClock
{
    qint64 now = 0;
    qint64 todayDay = 0; // the date's Julian day
    // The start that is next to air among the rows; none is the most.
    qint64 nextStart = std::numeric_limits<qint64>::max();

    // `now` is a reading on the rows' clock, marked UTC as localZone gives it.
    static cueClock at(const QDateTime &now);
    // The same with the rows' next start worked out.
    static cueClock over(const QDateTime &now, const QVector<scheduleRow> &rows);
};

// The cues of `row` at `when`, as an or of `cue`s.
int of(const scheduleRow &row, const cueClock &when);

} // namespace rowCues
