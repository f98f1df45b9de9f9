// SPDX-License-Identifier: GPL-3.0-or-later
#include "timezoneConverter.h"

#include <QFile>
#include <QMutexLocker>

#include <algorithm>
#include <limits>

namespace {

// Converts wall-clock readings in named zones to UTC from text tables held as resources. The first
// use loads links, zones and rules, and then buildIndex turns them into numeric lines and rule
// sets. A reading is converted by finding the zone line in force, adding its standard offset to
// the saving of the latest rule change, and subtracting the sum. A resolved zone holds these
// shifts ready for 1900 to 2100, so most of the work becomes a binary search; the overload taking
// a zone name works the shift out on each call.
enum
{
    dayFixed,
    dayLast,
    dayOnOrAfter
};
// How a zone line's saving is found: there is none, it is one fixed amount, or a rule set is
// searched for it.
enum
{
    saveNone,
    saveFixed,
    saveRules
};

constexpr qint64 secondsPerDay = 86400;
constexpr qint64 julianDayOfEpoch = 2440588; // 1970-01-01

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm);
// plain arithmetic keeps the per-conversion path free of QDate work.
qint64 daysFromCivil(int year, int month, int day)
{
    // Years are counted from March, so a leap day comes last and January and February belong to
    // the year before: 2000-02-29 is day 365 of year 1999.
    year -= month <= 2;
    // Rounds down for negative years too, which keeps yearOfEra within 0 to 399: year -1 gives era
    // -1 and yearOfEra 399.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = int(year - era * 400);
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01, which
    // therefore comes out as 0.
    return era * 146097 + dayOfEra - 719468;
}

// 1 (Mon) to 7 (Sun), as QDate::dayOfWeek.
int weekdayOf(qint64 days)
{
    // The remainder can be negative, so 10 is added before the second one. Day 0 gives 10 % 7 + 1
    // = 4, a Thursday, and day -1 gives 9 % 7 + 1 = 3.
    return int(((days % 7) + 10) % 7) + 1;
}

int daysInMonth(int year, int month)
{
    static const int lengths[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month == 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))
        return 29;
    // A month outside 1 to 12, such as the 0 monthNumber gives for an unknown name, counts as 31
    // days instead of indexing outside the array.
    return month >= 1 && month <= 12 ? lengths[month - 1] : 31;
}

// h[:mm[:ss]] after any suffix letter has been dropped; non-numbers count as 0.
int clockSeconds(QStringView text)
{
    static const int units[] = { 3600, 60, 1 };
    int seconds = 0;
    int part = 0;
    // "1:30" gives 3600 + 30 * 60 = 5400. Pieces after the third are ignored.
    for (QStringView piece : text.split(QLatin1Char(':'))) {
        if (part == 3)
            break;
        seconds += piece.toInt() * units[part++];
    }
    return seconds;
}

// Splits an AT or UNTIL time into seconds and whether it is universal time
// (and, when asked, whether it is on the standard clock: "s" or "u").
int clockSecondsWithSuffix(QStringView text, bool *universal, bool *standard = nullptr)
{
    *universal = text.endsWith(QLatin1Char('u'));
    const bool suffixed = *universal || text.endsWith(QLatin1Char('s'));
    if (standard)
        *standard = suffixed;
    if (suffixed)
        text.chop(1);
    return clockSeconds(text);
}

// The calendar year of a reading given in seconds since 1970-01-01 00:00.
int yearOfReading(qint64 reading)
{
    const qint64 days = reading >= 0 ? reading / secondsPerDay : -((-reading + secondsPerDay - 1) / secondsPerDay);
    return QDate::fromJulianDay(days + julianDayOfEpoch).year();
}

QList<QByteArray> resourceLines(const QString &path)
{
    QFile file(path);
    // A resource that cannot be opened gives no lines, so its table just stays empty.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().split('\n');
}

// A line trimmed and split at every single space, empty fields kept.
QStringList fieldsOf(const QByteArray &line)
{
    // An empty line yields fewer fields than any of the loaders asks for, so they skip it.
    return QString::fromLatin1(line.trimmed()).split(QLatin1Char(' '));
}

} // namespace

