// SPDX-License-Identifier: GPL-3.0-or-later
#include "tz/timezoneConverter.h"

#include <QtTest>

// The field parsers, the loader's reading of the embedded tables and the
// air-time conversion on hand-checked readings.
class tst_tzConverter : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the slot of the same name plus "_data" and runs it once for each
    // row that one adds. The pairing goes by name, so both must be renamed together. A slot
    // without such a partner runs once.
    void parseOffset_data();
    void parseOffset();
    void names_data();
    void names();
    void resolveDay_data();
    void resolveDay();
    void transitionTime_data();
    void transitionTime();
    void loadedRuleDays_data();
    void loadedRuleDays();
    void loadedUntil_data();
    void loadedUntil();
    void aliasTable();
    void zoneLinesInUntilOrder();
    void toUtc_data();
    void toUtc();
    void toUtcKeepsMilliseconds();
    void toUtcIgnoresZoneMark();
    void resolvedMatchesByName_data();
    void resolvedMatchesByName();
    void secondsBeyondTable_data();
    void secondsBeyondTable();

private:
    // Built once with the test object and shared by the test functions. No test calls a load step
    // first, so the tables must be readable as soon as the converter is constructed.
    timezoneConverter converter;
};

void tst_tzConverter::parseOffset_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seconds");
    // The sign covers the whole value, 6 * 60 + 4 = 364 made negative. It has to be taken from the
    // text, because an hour field of "-0" loses its sign once it is a number.
    QTest::newRow("negative with seconds") << "-0:06:04" << -364;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("one hour") << "1:00" << 3600;
    QTest::newRow("hours minutes seconds") << "12:06:30" << 43590;
    QTest::newRow("negative hours") << "-5:00" << -18000;
    // An hour field that is not a number counts as zero while the minutes still count: 30 * 60 =
    // 1800. There is no error result to test for.
    QTest::newRow("not a number") << "x:30" << 1800;
}

void tst_tzConverter::parseOffset()
{
    QFETCH(QString, text);
    QFETCH(int, seconds);
    QCOMPARE(timezoneConverter::parseOffset(text), seconds);
}

void tst_tzConverter::names_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("month");
    // Both lookups run on the same text, so a row also shows that a month name is no weekday and
    // the other way round. Zero means not found. Weekdays run from 1 for Monday to 7 for Sunday,
    // as in QDate::dayOfWeek().
    QTest::addColumn<int>("weekday");
    QTest::newRow("Jan") << "Jan" << 1 << 0;
    QTest::newRow("Dec") << "Dec" << 12 << 0;
    QTest::newRow("Mon") << "Mon" << 0 << 1;
    QTest::newRow("Sun") << "Sun" << 0 << 7;
    QTest::newRow("lower case") << "jan" << 0 << 0;
    QTest::newRow("long form") << "January" << 0 << 0;
    QTest::newRow("empty") << "" << 0 << 0;
}

void tst_tzConverter::names()
{
    QFETCH(QString, text);
    QFETCH(int, month);
    QFETCH(int, weekday);
    QCOMPARE(timezoneConverter::monthNumber(text), month);
    QCOMPARE(timezoneConverter::weekdayNumber(text), weekday);
}

void tst_tzConverter::resolveDay_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("spec");
    QTest::addColumn<int>("day");
    QTest::newRow("lastSun in Sep 2011") << 2011 << 9 << "lastSun" << 25;
    // 8 March 2011 is a Tuesday, so the first Sunday from there on is the 13th.
    QTest::newRow("Sun>=8 in Mar 2011") << 2011 << 3 << "Sun>=8" << 13;
    QTest::newRow("Fri>=26 in Mar 2006") << 2006 << 3 << "Fri>=26" << 31;
    QTest::newRow("lastThu in Feb 2024 (leap)") << 2024 << 2 << "lastThu" << 29;
    // The bound is inclusive: 13 March 2011 is itself a Sunday and must not be pushed on to the
    // 20th.
    QTest::newRow("day itself matches") << 2011 << 3 << "Sun>=13" << 13;
    // 30 April 2011 is a Saturday, so no Sunday from the 30th on is left in April. The result is a
    // bare day number that cannot carry a new month, and 1 is the fallback here, as it is for a
    // weekday name that is not recognised.
    QTest::newRow("no such day in the month") << 2011 << 4 << "Sun>=30" << 1;
    QTest::newRow("unknown weekday") << 2011 << 4 << "lastFoo" << 1;
}

