// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <vector>

// Every setting Kestro keeps, declared once: its row name, how it reads, its
// default and, for numbers, the range the forms allow. The first start, the
// name check and every default a caller needs read it from here.

// The names of the settings rows.
namespace setting {

inline const QString defaultTimezone = QStringLiteral("default_timezone");
inline const QString sortOrder = QStringLiteral("sort_order");
inline const QString columnSize = QStringLiteral("column_size");
inline const QString columnOrder = QStringLiteral("column_order");
inline const QString selectedMode = QStringLiteral("selected_mode");
inline const QString fixedMode = QStringLiteral("fixed_mode");
inline const QString hideAired = QStringLiteral("hide_aired");
inline const QString hideUnaired = QStringLiteral("hide_unaired");
// Whether the schedule leaves out the episodes marked watched.
inline const QString hideWatched = QStringLiteral("hide_watched");
inline const QString windowState = QStringLiteral("window_state");
inline const QString windowSize = QStringLiteral("window_size");
inline const QString autoUpdate = QStringLiteral("auto_update");
inline const QString updateFrequency = QStringLiteral("update_frequency");
inline const QString notifyEnable = QStringLiteral("notify_enable");
inline const QString notifyDelay = QStringLiteral("notify_delay");
inline const QString notifyBefore = QStringLiteral("notify_before");
inline const QString startLogin = QStringLiteral("start_login");
inline const QString startMinimize = QStringLiteral("start_minimize");
inline const QString firstDayIsMonday = QStringLiteral("first_day_is_monday");
inline const QString timeFormat = QStringLiteral("time_format");
// Where the guide comes from: "tvmaze" or "site".
inline const QString guideSource = QStringLiteral("guide_source");
// Whether ~/.kestro/kestro.ics is kept current.
inline const QString keepCalendar = QStringLiteral("keep_calendar");
// The computer's zone the stored local times were worked out for; empty
// until the first start that keeps each episode's instant.
inline const QString localZone = QStringLiteral("local_zone");
// The language of Kestro's texts, as a code ("de", "pt_BR", "en"); empty for
// the system's. Read once at start.
inline const QString language = QStringLiteral("language");

} // namespace setting

// How a setting's value is read back.
enum class settingType
{
    boolean,
    integer,
    text,
    bytes
};

// The least and the most an integer setting takes, as its form allows.
struct settingBounds
{
    int minimum = 0;
    int maximum = 0;
};

struct settingDeclaration
{
    QString name;
    settingType type;
    // The stored text of the default, as the first start inserts it.
    QString defaultText;
    // Integers only.
    settingBounds bounds = {};
    // The first start stores the default as a bare number rather than text.
    bool storedAsNumber = false;
};

namespace settingsTable {

// Every setting, in the order the first start inserts them.
const std::vector<settingDeclaration> &all();
// Null for a name that is not one of ours.
const settingDeclaration *find(const QString &name);
bool isSettingName(const QString &name);
// The default as a fresh store gives it back: its text, or a number where it
// is stored as one; invalid for a name that is not ours.
QVariant defaultValue(const QString &name);
QString defaultText(const QString &name);
// Both 0 for a setting that is not an integer.
settingBounds bounds(const QString &name);
// The text a store made under `locale` takes: weeks from Sunday and 12-hour
// times where the locale has them, else the declared default (always that
// under the C locale).
QString firstStartText(const settingDeclaration &row, const QLocale &locale);

// The statements of the settings table. Each takes the connection of the
// calling thread; the caller holds dbLock. Settings are only ever updated:
// the first start's defaults give every name its row.
// One setting, read as its form says; a name that is not ours, or whose row
// is gone, reads as invalid, false, 0 or empty.
QVariant readSetting(QSqlDatabase db, const QString &name);
bool readBool(QSqlDatabase db, const QString &name);
int readInt(QSqlDatabase db, const QString &name);
QString readText(QSqlDatabase db, const QString &name);
// Booleans are stored as "true"/"false". False when the statement failed.
bool writeSetting(QSqlDatabase db, const QString &name, const QVariant &value);
// All in one batch, in list order; false, at the first that failed, when one did.
bool writeSettings(QSqlDatabase db, const QStringList &names, const QVariantList &values);
// The stored values of `names`, one statement each; a name without a row is
// missing from the result.
QVariantMap settingRows(QSqlDatabase db, const QStringList &names);

} // namespace settingsTable

// The defaults that more than the first start needs, by name.
namespace setting::defaults {

inline const QString sortOrder = settingsTable::defaultText(setting::sortOrder);
inline const QString columnSize = settingsTable::defaultText(setting::columnSize);
inline const QString columnOrder = settingsTable::defaultText(setting::columnOrder);
inline const QString timeFormat = settingsTable::defaultText(setting::timeFormat);
inline const QString windowSize = settingsTable::defaultText(setting::windowSize);
inline const QString guideSource = settingsTable::defaultText(setting::guideSource);
// The time format of 12-hour times, as the Preferences offer it.
inline const QString twelveHourTimeFormat = QStringLiteral("h:mm AP");
// The other guide_source a user may choose.
inline const QString siteSource = QStringLiteral("site");

} // namespace setting::defaults
