// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtConcurrent>
#include <QtTest>

#include <sqlite3.h>
#include <time.h>

#include <optional>

#include "app/storeMessages.h"
#include "guide/storedTimes.h"
#include "store/airTimes.h"
#include "store/episodeTable.h"
#include "store/localStore.h"
#include "store/storeEvents.h"
#include "store/storedForms.h"
#include "store/subscriptionTable.h"
#include "storeFixture.h"
#include "storeRefusal.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

namespace {

// TZ belongs to the process, so the change also holds for threads started later. tzset() makes the
// C library read it again.
void useZone(const char *zone)
{
    qputenv("TZ", zone);
    tzset();
}

// Seconds since 1970. The string has to end in Z; without it Qt reads the time in the local zone
// and the result changes with useZone(). "2011-07-05T00:00:00Z" gives 1309824000.
qint64 utc(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODate).toSecsSinceEpoch();
}

// The text runs as it stands, so values placed in it must already be quoted for SQL. A failure is
// recorded with the statement and leaves this helper alone, not the calling test.
void exec(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    QVERIFY2(q.exec(sql), qPrintable(sql + u": "_s + q.lastError().text()));
}

// A subscription `name` on network ABC with its show; the show's rowid.
int addShow(QSqlDatabase db, const QString &name, const QString &offset = u"null"_s)
{
    QSqlQuery q(db);
    // The offset is put into the statement as an SQL literal and not bound, which lets a test
    // store null, a text or a number too large for an integer. The name is bound.
    q.prepare(u"insert into subscription (name, lastCached, air_offset) values (?, '2999-01-01', %1)"_s.arg(offset));
    q.addBindValue(name);
    q.exec();
    // Has to be read before the next insert, which would replace it.
    const QVariant subId = q.lastInsertId();
    // The first call adds the network and later calls find it there, so the fixed network_id of 1
    // below is right for every show.
    q.exec(u"insert into network (name, country, timezone) select 'ABC', 'us', 'America/New_York' where not exists "
           "(select 1 from network)"_s);
    q.prepare(u"insert into show (subscription_id, network_id, airtime, runtime) values (?, 1, '20:00', 60)"_s);
    q.addBindValue(subId);
    q.exec();
    return q.lastInsertId().toInt();
}

// An episode row as the guide stores it; `instant` null for a row without one.
void addEpisode(QSqlDatabase db, int showId, const QString &date, const QString &from, const QString &to,
    bool converted, const QVariant &instant, const QString &announced = u"false"_s)
{
    // The times are stored exactly as given. The caller has to make them fit the instant, the zone
    // and the show's offset. All rows share the number 01x01, so tests tell them apart by rowid.
    QSqlQuery q(db);
    q.prepare(u"insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted, announced, "
              "air_utc) values (?, '01x01', 'E', 'S', ?, ?, ?, 3, ?, ?, ?)"_s);
    // The order has to be that of the question marks in the statement.
    for (const QVariant &value : { QVariant(showId), QVariant(date), QVariant(from), QVariant(to),
             QVariant(storedForms::boolText(converted)), QVariant(announced), instant })
        q.addBindValue(value);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

// Sets the zone the store believes its rows are on, without touching the rows. It is an update, so
// the setting must exist: with no such row nothing changes and no error is reported.
void remember(QSqlDatabase db, const QString &zone)
{
    exec(db, u"update settings set value = '%1' where name = 'local_zone'"_s.arg(zone));
}

// A folder standing in for /usr/share/zoneinfo, with the system's own files
// where it has them, and a link standing in for /etc/localtime.
class fakeZoneFiles
{
public:
    fakeZoneFiles()
    {
        for (const char *zone : { "America/New_York", "Europe/Berlin" }) {
            const QString path = dir.filePath(u"zoneinfo/"_s + QLatin1String(zone));
            // The zone names contain a slash, so "America" and "Europe" are folders, and
            // QFile::copy() does not create missing ones.
            QDir().mkpath(QFileInfo(path).path());
            const QString system = u"/usr/share/zoneinfo/"_s + QLatin1String(zone);
            // Without the system's file an empty one takes its place. The path then still ends in
            // the zone's name, though there are no clock rules to read.
            if (!QFile::exists(system) || !QFile::copy(system, path)) {
                QFile empty(path);
                empty.open(QIODevice::WriteOnly);
            }
        }
    }
    QString link() const { return dir.filePath(u"localtime"_s); }
    void pointAt(const QString &zone)
    {
        // QFile::link() does not replace an existing file, so the former link goes first. The
        // link's own path stays the same; what changes is the file it leads to.
        QFile::remove(link());
        QVERIFY(QFile::link(dir.filePath(u"zoneinfo/"_s + zone), link()));
    }

private:
    QTemporaryDir dir;
};

// Keeps a connection's commit of a write that changed `rows` rows or more
// waiting until let go, so a test looks at the file while the write, with all
// its rows in hand, still holds it. The writing thread hooks it on and off
// around its work; the test waits for the commit and lets it go.
class commitHold
{
public:
    // The threshold lets small commits, such as one for a setting, pass without waiting.
    explicit commitHold(int rows)
        : rows(rows)
    {
    }
    void hookOn(QSqlDatabase db)
    {
        // The handle is stored before the hook is set, because held() reads it as soon as a commit
        // comes. This and hookOff() run on the thread that uses the connection.
        handle = localStore::sqliteHandle(db);
        sqlite3_commit_hook(handle, held, this);
    }
    void hookOff()
    {
        // The hook comes off while the connection is still open. The release after it wakes a test
        // whose commit did not come, which then finds holding false; after a held commit it is
        // merely one count too many.
        sqlite3_commit_hook(handle, nullptr, nullptr);
        reached.release();
    }
    // True once the commit waits; false when the work ended without one.
    bool waitForCommit()
    {
        // holding is set before reached is released for a commit, so its value is settled once
        // this returns.
        reached.acquire();
        return holding;
    }
    // May come before the commit or more than once: the semaphore counts, so an early call lets
    // the commit through at once and an extra one is left over.
    void letGo() { goOn.release(); }

private:
    // SQLite calls this within the commit, before the write becomes visible to others. Waiting
    // here keeps the write lock held. Returning 0 lets the commit proceed; another value would
    // turn it into a rollback.
    static int held(void *self)
    {
        auto *hold = static_cast<commitHold *>(self);
        // sqlite3_total_changes() counts since the connection was opened, so earlier changes on it
        // add up. After the first held commit later ones pass, since letGo() may not be called
        // again for them.
        if (hold->holding || sqlite3_total_changes(hold->handle) < hold->rows)
            return 0;
        // Set before the release below, so the waiting test sees true when it wakes.
        hold->holding = true;
        hold->reached.release();
        hold->goOn.acquire();
        return 0;
    }

    const int rows;
    sqlite3 *handle = nullptr;
    // Written by the thread that commits and read by the test's thread.
    std::atomic<bool> holding { false };
    QSemaphore reached;
    QSemaphore goOn;
};

// Takes in the instants and the announced marks as well, so comparing it before and after shows a
// change in any column of any row.
const QString everyColumn = u"select * from episode order by rowid"_s;
const QString localColumns = u"select date, airFrom, airTo from episode order by rowid"_s;

} // namespace