void tst_tzConverter::resolveDay()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QString, spec);
    QFETCH(int, day);
    QCOMPARE(timezoneConverter::resolveDay(year, month, spec), day);
}

// The expected moments are readings of the zone's standard clock that merely carry the UTC mark,
// so that date arithmetic on them is free of the machine's own zone. They are not instants in UTC.
void tst_tzConverter::transitionTime_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("at");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QDateTime>("moment");
    const QDate day(2011, 3, 31);
    // A time without a suffix is kept as it stands, just like one marked "s". The offset of 7200
    // has no effect on either.
    QTest::newRow("clock time") << day << "2:00" << 7200 << QDateTime(day, QTime(2, 0), Qt::UTC);
    QTest::newRow("standard time") << day << "2:00s" << 7200 << QDateTime(day, QTime(2, 0), Qt::UTC);
    // The "u" suffix means the time is in UTC, so the offset is added to reach the standard clock:
    // 1:00 + 2:00 = 3:00.
    QTest::newRow("universal time") << day << "1:00u" << 7200 << QDateTime(day, QTime(3, 0), Qt::UTC);
    // With an offset of -5:00 the same sum goes below midnight, 1:00 - 5:00 = 20:00 on the day
    // before, so the date has to move as well.
    QTest::newRow("universal time west") << day << "1:00u" << -18000
                                         << QDateTime(day, QTime(20, 0), Qt::UTC).addDays(-1);
    // QTime cannot hold 24:00, so the hours must be added to midnight of the date rather than be
    // made into a time of day.
    QTest::newRow("24:00") << day << "24:00" << 7200 << QDateTime(QDate(2011, 4, 1), QTime(0, 0), Qt::UTC);
    QTest::newRow("with seconds") << day << "0:30:15" << 0 << QDateTime(day, QTime(0, 30, 15), Qt::UTC);
}

void tst_tzConverter::transitionTime()
{
    QFETCH(QDate, date);
    QFETCH(QString, at);
    QFETCH(int, offset);
    QFETCH(QDateTime, moment);
    QCOMPARE(timezoneConverter::transitionTime(date, at, offset), moment);
}

void tst_tzConverter::loadedRuleDays_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("day");
    QTest::addColumn<int>("save");
    // The first Sunday falls on another date in each year from 1916 to 1919, so the day cannot be
    // settled while loading and the text is kept.
    QTest::newRow("multi-year keeps ON") << "Algeria" << 1916 << 1919 << 10 << "23:00s"
                                         << "Sun>=1" << 0;
    QTest::newRow("day number") << "Egypt" << 1940 << 1940 << 7 << "0:00"
                                << "15" << 3600;
    // A rule for a single year has one possible date, so its day is stored as a number: the last
    // Thursday of August 2008 is the 28th.
    QTest::newRow("single-year lastThu resolved") << "Egypt" << 2008 << 2008 << 8 << "24:00"
                                                  << "28" << 0;
    // An open end is stored as year 9999, which lets plain number comparisons on the years cover
    // it.
    QTest::newRow("min and max") << "US" << 2007 << 9999 << 3 << "2:00"
                                 << "Sun>=8" << 3600;
    // The source's "Fri<=1" becomes one rule per year with the day resolved.
    QTest::newRow("weekday on or before") << "Zion" << 2006 << 2006 << 3 << "2:00"
                                          << "31" << 3600;
    // "Sat<=30" becomes the equivalent "Sat>=24".
    QTest::newRow("weekday on or before, in month") << "Palestine" << 2016 << 2018 << 3 << "1:00"
                                                    << "Sat>=24" << 3600;
}

