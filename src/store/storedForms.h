// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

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

// A two-part setting such as fixed_mode ("0,1") or window_size ("800x450") as
// its two whole numbers; false, leaving both untouched, when a part is missing
// or not a number. Parts after the second are passed over.
bool splitPair(const QString &text, QChar separator, int &first, int &second);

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
    // A converted row's instant, seconds since 1970 UTC, before any offset.
    std::optional<qint64> airUtc;
    // The guide's own id of the episode, where the source gives one: what
    // the user's marks follow it by through a renumbering.
    std::optional<qint64> guideId = std::nullopt;
};

// A stored episode as a statement's row holds it, its texts in UTF-8 and
// valid only while the row is: the calendar file reads every episode so.
struct storedEpisodeBytes
{
    QByteArrayView show; // the subscription's name
    QByteArrayView network;
    QByteArrayView no;
    QByteArrayView title;
    QByteArrayView summary;
    QByteArrayView date;
    QByteArrayView airFrom;
    QByteArrayView airTo;
    int mask = 0;
    bool converted = false;
    // A converted row's instant and its show's offset (store/airTimes.h):
    // what its local times were worked out from.
    std::optional<qint64> airUtc = std::nullopt;
    int offsetMinutes = 0;
};