class tst_airTimes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cleanupTestCase();
    void offsetMovesRows_data();
    void offsetMovesRows();
    void offsetBeyondTwoDaysIsRefused_data();
    void offsetBeyondTwoDaysIsRefused();
    void offsetAnnouncesMovedRowsAgain();
    void storedOffsetBeyondTwoDaysIsIgnored_data();
    void storedOffsetBeyondTwoDaysIsIgnored();
    void zoneRoundTripGivesTheRowsBack_data();
    void zoneRoundTripGivesTheRowsBack();
    void rowsWithoutInstantAreReadInTheRememberedZone();
    void olderStoreGainsColumnsAndInstants();
    void olderProgramStillReadsAndWrites();
    void wholeTableMovesWhileOthersRead();
    void followingLetsTheLockGoWhileAnotherProgramWrites_data();
    void followingLetsTheLockGoWhileAnotherProgramWrites();
    void stoppedRunKeepsTheOldZone();
    void followerRunsOnlyWhenTheZoneChanged();
    void rowsAreOnTheClockTheZoneNames_data();
    void rowsAreOnTheClockTheZoneNames();
    void zoneFileMovedWhileRunning();
    void storedRowsTakeTheStoresClock();

private:
    // Declared before store, so the folder outlives the connection to the file in it.
    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<localStore> store;
};

void tst_airTimes::init()
{
    // The zone comes first, then the home, then the store that is created inside it. An empty
    // message text from open() means it succeeded.
    useZone("Europe/Berlin");
    home = std::make_unique<temporaryHome>();
    store = std::make_unique<localStore>();
    QCOMPARE(storeMessages::text(store->open()), QString());
}

void tst_airTimes::cleanup()
{
    // The file is closed before its folder is removed. The zone may stay changed, as init() sets
    // it again for the next test.
    store.reset();
    home.reset();
}

void tst_airTimes::cleanupTestCase()
{
    // Leaves the process without a TZ of its own once the last test has run.
    qunsetenv("TZ");
    tzset();
}

// The offset is added to the clock reading and not to the instant. 22:30 plus 90 minutes is 00:00
// on the next day, and the end time moves by the same amount.
void tst_airTimes::offsetMovesRows_data()
{
    QTest::addColumn<QString>("instant");
    QTest::addColumn<QString>("stored"); // date|airFrom|airTo, as the guide's rows are stored in Berlin
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("moved");
    QTest::newRow("later, past midnight")
        << u"2024-01-10T21:30:00Z"_s << u"2024-01-10|22:30:00|23:30:00"_s << 90 << u"2024-01-11|00:00:00|01:00:00"_s;
    QTest::newRow("earlier, back past midnight")
        << u"2024-01-10T23:15:00Z"_s << u"2024-01-11|00:15:00|00:45:00"_s << -30 << u"2024-01-10|23:45:00|00:15:00"_s;
    // The clock moves; a day later is the same clock time.
    QTest::newRow("a day later, across spring forward")
        << u"2024-03-30T19:00:00Z"_s << u"2024-03-30|20:00:00|21:00:00"_s << 1440 << u"2024-03-31|20:00:00|21:00:00"_s;
    // October 26 at 20:00 is 25 hours before October 27 at 20:00, as the clock is set back in
    // between. The result keeps 20:00 all the same.
    QTest::newRow("a day earlier, across fall back")
        << u"2024-10-27T19:00:00Z"_s << u"2024-10-27|20:00:00|21:00:00"_s << -1440 << u"2024-10-26|20:00:00|21:00:00"_s;
    // 02:30 does not exist in Berlin that night, as the clock jumps from 02:00 to 03:00. The sum
    // is stored as it comes out and not shifted by another hour.
    QTest::newRow("an hour later, into summer time")
        << u"2024-03-31T00:30:00Z"_s << u"2024-03-31|01:30:00|02:00:00"_s << 60 << u"2024-03-31|02:30:00|03:00:00"_s;
    QTest::newRow("two days, the most") << u"2024-01-10T19:00:00Z"_s << u"2024-01-10|20:00:00|21:00:00"_s << 2880
                                        << u"2024-01-12|20:00:00|21:00:00"_s;
    QTest::newRow("two days earlier, the least")
        << u"2024-01-10T19:00:00Z"_s << u"2024-01-10|20:00:00|21:00:00"_s << -2880 << u"2024-01-08|20:00:00|21:00:00"_s;
}

void tst_airTimes::offsetMovesRows()
{
    QFETCH(QString, instant);
    QFETCH(QString, stored);
    QFETCH(int, offset);
    QFETCH(QString, moved);
    QSqlDatabase db = store->database();
    // Both shows get a row with the same times, so an update that forgot to limit itself to one
    // show would be seen in the last row.
    const int show = addShow(db, u"Lost"_s);
    const int other = addShow(db, u"Other"_s);
    const QStringList parts = stored.split(u'|');
    addEpisode(db, show, parts[0], parts[1], parts[2], true, utc(instant));
    // Neither a row the guide could not convert nor another show moves.
    addEpisode(db, show, u"2024-01-10"_s, u"20:00:00"_s, u"21:00:00"_s, false, QVariant());
    addEpisode(db, other, parts[0], parts[1], parts[2], true, utc(instant));
    const QStringList before = queryRows(db, everyColumn);

    // The last argument is the time taken as now. With the year 2000 every row is still to come,
    // and as none was announced, the announced column has nothing to change.
    QVERIFY(airTimes::setShowOffset(db, u"Lost"_s, offset, QDateTime(QDate(2000, 1, 1), QTime(0, 0))));
    // Columns 4 to 6 of the full row are the date and the two times. The second row, which has no
    // instant, is expected with the values it had before.
    QCOMPARE(queryRows(db, localColumns), QStringList({ moved, before[1].split(u'|').mid(4, 3).join(u'|'), stored }));
    QCOMPARE(subscriptionTable::showOffset(db, u"Lost"_s), offset);
    // The instant is the guide's time without the offset. Because it stays put, an offset can be
    // replaced or removed without the former one adding up.
    QCOMPARE(
        queryRows(db, u"select air_utc from episode where rowid = 1"_s), QStringList { QString::number(utc(instant)) });

    // Back to none gives the guide's rows back as they were.
    QVERIFY(airTimes::setShowOffset(db, u"Lost"_s, 0, QDateTime(QDate(2000, 1, 1), QTime(0, 0))));
    QCOMPARE(queryRows(db, everyColumn), before);
    // No offset is stored as null and not as 0, so the subscription too is back to what it was.
    QCOMPARE(
        queryRows(db, u"select typeof(air_offset) from subscription where name = 'Lost'"_s), QStringList { u"null"_s });
}