void tst_tzConverter::loadedRuleDays()
{
    QFETCH(QString, name);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, month);
    QFETCH(QString, time);
    QFETCH(QString, day);
    QFETCH(int, save);
    // Counting the matches makes the test fail both when the rule is missing and when it was
    // loaded twice. Without the count, a search that finds nothing would pass, since the
    // comparisons in the loop would not run.
    int found = 0;
    for (const timezoneConverter::ruleLine &rule : converter.ruleTable()) {
        if (rule.name == name && rule.from == from && rule.to == to && rule.month == month && rule.time == time) {
            QCOMPARE(rule.day, day);
            QCOMPARE(rule.save, save);
            ++found;
        }
    }
    QCOMPARE(found, 1);
}

void tst_tzConverter::loadedUntil_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<int>("line"); // index within the zone, -1 for its last line
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QDateTime>("until");
    // 33539 seconds are 9:18:59. The stored 0:18:59 on 1 January 1888 is therefore 15:00 UTC on 31
    // December 1887 moved to the zone's standard clock, which also carries it into the next year.
    QTest::newRow("universal UNTIL moves to standard clock")
        << "Asia/Tokyo" << 0 << 33539 << "-" << QDateTime(QDate(1888, 1, 1), QTime(0, 18, 59), Qt::UTC);
    QTest::newRow("year only") << "Africa/Abidjan" << 0 << -968 << "-"
                               << QDateTime(QDate(1912, 1, 1), QTime(0, 0), Qt::UTC);
    // The open end is a date far in the future instead of an invalid one, so it still sorts after
    // the zone's other lines.
    QTest::newRow("last line has no UNTIL")
        << "America/New_York" << -1 << -18000 << "US" << QDateTime(QDate(9999, 1, 1), QTime(0, 0), Qt::UTC);
    // The source says "1928 Jun 30 24:00".
    QTest::newRow("24:00 becomes next day")
        << "Africa/Nairobi" << 1 << 9000 << "-" << QDateTime(QDate(1928, 7, 1), QTime(0, 0), Qt::UTC);
    QTest::newRow("lastSun with standard time")
        << "Europe/Riga" << 9 << 10800 << "Russia" << QDateTime(QDate(1989, 3, 26), QTime(2, 0), Qt::UTC);
    // The rule field can hold an amount of saving instead of a rule name. The offset stays the
    // standard one, 36000, and the extra hour is not folded into it.
    QTest::newRow("fixed saving") << "Antarctica/Macquarie" << 7 << 36000 << "1:00"
                                  << QDateTime(QDate(2011, 1, 1), QTime(0, 0), Qt::UTC);
}

void tst_tzConverter::loadedUntil()
{
    QFETCH(QString, zone);
    QFETCH(int, line);
    QFETCH(int, offset);
    QFETCH(QString, rule);
    QFETCH(QDateTime, until);
    QVector<timezoneConverter::zoneLine> lines;
    for (const timezoneConverter::zoneLine &record : converter.zoneTable()) {
        if (record.name == zone)
            lines.append(record);
    }
    // Turns -1 into the index of the last line. For a zone with no lines the result is still -1,
    // which the range check below catches before at() is called.
    if (line < 0)
        line += int(lines.size());
    if (line < 0 || line >= lines.size())
        QFAIL("no such zone line");
    const timezoneConverter::zoneLine &record = lines.at(line);
    QCOMPARE(record.offset, offset);
    QCOMPARE(record.rule, rule);
    QCOMPARE(record.until, until);
}

void tst_tzConverter::aliasTable()
{
    // The table is keyed by the alias and gives the name of the zone it stands for. A zone's main
    // name must not be a key itself.
    QCOMPARE(converter.linkTable().value(QStringLiteral("America/Buenos_Aires")),
        QStringLiteral("America/Argentina/Buenos_Aires"));
    QCOMPARE(converter.linkTable().value(QStringLiteral("US/Eastern")), QStringLiteral("America/New_York"));
    QVERIFY(!converter.linkTable().contains(QStringLiteral("America/New_York")));
}

// The conversion finds a zone's line by binary search on UNTIL.
void tst_tzConverter::zoneLinesInUntilOrder()
{
    const QVector<timezoneConverter::zoneLine> &zones = converter.zoneTable();
    // The ordering loop would pass on an empty table, so a minimum size makes sure there is
    // something to check.
    QVERIFY(zones.size() > 1900);
    for (int i = 1; i < zones.size(); ++i) {
        // UNTIL starts afresh with each zone, so only neighbours of the same name are compared.
        // The comparison is strict, as two equal ends would leave a line that covers no time.
        if (zones.at(i).name == zones.at(i - 1).name)
            QVERIFY2(zones.at(i - 1).until < zones.at(i).until, qPrintable(zones.at(i).name));
    }
}