timezoneConverter::timezoneConverter() = default;

void timezoneConverter::ensureLoaded() const
{
    // Threads that arrive during the first load wait for it to finish. buildIndex comes last
    // because it reads the filled zones and rules; nothing changes these tables afterwards, so
    // conversions read them without a lock.
    std::call_once(loaded, [this] {
        loadLinks();
        loadZones();
        loadRules();
        buildIndex();
    });
}

void timezoneConverter::loadLinks() const
{
    for (const QByteArray &line : resourceLines(QStringLiteral(":/tz/links"))) {
        const QStringList fields = fieldsOf(line);
        if (fields.size() < 2)
            continue;
        // Keyed by the alias, the second field, with the zone name as value. Lookups follow a link
        // one step only, so the first field has to be a name in the zone table.
        links.insert(fields.at(1), fields.at(0));
    }
}

void timezoneConverter::loadZones() const
{
    for (const QByteArray &line : resourceLines(QStringLiteral(":/tz/zones"))) {
        const QStringList fields = fieldsOf(line);
        if (fields.size() < 4)
            continue;
        zoneLine record;
        record.name = fields.at(0);
        record.offset = parseOffset(fields.at(1));
        record.rule = fields.at(2);
        int year = 9999;
        int month = 1;
        int day = 1;
        int seconds = 0;
        bool universal = false;
        if (fields.size() > 4)
            year = fields.at(4).toInt();
        if (fields.size() > 5)
            month = monthNumber(fields.at(5));
        if (fields.size() > 6) {
            day = fields.at(6).toInt();
            if (day == 0)
                day = resolveDay(year, month, fields.at(6));
        }
        if (fields.size() > 7)
            seconds = clockSecondsWithSuffix(fields.at(7), &universal, &record.untilStandard);
        if (universal)
            seconds += record.offset;
        record.until = QDateTime(QDate(year, month, day), QTime(0, 0), Qt::UTC).addSecs(seconds);
        zones.append(record);
    }
}

void timezoneConverter::loadRules() const
{
    for (const QByteArray &line : resourceLines(QStringLiteral(":/tz/rules"))) {
        const QStringList fields = fieldsOf(line);
        if (fields.size() < 9)
            continue;
        ruleLine record;
        record.name = fields.at(0);
        // Open ends become the years 1 and 9999, so the loops over years need no special case.
        record.from = fields.at(1) == QLatin1String("min") ? 1 : fields.at(1).toInt();
        if (fields.at(2) == QLatin1String("only"))
            record.to = record.from;
        else if (fields.at(2) == QLatin1String("max"))
            record.to = 9999;
        else
            record.to = fields.at(2).toInt();
        record.month = monthNumber(fields.at(4));
        record.day = fields.at(5);
        // Single-year rules are resolved once here instead of on every conversion.
        if ((record.day.contains(QLatin1String("last")) || record.day.contains(QLatin1String(">=")))
            && record.from == record.to)
            record.day = QString::number(resolveDay(record.from, record.month, record.day));
        record.time = fields.at(6);
        record.save = parseOffset(fields.at(7));
        rules.append(record);
    }
}