// 2880 is the last value allowed on either side, so 2881 and -2881 are the nearest that must fail.
void tst_airTimes::offsetBeyondTwoDaysIsRefused_data()
{
    QTest::addColumn<int>("offset");
    QTest::newRow("a minute past two days") << 2881;
    QTest::newRow("a minute before minus two days") << -2881;
    QTest::newRow("far off") << 1000000;
}

void tst_airTimes::offsetBeyondTwoDaysIsRefused()
{
    QFETCH(int, offset);
    QSqlDatabase db = store->database();
    // The show starts with 30 minutes, not with none, so the test can tell a refusal that keeps
    // the old offset from one that resets it.
    const int show = addShow(db, u"Lost"_s, u"30"_s);
    addEpisode(db, show, u"2024-01-10"_s, u"20:30:00"_s, u"21:30:00"_s, true, utc(u"2024-01-10T19:00:00Z"_s));
    const QStringList before = queryRows(db, everyColumn);

    QVERIFY(!airTimes::setShowOffset(db, u"Lost"_s, offset, QDateTime::currentDateTime()));
    QCOMPARE(queryRows(db, everyColumn), before);
    QCOMPARE(subscriptionTable::showOffset(db, u"Lost"_s), 30);
}

void tst_airTimes::offsetAnnouncesMovedRowsAgain()
{
    QSqlDatabase db = store->database();
    const int show = addShow(db, u"Lost"_s);
    // Announced at 20:00, 21:00 and the day before; moved by half an hour, at
    // 21:40 the first is over and the second still on.
    addEpisode(
        db, show, u"2024-01-10"_s, u"20:00:00"_s, u"21:00:00"_s, true, utc(u"2024-01-10T19:00:00Z"_s), u"true"_s);
    addEpisode(
        db, show, u"2024-01-10"_s, u"21:00:00"_s, u"22:00:00"_s, true, utc(u"2024-01-10T20:00:00Z"_s), u"true"_s);
    addEpisode(
        db, show, u"2024-01-09"_s, u"20:00:00"_s, u"21:00:00"_s, true, utc(u"2024-01-09T19:00:00Z"_s), u"true"_s);

    // The first episode now ends at 21:30, before 21:40, and keeps its mark. The second ends at
    // 22:30 and loses it, so it can be announced at its new time. The day before stays announced.
    QVERIFY(airTimes::setShowOffset(db, u"Lost"_s, 30, QDateTime(QDate(2024, 1, 10), QTime(21, 40))));
    QCOMPARE(queryRows(db, u"select date, airFrom, announced from episode order by rowid"_s),
        QStringList({ u"2024-01-10|20:30:00|true"_s, u"2024-01-10|21:30:00|false"_s, u"2024-01-09|20:30:00|true"_s }));
}

void tst_airTimes::storedOffsetBeyondTwoDaysIsIgnored_data()
{
    QTest::addColumn<QString>("stored"); // as an SQL literal
    QTest::addColumn<int>("offset");
    QTest::newRow("none") << u"null"_s << 0;
    QTest::newRow("ninety minutes") << u"90"_s << 90;
    QTest::newRow("minus two days") << u"-2880"_s << -2880;
    QTest::newRow("past two days") << u"2881"_s << 0;
    QTest::newRow("far below") << u"-100000"_s << 0;
    // SQLite reads an integer literal that does not fit 64 bits as a floating-point number, so the
    // offset is met in another type as well as out of range.
    QTest::newRow("beyond 64 bits") << u"99999999999999999999"_s << 0;
    QTest::newRow("text") << u"'an hour'"_s << 0;
}

void tst_airTimes::storedOffsetBeyondTwoDaysIsIgnored()
{
    QFETCH(QString, stored);
    QFETCH(int, offset);
    QSqlDatabase db = store->database();
    // Writes the offset straight into the table, past the check in setShowOffset(), as a damaged
    // or foreign store might hold it.
    const int show = addShow(db, u"Lost"_s, stored);
    // 14:00 is New York's clock without the offset. That does not disturb the result: the new time
    // is worked out from the instant, not from the text stored here.
    addEpisode(db, show, u"2024-01-10"_s, u"14:00:00"_s, u"15:00:00"_s, true, utc(u"2024-01-10T19:00:00Z"_s));
    remember(db, u"America/New_York"_s);
    QCOMPARE(subscriptionTable::showOffset(db, u"Lost"_s), offset);

    // Moved to Berlin's clock: 20:00 and the offset the store may hold.
    const std::atomic<bool> stop { false };
    QMutex lock;
    // Nothing else reads this store during the test, so a mutex of its own will do. The zone
    // passed is the one init() gave the process.
    const airTimes::followResult result = airTimes::followZone(lock, db, "Europe/Berlin", stop);
    QCOMPARE(result.zone, QByteArray("Europe/Berlin"));
    // UTC serves as a clock without changes for plain arithmetic: 20:00 with 90 minutes gives
    // 21:30, and with -2880 it gives January 8 at 20:00. A value to be ignored leaves 20:00.
    const QDateTime expected = QDateTime(QDate(2024, 1, 10), QTime(20, 0), Qt::UTC).addSecs(offset * 60);
    QCOMPARE(queryRows(db, u"select date || ' ' || airFrom from episode"_s),
        QStringList { expected.toString(u"yyyy-MM-dd hh:mm:ss"_s) });
}

void tst_airTimes::zoneRoundTripGivesTheRowsBack_data()
{
    QTest::addColumn<int>("chunk");
    QTest::newRow("one chunk") << airTimes::followChunk;
    // The same rows and results with a small chunk: how the work is divided must not show in the
    // outcome.
    QTest::newRow("chunks of two") << 2;
}