void tst_tzConverter::toUtc_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QDateTime>("reading");
    QTest::addColumn<QDateTime>("utc");
    // The reading is parsed without a zone mark, while the expected value gets a "Z" so that it is
    // a true UTC instant. Without the "Z" it would be taken as local time and depend on the
    // machine.
    auto row = [](const char *name, const char *zone, const char *reading, const char *utc) {
        QTest::newRow(name) << QString::fromLatin1(zone) << QDateTime::fromString(QLatin1String(reading), Qt::ISODate)
                            << QDateTime::fromString(QLatin1String(utc) + QLatin1Char('Z'), Qt::ISODate);
    };
    row("New York summer", "America/New_York", "2011-07-04T20:00", "2011-07-05T00:00");
    row("New York winter", "America/New_York", "2011-12-01T20:00", "2011-12-02T01:00");
    row("alias summer", "US/Eastern", "2011-07-04T20:00", "2011-07-05T00:00");
    row("alias winter", "US/Eastern", "2011-12-01T20:00", "2011-12-02T01:00");
    // In the southern hemisphere daylight time spans New Year, so the shift in January follows
    // from a change in the year before: 20:00 - 11:00 = 09:00.
    row("Sydney summer across the year", "Australia/Sydney", "2011-01-15T20:00", "2011-01-15T09:00");
    row("Sydney winter", "Australia/Sydney", "2011-07-15T20:00", "2011-07-15T10:00");
    row("Indianapolis line without rules", "America/Indiana/Indianapolis", "2005-07-04T20:00", "2005-07-05T01:00");
    row("Indianapolis last line", "America/Indiana/Indianapolis", "2011-07-04T20:00", "2011-07-05T00:00");
    // The start at 24:00 on 31 March is midnight of 1 April. Noon on the 31st still uses two
    // hours, noon on the next day three.
    row("Amman before 24:00 start", "Asia/Amman", "2011-03-31T12:00", "2011-03-31T10:00");
    row("Amman after 24:00 start", "Asia/Amman", "2011-04-01T12:00", "2011-04-01T09:00");
    row("Jerusalem before Friday start", "Asia/Jerusalem", "2006-03-15T20:00", "2006-03-15T18:00");
    // The gap and overlap rows fit one rule: the reading is compared directly with the change as
    // transitionTime() gives it. Here 02:30 is past the 2:00 start, so it counts as daylight time,
    // 02:30 + 4:00 = 06:30.
    row("New York spring gap reads as daylight", "America/New_York", "2011-03-13T02:30", "2011-03-13T06:30");
    // 01:30 is before the 2:00 end, so the first of the two passes is taken, four hours from UTC.
    row("New York overlap, clock-time end: first", "America/New_York", "2011-11-06T01:30", "2011-11-06T05:30");
    row("New York after overlap", "America/New_York", "2011-11-06T02:30", "2011-11-06T07:30");
    // The end at 1:00 UTC is 1:00 on London's standard clock. 01:30 is already past it, so the
    // second pass is taken and the shift is zero.
    row("London overlap, universal end: second", "Europe/London", "2011-10-30T01:30", "2011-10-30T01:30");
    row("London spring gap reads as daylight", "Europe/London", "2011-03-27T01:30", "2011-03-27T00:30");
    row("Sydney overlap, standard-time end: second", "Australia/Sydney", "2011-04-03T02:30", "2011-04-02T16:30");
    row("Tokyo rules ended long ago", "Asia/Tokyo", "2011-07-04T20:00", "2011-07-04T11:00");
    row("alias Buenos Aires", "America/Buenos_Aires", "2011-07-04T20:00", "2011-07-04T23:00");
    row("unknown zone unchanged", "Mars/Olympus_Mons", "2011-07-04T20:00", "2011-07-04T20:00");
    row("empty zone unchanged", "", "2011-07-04T20:00", "2011-07-04T20:00");
    row("zone names are case-sensitive", "america/new_york", "2011-07-04T20:00", "2011-07-04T20:00");
    // Years the one-start-one-end pairing got wrong: no transition in the year, more
    // than one daylight period, or a fixed saving in the RULES field.
    row("Santiago daylight all of 2015", "America/Santiago", "2015-07-01T12:00", "2015-07-01T15:00");
    // Daylight time is interrupted and resumed within one year, so a reading in July has no shift
    // while one in June has an hour.
    row("Casablanca Ramadan pause", "Africa/Casablanca", "2013-07-25T12:00", "2013-07-25T12:00");
    row("Casablanca summer", "Africa/Casablanca", "2013-06-15T12:00", "2013-06-15T11:00");
    row("Amman kept daylight through winter", "Asia/Amman", "2013-01-15T12:00", "2013-01-15T09:00");
    row("Havana kept daylight through 2005", "America/Havana", "2005-01-15T12:00", "2005-01-15T16:00");
    // The standard 10:00 and the fixed saving of 1:00 add up to eleven hours: 12:00 - 11:00 =
    // 01:00.
    row("Macquarie fixed saving", "Antarctica/Macquarie", "2010-07-01T12:00", "2010-07-01T01:00");
    // The line from 2011 on uses rules whose last change (October 2010) came before it began.
    row("Macquarie line start inherits daylight", "Antarctica/Macquarie", "2011-01-15T12:00", "2011-01-15T01:00");
    row("Jerusalem Friday-before start", "Asia/Jerusalem", "2006-04-01T12:00", "2006-04-01T09:00");
    row("Gaza Saturday-before start", "Asia/Gaza", "2020-03-31T12:00", "2020-03-31T09:00");
    row("Hong Kong end rolled into November", "Asia/Hong_Kong", "1955-11-05T12:00", "1955-11-05T03:00");
    row("New York far future", "America/New_York", "2350-07-04T20:00", "2350-07-05T00:00");
}

