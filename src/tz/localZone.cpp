// SPDX-License-Identifier: GPL-3.0-or-later
#include "localZone.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// Finds the zone the computer is on and converts between UTC and that zone's wall clock, both
// counted in seconds since 1970. computer() chooses between TZ and a zone file, and what it finds
// ends as a zone of the tables, a parsed POSIX rule or plain UTC. readingAt and instantOf then
// branch on that kind, and their date-time forms only wrap the forms in seconds. Rule text counts
// offsets west of UTC while a stored rule counts them east, so parseRule turns the sign once and
// the arithmetic after it relies on that.
constexpr qint64 secondsPerDay = 86400;
constexpr qint64 julianDayOfEpoch = 2440588; // 1970-01-01

// Rounds down where plain division rounds towards zero, so instants before 1970 fall in the right
// day: -1 by 86400 gives -1, not 0.
qint64 floorDiv(qint64 value, qint64 by)
{
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}

qint64 daysOf(const QDate &date)
{
    return date.toJulianDay() - julianDayOfEpoch;
}

// A POSIX rule read left to right; each step leaves `at` after what it read.
class ruleReader
{
public:
    explicit ruleReader(const QByteArray &text)
        : text(text)
    {
    }
    bool atEnd() const { return at == text.size(); }
    bool take(char c)
    {
        if (at < text.size() && text.at(at) == c) {
            ++at;
            return true;
        }
        return false;
    }
    char peek() const { return at < text.size() ? text.at(at) : '\0'; }

    // "EST", or "<+0330>": three characters at least.
    bool zoneName()
    {
        if (take('<')) {
            const qsizetype begin = at;
            while (at < text.size() && (isAlnum(text.at(at)) || text.at(at) == '+' || text.at(at) == '-'))
                ++at;
            return at - begin >= 3 && take('>');
        }
        // Without brackets a name is letters only: in "EST-5" the sign already starts the offset.
        const qsizetype begin = at;
        while (at < text.size() && isAlpha(text.at(at)))
            ++at;
        return at - begin >= 3;
    }
    // [+-]hh[:mm[:ss]], up to `maxHours`; seconds west of UTC (as written).
    std::optional<int> clock(int maxHours)
    {
        int sign = 1;
        if (take('-'))
            sign = -1;
        else
            take('+');
        const std::optional<int> hours = number(3);
        if (!hours || *hours > maxHours)
            return std::nullopt;
        int seconds = *hours * 3600;
        // Minutes, then seconds, each only after a colon: "5:30" gives 18000 + 1800 = 19800. The
        // sign is applied last, so that it covers the minutes too.
        for (const int unit : { 60, 1 }) {
            if (!take(':'))
                break;
            const std::optional<int> part = number(2);
            if (!part || *part > 59)
                return std::nullopt;
            seconds += *part * unit;
        }
        return sign * seconds;
    }
    std::optional<int> number(int maxDigits)
    {
        // The digit limit also keeps the value from overflowing. Digits past it stay unread for
        // the next step: "1234" read with a limit of 3 gives 123 and leaves the "4".
        const qsizetype begin = at;
        int value = 0;
        while (at < text.size() && at - begin < maxDigits && isDigit(text.at(at)))
            value = value * 10 + (text.at(at++) - '0');
        return at == begin ? std::nullopt : std::optional<int>(value);
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isAlnum(char c) { return isDigit(c) || isAlpha(c); }

    // A reference, so the text must outlive the reader.
    const QByteArray &text;
    qsizetype at = 0;
};

// The zone of the tables a zone file's path names: what follows the zone
// folder (or a folder called zoneinfo), without the posix/ or right/ trees.
std::optional<QByteArray> zoneNameOfPath(const QString &path, const QString &zoneDir)
{
    QString tail;
    // The closing slash keeps a sibling such as "/usr/share/zoneinfo-old" from passing for the
    // zone folder.
    const QString dir = zoneDir.endsWith(QLatin1Char('/')) ? zoneDir : zoneDir + QLatin1Char('/');
    const qsizetype marker = path.lastIndexOf(QLatin1String("/zoneinfo/"));
    if (path.startsWith(dir))
        tail = path.mid(dir.size());
    else if (marker >= 0)
        tail = path.mid(marker + int(sizeof("/zoneinfo/")) - 1);
    for (const QLatin1String tree : { QLatin1String("posix/"), QLatin1String("right/") }) {
        if (tail.startsWith(tree))
            tail = tail.mid(tree.size());
    }
    // A path under neither folder leaves the tail empty. A name the tables do not know is refused
    // as well, so that the caller can try something else.
    if (tail.isEmpty() || !localZone::tables().resolve(tail).isKnown())
        return std::nullopt;
    return tail.toUtf8();
}

// The rule a zone file of version 2 or later ends with, on a line of its own.
QByteArray footerOf(const QString &path)
{
    QFile file(path);
    // Zone files are a few kilobytes; anything far larger is none.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024)
        return {};
    const QByteArray data = file.readAll();
    // The fifth byte is the format's version: a zero byte in version 1, which has no rule at its
    // end, and a digit from '2' on in the later ones.
    if (!data.startsWith("TZif") || data.size() < 5 || data.at(4) < '2' || !data.endsWith('\n'))
        return {};
    // The search starts before the final newline and so finds the one that opens the last line.
    // With 100 bytes and that newline at 80, the rule is the 18 bytes from 81 to 98.
    const qsizetype begin = data.lastIndexOf('\n', data.size() - 2);
    return begin < 0 ? QByteArray() : data.mid(begin + 1, data.size() - begin - 2);
}

} // namespace