void tst_airTimes::zoneRoundTripGivesTheRowsBack()
{
    QFETCH(int, chunk);
    QSqlDatabase db = store->database();
    // One show without an offset and one with 90 minutes. The offset has to be taken off and put
    // back on the way to New York and again on the way home.
    const int plain = addShow(db, u"Plain"_s);
    const int later = addShow(db, u"Later"_s, u"90"_s);
    // As stored in Berlin: before and after Europe's spring forward, past
    // midnight, one moved by its show's 90 minutes past midnight, one the
    // guide could not convert and one without a time at all.
    addEpisode(
        db, plain, u"2024-03-30"_s, u"20:00:00"_s, u"21:00:00"_s, true, utc(u"2024-03-30T19:00:00Z"_s), u"true"_s);
    addEpisode(db, plain, u"2024-03-31"_s, u"20:00:00"_s, u"21:00:00"_s, true, utc(u"2024-03-31T18:00:00Z"_s));
    addEpisode(db, plain, u"2024-01-11"_s, u"00:30:00"_s, u"01:30:00"_s, true, utc(u"2024-01-10T23:30:00Z"_s));
    addEpisode(db, later, u"2024-03-30"_s, u"21:30:00"_s, u"22:30:00"_s, true, utc(u"2024-03-30T19:00:00Z"_s));
    addEpisode(db, later, u"2024-07-05"_s, u"01:30:00"_s, u"02:30:00"_s, true, utc(u"2024-07-04T22:00:00Z"_s));
    addEpisode(db, plain, u"2024-05-01"_s, u"20:00:00"_s, u"21:00:00"_s, false, QVariant());
    addEpisode(db, plain, u"2024-05-02"_s, QString::fromLatin1("", 0), QString::fromLatin1("", 0), false, QVariant());
    remember(db, u"Europe/Berlin"_s);
    const QStringList berlin = queryRows(db, everyColumn);
    const std::atomic<bool> stop { false };
    QMutex lock;

    // The process's zone and the name given to followZone() are changed together, before the call,
    // so the clock used and the name recorded agree.
    useZone("America/New_York");
    airTimes::followResult result = airTimes::followZone(lock, db, "America/New_York", stop, chunk);
    QCOMPARE(result.zone, QByteArray("America/New_York"));
    // Seven rows are stored, and the two without an instant are neither moved nor counted.
    QCOMPARE(result.moved, qint64(5));
    // March 30 at 19:00 UTC is 15:00 in New York, which is on summer time by then. The later show
    // has the same instant and reads 16:30. Its July row, 22:00 UTC, is 18:00 there and 19:30 with
    // the 90 minutes, back on July 4.
    QCOMPARE(queryRows(db, u"select date, airFrom, airTo, announced from episode order by rowid"_s),
        QStringList({ u"2024-03-30|15:00:00|16:00:00|true"_s, u"2024-03-31|14:00:00|15:00:00|false"_s,
            u"2024-01-10|18:30:00|19:30:00|false"_s, u"2024-03-30|16:30:00|17:30:00|false"_s,
            u"2024-07-04|19:30:00|20:30:00|false"_s, u"2024-05-01|20:00:00|21:00:00|false"_s,
            u"2024-05-02|||false"_s }));
    QCOMPARE(queryRows(db, u"select value from settings where name = 'local_zone'"_s),
        QStringList { u"America/New_York"_s });

    useZone("Europe/Berlin");
    result = airTimes::followZone(lock, db, "Europe/Berlin", stop, chunk);
    QCOMPARE(result.zone, QByteArray("Europe/Berlin"));
    // Compares whole rows, so instants and announced marks have to survive both moves, and
    // rounding or a doubled offset would show.
    QCOMPARE(queryRows(db, everyColumn), berlin);
}

void tst_airTimes::rowsWithoutInstantAreReadInTheRememberedZone()
{
    QSqlDatabase db = store->database();
    const int show = addShow(db, u"Lost"_s, u"60"_s);
    // Stored in New York by an older program, which knew no offsets.
    addEpisode(db, show, u"2011-07-04"_s, u"20:00:00"_s, u"21:00:00"_s, true, QVariant());
    // A date that cannot be read. The run has to leave the row as it is, without an instant, and
    // carry on.
    addEpisode(db, show, u"not a date"_s, u"21:00:00"_s, u"22:00:00"_s, true, QVariant());
    remember(db, u"America/New_York"_s);

    const std::atomic<bool> stop { false };
    QMutex lock;
    // With one row to a chunk, the row that cannot be settled fills a chunk by itself. A run that
    // kept asking for the first row without an instant would not get past it.
    const airTimes::followResult result = airTimes::followZone(lock, db, "Europe/Berlin", stop, 1);
    QCOMPARE(result.settled, qint64(1));
    // 02:00 in Berlin, and the show's hour.
    QCOMPARE(queryRows(db, u"select air_utc, date, airFrom, airTo from episode order by rowid"_s),
        QStringList({ QString::number(utc(u"2011-07-05T00:00:00Z"_s)) + u"|2011-07-05|03:00:00|04:00:00"_s,
            u"|not a date|21:00:00|22:00:00"_s }));
}