void tst_tzConverter::toUtc()
{
    QFETCH(QString, zone);
    QFETCH(QDateTime, reading);
    QFETCH(QDateTime, utc);
    const QDateTime result = converter.toUtc(reading, zone);
    QCOMPARE(result, utc);
    // Comparing two QDateTime values compares instants, so a result marked as local time could
    // pass the check above. The mark needs a check of its own.
    QCOMPARE(result.timeSpec(), Qt::UTC);
}

void tst_tzConverter::toUtcKeepsMilliseconds()
{
    const QDateTime reading(QDate(2011, 7, 4), QTime(20, 0, 1, 250));
    QCOMPARE(converter.toUtc(reading, QStringLiteral("America/New_York")),
        QDateTime(QDate(2011, 7, 5), QTime(0, 0, 1, 250), Qt::UTC));
}

void tst_tzConverter::toUtcIgnoresZoneMark()
{
    // Only the reading counts, not the zone the caller happened to attach to it.
    const QDateTime local(QDate(2011, 7, 4), QTime(20, 0), Qt::LocalTime);
    // If the mark counted, this would be 17:00 UTC and not midnight, so a conversion that honours
    // it cannot pass by chance.
    const QDateTime offset(QDate(2011, 7, 4), QTime(20, 0), Qt::OffsetFromUTC, 3 * 3600);
    const QDateTime expected(QDate(2011, 7, 5), QTime(0, 0), Qt::UTC);
    QCOMPARE(converter.toUtc(local, QStringLiteral("America/New_York")), expected);
    QCOMPARE(converter.toUtc(offset, QStringLiteral("America/New_York")), expected);
}

// The test functions defined further down still run, because the slots are found through the class
// declaration and not by their place in the source.
QTEST_GUILESS_MAIN(tst_tzConverter)
#include "tst_tzConverter.moc"

