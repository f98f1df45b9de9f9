// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDate>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "testSupport.h"

// The embedded tables: reachable from any executable that links kestro_tz, in
// exactly the narrow shape the loader understands, consistent with each other,
// and identical to what tools/tzReduce.py makes from the committed tz source.
class tst_tzTables : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other tests and fills the table and name sets they read. If a check
    // fails here, QtTest runs none of them, so they may take loaded tables for granted.
    void initTestCase();
    void lineEndings_data();
    void lineEndings();
    void zonesShape();
    void rulesShape();
    void linksShape();
    void countryTableShape();
    void regeneratingGivesSameBytes_data();
    void regeneratingGivesSameBytes();
    void reducerRewrites_data();
    void reducerRewrites();

private:
    // Declared first, so it outlives the other members.
    temporaryHome home; // child processes (zic, python3) get a throw-away HOME
    // Raw bytes of each table, keyed by its bare name such as "zones", without the ":/tz/" prefix.
    QHash<QString, QByteArray> tables;
    // First field of the lines in "zones". A zone spanning several lines gives one entry.
    QSet<QString> zoneNames;
    // Second field of the lines in "links": the other name, not the zone it points to.
    QSet<QString> aliases;
    // First field of the lines in "rules"; zone lines refer to these names.
    QSet<QString> ruleSets;
};

