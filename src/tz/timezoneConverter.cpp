#include "timezoneConverter.h"

// Placeholder until the tz tables land: every zone reads as UTC.
timezoneConverter::timezoneConverter() = default;

QDateTime timezoneConverter::toUtc(const QDateTime &t, const QString &) const
{
    return QDateTime(t.date(), t.time(), Qt::UTC);
}

int timezoneConverter::parseOffset(const QString &) { return 0; }
int timezoneConverter::monthNumber(const QString &text)
{
    static const QStringList months = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                       QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                       QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                       QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    return int(months.indexOf(text)) + 1;
}
int timezoneConverter::weekdayNumber(const QString &) { return 0; }
int timezoneConverter::resolveDay(int, int, const QString &) { return 1; }
