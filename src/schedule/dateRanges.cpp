// SPDX-License-Identifier: GPL-3.0-or-later
#include "dateRanges.h"

namespace scheduleRows {

// Turns a day into the bounds of its week or month, and moves such a range back, forward or to
// today's period. Both range functions build on the three small helpers and return a default range
// for the other modes.
QDate weekStart(const QDate &date, int firstDayOfWeek)
{
    // Adding 7 keeps the remainder from going negative: for a Wednesday (3) in a week starting on
    // Sunday (7), 3 - 7 + 7 = 3, so it goes back three days.
    return date.addDays(-((date.dayOfWeek() - firstDayOfWeek + 7) % 7));
}

QDate monthStart(const QDate &date)
{
    return QDate(date.year(), date.month(), 1);
}

QDate monthEnd(const QDate &date)
{
    return QDate(date.year(), date.month(), date.daysInMonth());
}

dateRange resetRange(int mode, const QDate &today, int firstDayOfWeek)
{
    switch (mode) {
    case navigationModes::dayMode:
        return { today, today };
    case navigationModes::weekMode: {
        const QDate from = weekStart(today, firstDayOfWeek);
        return { from, from.addDays(6) };
    }
    case navigationModes::monthMode:
        return { monthStart(today), monthEnd(today) };
    default:
        return {};
    }
}

dateRange movedRange(int mode, rangeMove move, const dateRange &range, const QDate &today, int firstDayOfWeek)
{
    if (move == rangeMove::reset)
        return resetRange(mode, today, firstDayOfWeek);
    const int step = move == rangeMove::previous ? -1 : 1;
    QDate f = range.from;
    const QDate t = range.to;
    switch (mode) {
    case navigationModes::dayMode:
        // A range of several days does not step; it collapses to its first day.
        if (f == t)
            f = f.addDays(step);
        return { f, f };
    case navigationModes::weekMode:
        // Only seven days beginning on the week's first day count as a whole week.
        if (f.dayOfWeek() == firstDayOfWeek && t.addDays(-6) == f)
            f = f.addDays(7 * step);
        else
            f = weekStart(f, firstDayOfWeek);
        return { f, f.addDays(6) };
    case navigationModes::monthMode:
        if (f.day() == 1 && t.day() == f.daysInMonth())
            f = monthStart(f.addMonths(step));
        else
            f = monthStart(f);
        return { f, monthEnd(f) };
    default:
        return {};
    }
}

} // namespace scheduleRows