void tst_airTimes::olderStoreGainsColumnsAndInstants()
{
    // The fixture's store is closed before the file is taken back to its older form. The index is
    // dropped before the column, since SQLite refuses to drop a column that an index uses.
    store.reset();
    // The store as the program before offsets and instants left it.
    fillStore({ "DROP INDEX episode_without_instant", "ALTER TABLE episode DROP COLUMN air_utc",
        "ALTER TABLE subscription DROP COLUMN air_offset", "DELETE FROM settings WHERE name = 'local_zone'",
        "insert into subscription (name) values ('Lost')",
        "insert into network (name, country, timezone) values ('ABC', 'us', 'America/New_York')",
        "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60)",
        "INSERT INTO episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) VALUES (1, "
        "'01x01', 'E', 'S', '2011-07-05', '02:00:00', '03:00:00', 3, 'true')",
        "INSERT INTO episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) VALUES (1, "
        "'01x02', 'F', 'S', '2011-07-11', '20:00:00', '21:00:00', 2, 'false')" });
    if (QTest::currentTestFailed())
        return;
    {
        // The QSqlDatabase lives in a block of its own because removeDatabase() needs every copy
        // of the connection to be gone.
        QSqlDatabase old = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"old"_s);
        old.setDatabaseName(localStore::databasePath());
        QVERIFY(old.open());
        // Makes sure the file really lacks the column; otherwise the rest would pass without the
        // store having added anything.
        QCOMPARE(queryRows(old, u"select count(*) from pragma_table_info('episode') where name = 'air_utc'"_s),
            QStringList { u"0"_s });
    }
    QSqlDatabase::removeDatabase(u"old"_s);

    store = std::make_unique<localStore>();
    QCOMPARE(storeMessages::text(store->open()), QString());
    QSqlDatabase db = store->database();
    // Opening alone has to bring both columns back, before followZone() is called.
    QCOMPARE(queryRows(db,
                 u"select name from pragma_table_info('episode') where name = 'air_utc' union all select name from "
                 "pragma_table_info('subscription') where name = 'air_offset'"_s),
        QStringList({ u"air_utc"_s, u"air_offset"_s }));
    const QStringList before = queryRows(db, localColumns);

    const std::atomic<bool> stop { false };
    // No zone is remembered, so the rows are taken to be on the zone passed in: 02:00 in Berlin is
    // midnight UTC. The row gets its instant and its local time stays, hence one settled and none
    // moved.
    const airTimes::followResult result = airTimes::followZone(store->dbLock, db, "Europe/Berlin", stop);
    QCOMPARE(result.zone, QByteArray("Europe/Berlin"));
    QCOMPARE(result.settled, qint64(1));
    QCOMPARE(result.moved, qint64(0));
    // The second row is marked as not converted, so its times are not on a known clock and it gets
    // no instant.
    QCOMPARE(queryRows(db, u"select air_utc from episode order by rowid"_s),
        QStringList({ QString::number(utc(u"2011-07-05T00:00:00Z"_s)), QString() }));
    QCOMPARE(queryRows(db, localColumns), before);
    QCOMPARE(
        queryRows(db, u"select value from settings where name = 'local_zone'"_s), QStringList { u"Europe/Berlin"_s });
}

void tst_airTimes::olderProgramStillReadsAndWrites()
{
    QSqlDatabase db = store->database();
    const int show = addShow(db, u"Lost"_s, u"60"_s);
    // 02:00 in Berlin with the show's hour on top, as the newer program stores it.
    addEpisode(db, show, u"2011-07-05"_s, u"03:00:00"_s, u"04:00:00"_s, true, utc(u"2011-07-05T00:00:00Z"_s));
    remember(db, u"Europe/Berlin"_s);

    // What the program before offsets and instants runs on the same file.
    QCOMPARE(queryRows(db,
                 u"select su.name, n.name, e.no, e.name, e.summary, e.date, e.airFrom, e.airTo, e.mask, e.converted, "
                 "e.announced from episode as e, show as s, subscription as su, network as n where e.show_id = "
                 "s.rowid and s.subscription_id = su.rowid and n.rowid = s.network_id order by e.date || ' ' || "
                 "e.airFrom"_s),
        QStringList { u"Lost|ABC|01x01|E|S|2011-07-05|03:00:00|04:00:00|3|true|false"_s });
    exec(db, u"insert into subscription (name) values ('Fringe')"_s);
    exec(db, u"delete from episode where show_id = %1"_s.arg(show));
    exec(db,
        u"INSERT INTO episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) VALUES(%1, "
        "'01x01', 'E', 'S', '2011-07-05', '02:00:00', '03:00:00', 3, 'true')"_s.arg(show));

    // Back in the newer program: the row without its instant gets one and,
    // as the older program knew no offsets, the show's hour on top.
    const std::atomic<bool> stop { false };
    // The zone is the remembered one, yet a row counts as moved: 02:00 becomes 03:00 because the
    // offset is added while the row is settled.
    const airTimes::followResult result = airTimes::followZone(store->dbLock, db, "Europe/Berlin", stop);
    QCOMPARE(result.settled, qint64(1));
    QCOMPARE(result.moved, qint64(1));
    QCOMPARE(queryRows(db, u"select air_utc, date, airFrom, airTo from episode"_s),
        QStringList { QString::number(utc(u"2011-07-05T00:00:00Z"_s)) + u"|2011-07-05|03:00:00|04:00:00"_s });
}