void timezoneConverter::buildIndex() const
{
    QHash<QString, int> setNumbers;
    for (const ruleLine &rule : qAsConst(rules)) {
        int set = setNumbers.value(rule.name, -1);
        if (set < 0) {
            set = int(ruleSets.size());
            setNumbers.insert(rule.name, set);
            ruleSets.append(QVector<compiledRule>());
        }
        compiledRule compiled {};
        compiled.from = rule.from;
        compiled.to = rule.to;
        compiled.month = rule.month;
        compiled.dayNumber = rule.day.toInt();
        compiled.dayKind = dayFixed;
        if (compiled.dayNumber == 0) {
            const bool last = rule.day.startsWith(QLatin1String("last"));
            compiled.dayKind = last ? dayLast : dayOnOrAfter;
            compiled.weekday = weekdayNumber(last ? rule.day.right(3) : rule.day.left(3));
            compiled.dayNumber = last ? 0 : rule.day.mid(rule.day.indexOf(QLatin1Char('=')) + 1).toInt();
        }
        compiled.atSeconds = clockSecondsWithSuffix(rule.time, &compiled.atUniversal, &compiled.atStandard);
        compiled.save = rule.save;
        ruleSets[set].append(compiled);
    }
    // Latest-ending rules first: the search for the most recent transition can stop
    // as soon as the remaining rules all ended well before the best one found.
    for (QVector<compiledRule> &set : ruleSets)
        std::stable_sort(
            set.begin(), set.end(), [](const compiledRule &a, const compiledRule &b) { return a.to > b.to; });

    lines.reserve(zones.size());
    for (int i = 0; i < zones.size(); ++i) {
        const zoneLine &zone = zones.at(i);
        compiledLine compiled {};
        const qint64 days = zone.until.date().toJulianDay() - julianDayOfEpoch;
        compiled.until = days * secondsPerDay + zone.until.time().msecsSinceStartOfDay() / 1000;
        compiled.offset = zone.offset;
        compiled.untilStandard = zone.untilStandard;
        compiled.ruleSet = -1;
        const QChar first = zone.rule.isEmpty() ? QChar() : zone.rule.at(0);
        if (zone.rule == QLatin1String("-")) {
            compiled.saveKind = saveNone;
        } else if (first.isDigit() || first == QLatin1Char('-')) {
            compiled.saveKind = saveFixed;
            compiled.fixedSave = parseOffset(zone.rule);
        } else {
            compiled.saveKind = saveRules;
            compiled.ruleSet = setNumbers.value(zone.rule, -1);
        }
        lines.append(compiled);
        lineRange &range = zoneIndex[zone.name];
        if (range.count == 0)
            range.first = i;
        ++range.count;
    }
}

timezoneConverter::~timezoneConverter() = default;

int timezoneConverter::shiftAt(const compiledLine *begin, int count, qint64 reading, int year) const
{
    const int line = lineAt(begin, count, reading);
    return line == count ? 0 : begin[line].offset + savingAt(begin[line], reading, year);
}

int timezoneConverter::lineAt(const compiledLine *begin, int count, qint64 reading)
{
    // The first line whose UNTIL, as stored, is later than the reading.
    const compiledLine *end = begin + count;
    return int(std::upper_bound(begin, end, reading, [](qint64 value, const compiledLine &candidate) {
        return value < candidate.until;
    }) - begin);
}

