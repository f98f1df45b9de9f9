#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// How values are kept in the store's text columns. Statements compare these
// texts directly, so every writer and reader goes through here.
namespace storedForms {

// Booleans are the texts "true" and "false", never 1/0.
inline QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The `count` digits at `from` in `text` as a number; -1 when any is not a
// digit. Fixed-width dates and times are read with it, by hand, because a
// format parse costs more than the rest of a row.
int fixedDigits(QStringView text, qsizetype from, qsizetype count);

// "yyyy-MM-dd"
QString dateText(const QDate &date);
QDate parseDate(const QString &text);
// "hh:mm:ss"
QString timeText(const QTime &time);
QTime parseTime(const QString &text);
// "yyyy-MM-dd hh:mm:ss", the form of "date || ' ' || airFrom" in statements.
QString momentText(const QDateTime &local);

// lastCached: UTC, "yyyy-MM-ddTHH:mm:ss". Writing and comparing use the same
// form so the text comparison orders by time.
QString cachedText(const QDateTime &utc);
// A stored lastCached (full form or the bare default date "1900-01-01"), as UTC.
QDateTime cachedTime(const QString &text);
// lastCached of a subscription never stored.
inline const QString neverCached = QStringLiteral("1900-01-01");

} // namespace storedForms

// An episode row as the episode table keeps it.
struct storedEpisode
{
    QString no;
    QString name;
    QString summary;
    QString date; // "yyyy-MM-dd"
    QString airFrom; // "hh:mm:ss"
    QString airTo;
    int mask = 0;
    bool converted = false;
};

// The names of the settings rows and the defaults that more than the store's
// insert needs.
namespace setting {

inline const QString defaultTimezone = QStringLiteral("default_timezone");
inline const QString sortOrder = QStringLiteral("sort_order");
inline const QString columnSize = QStringLiteral("column_size");
inline const QString columnOrder = QStringLiteral("column_order");
inline const QString selectedMode = QStringLiteral("selected_mode");
inline const QString fixedMode = QStringLiteral("fixed_mode");
inline const QString hideAired = QStringLiteral("hide_aired");
inline const QString hideUnaired = QStringLiteral("hide_unaired");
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

namespace defaults {
    inline const QString sortOrder = QStringLiteral("3:A,2:A,1:A,0:A,5:A,4:A");
    inline const QString columnSize = QStringLiteral("0.16,0.16,0.07,0.34,0.15,0.12,0");
    inline const QString columnOrder = QStringLiteral("0,1,2,3,4,5,6");
    inline const QString timeFormat = QStringLiteral("hh:mm");
    inline const QString windowSize = QStringLiteral("800x450");
    inline const QString guideSource = QStringLiteral("tvmaze");
    inline const QString siteSource = QStringLiteral("site");
} // namespace defaults

} // namespace setting
