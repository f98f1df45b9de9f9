// SPDX-License-Identifier: GPL-3.0-or-later
// The computer's zone as Kestro reads it: what TZ and the system's zone file
// name, read as the C library reads them, and the clock that gives. The
// system's files are stood in for by a folder of the test's own.
#include "tz/localZone.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "cLibraryClock.h"

using namespace Qt::StringLiterals;

namespace {

// The text has to end in Z, as the rows' instants do: without it Qt::ISODate would read the time
// in the computer's own zone.
qint64 utc(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODate).toSecsSinceEpoch();
}

// A reading is the clock's face counted in seconds as if it were UTC, so printing it as UTC shows
// its digits with no further shift. 2024-01-10T01:00:00Z read five hours west is that count less
// 18000, printed as 2024-01-09 20:00:00.
QString readingText(qint64 reading)
{
    return QDateTime::fromSecsSinceEpoch(reading, Qt::UTC).toString(u"yyyy-MM-dd hh:mm:ss"_s);
}

// A zone file as the system's compiler writes it, reduced to what matters
// here: the header and the rule for the years to come on its last line.
QByteArray zoneFile(const QByteArray &rule)
{
    // The five letters and 39 zero bytes make up the 44 bytes of a TZif header with its counts at
    // zero; the rule then stands between two newlines, as the format's footer wants it.
    return "TZif2" + QByteArray(39, '\0') + "\n" + rule + "\n";
}

} // namespace

class tst_localZone : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void computerZone_data();
    void computerZone();
    void followsTheSystemFileAsItMoves_data();
    void followsTheSystemFileAsItMoves();
    void clockAtChanges_data();
    void clockAtChanges();
    void ruleMatchesTheCLibrary_data();
    void ruleMatchesTheCLibrary();
    void cleanupTestCase();

private:
    // A stand-in for /etc/localtime and /usr/share/zoneinfo.
    localZone::sources fakeSystem() const;
    void linkSystemFile(const QString &zone);

    // Replaced in init(), which QtTest runs before each data row, so no link or copy made by one
    // row is there for the next.
    std::unique_ptr<QTemporaryDir> root;
};

// Leaves tz at its default, which the tests take as TZ unset. A caller that wants it set, even to
// nothing, assigns it afterwards.
localZone::sources tst_localZone::fakeSystem() const
{
    localZone::sources from;
    from.systemFile = root->filePath(u"etc/localtime"_s);
    from.zoneDir = root->filePath(u"zoneinfo"_s);
    return from;
}

// Points etc/localtime at a zone of the test's folder. The target is relative to the link's own
// folder, hence the "..", and need not exist: one row links to a missing zone on purpose.
void tst_localZone::linkSystemFile(const QString &zone)
{
    const QString link = root->filePath(u"etc/localtime"_s);
    // QFile::link does not replace a file that is there, so the link of an earlier call has to go
    // first.
    QFile::remove(link);
    QVERIFY(QFile::link(u"../zoneinfo/"_s + zone, link));
}