timezoneConverter::resolvedZone timezoneConverter::buildZone(const lineRange &range) const
{
    resolvedZone zone;
    zone.firstLine = range.first;
    zone.lineCount = range.count;
    // The shift can change only where a line ends, where a rule's moment
    // falls and where a year begins; between two such points it stays. Each
    // point's shift is worked out the long way, so the table says exactly
    // what the long way would.
    const int firstYear = 1900;
    const int lastYear = 2100;
    const qint64 from = daysFromCivil(firstYear, 1, 1) * secondsPerDay;
    const qint64 to = daysFromCivil(lastYear, 1, 1) * secondsPerDay;
    // Each point with the line it comes from (-1: a year's start) and
    // whether its moment is on that line's standard clock ("s" or "u") or
    // on the clock in force before it: that places the change in UTC.
    struct changePoint
    {
        qint64 at;
        int line;
        bool standard;
    };
    QVector<changePoint> points;
    for (int year = firstYear; year < lastYear; ++year)
        points.append({ daysFromCivil(year, 1, 1) * secondsPerDay, -1, false });
    const compiledLine *begin = lines.constData() + range.first;
    for (int i = 0; i < range.count; ++i) {
        const compiledLine *line = begin + i;
        if (line->until > from && line->until < to)
            points.append({ line->until, i, line->untilStandard });
        if (line->saveKind != saveRules || line->ruleSet < 0)
            continue;
        for (const compiledRule &rule : ruleSets.at(line->ruleSet)) {
            for (int y = std::max(rule.from, firstYear - 1); y <= std::min(rule.to, lastYear); ++y) {
                const qint64 moment = ruleMoment(rule, y, line->offset);
                if (moment > from && moment < to)
                    points.append({ moment, i, rule.atStandard });
            }
        }
    }
    std::stable_sort(
        points.begin(), points.end(), [](const changePoint &a, const changePoint &b) { return a.at < b.at; });
    for (qsizetype k = 0; k < points.size();) {
        const qint64 point = points.at(k).at;
        qsizetype next = k;
        while (next < points.size() && points.at(next).at == point)
            ++next;
        const int year = QDate::fromJulianDay(point / secondsPerDay + julianDayOfEpoch).year();
        const int shift = shiftAt(begin, range.count, point, year);
        if (zone.shifts.isEmpty() || zone.shifts.constLast() != shift) {
            // The line in force just before the change tells which clock
            // its moment was read on.
            const int before = lineAt(begin, range.count, point - 1);
            const changePoint *cause = &points.at(k);
            for (qsizetype m = k; m < next; ++m) {
                if (points.at(m).line == before) {
                    cause = &points.at(m);
                    break;
                }
            }
            qint64 utc = point - shift;
            if (!zone.shifts.isEmpty())
                utc = cause->standard && cause->line >= 0 ? point - begin[cause->line].offset
                                                          : point - zone.shifts.constLast();
            if (!zone.utcStarts.isEmpty())
                utc = std::max(utc, zone.utcStarts.constLast());
            zone.starts.append(point);
            zone.shifts.append(shift);
            zone.utcStarts.append(utc);
        }
        k = next;
    }
    // The end of the table: readings and instants from here on take the long way.
    zone.utcStarts.append(std::max(to - (zone.shifts.isEmpty() ? 0 : zone.shifts.constLast()),
        zone.utcStarts.isEmpty() ? to : zone.utcStarts.constLast()));
    zone.starts.append(to);
    zone.shifts.append(0);
    return zone;
}

timezoneConverter::resolvedZone timezoneConverter::resolve(const QString &zone) const
{
    ensureLoaded();
    // Held while a zone is built as well, so two threads asking for the same new zone build it
    // once, and others wait meanwhile.
    QMutexLocker lock(&resolvedLock);
    auto found = resolvedZones.constFind(zone);
    if (found != resolvedZones.constEnd())
        return *found;
    const auto link = links.constFind(zone);
    const auto index = zoneIndex.constFind(link == links.constEnd() ? zone : link.value());
    // An unknown name gets an empty zone, for which isKnown is false. It is stored like any other,
    // so asking again costs one lookup.
    const resolvedZone resolved = index == zoneIndex.constEnd() ? resolvedZone() : buildZone(*index);
    resolvedZones.insert(zone, resolved);
    // Returned by value: the vectors are implicitly shared, so the copy is cheap and can be used
    // after the lock is released.
    return resolved;
}

qint64 timezoneConverter::toUtc(qint64 reading, const resolvedZone &zone) const
{
    if (!zone.isKnown())
        return reading;
    const qint64 *starts = zone.starts.constData();
    const qint64 *end = starts + zone.starts.size();
    const qint64 *at = std::upper_bound(starts, end, reading);
    if (at != starts && at != end)
        return reading - zone.shifts.at(at - starts - 1);
    return reading - shiftAt(lines.constData() + zone.firstLine, zone.lineCount, reading, yearOfReading(reading));
}

qint64 timezoneConverter::toReading(qint64 utc, const resolvedZone &zone) const
{
    if (!zone.isKnown())
        return utc;
    const qint64 *starts = zone.utcStarts.constData();
    const qint64 *end = starts + zone.utcStarts.size();
    const qint64 *at = std::upper_bound(starts, end, utc);
    if (at != starts && at != end)
        return utc + zone.shifts.at(at - starts - 1);
    // Beyond the table: the shift of the reading the instant is near, twice
    // over, settles on the reading but for an instant right at a change.
    const compiledLine *first = lines.constData() + zone.firstLine;
    qint64 reading = utc;
    for (int pass = 0; pass < 2; ++pass)
        reading = utc + shiftAt(first, zone.lineCount, reading, yearOfReading(reading));
    return reading;
}