localZone::sources localZone::sources::environment()
{
    sources from;
    // An empty TZ must stay apart from one that is not set, as computer() reads the first as UTC
    // and the second as the system file. An empty TZDIR just leaves the default folder.
    if (qEnvironmentVariableIsSet("TZ"))
        from.tz = qgetenv("TZ");
    if (!qEnvironmentVariableIsEmpty("TZDIR"))
        from.zoneDir = qEnvironmentVariable("TZDIR");
    return from;
}

localZone::localZone()
    : name("UTC")
{
}

const timezoneConverter &localZone::tables()
{
    static const timezoneConverter engine;
    return engine;
}

localZone localZone::computer()
{
    return computer(sources::environment());
}

localZone localZone::computer(const sources &from)
{
    if (!from.tz)
        return fromFile(from.systemFile, from);
    // The C library reads an empty TZ as UTC, and ":" alone as no TZ.
    QByteArray tz = *from.tz;
    if (tz.isEmpty())
        return localZone();
    if (tz.startsWith(':'))
        tz = tz.mid(1);
    if (tz.isEmpty())
        return fromFile(from.systemFile, from);
    if (tz.startsWith('/'))
        return fromFile(QFile::decodeName(tz), from);
    // The tables come before a file of the same name, and a file before a rule. What is neither a
    // known zone nor a file goes to named(), which tries it as a rule and otherwise gives UTC.
    if (tables().resolve(QString::fromUtf8(tz)).isKnown())
        return named(tz);
    const QString file = from.zoneDir + QLatin1Char('/') + QFile::decodeName(tz);
    if (QFileInfo(file).isFile())
        return fromFile(file, from);
    return named(tz);
}

localZone localZone::fromFile(const QString &path, const sources &from)
{
    if (!QFileInfo(path).isFile())
        return localZone();
    // The system's tools link the file to the zone chosen: its name says it.
    QString at = path;
    // Each target is tried on the way and the first the tables know wins, so a zone whose file is
    // itself a link to another zone keeps the name that was chosen. The hop limit bounds a long
    // chain.
    for (int hop = 0; hop < 16 && QFileInfo(at).isSymLink(); ++hop) {
        at = QFileInfo(at).symLinkTarget();
        if (const std::optional<QByteArray> zoneName = zoneNameOfPath(at, from.zoneDir))
            return named(*zoneName);
    }
    if (const std::optional<QByteArray> zoneName = zoneNameOfPath(path, from.zoneDir))
        return named(*zoneName);
    // A copy: the rule it ends with holds for the years to come.
    const QByteArray footer = footerOf(path);
    // An empty footer does not parse either, and so ends as UTC.
    return parseRule(footer) ? named(footer) : localZone();
}