void tst_localZone::init()
{
    root = std::make_unique<QTemporaryDir>();
    QVERIFY(root->isValid());
    QDir dir(root->path());
    QVERIFY(dir.mkpath(u"etc"_s));
    // These files stay empty: the rows that link to them expect the right clock all the same, so
    // the zone has to come from the path and not from the content. Asia/Tokyo is there under
    // posix/ alone.
    for (const char *zone : { "America/New_York", "Europe/Berlin", "US/Eastern", "posix/Asia/Tokyo" }) {
        QVERIFY(dir.mkpath(QFileInfo(u"zoneinfo/"_s + QLatin1String(zone)).path()));
        QFile file(dir.filePath(u"zoneinfo/"_s + QLatin1String(zone)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A zone the tables do not know, and a copy of Berlin's file.
    QVERIFY(dir.mkpath(u"zoneinfo/Local"_s));
    // These two have content, since their rows expect the rule on the last line to be the zone.
    // The Berlin copy lies outside zoneinfo, so its path names no zone.
    for (const auto &[path, rule] : { std::pair { "zoneinfo/Local/Custom", "<+0545>-5:45" },
             std::pair { "etc/berlin-copy", "CET-1CEST,M3.5.0,M10.5.0/3" } }) {
        QFile file(dir.filePath(QLatin1String(path)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(zoneFile(rule));
    }
}

// ruleMatchesTheCLibrary leaves its last rule in TZ; tzset makes the C library drop it as well.
void tst_localZone::cleanupTestCase()
{
    qunsetenv("TZ");
    tzset();
}

void tst_localZone::computerZone_data()
{
    QTest::addColumn<bool>("tzSet");
    QTest::addColumn<QString>("tz"); // "@" stands for the test's folder
    QTest::addColumn<QString>("systemFile"); // where etc/localtime links to; empty for none, "copy" for a copy
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QString>("instant");
    QTest::addColumn<QString>("reading");
    // One hour past midnight UTC, so a zone to the west still shows the day before.
    const QString winter = u"2024-01-10T01:00:00Z"_s;
    const QString summer = u"2024-07-10T12:00:00Z"_s;
    // POSIX counts offsets westward, so CET-1 is an hour ahead of UTC. Summer time runs from the
    // last Sunday of March to the last Sunday of October, ending at 03:00 on the summer clock.
    const QByteArray berlinRule = "CET-1CEST,M3.5.0,M10.5.0/3";
    QTest::newRow("unset: the system file's link")
        << false << QString() << u"America/New_York"_s << QByteArray("America/New_York") << winter
        << u"2024-01-09 20:00:00"_s;
    // The id keeps the alias as the link spells it and is not turned into America/New_York.
    QTest::newRow("unset: a link through an alias")
        << false << QString() << u"US/Eastern"_s << QByteArray("US/Eastern") << summer << u"2024-07-10 08:00:00"_s;
    // The posix/ folder is dropped from the id; 01:00 UTC and nine hours give 10:00.
    QTest::newRow("unset: a link into the posix tree")
        << false << QString() << u"posix/Asia/Tokyo"_s << QByteArray("Asia/Tokyo") << winter
        << u"2024-01-10 10:00:00"_s;
    // A copy has no link to name its zone, so the rule itself becomes the id. In July it gives
    // UTC+2, 12:00 to 14:00.
    QTest::newRow("unset: a copied zone file")
        << false << QString() << u"copy"_s << berlinRule << summer << u"2024-07-10 14:00:00"_s;
    QTest::newRow("unset: no system file")
        << false << QString() << QString() << QByteArray("UTC") << winter << u"2024-01-10 01:00:00"_s;
    QTest::newRow("unset: a link to nothing")
        << false << QString() << u"Europe/Nowhere"_s << QByteArray("UTC") << winter << u"2024-01-10 01:00:00"_s;
    // TZ set to nothing differs from TZ unset: the system file, New York here, is not asked.
    QTest::newRow("empty: UTC, whatever the system file says")
        << true << QString() << u"America/New_York"_s << QByteArray("UTC") << winter << u"2024-01-10 01:00:00"_s;
    QTest::newRow("a colon alone: the system file")
        << true << u":"_s << u"Europe/Berlin"_s << QByteArray("Europe/Berlin") << winter << u"2024-01-10 02:00:00"_s;
    QTest::newRow(":Zone") << true << u":Europe/Berlin"_s << u"America/New_York"_s << QByteArray("Europe/Berlin")
                           << summer << u"2024-07-10 14:00:00"_s;
    // The test's zoneinfo has no Asia/Tokyo outside posix/, so the name must be known without a
    // file.
    QTest::newRow("Zone") << true << u"Asia/Tokyo"_s << u"America/New_York"_s << QByteArray("Asia/Tokyo") << summer
                          << u"2024-07-10 21:00:00"_s;
    // The path is itself a link, and the id comes from where it leads. "@" becomes the test's
    // folder in computerZone().
    QTest::newRow(":/path: the link's zone") << true << u":@/etc/localtime"_s << u"America/New_York"_s
                                             << QByteArray("America/New_York") << summer << u"2024-07-10 08:00:00"_s;
    QTest::newRow("/path without the colon") << true << u"@/etc/localtime"_s << u"Europe/Berlin"_s
                                             << QByteArray("Europe/Berlin") << summer << u"2024-07-10 14:00:00"_s;
    QTest::newRow(":/path: a copied file")
        << true << u":@/etc/berlin-copy"_s << QString() << berlinRule << winter << u"2024-01-10 02:00:00"_s;
    // A TZ that names a missing file gives UTC; it does not fall back to the system file, which
    // says New York.
    QTest::newRow(":/path: no such file") << true << u":@/etc/missing"_s << u"America/New_York"_s << QByteArray("UTC")
                                          << winter << u"2024-01-10 01:00:00"_s;
    // The id is the file's rule and not its name, so that named() can read it back without the
    // file. 01:00 and 5:45 give 06:45.
    QTest::newRow("a zone file the tables do not know")
        << true << u"Local/Custom"_s << QString() << QByteArray("<+0545>-5:45") << winter << u"2024-01-10 06:45:00"_s;
    // January lies between October's start and April's end, so summer time holds across the new
    // year: UTC+11, 01:00 to 12:00.
    QTest::newRow("POSIX rule, southern summer")
        << true << u"AEST-10AEDT,M10.1.0,M4.1.0/3"_s << u"America/New_York"_s
        << QByteArray("AEST-10AEDT,M10.1.0,M4.1.0/3") << winter << u"2024-01-10 12:00:00"_s;
    QTest::newRow("POSIX rule, standard time only")
        << true << u"<+0330>-3:30"_s << QString() << QByteArray("<+0330>-3:30") << winter << u"2024-01-10 04:30:00"_s;
    // Five hours west, less the hour of summer time in July: 12:00 to 08:00.
    QTest::newRow("POSIX rule without dates: the US ones")
        << true << u"ABC5DEF"_s << QString() << QByteArray("ABC5DEF") << summer << u"2024-07-10 08:00:00"_s;
    QTest::newRow("an unknown name") << true << u"Mars/Olympus"_s << u"America/New_York"_s << QByteArray("UTC")
                                     << summer << u"2024-07-10 12:00:00"_s;
    // M3 lacks its week and day, and a rule that cannot be read whole gives UTC, not its standard
    // time of five hours west.
    QTest::newRow("a broken rule") << true << u"EST5EDT,M3"_s << QString() << QByteArray("UTC") << summer
                                   << u"2024-07-10 12:00:00"_s;
}

void tst_localZone::computerZone()
{
    QFETCH(bool, tzSet);
    QFETCH(QString, tz);
    QFETCH(QString, systemFile);
    QFETCH(QByteArray, id);
    QFETCH(QString, instant);
    QFETCH(QString, reading);
    if (systemFile == u"copy"_s)
        QVERIFY(QFile::copy(root->filePath(u"etc/berlin-copy"_s), root->filePath(u"etc/localtime"_s)));
    else if (!systemFile.isEmpty())
        linkSystemFile(systemFile);
    // Assigning tz for the rows with tzSet alone keeps an empty TZ apart from an unset one. The
    // text is copied first because replace() changes the string it is called on.
    localZone::sources from = fakeSystem();
    if (tzSet)
        from.tz = QString(tz).replace(u'@', root->path()).toUtf8();

    const localZone zone = localZone::computer(from);
    QCOMPARE(zone.id(), id);
    QCOMPARE(readingText(zone.readingAt(utc(instant))), reading);
    // The rows' instants lie in mid January and mid July, far from a change of clock, so the
    // reading stands for one instant and must lead back to it.
    QCOMPARE(zone.instantOf(zone.readingAt(utc(instant))), utc(instant));
    // What the store records stands for the same clock at the next start.
    QCOMPARE(readingText(localZone::named(zone.id()).readingAt(utc(instant))), reading);
}

void tst_localZone::followsTheSystemFileAsItMoves_data()
{
    QTest::addColumn<bool>("tzSet");
    QTest::newRow("TZ unset") << false;
    // The C library reads the file once and keeps its clock.
    QTest::newRow("TZ=:/etc/localtime") << true;
}

void tst_localZone::followsTheSystemFileAsItMoves()
{
    QFETCH(bool, tzSet);
    localZone::sources from = fakeSystem();
    if (tzSet)
        from.tz = ":" + QFile::encodeName(from.systemFile);
    const qint64 instant = utc(u"2024-07-10T12:00:00Z"_s);

    linkSystemFile(u"America/New_York"_s);
    localZone zone = localZone::computer(from);
    QCOMPARE(zone.id(), QByteArray("America/New_York"));
    QCOMPARE(readingText(zone.readingAt(instant)), u"2024-07-10 08:00:00"_s);

    // The sources are the same as before and only the link has moved, so a result kept from the
    // first call would still say New York and fail here.
    linkSystemFile(u"Europe/Berlin"_s);
    zone = localZone::computer(from);
    QCOMPARE(zone.id(), QByteArray("Europe/Berlin"));
    QCOMPARE(readingText(zone.readingAt(instant)), u"2024-07-10 14:00:00"_s);
}

void tst_localZone::clockAtChanges_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("instant");
    QTest::addColumn<QString>("reading");
    // Each instant has one reading, whichever occurrence the tables' network
    // times lean to: Europe's hour repeats on the standard clock, the US's
    // on the summer clock.
    QTest::newRow("Berlin, first 02:30") << QByteArray("Europe/Berlin") << u"2027-10-31T00:30:00Z"_s
                                         << u"2027-10-31 02:30:00"_s;
    QTest::newRow("Berlin, second 02:30")
        << QByteArray("Europe/Berlin") << u"2027-10-31T01:30:00Z"_s << u"2027-10-31 02:30:00"_s;
    // At 01:00 UTC the summer clock would reach 03:00 and goes back to 02:00 instead; the instant
    // of the change already belongs to standard time.
    QTest::newRow("Berlin, the change") << QByteArray("Europe/Berlin") << u"2027-10-31T01:00:00Z"_s
                                        << u"2027-10-31 02:00:00"_s;
    QTest::newRow("New York, first 01:30")
        << QByteArray("America/New_York") << u"2024-11-03T05:30:00Z"_s << u"2024-11-03 01:30:00"_s;
    QTest::newRow("New York, second 01:30")
        << QByteArray("America/New_York") << u"2024-11-03T06:30:00Z"_s << u"2024-11-03 01:30:00"_s;
    // A second earlier the clock shows 01:59:59. The hour from 02:00 is skipped, so 07:00 UTC
    // reads 03:00.
    QTest::newRow("New York, spring forward")
        << QByteArray("America/New_York") << u"2024-03-10T07:00:00Z"_s << u"2024-03-10 03:00:00"_s;
    QTest::newRow("rule, first 02:30") << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << u"2027-10-31T00:30:00Z"_s
                                       << u"2027-10-31 02:30:00"_s;
    QTest::newRow("rule, second 02:30") << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << u"2027-10-31T01:30:00Z"_s
                                        << u"2027-10-31 02:30:00"_s;
    QTest::newRow("beyond the tables") << QByteArray("Europe/Berlin") << u"2150-07-01T12:00:00Z"_s
                                       << u"2150-07-01 14:00:00"_s;
}

// Checks the way from instant to reading alone: a repeated 02:30 stands for two instants, so there
// is no single way back.
void tst_localZone::clockAtChanges()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, instant);
    QFETCH(QString, reading);
    QCOMPARE(readingText(localZone::named(zone).readingAt(utc(instant))), reading);
}

void tst_localZone::ruleMatchesTheCLibrary_data()
{
    QTest::addColumn<QByteArray>("rule");
    QTest::newRow("US") << QByteArray("EST5EDT,M3.2.0,M11.1.0");
    QTest::newRow("EU") << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3");
    QTest::newRow("southern") << QByteArray("AEST-10AEDT,M10.1.0,M4.1.0/3");
    // A change at -1 falls an hour before the Sunday begins, at 23:00 on Saturday.
    QTest::newRow("negative times") << QByteArray("<-02>2<-01>,M3.5.0/-1,M10.5.0/0");
    // 26 hours after the start of the fourth Thursday is 02:00 on Friday, which need not be the
    // fourth Friday.
    QTest::newRow("past midnight") << QByteArray("IST-2IDT,M3.4.4/26,M10.5.0");
    QTest::newRow("half-hour saving") << QByteArray("<+1030>-10:30<+11>-11,M10.1.0,M4.1.0");
    // J60 is 1 March in every year, as J days leave out 29 February. The plain 300 counts from
    // zero and includes it: 28 October, or 27 October in a leap year.
    QTest::newRow("julian days") << QByteArray("ABC3DEF,J60/2,300/3");
    // Week 5 means the last such day of the month, which in February is mostly the fourth.
    QTest::newRow("the fifth week") << QByteArray("XYZ-3XYY,M2.5.6,M9.5.1/1:30:15");
    // Summer time ends at 25:00 on 31 December, which is midnight on the standard clock, just as
    // the next year's begins. The two meet, so standard time never shows.
    QTest::newRow("all year") << QByteArray("EST5EDT,0/0,J365/25");
}

void tst_localZone::ruleMatchesTheCLibrary()
{
    QFETCH(QByteArray, rule);
    const localZone zone = localZone::named(rule);
    QCOMPARE(zone.id(), rule);
    // No file of that name: the C library reads the rule itself.
    qputenv("TZ", rule);
    qputenv("TZDIR", QFile::encodeName(root->path()));
    // The C library may go on using the zone it loaded before until tzset reads TZ and TZDIR
    // again.
    tzset();
    int mismatches = 0;
    // Compares both directions at one instant, taking the C library's offset as the truth. Every
    // mismatch is counted, but the warnings stop after the fifth.
    const auto check = [&](time_t instant) {
        const qint64 expected = qint64(instant) + cLibraryOffset(instant);
        if (zone.readingAt(instant) != expected && ++mismatches <= 5)
            qWarning("%s: expected %s, got %s", qPrintable(QDateTime::fromSecsSinceEpoch(instant, Qt::UTC).toString()),
                qPrintable(readingText(expected)), qPrintable(readingText(zone.readingAt(instant))));
        // A reading the clock shows once gives its instant back.
        const bool once = cLibraryOffset(instant - 7200) == cLibraryOffset(instant)
            && cLibraryOffset(instant + 7200) == cLibraryOffset(instant);
        // Two hours to either side is wider than the shift of these rules, an hour at most, so a
        // skipped or repeated reading near a change is left out.
        if (once && zone.instantOf(expected) != qint64(instant) && ++mismatches <= 5)
            qWarning("%s read back as %lld", qPrintable(readingText(expected)), zone.instantOf(expected));
    };
    // The span starts and ends around a new year and takes in the leap years 2020, 2024 and 2028,
    // where rules by day number shift.
    const time_t first = utc(u"2019-12-20T00:00:00Z"_s);
    const time_t last = utc(u"2031-01-10T00:00:00Z"_s);
    walkCLibraryClock(first, last, 7 * 3600 + 13 * 60 + 7, check);
    // Done before the comparison, which leaves the function when it fails and would leave TZDIR
    // set for what runs next.
    qunsetenv("TZDIR");
    QCOMPARE(mismatches, 0);
}

QTEST_GUILESS_MAIN(tst_localZone)
#include "tst_localZone.moc"