void tst_airTimes::wholeTableMovesWhileOthersRead()
{
    QSqlDatabase db = store->database();
    // With the write-ahead log a reader keeps seeing the last committed rows while another
    // connection writes. The checks during the run depend on that.
    QCOMPARE(queryRows(db, u"PRAGMA journal_mode"_s), QStringList { u"wal"_s });
    // Enough rows that the time indexes are built again rather than kept up:
    // an evening a day through two years, past Europe's clock changes, and
    // a show an hour and a half later.
    const int plain = addShow(db, u"Plain"_s);
    const int later = addShow(db, u"Later"_s, u"90"_s);
    QVariantList shows, dates, froms, tos, instants;
    const QDateTime first(QDate(2023, 1, 1), QTime(19, 0), Qt::UTC);
    // The days repeat after 730, and each new round starts an hour later, from 19:00 UTC up to 13
    // hours on. Odd rows belong to the show with the offset and even ones to the plain show.
    for (int day = 0; day < 10000; ++day) {
        const QDateTime at = first.addDays(day % 730).addSecs(day / 730 * 60 * 60);
        const QDateTime local = at.toLocalTime();
        const bool moved = day % 2 == 1;
        // The 90 minutes are added to the clock reading. Marking that reading as UTC for the sum
        // keeps Berlin's clock changes out of it.
        const QDateTime shown = moved ? QDateTime(local.date(), local.time(), Qt::UTC).addSecs(90 * 60) : local;
        shows << (moved ? later : plain);
        dates << shown.date().toString(Qt::ISODate);
        froms << shown.time().toString(u"hh:mm:ss"_s);
        // QTime wraps at midnight, so an episode from 23:30 ends at 00:30. The date is that of the
        // start.
        tos << shown.time().addSecs(3600).toString(u"hh:mm:ss"_s);
        // Kept without the offset, as for every stored row.
        instants << at.toSecsSinceEpoch();
    }
    // One transaction for all the rows; otherwise SQLite would commit after each insert.
    exec(db, u"begin"_s);
    // The same 10000 rows twice give 20000, so row 10001 equals row 1 apart from its place in the
    // table.
    for (int copy = 0; copy < 2; ++copy) {
        QSqlQuery q(db);
        q.prepare(u"insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted, "
                  "air_utc) values (?, '01x01', 'E', 'S', ?, ?, ?, 3, 'true', ?)"_s);
        for (const QVariantList &values : { shows, dates, froms, tos, instants })
            q.addBindValue(values);
        QVERIFY2(q.execBatch(), qPrintable(q.lastError().text()));
    }
    exec(db, u"commit"_s);
    remember(db, u"Europe/Berlin"_s);
    // Holds the statements that made the indexes, so an index that is dropped for the move and not
    // built again the same way shows up as a difference.
    const QString indexes = u"select name, sql from sqlite_master where type = 'index' order by name"_s;
    const QStringList indexesBefore = queryRows(db, indexes);
    const QStringList berlin = queryRows(db, everyColumn);
    const QStringList berlinTimes = queryRows(db, localColumns);

    // While the run writes, the schedule's lock is free and the rows read as
    // they were. The run is caught at its commit, every row written, and a
    // write of our own finds the file taken.
    useZone("America/New_York");
    const std::atomic<bool> stop { false };
    QMutex *lock = &store->dbLock;
    // The size of the whole table: the commit that is held is the one with every row moved.
    commitHold hold(20000);
    // The run gets a connection of its own, as a QSqlDatabase may be used only on the thread that
    // created it. The hook is set and removed there for the same reason.
    QFuture<airTimes::followResult> run = QtConcurrent::run([lock, &stop, &hold] {
        threadConnection connection;
        hold.hookOn(connection.database());
        const airTimes::followResult result
            = airTimes::followZone(*lock, connection.database(), "America/New_York", stop);
        hold.hookOff();
        return result;
    });
    // A failed check leaves the test at once, while the run may be waiting in its commit and still
    // refers to hold and stop on this stack. The guard lets it go and waits for it first. On the
    // normal path the second letGo() changes nothing.
    const auto finish = qScopeGuard([&] {
        hold.letGo();
        run.waitForFinished();
    });
    QVERIFY2(hold.waitForCommit(), "the run never committed the moved rows");
    {
        threadConnection other;
        QSqlDatabase probe = other.database();
        // With no timeout SQLite reports a taken file at once and does not wait for the held
        // commit.
        sqlite3_busy_timeout(localStore::sqliteHandle(probe), 0);
        QSqlQuery q(probe);
        // Asks for the write lock right away, where a plain BEGIN would put that off until the
        // first write.
        QVERIFY(!q.exec(u"BEGIN IMMEDIATE"_s));
        QVERIFY(localStore::isBusy(q.lastError()));
        // Fails if the run still holds the lock while it writes.
        QVERIFY(lock->tryLock());
        const QStringList seen = queryRows(db, localColumns);
        // Given back before the comparison, since a failing QCOMPARE returns and would leave the
        // lock taken.
        lock->unlock();
        QCOMPARE(seen, berlinTimes);
    }
    hold.letGo();
    airTimes::followResult result = run.result();
    QCOMPARE(result.zone, QByteArray("America/New_York"));
    QCOMPARE(result.moved, qint64(20000));
    // 19:00 UTC is 14:00 in New York. Row 2 is a day later and has the 90 minutes, so it reads
    // 15:30. Row 10001 begins the second copy and matches row 1.
    QCOMPARE(queryRows(db, u"select date, airFrom, airTo from episode where rowid in (1, 2, 10001) order by rowid"_s),
        QStringList({ u"2023-01-01|14:00:00|15:00:00"_s, u"2023-01-02|15:30:00|16:30:00"_s,
            u"2023-01-01|14:00:00|15:00:00"_s }));
    QCOMPARE(queryRows(db, indexes), indexesBefore);

    useZone("Europe/Berlin");
    result = airTimes::followZone(store->dbLock, db, "Europe/Berlin", stop);
    QCOMPARE(result.moved, qint64(20000));
    QCOMPARE(queryRows(db, everyColumn), berlin);
    QCOMPARE(queryRows(db, indexes), indexesBefore);
    // Has SQLite compare the indexes with the table, so entries missing after the move would be
    // found even where the rows read correctly.
    QCOMPARE(queryRows(db, u"PRAGMA integrity_check"_s), QStringList { u"ok"_s });
}

void tst_airTimes::followingLetsTheLockGoWhileAnotherProgramWrites_data()
{
    // remembered and logged pick the way through followZone(), and settled and moved tell from its
    // counts that this way was taken.
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<bool>("logged");
    QTest::addColumn<qint64>("settled");
    QTest::addColumn<qint64>("moved");
    QTest::addColumn<QString>("shown");
    // Rows without an instant are settled a chunk at a time.
    QTest::newRow("settling rows") << u"Europe/Berlin"_s << true << qint64(1) << qint64(0) << u"2011-07-04|20:00:00"_s;
    // The zone is remembered for the first time.
    QTest::newRow("first zone") << QString() << true << qint64(0) << qint64(0) << u"2011-07-04|20:00:00"_s;
    // With the file's log the whole table moves without dbLock.
    QTest::newRow("new zone") << u"America/New_York"_s << true << qint64(0) << qint64(1) << u"2011-07-05|02:00:00"_s;
    // Without it the whole table moves under dbLock.
    QTest::newRow("new zone, no log") << u"America/New_York"_s << false << qint64(0) << qint64(1)
                                      << u"2011-07-05|02:00:00"_s;
}