localZone localZone::named(const QByteArray &id)
{
    // Starts as UTC, name included: an id that is neither zone nor rule comes back with the id
    // "UTC", not with its own text.
    localZone result;
    const timezoneConverter::resolvedZone known = tables().resolve(QString::fromUtf8(id));
    if (known.isKnown()) {
        result.name = id;
        result.type = kind::tableZone;
        result.zone = known;
        return result;
    }
    if (const std::optional<posixRule> parsed = parseRule(id)) {
        result.name = id;
        result.type = kind::rule;
        result.rule = *parsed;
    }
    return result;
}

std::optional<localZone::posixRule> localZone::parseRule(const QByteArray &text)
{
    ruleReader in(text);
    posixRule rule;
    if (!in.zoneName())
        return std::nullopt;
    const std::optional<int> standard = in.clock(24);
    if (!standard)
        return std::nullopt;
    // From west to east: "CET-1CEST" reads as -3600 and is stored as 3600. Summer time is then one
    // hour more, 7200, unless the rule writes its own offset.
    rule.standard = -*standard;
    if (in.atEnd())
        return rule;
    if (!in.zoneName())
        return std::nullopt;
    rule.hasSummer = true;
    rule.summer = rule.standard + 3600;
    if (in.peek() != ',' && !in.atEnd()) {
        const std::optional<int> summer = in.clock(24);
        if (!summer)
            return std::nullopt;
        rule.summer = -*summer;
    }
    // Without dates, the US rules the C library falls back on.
    if (in.atEnd() || (in.take(',') && in.atEnd())) {
        rule.start = { ruleDay::monthWeekDay, 0, 3, 2, 0, 2 * 3600 };
        rule.end = { ruleDay::monthWeekDay, 0, 11, 1, 0, 2 * 3600 };
        return rule;
    }
    // The test above takes the comma before the start day, so only the end day asks for one here.
    for (ruleDay *day : { &rule.start, &rule.end }) {
        if (day == &rule.end && !in.take(','))
            return std::nullopt;
        if (in.take('M')) {
            const std::optional<int> month = in.number(2);
            const std::optional<int> week = in.take('.') ? in.number(1) : std::nullopt;
            const std::optional<int> weekday = in.take('.') ? in.number(1) : std::nullopt;
            if (!month || !week || !weekday || *month < 1 || *month > 12 || *week < 1 || *week > 5 || *weekday > 6)
                return std::nullopt;
            *day = { ruleDay::monthWeekDay, 0, *month, *week, *weekday, 2 * 3600 };
        } else {
            const bool julian = in.take('J');
            const std::optional<int> number = in.number(3);
            if (!number || *number > 365 || (julian && *number < 1))
                return std::nullopt;
            *day = { julian ? ruleDay::julianNoLeap : ruleDay::dayOfYear, *number, 0, 0, 0, 2 * 3600 };
        }
        if (in.take('/')) {
            // The time may be negative or run past a day. ruleReading simply adds it to the day's
            // midnight, so "/26" means 02:00 on the day after.
            const std::optional<int> time = in.clock(167);
            if (!time)
                return std::nullopt;
            day->seconds = *time;
        }
    }
    if (!in.atEnd())
        return std::nullopt;
    return rule;
}

