// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

#include "schedule/dateRanges.h"

class localStore;

// What a run of the schedule's query found out about where the navigation
// stands: the days the range pickers show (an invalid date keeps its picker),
// the season offset kept within the seasons the show has, and whether Season
// can be chosen.
struct navigationFound
{
    QDate from;
    QDate to;
    double seasonOffset = 0;
    bool seasonAvailable = false;
};

// Where the schedule stands, as one value: the mode, the days shown, the
// season, the Aired/Unaired counts, the hide boxes and the two filters. The
// navigation bar shows it and the schedule's query reads it; it moves with
// Previous, Next and Reset, and keeps itself in five settings rows.
struct scheduleNavigation : navigationModes
{
    // The counts' least and most, as their spin boxes allow.
    static constexpr int leastCount = 0;
    static constexpr int mostCount = 999;

    int mode = weekMode;
    // First and last day shown, inclusive.
    QDate from;
    QDate to;
    // Whole seasons from the show's latest one; 0 or below after every query
    // in Season mode.
    double seasonOffset = 0;
    int airedCount = 0;
    int unairedCount = 1;
    // At most one is on.
    bool hideAired = false;
    bool hideUnaired = false;
    // Beside either of them.
    bool hideWatched = false;
    // The network and show filters; no value shows every one.
    std::optional<QString> network;
    std::optional<QString> show;
    // 1 (Monday) to 7 (Sunday): the day a week starts on.
    int firstDayOfWeek = Qt::Monday;

    // Previous, Next and Reset move Day, Week, Month and Season.
    bool moves() const;
    // The days can be picked by hand in Day, Week and Month.
    bool picksDays() const;
    // Season browses a single show.
    bool seasonAvailable() const { return show.has_value(); }

    QDate weekStart(const QDate &date) const;
    // Switches to `newMode` from its start: the latest season, and for Day,
    // Week and Month the period holding `today`.
    void setMode(int newMode, const QDate &today);
    // Previous, Next or Reset. In Day, Week and Month a whole period steps and
    // a partial one first snaps to the period it starts in; in Season the
    // offset steps (the next query keeps it within the seasons that exist).
    // Whether the schedule has anything new to show.
    bool move(rangeMove step, const QDate &today);
    // Ticking one hide box unticks the other.
    void setHideAired(bool on);
    void setHideUnaired(bool on);
    void setCounts(int aired, int unaired);
    // Takes what a query found: the range it showed and the season offset it kept.
    void take(const navigationFound &found);

    // The five settings rows it keeps, in the order their values come.
    static const QStringList &settingNames();
    // selected_mode, fixed_mode, hide_aired, hide_unaired, in the forms the
    // window has always written, and hide_watched.
    QVariantList settingValues() const;
    // Reads the five rows; the caller holds dbLock. The mode is written with
    // the window's layout on every close; unless `modeSaved` (the layout was
    // saved), the stored mode is only the default and the mode stays. A
    // stored mode that names none, or counts without both numbers, change
    // nothing; counts are kept within their bounds.
    void read(const localStore &store, bool modeSaved, const QDate &today);
    // Writes the five rows in one batch; the caller holds dbLock.
    void write(const localStore &store) const;
};