void tst_tzConverter::resolvedMatchesByName_data()
{
    // Besides aliases and names that do not exist, the rows include unusual shifts: half an hour
    // of saving on Lord Howe, a standard offset of 12:45 on Chatham and a whole calendar day
    // skipped in Apia.
    QTest::addColumn<QString>("zone");
    for (const char *zone :
        { "America/New_York", "US/Eastern", "Europe/London", "Europe/Dublin", "Europe/Moscow", "Australia/Sydney",
            "Australia/Lord_Howe", "Asia/Kolkata", "Pacific/Chatham", "Pacific/Apia", "America/Sao_Paulo",
            "America/St_Johns", "Africa/Casablanca", "Antarctica/Troll", "Etc/UTC", "No/Such_Zone", "" })
        QTest::newRow(zone) << QString::fromLatin1(zone);
}

void tst_tzConverter::resolvedMatchesByName()
{
    // Readings from before the resolved table to after it, every few hours,
    // and each second around every change of the shift found on the way.
    QFETCH(QString, zone);
    const timezoneConverter::resolvedZone resolved = converter.resolve(zone);
    const QDateTime start(QDate(1895, 6, 1), QTime(0, 0), Qt::UTC);
    // Gives the zone's offset in seconds, positive east of Greenwich. A New York winter reading of
    // 00:00 becomes 05:00 UTC, and from there back to the reading is -18000.
    const auto shiftByName = [&](qint64 seconds) {
        const QDateTime reading = start.addSecs(seconds);
        return converter.toUtc(reading, zone).secsTo(reading);
    };
    // Differences are counted and reported once at the end. A QCOMPARE inside a lambda would
    // return from the lambda alone and let the scan run on.
    int mismatches = 0;
    QString first;
    const auto check = [&](qint64 seconds, int msecs) {
        const QDateTime reading = start.addSecs(seconds).addMSecs(msecs);
        const QDateTime byName = converter.toUtc(reading, zone);
        const QDateTime byHandle = converter.toUtc(reading, resolved);
        if (byName != byHandle || byHandle.timeSpec() != Qt::UTC) {
            if (mismatches++ == 0)
                first = reading.toString(Qt::ISODate) + QStringLiteral(": ") + byName.toString(Qt::ISODateWithMs)
                    + QStringLiteral(" by name, ") + byHandle.toString(Qt::ISODateWithMs) + QStringLiteral(" resolved");
        }
        // The same reading in whole seconds.
        if (msecs == 0 && converter.toUtc(reading.toSecsSinceEpoch(), resolved) != byName.toSecsSinceEpoch()) {
            if (mismatches++ == 0)
                first = reading.toString(Qt::ISODate) + QStringLiteral(" in seconds");
        }
    };
    // Readings marked with another zone take the slower way in.
    const auto checkMarked = [&](qint64 seconds) {
        const QDateTime utc = start.addSecs(seconds);
        for (const QDateTime &reading : { QDateTime(utc.date(), utc.time(), Qt::LocalTime),
                 QDateTime(utc.date(), utc.time(), Qt::OffsetFromUTC, 3600) }) {
            if (converter.toUtc(reading, zone) != converter.toUtc(reading, resolved))
                ++mismatches;
        }
    };
    // One second short of six hours, so the samples drift through the day instead of hitting the
    // same four times. The odd step also makes the sample number alternate between even and odd,
    // which switches between whole seconds and 250 ms below.
    const qint64 step = 6 * 3600 - 1;
    const qint64 end = start.secsTo(QDateTime(QDate(2105, 6, 1), QTime(0, 0), Qt::UTC));
    qint64 previousShift = shiftByName(0);
    for (qint64 at = 0; at < end; at += step) {
        check(at, at % 2 ? 250 : 0);
        // The step is not a multiple of the prime 97, so this picks one sample in 97, about one
        // every 24 days.
        if (at % 97 == 0)
            checkMarked(at);
        // previousShift holds the shift at the start of the step, and this is the shift at its
        // end. If they are equal, the value is already right for the next step.
        const qint64 shift = shiftByName(at + step);
        if (shift == previousShift)
            continue;
        // Where the shift changes, to the second.
        qint64 low = at;
        qint64 high = at + step;
        // Bisection: low keeps the old shift and high has a different one. They close in from
        // 21599 seconds to neighbours in about 15 rounds, and high is then the first second with a
        // new shift.
        while (high - low > 1) {
            const qint64 middle = (low + high) / 2;
            (shiftByName(middle) == previousShift ? low : high) = middle;
        }
        // Covers the last two seconds before the change and the first two from it on, where a
        // boundary off by one would show.
        for (qint64 around = high - 2; around <= high + 1; ++around)
            check(around, 0);
        previousShift = shift;
    }
    QVERIFY2(mismatches == 0, qPrintable(QString::number(mismatches) + QStringLiteral(" differ; first ") + first));
    // An alias counts as known. An empty or unknown name still gives a usable handle, whose
    // conversions leave the reading unchanged.
    QCOMPARE(resolved.isKnown(), !zone.isEmpty() && zone != QLatin1String("No/Such_Zone"));
}