namespace {

// KESTRO_TEST_DATA must be a string literal, since it is joined to the text beside it at compile
// time. The project root is two folders above it.
const QString projectDir = QStringLiteral(KESTRO_TEST_DATA "/../..");
// The order counts: monthNumber() derives its numbers from the position in this list. The brackets
// make it one group inside the larger patterns, and monthNumber() strips them again.
const QString month = QStringLiteral("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)");
const QString weekday = QStringLiteral("(Mon|Tue|Wed|Thu|Fri|Sat|Sun)");
// Takes hours alone or with minutes and seconds, such as "-5", "5:30" or "-4:56:02".
const QString offset = QStringLiteral("-?\\d{1,2}(:\\d\\d){0,2}");
// Hours and minutes are required, seconds optional, and one letter s or u may follow, as in "2:00"
// or "17:00u".
const QString clockTime = QStringLiteral("\\d{1,2}:\\d\\d(:\\d\\d)?[su]?");
// Three forms: "15", "lastSun" and "Sun>=8". Both places marked %1 receive the weekday list. As
// these constants are initialised from top to bottom, this one must stay below weekday.
const QString day = QStringLiteral("(\\d{1,2}|last%1|%1>=\\d{1,2})").arg(weekday);

// The table has to end with the given line end. Without it the last piece would be a real line,
// and removeLast() would drop it unchecked. An empty table splits into one empty text and so gives
// no lines.
QStringList linesOf(const QByteArray &table, const char *ending)
{
    QStringList lines = QString::fromLatin1(table).split(QLatin1String(ending));
    lines.removeLast(); // empty text after the final line end
    return lines;
}

// Drops the brackets of the pattern and splits the rest at the bars, so "Mar" has index 2 and
// gives 3. An unknown name has index -1 and gives 0.
int monthNumber(const QString &name)
{
    static const QStringList months = month.mid(1, month.size() - 2).split(QLatin1Char('|'));
    return int(months.indexOf(name)) + 1;
}

// Counts Mon as 1 up to Sun as 7, the numbering of QDate::dayOfWeek(), with which dayInMonth()
// compares it.
int weekdayNumber(const QString &name)
{
    static const QStringList weekdays = weekday.mid(1, weekday.size() - 2).split(QLatin1Char('|'));
    return int(weekdays.indexOf(name)) + 1;
}

// Whether an ON or UNTIL day names a real day of its month in every year given;
// ">=" days must never need the following month.
bool dayInMonth(const QString &spec, int monthNumberValue, int from, int to)
{
    // With both ends counted this leaves 400 years at most: a rule from 1967 to 9999 is tried for
    // 1967 to 2366. Weekdays repeat over that span too, as its 146097 days are whole weeks.
    to = std::min(to, from + 399); // the calendar repeats every 400 years
    for (int year = from; year <= to; ++year) {
        const QDate start(year, monthNumberValue, 1);
        // A month of any length has a last Sunday, so there is nothing to check.
        if (spec.startsWith(QLatin1String("last")))
            continue;
        const int gte = int(spec.indexOf(QLatin1String(">=")));
        // A plain number must fit the month in each year of the range: 29 in February fails at the
        // first year that is not a leap year.
        if (gte < 0) {
            if (spec.toInt() < 1 || spec.toInt() > start.daysInMonth())
                return false;
            continue;
        }
        int dayNumber = spec.mid(gte + 2).toInt();
        // Walks from the given day to the first matching weekday. The length check stands first,
        // so no date past the month's end is built. For "Sun>=25" in February 2026, the 25th is a
        // Wednesday; the walk passes the 28th, a Saturday, and stops at 29, which is refused
        // below.
        while (dayNumber <= start.daysInMonth()
            && QDate(year, monthNumberValue, dayNumber).dayOfWeek() != weekdayNumber(spec.left(gte)))
            ++dayNumber;
        if (dayNumber > start.daysInMonth())
            return false;
    }
    return true;
}

// Runs tools/tzReduce.py on a tz source folder and returns the table it wrote.
QByteArray reducedTable(const QString &sourceDir, const QString &table)
{
    QTemporaryDir out;
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!out.isValid() || python.isEmpty())
        return {};
    QProcess reducer;
    reducer.start(python, { projectDir + QStringLiteral("/tools/tzReduce.py"), sourceDir, out.path() });
    if (!reducer.waitForFinished(60000) || reducer.exitCode() != 0) {
        qWarning("%s", reducer.readAllStandardError().constData());
        return {};
    }
    QFile file(out.filePath(table));
    // The bytes are read into memory before the return, because the temporary folder is deleted
    // with its object.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void tst_tzTables::initTestCase()
{
    // No Q_INIT_RESOURCE anywhere: linking kestro_tz alone must make these readable.
    for (const char *name : { "zones", "rules", "links", "timezones" }) {
        QFile file(QStringLiteral(":/tz/") + QLatin1String(name));
        QVERIFY2(file.open(QIODevice::ReadOnly), name);
        tables.insert(QLatin1String(name), file.readAll());
        QVERIFY(!tables.value(QLatin1String(name)).isEmpty());
    }
    // This runs after the loop above, since it needs the loaded tables. All three indexed tables
    // end their lines with "\n"; "timezones" has "\r\n" and needs no index.
    for (const QString &line : linesOf(tables.value(QStringLiteral("zones")), "\n"))
        zoneNames.insert(line.section(QLatin1Char(' '), 0, 0));
    // Field 0 is the link's target, field 1 the alias. Swapping them would turn the checks in
    // linksShape() around.
    for (const QString &line : linesOf(tables.value(QStringLiteral("links")), "\n"))
        aliases.insert(line.section(QLatin1Char(' '), 1, 1));
    for (const QString &line : linesOf(tables.value(QStringLiteral("rules")), "\n"))
        ruleSets.insert(line.section(QLatin1Char(' '), 0, 0));
}

// Three tables use a bare line feed and the country table carriage return plus line feed. The
// other tests split on these same ends.
void tst_tzTables::lineEndings_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QByteArray>("ending");
    QTest::newRow("zones") << "zones" << QByteArray("\n");
    QTest::newRow("rules") << "rules" << QByteArray("\n");
    QTest::newRow("links") << "links" << QByteArray("\n");
    QTest::newRow("timezones") << "timezones" << QByteArray("\r\n");
}

void tst_tzTables::lineEndings()
{
    QFETCH(QString, table);
    QFETCH(QByteArray, ending);
    const QByteArray bytes = tables.value(table);
    // Checked before linesOf() is used, which relies on it.
    QVERIFY(bytes.endsWith(ending));
    for (char c : bytes)
        QVERIFY2(c == '\n' || c == '\r' || (c >= 0x20 && c < 0x7f), "only printable 7-bit ASCII");
    // For "\r\n" this finds a line feed without its carriage return, as the first count would be
    // larger. For "\n" both counts are the same by nature, hence the separate search for '\r'
    // below.
    QCOMPARE(bytes.count('\n'), bytes.count(ending));
    if (ending == "\n")
        QVERIFY(!bytes.contains('\r'));
    const QStringList lines = linesOf(bytes, ending.constData());
    for (const QString &line : lines) {
        // Fields are parted by exactly one space. A doubled, leading or trailing one would give an
        // empty field when a line is cut at single spaces.
        QVERIFY2(!line.isEmpty() && !line.startsWith(QLatin1Char(' ')) && !line.endsWith(QLatin1Char(' '))
                && !line.contains(QLatin1String("  ")) && !line.contains(QLatin1Char('#')),
            qPrintable(line));
    }
}