qint64 localZone::ruleReading(const ruleDay &day, int year)
{
    const QDate first(year, 1, 1);
    qint64 days = daysOf(first);
    if (day.kind == ruleDay::julianNoLeap) {
        // In a leap year February 29 is the 60th day, so from J60 on one day is added and J60
        // stays March 1.
        days += day.number - 1 + (QDate::isLeapYear(year) && day.number >= 60 ? 1 : 0);
    } else if (day.kind == ruleDay::dayOfYear) {
        days += day.number;
    } else {
        const QDate monthStart(year, day.month, 1);
        // Qt counts Sunday as 7, the rule as 0, hence the % 7. For M3.2.0 in 2024, March 1 is a
        // Friday (5): 1 + 2 + 7 gives March 10. Week 5 means the last such weekday, so a date past
        // the month's end steps back by weeks: M10.5.0 gives 34, then 27.
        int date = 1 + (day.weekday - monthStart.dayOfWeek() % 7 + 7) % 7 + (day.week - 1) * 7;
        while (date > monthStart.daysInMonth())
            date -= 7;
        days = daysOf(monthStart) + date - 1;
    }
    return days * secondsPerDay + day.seconds;
}

bool localZone::summerAt(qint64 utc) const
{
    if (!rule.hasSummer)
        return false;
    // The changes of the instant's year in UTC, as the C library takes them.
    const int year = QDate::fromJulianDay(floorDiv(utc, secondsPerDay) + julianDayOfEpoch).year();
    // Each change is written on the clock in force just before it, so that clock's offset is taken
    // off. With "CET-1CEST,M3.5.0,M10.5.0/3" both changes come at 01:00 UTC.
    const qint64 start = ruleReading(rule.start, year) - rule.standard;
    const qint64 end = ruleReading(rule.end, year) - rule.summer;
    if (start <= end)
        return utc >= start && utc < end;
    // South of the equator summer starts late in the year and runs over New Year, so it is the two
    // ends of the year.
    return utc < end || utc >= start;
}

qint64 localZone::readingAt(qint64 utc) const
{
    switch (type) {
    case kind::tableZone:
        return tables().toReading(utc, zone);
    case kind::rule:
        return utc + (summerAt(utc) ? rule.summer : rule.standard);
    case kind::utc:
        break;
    }
    return utc;
}

qint64 localZone::instantOf(qint64 reading) const
{
    switch (type) {
    case kind::tableZone:
        return tables().toUtc(reading, zone);
    case kind::rule: {
        if (!rule.hasSummer)
            return reading - rule.standard;
        // Summer time when it reads so, standard time when only that does,
        // and summer time for a reading the clock skips.
        const qint64 summer = reading - rule.summer;
        const qint64 standard = reading - rule.standard;
        // With the same CET rule in 2024, 02:30 on March 31 is skipped: only the standard
        // candidate, 01:30 UTC, falls in summer, and the result is 00:30 UTC. On October 27 02:30
        // comes twice, and the summer candidate gives the earlier instant. In winter neither falls
        // in summer, so standard time is used.
        return summerAt(summer) || summerAt(standard) ? summer : standard;
    }
    case kind::utc:
        break;
    }
    return reading;
}

QDateTime localZone::readingAt(const QDateTime &instant) const
{
    if (!instant.isValid())
        return QDateTime();
    const qint64 msecs = instant.toMSecsSinceEpoch();
    // Rounding down keeps the milliseconds left over between 0 and 999 before 1970 too: -1 ms is
    // second -1 and 999 ms.
    const qint64 seconds = floorDiv(msecs, 1000);
    return QDateTime::fromMSecsSinceEpoch(readingAt(seconds) * 1000 + (msecs - seconds * 1000), Qt::UTC);
}

QDateTime localZone::instantOf(const QDate &date, const QTime &time) const
{
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    const int msecs = time.msecsSinceStartOfDay();
    // Only whole seconds are converted; the milliseconds are put back on the result.
    const qint64 reading = daysOf(date) * secondsPerDay + msecs / 1000;
    return QDateTime::fromMSecsSinceEpoch(instantOf(reading) * 1000 + msecs % 1000, Qt::UTC);
}

QDateTime localZone::now() const
{
    return readingAt(QDateTime::currentDateTimeUtc());
}
