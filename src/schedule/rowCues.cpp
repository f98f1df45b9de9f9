// SPDX-License-Identifier: GPL-3.0-or-later
#include "rowCues.h"

#include "schedule/scheduleRows.h"

namespace rowCues {

namespace {

    constexpr qint64 msPerSecond = 1000;
    constexpr qint64 secondsPerDay = 24 * 60 * 60;
    constexpr qint64 msPerDay = secondsPerDay * msPerSecond;
    // The Julian day of 1 January 1970.
    constexpr qint64 epochDay = 2440588;

} // namespace

moments of(const scheduleRow &row)
{
    moments m;
    m.validDate = row.date.isValid();
    if (!m.validDate)
        return m;
    m.fullDate = row.mask == 3;
    const qint64 midnight = (row.date.toJulianDay() - epochDay) * msPerDay;
    // airtimeOrder holds the seconds of the start and end, each plus one, and
    // whether the time was converted (see scheduleRows::airtimeOrder).
    const qint64 times = row.airtimeOrder / 2;
    const qint64 from = times / (secondsPerDay + 1) - 1;
    const qint64 to = times % (secondsPerDay + 1) - 1;
    m.timed = row.airtimeOrder != 0 && from >= 0;
    m.converted = row.airtimeOrder % 2 == 0;
    m.start = midnight + (m.timed ? from : 0) * msPerSecond;
    // Without an end the day's first moment ends it, as Hide aired reads it;
    // an end before the start is the next day's.
    m.end = midnight + (to >= 0 ? to : 0) * msPerSecond;
    if (m.timed && to >= 0 && to < from)
        m.end += msPerDay;
    return m;
}

cueClock cueClock::at(const QDateTime &now)
{
    cueClock c;
    c.now = now.toMSecsSinceEpoch();
    c.todayDay = now.date().toJulianDay();
    return c;
}

cueClock cueClock::over(const QDateTime &now, const QVector<scheduleRow> &rows)
{
    cueClock c = at(now);
    for (const scheduleRow &row : rows) {
        const moments m = of(row);
        if (m.fullDate && m.timed && m.converted && m.start >= c.now && m.start < c.nextStart)
            c.nextStart = m.start;
    }
    return c;
}

int of(const scheduleRow &row, const cueClock &when)
{
    const moments m = of(row);
    int cues = row.watched ? watched : 0;
    if (!m.validDate)
        return cues | aired;
    if (m.fullDate && row.date.toJulianDay() == when.todayDay)
        cues |= today;
    if (m.end < when.now)
        cues |= aired;
    else if (m.fullDate && m.timed && m.start < when.now)
        cues |= onNow;
    if (m.fullDate && m.timed && m.converted && m.start == when.nextStart)
        cues |= nextToAir;
    return cues;
}

} // namespace rowCues