void tst_tzTables::zonesShape()
{
    // The UNTIL parts are nested, so a time needs a day, a day a month and a month a year.
    // "America/New_York -4:56:02 - LMT 1883 Nov 18 17:00u" fits, with "-" as rules. Named groups
    // are used because the inserted patterns bring numbered groups of their own.
    const QRegularExpression shape(
        QStringLiteral("^(?<name>\\S+) %1 (?<rules>-|[A-Za-z_-]+|%1) \\S+"
                       "(?<until> (?<year>\\d{1,4})( (?<month>%2)( (?<day>%3)( (?<time>%4))?)?)?)?$")
            .arg(offset, month, day, clockTime));
    QString previous;
    bool previousOpen = false; // the previous line had an UNTIL
    QSet<QString> seen;
    QVector<QString> untilOrder;
    int count = 0;
    for (const QString &line : linesOf(tables.value(QStringLiteral("zones")), "\n")) {
        const QRegularExpressionMatch match = shape.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        const QString name = match.captured(u"name");
        // All lines of a zone together, and only the last one without UNTIL.
        if (name != previous) {
            // A new name may begin only after a line without UNTIL, or the zone before it would
            // have no open end. The next check finds a zone whose lines are split up by another
            // zone's.
            QVERIFY2(!previousOpen, qPrintable(line));
            QVERIFY2(!seen.contains(name), qPrintable(line));
            seen.insert(name);
        }
        const QString rules = match.captured(u"rules");
        // The field is "-", a fixed offset starting with a digit or minus, or else the name of a
        // rule set, which must exist. The pattern guarantees at least one character, so at(0) is
        // within bounds.
        if (rules != QLatin1String("-") && !rules.at(0).isDigit() && !rules.startsWith(QLatin1Char('-')))
            QVERIFY2(ruleSets.contains(rules), qPrintable(line));
        const QString time = match.captured(u"time");
        // UNTIL stops at hour 23, while the time in a rule may be 24:00; see rulesShape().
        if (!time.isEmpty())
            QVERIFY2(time.section(QLatin1Char(':'), 0, 0).toInt() < 24, qPrintable(line));
        // An UNTIL happens once, so its day is tried for that single year.
        if (!match.captured(u"day").isEmpty()) {
            const int year = match.captured(u"year").toInt();
            QVERIFY2(dayInMonth(match.captured(u"day"), monthNumber(match.captured(u"month")), year, year),
                qPrintable(line));
        }
        previous = name;
        previousOpen = !match.captured(u"until").isEmpty();
        ++count;
    }
    // The loop looks at a zone's end only when the next zone begins, so the last zone is checked
    // here.
    QVERIFY(!previousOpen);
    // A table cut short could still pass line by line; the minimum count catches that.
    QVERIFY(count > 1900);
    QVERIFY(seen.contains(QStringLiteral("America/New_York")));
}

void tst_tzTables::rulesShape()
{
    // A line such as "US 1967 2006 - Oct lastSun 2:00 0 S" fits: name, first and last year, "-",
    // month, day, time, saving and letter.
    const QRegularExpression shape(
        QStringLiteral("^[A-Za-z_-]+ (?<from>min|\\d{4}) (?<to>only|max|\\d{4}) - (?<month>%1) (?<on>%2) (?<at>%3) "
                       "\\d{1,2}(:\\d\\d){0,2} \\S+$")
            .arg(month, day, clockTime));
    int count = 0;
    for (const QString &line : linesOf(tables.value(QStringLiteral("rules")), "\n")) {
        const QRegularExpressionMatch match = shape.match(line);
        // No "<=" day, no other suffix, no negative SAVE, exactly nine fields.
        QVERIFY2(match.hasMatch(), qPrintable(line));
        // "min" becomes year 1 because QDate has no year 0.
        const int from = match.captured(u"from") == QLatin1String("min") ? 1 : match.captured(u"from").toInt();
        const QString to = match.captured(u"to");
        // "only" means the first year again. "max" becomes 9999, which dayInMonth() cuts to 400
        // years.
        const int last = to == QLatin1String("only") ? from : to == QLatin1String("max") ? 9999 : to.toInt();
        QVERIFY2(from <= last, qPrintable(line));
        QVERIFY2(
            dayInMonth(match.captured(u"on"), monthNumber(match.captured(u"month")), from, last), qPrintable(line));
        QVERIFY2(match.captured(u"at").section(QLatin1Char(':'), 0, 0).toInt() <= 24, qPrintable(line));
        ++count;
    }
    QVERIFY(count > 1900);
}