void tst_tzConverter::secondsBeyondTable_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QDateTime>("reading");
    QTest::addColumn<QDateTime>("utc");
    const auto at = [](int y, int m, int d, int h, int min, int sec) {
        return QDateTime(QDate(y, m, d), QTime(h, min, sec), Qt::UTC);
    };
    // New York kept local mean time (-4:56:02) until 1883 and standard time
    // from then until 1918; its rule runs on past 2100.
    QTest::newRow("New York 1800") << "America/New_York" << at(1800, 6, 1, 20, 0, 0) << at(1800, 6, 2, 0, 56, 2);
    // This row and the next are one second apart on either side of the table's start, and their
    // results must be one second apart too: 04:59:59 and 05:00:00.
    QTest::newRow("New York last second before the table")
        << "America/New_York" << at(1899, 12, 31, 23, 59, 59) << at(1900, 1, 1, 4, 59, 59);
    QTest::newRow("New York first second of the table")
        << "America/New_York" << at(1900, 1, 1, 0, 0, 0) << at(1900, 1, 1, 5, 0, 0);
    QTest::newRow("New York last second of the table")
        << "America/New_York" << at(2099, 12, 31, 23, 59, 59) << at(2100, 1, 1, 4, 59, 59);
    QTest::newRow("New York first second after the table")
        << "America/New_York" << at(2100, 1, 1, 0, 0, 0) << at(2100, 1, 1, 5, 0, 0);
    QTest::newRow("New York summer 2200") << "America/New_York" << at(2200, 7, 1, 20, 0, 0) << at(2200, 7, 2, 0, 0, 0);
    // Seconds since 1970 are strongly negative here. The mean-time offset still applies: 12:00:00
    // + 4:56:02 = 16:56:02.
    QTest::newRow("New York before the common era")
        << "America/New_York" << at(-50, 3, 1, 12, 0, 0) << at(-50, 3, 1, 16, 56, 2);
    QTest::newRow("London summer 2150") << "Europe/London" << at(2150, 7, 1, 12, 0, 0) << at(2150, 7, 1, 11, 0, 0);
    // Local mean time in London is 1:15 behind UTC, so the result is later than the reading.
    QTest::newRow("London 1840") << "Europe/London" << at(1840, 1, 1, 12, 0, 0) << at(1840, 1, 1, 12, 1, 15);
    QTest::newRow("unknown zone") << "No/Such_Zone" << at(2011, 3, 13, 2, 30, 0) << at(2011, 3, 13, 2, 30, 0);
    QTest::newRow("unknown zone before 1900") << "No/Such_Zone" << at(1850, 1, 1, 0, 0, 0) << at(1850, 1, 1, 0, 0, 0);
}

void tst_tzConverter::secondsBeyondTable()
{
    // Readings outside a resolved zone's table take the long way, in seconds
    // as with a date and time.
    QFETCH(QString, zone);
    QFETCH(QDateTime, reading);
    QFETCH(QDateTime, utc);
    const timezoneConverter::resolvedZone resolved = converter.resolve(zone);
    // The seconds passed in are the wall-clock reading counted as if it were UTC, not an instant.
    // That is why the rows mark their readings as UTC: toSecsSinceEpoch() then brings in no offset
    // of its own.
    QCOMPARE(converter.toUtc(reading.toSecsSinceEpoch(), resolved), utc.toSecsSinceEpoch());
    QCOMPARE(converter.toUtc(reading, resolved), utc);
    QCOMPARE(converter.toUtc(reading, zone), utc);
}
