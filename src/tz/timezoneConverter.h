#pragma once

#include <QDateTime>
#include <QString>

// Converts a wall-clock reading in a named tz zone to UTC, using the tz tables
// compiled into the program (":/tz/zones", ":/tz/rules", ":/tz/links").
// Loaded once at construction; afterwards read-only and safe to use from any thread.
class timezoneConverter
{
public:
    timezoneConverter();

    // The UTC instant of the wall-clock reading `t` in `zone` (a zone name or
    // alias). Any zone mark `t` carries is ignored. An unknown zone returns the
    // reading unchanged, marked UTC.
    QDateTime toUtc(const QDateTime &t, const QString &zone) const;

    static int parseOffset(const QString &text);
    static int monthNumber(const QString &text);
    static int weekdayNumber(const QString &text);
    static int resolveDay(int year, int month, const QString &spec);
};