QDateTime timezoneConverter::toUtc(const QDateTime &t, const resolvedZone &zone) const
{
    // Only the date and time are taken from a value with another zone mark, so its own offset
    // plays no part.
    if (t.timeSpec() != Qt::UTC || !t.isValid())
        return fromReading(t.date(), t.time(), zone);
    // A reading marked UTC holds its wall clock as is: no date or time to
    // take apart.
    const qint64 msecs = t.toMSecsSinceEpoch();
    // Rounded down so that the milliseconds put back below are 0 to 999: -1 gives reading -1 and a
    // remainder of 999.
    const qint64 reading = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
    return QDateTime::fromMSecsSinceEpoch(toUtc(reading, zone) * 1000 + (msecs - reading * 1000), Qt::UTC);
}

QDateTime timezoneConverter::toUtc(const QDate &date, const QTime &time, const resolvedZone &zone) const
{
    // Qt makes midnight of an invalid time on a valid date. Going through the date-time converts
    // that midnight as the other overload does; fromReading would return it unshifted.
    if (!date.isValid() || !time.isValid())
        return toUtc(QDateTime(date, time, Qt::UTC), zone);
    return fromReading(date, time, zone);
}

QDateTime timezoneConverter::fromReading(const QDate &date, const QTime &time, const resolvedZone &zone) const
{
    if (!date.isValid() || !time.isValid() || !zone.isKnown())
        return QDateTime(date, time, Qt::UTC);
    // Whole seconds are converted and the rest is put back: 01:00:00.250 on 1970-01-02 gives
    // reading 90000 and 250 left over.
    const int msecs = time.msecsSinceStartOfDay();
    const qint64 reading = (date.toJulianDay() - julianDayOfEpoch) * secondsPerDay + msecs / 1000;
    return QDateTime::fromMSecsSinceEpoch(toUtc(reading, zone) * 1000 + msecs % 1000, Qt::UTC);
}

QDateTime timezoneConverter::toUtc(const QDateTime &t, const QString &zone) const
{
    // This overload does not go through resolve, so it takes no lock and stores nothing, but it
    // must load the tables itself before touching links.
    ensureLoaded();
    const QDate date = t.date();
    const QTime time = t.time();
    const auto link = links.constFind(zone);
    const auto found = zoneIndex.constFind(link == links.constEnd() ? zone : link.value());
    if (!date.isValid() || !time.isValid() || found == zoneIndex.constEnd())
        return QDateTime(date, time, Qt::UTC);

    const int msecs = time.msecsSinceStartOfDay();
    const qint64 reading = (date.toJulianDay() - julianDayOfEpoch) * secondsPerDay + msecs / 1000;
    // The same function fills the table of a resolved zone, which is why both ways give the same
    // instant.
    const int shift = shiftAt(lines.constData() + found->first, found->count, reading, date.year());
    return QDateTime::fromMSecsSinceEpoch((reading - shift) * 1000 + msecs % 1000, Qt::UTC);
}

// The saving of the most recent transition of the line's rule set at or before the
// reading, however many years back; 0 if the set never changed the clock before.
// Transition moments are compared with the reading as they stand, so a reading in a
// spring gap is daylight time and one in an autumn overlap follows the end rule's
// suffix (clock time: daylight; "s" or "u": standard).
int timezoneConverter::savingAt(const compiledLine &line, qint64 reading, int year) const
{
    if (line.saveKind == saveFixed)
        return line.fixedSave;
    if (line.saveKind == saveNone || line.ruleSet < 0)
        return 0;
    // Lower than any moment, so the first transition found is taken; bestYear is so far back that
    // the early stop waits for one.
    qint64 best = std::numeric_limits<qint64>::min();
    int bestYear = -1000000;
    int save = 0;
    for (const compiledRule &rule : ruleSets.at(line.ruleSet)) {
        // A transition never strays more than two days from its own year.
        if (rule.to <= bestYear - 3)
            break;
        // Starts a year ahead, since a change of the next year can fall before its January 1, and
        // goes back to this rule's latest change not after the reading. A rule that ended in 1945
        // starts at 1945 for a reading in 2024.
        for (int y = std::min(year + 1, rule.to); y >= rule.from; --y) {
            const qint64 moment = ruleMoment(rule, y, line.offset);
            if (moment <= reading) {
                // Strictly later, so of two rules with the same moment the one sorted first in
                // buildIndex wins.
                if (moment > best) {
                    best = moment;
                    bestYear = y;
                    save = rule.save;
                }
                break;
            }
        }
    }
    return save;
}