void tst_tzTables::linksShape()
{
    // Group 1 is the target, group 2 the alias.
    const QRegularExpression shape(QStringLiteral("^(\\S+) (\\S+)$"));
    QSet<QString> seen;
    for (const QString &line : linesOf(tables.value(QStringLiteral("links")), "\n")) {
        const QRegularExpressionMatch match = shape.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        // One lookup always suffices: targets are zones, aliases are not.
        QVERIFY2(zoneNames.contains(match.captured(1)), qPrintable(line));
        QVERIFY2(!aliases.contains(match.captured(1)), qPrintable(line));
        QVERIFY2(!zoneNames.contains(match.captured(2)), qPrintable(line));
        // The aliases set can't show a name listed twice, since it holds it once; this local set
        // grows line by line and can.
        QVERIFY2(!seen.contains(match.captured(2)), qPrintable(line));
        seen.insert(match.captured(2));
    }
    QVERIFY(seen.contains(QStringLiteral("US/Eastern")));
}

void tst_tzTables::countryTableShape()
{
    // Coordinates come in degrees and minutes or with seconds added, and both halves must use the
    // same form: "+4042-07400" or "+404251-0740023". The remark at the end may be missing.
    const QRegularExpression shape(
        QStringLiteral("^[A-Z]{2} ([+-]\\d{4}[+-]\\d{5}|[+-]\\d{6}[+-]\\d{7}) (\\S+)( \\S.*)?$"));
    int count = 0;
    int viaAlias = 0;
    for (const QString &line : linesOf(tables.value(QStringLiteral("timezones")), "\r\n")) {
        const QRegularExpressionMatch match = shape.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        const QString zone = match.captured(2);
        QVERIFY2(zoneNames.contains(zone) || aliases.contains(zone), qPrintable(line));
        // Adds 1 for a row naming its zone by an alias and 0 for a direct name.
        viaAlias += aliases.contains(zone);
        ++count;
    }
    // Both totals are exact. A change of source data that adds or drops a row, or turns a zone
    // into an alias, needs new numbers here.
    QCOMPARE(count, 418);
    QCOMPARE(viaAlias, 106);
}

// One row per table, so a difference is reported under the table's name.
void tst_tzTables::regeneratingGivesSameBytes_data()
{
    QTest::addColumn<QString>("table");
    for (const char *name : { "zones", "rules", "links", "timezones" })
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_tzTables::regeneratingGivesSameBytes()
{
    QFETCH(QString, table);
    const QByteArray regenerated = reducedTable(projectDir + QStringLiteral("/resources/tz/source"), table);
    // Kept apart from the comparison, so a reducer that didn't run is not mistaken for a table
    // that is out of date.
    QVERIFY2(!regenerated.isEmpty(), "python3 runs the table reducer");
    QVERIFY2(regenerated == tables.value(table), "run the kestro_tz_reduce target and commit");
}

// Forms the loader does not know, in a small source: "<=" days, a ">=" day that
// leaves its month, UNTIL at 24:00, a link to a link, tabs and comments, and a
// country whose principal zone comes after another of its zones.
void tst_tzTables::reducerRewrites_data()
{
    // The same four table names; the tests differ in source folder and expected bytes.
    regeneratingGivesSameBytes_data();
}

void tst_tzTables::reducerRewrites()
{
    QFETCH(QString, table);
    const QString fixture = QStringLiteral(KESTRO_TEST_DATA "/tzReduce/");
    QFile expected(fixture + QStringLiteral("expected/") + table);
    QVERIFY(expected.open(QIODevice::ReadOnly));
    // The expected files are compared byte for byte, line ends included.
    QCOMPARE(reducedTable(fixture + QStringLiteral("source"), table), expected.readAll());
}

// Runs on a core application without a display, which is enough for resources and child processes.
QTEST_GUILESS_MAIN(tst_tzTables)
#include "tst_tzTables.moc"
