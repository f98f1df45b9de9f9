// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include "store/settingsTable.h"

class localStore;

// The nine preferences the Preferences dialog edits, as one value: the window
// holds it, the dialog and the updater are given it. A new value holds the
// first start's defaults.
struct userPreferences
{
    bool autoUpdate = settingsTable::defaultValue(setting::autoUpdate).toBool();
    int updateFrequency = settingsTable::defaultValue(setting::updateFrequency).toInt();
    bool notifyEnable = settingsTable::defaultValue(setting::notifyEnable).toBool();
    int notifyDelay = settingsTable::defaultValue(setting::notifyDelay).toInt();
    bool notifyBefore = settingsTable::defaultValue(setting::notifyBefore).toBool();
    bool startLogin = settingsTable::defaultValue(setting::startLogin).toBool();
    bool startMinimize = settingsTable::defaultValue(setting::startMinimize).toBool();
    bool firstDayIsMonday = settingsTable::defaultValue(setting::firstDayIsMonday).toBool();
    QString timeFormat = settingsTable::defaultValue(setting::timeFormat).toString();

    static userPreferences defaults();
    // What a store made under `locale` starts with: the defaults with the
    // locale's first day of the week and time format.
    static userPreferences firstStart(const QLocale &locale);
    // The nine setting names, in the order above.
    static const QStringList &names();
    // As the window has always read them: a row that is gone reads as false, 0
    // or empty, not as its default. The caller holds dbLock.
    static userPreferences read(const localStore &store);
    // All nine in one batch, in the stored forms the dialog writes: booleans
    // as "true"/"false", numbers as plain decimals. The caller holds dbLock.
    // False when a statement failed.
    bool write(const localStore &store) const;

    int firstDayOfWeek() const { return firstDayIsMonday ? 1 : 7; }

    bool operator==(const userPreferences &other) const;
    bool operator!=(const userPreferences &other) const { return !(*this == other); }
};