void tst_airTimes::followingLetsTheLockGoWhileAnotherProgramWrites()
{
    QFETCH(QString, remembered);
    QFETCH(bool, logged);
    QFETCH(qint64, settled);
    QFETCH(qint64, moved);
    QFETCH(QString, shown);
    QSqlDatabase db = store->database();
    // Takes the file out of the write-ahead log before anything else opens it, so the run finds it
    // without one.
    if (!logged)
        QCOMPARE(queryRows(db, u"PRAGMA journal_mode=DELETE"_s), QStringList { u"delete"_s });
    const int show = addShow(db, u"Lost"_s);
    // Without an instant, 20:00 is read in the remembered Berlin and stays. With one, the row
    // moves only if the remembered zone differs: from New York's 20:00 to 02:00 in Berlin. With no
    // zone remembered it stays as it stands.
    addEpisode(db, show, u"2011-07-04"_s, u"20:00:00"_s, u"21:00:00"_s, true,
        settled ? QVariant() : QVariant(utc(u"2011-07-05T00:00:00Z"_s)));
    remember(db, remembered);

    std::optional<otherProgram> other;
    other.emplace(std::chrono::minutes(1));
    // The other program has to hold the file before the run starts, or the run could finish
    // without meeting it.
    QVERIFY(other->holding());
    const std::atomic<bool> stop { false };
    QMutex *lock = &store->dbLock;
    QFuture<airTimes::followResult> run = QtConcurrent::run([lock, &stop] {
        threadConnection connection;
        return airTimes::followZone(*lock, connection.database(), "Europe/Berlin", stop);
    });
    // The check goes on while the run has to wait, and the run's own state is passed in so that it
    // can be asked whether it ended.
    lockStaysFree(*lock, *other, [&run] { return run.isFinished(); });
    // Ends the other program's hold before result() waits for the run, which needs the file to
    // finish. Failed checks are looked at after that, so the run no longer uses stop when the test
    // returns.
    other.reset();
    const airTimes::followResult result = run.result();
    if (QTest::currentTestFailed())
        return;
    // Being made to wait is not a failure: after the hold ends, the same run records the zone and
    // finishes its work.
    QCOMPARE(result.zone, QByteArray("Europe/Berlin"));
    QCOMPARE(result.settled, settled);
    QCOMPARE(result.moved, moved);
    QCOMPARE(
        queryRows(db, u"select value from settings where name = 'local_zone'"_s), QStringList { u"Europe/Berlin"_s });
    QCOMPARE(queryRows(db, u"select date, airFrom from episode"_s), QStringList { shown });
}

void tst_airTimes::stoppedRunKeepsTheOldZone()
{
    QSqlDatabase db = store->database();
    const int show = addShow(db, u"Lost"_s);
    addEpisode(db, show, u"2024-01-10"_s, u"20:00:00"_s, u"21:00:00"_s, true, utc(u"2024-01-10T19:00:00Z"_s));
    remember(db, u"Europe/Berlin"_s);
    const QStringList before = queryRows(db, everyColumn);

    useZone("America/New_York");
    // Set before the run begins, so it has to give up without writing.
    const std::atomic<bool> stop { true };
    // An empty zone in the result tells the caller that the rows were not brought to the new zone.
    // The remembered zone stays Berlin to match them, so a later run still sees a difference and
    // does the move.
    QCOMPARE(airTimes::followZone(store->dbLock, db, "America/New_York", stop).zone, QByteArray());
    QCOMPARE(queryRows(db, everyColumn), before);
    QCOMPARE(
        queryRows(db, u"select value from settings where name = 'local_zone'"_s), QStringList { u"Europe/Berlin"_s });
}

void tst_airTimes::followerRunsOnlyWhenTheZoneChanged()
{
    QSqlDatabase db = store->database();
    const int show = addShow(db, u"Lost"_s);
    addEpisode(db, show, u"2024-01-10"_s, u"20:00:00"_s, u"21:00:00"_s, true, utc(u"2024-01-10T19:00:00Z"_s));
    // Without an instant, so the first look has something to settle although the zone is the same.
    addEpisode(db, show, u"2024-01-17"_s, u"20:00:00"_s, u"21:00:00"_s, true, QVariant());

    std::atomic<bool> stop { false };
    QByteArray computer = "Europe/Berlin";
    storeEvents events;
    storedTimes times(*store, events, stop);
    // The zone the follower sees comes from a variable of the test, which changes it below without
    // touching the computer's settings.
    times.computerZone = [&computer] { return computer; };
    QSignalSpy changed(&events, &storeEvents::episodesChanged);

    // The first look gives the older row its instant and remembers the zone.
    times.follow();
    // follow() returns while its work is still under way. The end arrives through the event loop,
    // which QTRY_VERIFY keeps running.
    QVERIFY(times.busy());
    QTRY_VERIFY(!times.busy());
    QCOMPARE(times.zone(), computer);
    // Giving rows their instants leaves the shown times alone, so nothing is announced.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(
        storeRows(store->dbLock, db, u"select count(*) from episode where air_utc is null"_s), QStringList { u"0"_s });

    times.follow();
    // With the zone already remembered, the second look ends without starting a run.
    QVERIFY(!times.busy());

    // The name and the process's clock change together; the rows are worked out on the clock and
    // recorded under the name.
    computer = "America/New_York";
    useZone("America/New_York");
    times.follow();
    // A look during the run waits for it and finds nothing more to do.
    times.follow();
    QTRY_VERIFY(!times.busy());
    // Two looks and one signal: the second finds the zone already followed when its turn comes.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(times.zone(), computer);
    // Both rows move from 20:00 to 14:00, including the one that got its instant in the first run.
    QCOMPARE(storeRows(store->dbLock, db, localColumns),
        QStringList({ u"2024-01-10|14:00:00|15:00:00"_s, u"2024-01-17|14:00:00|15:00:00"_s }));
}

void tst_airTimes::rowsAreOnTheClockTheZoneNames_data()
{
    QTest::addColumn<QString>("tz"); // "@" for a link to New York's file
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty: UTC") << QString() << QByteArray("UTC") << u"2024-01-10|19:00:00|20:00:00"_s;
    QTest::newRow(":Zone") << u":America/New_York"_s << QByteArray("America/New_York")
                           << u"2024-01-10|14:00:00|15:00:00"_s;
    // 19:00 UTC is 04:00 in Tokyo, nine hours ahead, on the following day.
    QTest::newRow("Zone") << u"Asia/Tokyo"_s << QByteArray("Asia/Tokyo") << u"2024-01-11|04:00:00|05:00:00"_s;
    // The path of the link is known only at run time, so the test puts it in place of the sign.
    QTest::newRow(":/path") << u"@"_s << QByteArray("America/New_York") << u"2024-01-10|14:00:00|15:00:00"_s;
    // In a POSIX rule the sign counts westwards, so -5:30 lies east of Greenwich: 19:00 UTC is
    // 00:30 on the next day. The rule itself serves as the zone's name.
    QTest::newRow("POSIX rule") << u"<+0530>-5:30"_s << QByteArray("<+0530>-5:30") << u"2024-01-11|00:30:00|01:30:00"_s;
    // A name without a zone file leaves the C library on UTC. UTC is then recorded, and not the
    // name in TZ, which would not describe the clock of the rows.
    QTest::newRow("unknown name: UTC") << u"Mars/Olympus"_s << QByteArray("UTC") << u"2024-01-10|19:00:00|20:00:00"_s;
}

