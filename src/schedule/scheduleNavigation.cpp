// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduleNavigation.h"

#include "store/localStore.h"
#include "store/settingsTable.h"
#include "store/storedForms.h"

// Keeps the schedule's mode, date range, season offset, counts and hide boxes consistent as they
// change. Period arithmetic is left to scheduleRows, which gets the current dates and the first
// day of the week and returns a new range. A query may correct the outcome, and take() brings its
// dates and offset back here. read() and write() carry part of this state to and from the settings
// table; the dates and the season offset are not stored.
bool scheduleNavigation::moves() const
{
    return mode == dayMode || mode == weekMode || mode == monthMode || mode == seasonMode;
}

bool scheduleNavigation::picksDays() const
{
    return mode == dayMode || mode == weekMode || mode == monthMode;
}

QDate scheduleNavigation::weekStart(const QDate &date) const
{
    return scheduleRows::weekStart(date, firstDayOfWeek);
}

void scheduleNavigation::setMode(int newMode, const QDate &today)
{
    mode = newMode;
    seasonOffset = 0;
    // A mode for which no valid range comes back keeps the dates of the mode before it.
    const dateRange range = scheduleRows::resetRange(mode, today, firstDayOfWeek);
    if (range.from.isValid()) {
        from = range.from;
        to = range.to;
    }
}

bool scheduleNavigation::move(rangeMove step, const QDate &today)
{
    // Next can push the offset above 0 here, say from 0 to 1; the query then brings it back to 0
    // and take() stores that.
    if (mode == seasonMode) {
        if (step == rangeMove::reset)
            seasonOffset = 0;
        else
            seasonOffset += step == rangeMove::previous ? -1 : 1;
        return true;
    }
    const dateRange range = scheduleRows::movedRange(mode, step, { from, to }, today, firstDayOfWeek);
    if (!range.from.isValid() || (range.from == from && range.to == to))
        return false;
    from = range.from;
    to = range.to;
    return true;
}

void scheduleNavigation::setHideAired(bool on)
{
    hideAired = on;
    if (on)
        hideUnaired = false;
}

void scheduleNavigation::setHideUnaired(bool on)
{
    hideUnaired = on;
    if (on)
        hideAired = false;
}

void scheduleNavigation::setCounts(int aired, int unaired)
{
    // Out-of-range counts are clamped, not refused: 1200 becomes 999 and -3 becomes 0.
    airedCount = qBound(leastCount, aired, mostCount);
    unairedCount = qBound(leastCount, unaired, mostCount);
}

void scheduleNavigation::take(const navigationFound &found)
{
    seasonOffset = found.seasonOffset;
    if (found.from.isValid())
        from = found.from;
    if (found.to.isValid())
        to = found.to;
}

const QStringList &scheduleNavigation::settingNames()
{
    static const QStringList names { setting::selectedMode, setting::fixedMode, setting::hideAired,
        setting::hideUnaired, setting::hideWatched };
    return names;
}

QVariantList scheduleNavigation::settingValues() const
{
    // Must stay in the order of settingNames(), as the two lists are written side by side. Counts
    // 0 and 1 are joined as "0,1", which read() splits at the comma.
    return { mode, QStringLiteral("%1,%2").arg(airedCount).arg(unairedCount), hideAired, hideUnaired, hideWatched };
}

void scheduleNavigation::read(const localStore &store, bool modeSaved, const QDate &today)
{
    // As ticking the boxes in turn would leave them: both stored on leaves
    // the second one on.
    hideUnaired = settingsTable::readBool(store.database(), setting::hideUnaired);
    hideAired = settingsTable::readBool(store.database(), setting::hideAired) && !hideUnaired;
    hideWatched = settingsTable::readBool(store.database(), setting::hideWatched);
    const int stored = settingsTable::readInt(store.database(), setting::selectedMode);
    // setMode() works out the dates from firstDayOfWeek, so that has to be set before read() is
    // called.
    if (modeSaved && stored >= dayMode && stored <= upNextMode)
        setMode(stored, today);
    int aired = 0;
    int unaired = 0;
    if (storedForms::splitPair(
            settingsTable::readText(store.database(), setting::fixedMode), QLatin1Char(','), aired, unaired))
        setCounts(aired, unaired);
}

void scheduleNavigation::write(const localStore &store) const
{
    settingsTable::writeSettings(store.database(), settingNames(), settingValues());
}
