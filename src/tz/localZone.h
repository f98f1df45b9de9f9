// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

#include "tz/timezoneConverter.h"

// The computer's zone as Kestro reads and converts it. TZ (or, when it is not
// set, the system's zone file) is resolved as the C library resolves it, but
// the conversion is Kestro's own: the engine's tables for a zone they know,
// the POSIX rule otherwise. Every local date and time Kestro stores, shows or
// compares is on this clock, so the zone the store records for its rows is
// the one they were worked out in, and a zone that moves while Kestro runs is
// seen at the next look (the C library keeps the clock it read first).
class localZone
{
public:
    // Where the computer's zone is read; tests point it at files of their own.
    struct sources
    {
        std::optional<QByteArray> tz; // TZ; none when it is not set
        QString systemFile = QStringLiteral("/etc/localtime");
        QString zoneDir = QStringLiteral("/usr/share/zoneinfo"); // TZDIR
        // TZ and TZDIR as the environment holds them now.
        static sources environment();
    };

    // UTC.
    localZone();

    // The computer's zone now. TZ not set: the system file's zone. Empty,
    // or naming nothing: UTC. ":Zone" or "Zone": that zone of the tables
    // (else a zone file of that name, else a POSIX rule). ":/path" or
    // "/path": the file's zone, the tables' zone its link leads to, else
    // the rule a copied zone file ends with; a file that cannot be read: UTC.
    static localZone computer();
    static localZone computer(const sources &from);
    // The zone an id() stands for: a zone of the tables, else a POSIX rule,
    // else UTC.
    static localZone named(const QByteArray &id);

    // What the store records: the zone's name, or the rule's text.
    QByteArray id() const { return name; }
    bool operator==(const localZone &other) const { return name == other.name; }
    bool operator!=(const localZone &other) const { return name != other.name; }

    // The wall clock at the instant `utc`, both in seconds since 1970.
    qint64 readingAt(qint64 utc) const;
    // The instant of a wall-clock reading. One the clock skips or shows
    // twice is read as the tables read a network's time (for a rule: as
    // summer time).
    qint64 instantOf(qint64 reading) const;
    // The same with date-times: a reading is carried marked UTC, and an
    // invalid one gives an invalid one.
    QDateTime readingAt(const QDateTime &instant) const;
    QDateTime instantOf(const QDate &date, const QTime &time) const;
    // The clock now, to the millisecond, marked UTC.
    QDateTime now() const;
    QDate today() const { return now().date(); }

    // The tables every local zone is converted with.
    static const timezoneConverter &tables();

private:
    // A POSIX TZ rule: a standard offset and, with summer time, the two
    // days and times it starts (on the standard clock) and ends (on the
    // summer clock).
    struct ruleDay
    {
        enum kind
        {
            julianNoLeap, // Jn: 1 to 365, February 29 never counted
            dayOfYear, // n: 0 to 365
            monthWeekDay // Mm.w.d
        };
        int kind = monthWeekDay;
        int number = 0;
        int month = 0;
        int week = 0;
        int weekday = 0; // 0 (Sun) to 6
        int seconds = 2 * 3600;
    };
    struct posixRule
    {
        int standard = 0; // seconds east of UTC
        int summer = 0;
        bool hasSummer = false;
        ruleDay start;
        ruleDay end;
    };
    enum class kind
    {
        utc,
        tableZone,
        rule
    };

    static std::optional<posixRule> parseRule(const QByteArray &text);
    static localZone fromFile(const QString &path, const sources &from);
    static qint64 ruleReading(const ruleDay &day, int year);
    bool summerAt(qint64 utc) const;

    QByteArray name;
    kind type = kind::utc;
    timezoneConverter::resolvedZone zone;
    posixRule rule;
};