// The zone the store records is the clock the rows were worked out on, so a
// later start moves them exactly when the computer's zone is another.
void tst_airTimes::rowsAreOnTheClockTheZoneNames()
{
    QFETCH(QString, tz);
    QFETCH(QByteArray, zone);
    QFETCH(QString, shown);
    fakeZoneFiles files;
    files.pointAt(u"America/New_York"_s);
    QSqlDatabase db = store->database();
    const int show = addShow(db, u"Lost"_s);
    addEpisode(db, show, u"2024-01-10"_s, u"20:00:00"_s, u"21:00:00"_s, true, utc(u"2024-01-10T19:00:00Z"_s));
    remember(db, u"Europe/Berlin"_s);

    // The colon tells the C library to read the zone from the file that follows.
    useZone(QString(tz).replace(u'@', u":"_s + files.link()).toUtf8().constData());
    const std::atomic<bool> stop { false };
    // The name, the rows and the setting are checked together: a name that did not match the clock
    // would go unnoticed until a later move.
    QCOMPARE(airTimes::computerZone(), zone);
    QCOMPARE(airTimes::followZone(store->dbLock, db, airTimes::computerZone(), stop).zone, zone);
    QCOMPARE(queryRows(db, localColumns), QStringList { shown });
    QCOMPARE(queryRows(db, u"select value from settings where name = 'local_zone'"_s),
        QStringList { QString::fromUtf8(zone) });

    // Back in Berlin at the next start.
    useZone("Europe/Berlin");
    // The recorded zone differs from Berlin in every case of the table, so the row is moved and
    // has to be back at 20:00.
    QCOMPARE(airTimes::followZone(store->dbLock, db, airTimes::computerZone(), stop).zone, QByteArray("Europe/Berlin"));
    QCOMPARE(queryRows(db, localColumns), QStringList { u"2024-01-10|20:00:00|21:00:00"_s });
}

// TZ=:/etc/localtime, and the link moves from New York to Berlin while
// Kestro runs: the next look sees Berlin, and the rows follow it.
void tst_airTimes::zoneFileMovedWhileRunning()
{
    fakeZoneFiles files;
    files.pointAt(u"America/New_York"_s);
    // TZ keeps this text to the end of the test. From here on only the file behind the link
    // changes.
    useZone((u":"_s + files.link()).toUtf8().constData());
    QSqlDatabase db = store->database();
    const int show = addShow(db, u"Lost"_s);
    addEpisode(db, show, u"2024-01-10"_s, u"20:00:00"_s, u"21:00:00"_s, true, utc(u"2024-01-10T19:00:00Z"_s));
    // One row in winter and one in summer. Both read 20:00 in Berlin and 14:00 in New York, from
    // instants an hour apart, so the clock rules have to be applied to each date.
    addEpisode(db, show, u"2024-07-10"_s, u"20:00:00"_s, u"21:00:00"_s, true, utc(u"2024-07-10T18:00:00Z"_s));
    remember(db, u"Europe/Berlin"_s);
    const QString zoneSetting = u"select value from settings where name = 'local_zone'"_s;

    std::atomic<bool> stop { false };
    storeEvents events;
    {
        // computerZone is not replaced here, so the follower finds the zone through TZ and the
        // link by itself.
        storedTimes times(*store, events, stop);
        times.follow();
        QTRY_VERIFY(!times.busy());
        QCOMPARE(times.zone(), QByteArray("America/New_York"));
        QCOMPARE(storeRows(store->dbLock, db, localColumns),
            QStringList({ u"2024-01-10|14:00:00|15:00:00"_s, u"2024-07-10|14:00:00|15:00:00"_s }));

        // Nobody calls useZone() here. The follower has to notice the new target, and the times
        // have to be worked out with its rules; a new name with New York's clock would leave the
        // rows at 14:00.
        files.pointAt(u"Europe/Berlin"_s);
        times.follow();
        QTRY_VERIFY(!times.busy());
        QCOMPARE(times.zone(), QByteArray("Europe/Berlin"));
        QCOMPARE(storeRows(store->dbLock, db, localColumns),
            QStringList({ u"2024-01-10|20:00:00|21:00:00"_s, u"2024-07-10|20:00:00|21:00:00"_s }));
        QCOMPARE(storeRows(store->dbLock, db, zoneSetting), QStringList { u"Europe/Berlin"_s });
    }

    // The next start finds the rows on the clock it reads.
    storedTimes times(*store, events, stop);
    QSignalSpy moved(&events, &storeEvents::episodesChanged);
    times.follow();
    QTRY_VERIFY(!times.busy());
    QCOMPARE(times.zone(), QByteArray("Europe/Berlin"));
    // No signal means no row was moved: the recorded zone and the clock of the rows already
    // agreed.
    QCOMPARE(moved.count(), 0);
    QCOMPARE(storeRows(store->dbLock, db, localColumns),
        QStringList({ u"2024-01-10|20:00:00|21:00:00"_s, u"2024-07-10|20:00:00|21:00:00"_s }));
}

// A show's rows worked out on New York's clock reach a store whose rows
// are on Berlin's (the zone moved back while the guide was read): they are
// stored on Berlin's, with the show's offset, like every other row.
void tst_airTimes::storedRowsTakeTheStoresClock()
{
    QSqlDatabase db = store->database();
    const int show = addShow(db, u"Lost"_s, u"30"_s);
    remember(db, u"Europe/Berlin"_s);
    // From here the process is in New York while the store remembers Berlin, so the two disagree
    // when the rows come in.
    useZone("America/New_York");
    // The first row has an instant and New York's times, the second has neither an instant nor a
    // conversion.
    const QVector<storedEpisode> rows {
        { u"01x01"_s, u"E"_s, u"S"_s, u"2024-01-10"_s, u"14:00:00"_s, u"15:00:00"_s, 3, true,
            utc(u"2024-01-10T19:00:00Z"_s) },
        { u"01x02"_s, u"F"_s, u"S"_s, u"2024-01-17"_s, u"20:00:00"_s, u"21:00:00"_s, 2, false, std::nullopt },
    };
    QVERIFY(episodeTable::replaceEpisodes(db, show, rows));
    // The first row is worked out from its instant: 20:00 in Berlin and 20:30 with the show's 30
    // minutes, whatever local times came with it. The second has nothing to work from and is
    // stored as it came, without the offset.
    QCOMPARE(queryRows(db, localColumns),
        QStringList({ u"2024-01-10|20:30:00|21:30:00"_s, u"2024-01-17|20:00:00|21:00:00"_s }));
}

// No widgets are used, so a core application is enough. It still supplies the event loop that the
// background runs report through.
QTEST_GUILESS_MAIN(tst_airTimes)
#include "tst_airTimes.moc"
