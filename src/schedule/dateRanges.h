// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>

// The navigation modes, numbered as stored in the selected_mode setting.
struct navigationModes
{
    enum navigation
    {
        dayMode = 0,
        weekMode,
        monthMode,
        seasonMode,
        allMode,
        airedUnairedMode,
        // Per show, the oldest aired episode not watched.
        upNextMode
    };
};

struct dateRange
{
    QDate from;
    QDate to;
};

enum class rangeMove
{
    previous,
    next,
    reset
};

// The days a Day, Week or Month mode shows, and where the range buttons lead.
namespace scheduleRows {

QDate weekStart(const QDate &date, int firstDayOfWeek);
QDate monthStart(const QDate &date);
QDate monthEnd(const QDate &date);

// The range a Day, Week or Month mode starts on; invalid for the others.
dateRange resetRange(int mode, const QDate &today, int firstDayOfWeek);
// Where Previous, Next or Reset lead from `range`: a whole day, week or month
// steps; a partial one first snaps to the period it starts in. Invalid
// outside Day, Week and Month.
dateRange movedRange(int mode, rangeMove move, const dateRange &range, const QDate &today, int firstDayOfWeek);

} // namespace scheduleRows