qint64 timezoneConverter::ruleMoment(const compiledRule &rule, int y, int offset)
{
    const int length = daysInMonth(y, rule.month);
    int day = rule.dayNumber;
    if (rule.dayKind == dayLast) {
        // Steps back from the month's last day. March 31, 2024 is a Sunday, so "lastFri" gives 31
        // - (7 - 5 + 7) % 7 = 29.
        day = length - (weekdayOf(daysFromCivil(y, rule.month, length)) - rule.weekday + 7) % 7;
    } else if (rule.dayKind == dayOnOrAfter) {
        // Steps forward to the weekday. March 8, 2024 is a Friday, so "Sun>=8" gives 8 + (7 - 5 +
        // 7) % 7 = 10.
        day += (rule.weekday - weekdayOf(daysFromCivil(y, rule.month, day)) + 7) % 7;
        if (day > length)
            day = 1; // as resolveDay; the tables never need it
    }
    // Only the standard offset is added to a universal time, never a saving, so the result is on
    // the line's standard clock.
    return daysFromCivil(y, rule.month, day) * secondsPerDay + rule.atSeconds + (rule.atUniversal ? offset : 0);
}

int timezoneConverter::parseOffset(const QString &text)
{
    QStringView rest(text);
    // The sign is taken off first and applied to the sum: "-3:30" is -12600, while a minus on the
    // hours alone would give -9000.
    const bool negative = rest.startsWith(QLatin1Char('-'));
    if (negative)
        rest = rest.mid(1);
    const int seconds = clockSeconds(rest);
    return negative ? -seconds : seconds;
}

int timezoneConverter::monthNumber(QStringView text)
{
    static const char *const months[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    // Every page date goes through here: names of another length are no month.
    if (text.size() != 3)
        return 0;
    for (int i = 0; i < 12; ++i) {
        if (text == QLatin1String(months[i], 3))
            return i + 1;
    }
    // 0 is no month, so a QDate built with it is invalid.
    return 0;
}

int timezoneConverter::weekdayNumber(const QString &text)
{
    static const char *const weekdays[] = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };
    // Numbered as weekdayOf counts, so the two can be compared; the 0 for an unknown name matches
    // no day.
    for (int i = 0; i < 7; ++i) {
        if (text == QLatin1String(weekdays[i]))
            return i + 1;
    }
    return 0;
}

int timezoneConverter::resolveDay(int year, int month, const QString &spec)
{
    const int length = daysInMonth(year, month);
    if (spec.startsWith(QLatin1String("last"))) {
        const int weekday = weekdayNumber(spec.right(3));
        // Any seven days in a row hold each weekday once, so a known name is found within seven
        // steps.
        for (int day = length; day >= 1; --day) {
            if (weekdayOf(daysFromCivil(year, month, day)) == weekday)
                return day;
        }
        return 1;
    }
    const int weekday = weekdayNumber(spec.left(3));
    // "Sun>=8" starts at 8. A start that is no number reads as 0 and skips the loop, and a search
    // that passes the month's end falls back to day 1 as well.
    for (int day = spec.mid(spec.indexOf(QLatin1Char('=')) + 1).toInt(); day >= 1 && day <= length; ++day) {
        if (weekdayOf(daysFromCivil(year, month, day)) == weekday)
            return day;
    }
    return 1;
}

QDateTime timezoneConverter::transitionTime(const QDate &date, const QString &at, int offset)
{
    bool universal = false;
    const int seconds = clockSecondsWithSuffix(at, &universal);
    // Adding seconds to midnight carries the moment across days: "0:00u" at offset -18000 is 19:00
    // on the day before.
    return QDateTime(date, QTime(0, 0), Qt::UTC).addSecs(seconds + (universal ? offset : 0));
}
