// SPDX-License-Identifier: GPL-3.0-or-later
// The backup of what the user made: File > Export Backup… and Import
// Backup…, and kestro --export-backup.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "app/backupFile.h"
#include "app/backupMenus.h"
#include "app/kestro.h"
#include "cycleFixture.h"
#include "dialogs/askUser.h"
#include "guide/guideUpdater.h"
#include "guide/storedTimes.h"
#include "guideServer.h"
#include "startedWindow.h"
#include "store/storeEvents.h"
#include "storeFixture.h"
#include "storeRefusal.h"
#include "terminalRun.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

namespace {

// Alpha (TVmaze's show 101) on CBS, whose zone the user moved to London, and
// half an hour later; three marks: one by the guide's id, one by number
// alone, one of an episode the guide no longer lists. Beta Nights has no
// show yet. Quiet TV keeps the zone its guide gives: nothing to keep of it.
const char *const madeByUser[] = {
    "insert into subscription (name, lastCached, tvmaze_id, air_offset) values ('Alpha', '2100-01-01T00:00:00', "
    "101, 30), ('Beta Nights', '2100-01-01T00:00:00', null, null)",
    "insert into network (name, country, timezone, guide_zone) values ('CBS', 'us', 'Europe/London', "
    "'America/New_York'), ('Quiet TV', 'jp', 'Asia/Tokyo', 'Asia/Tokyo')",
    "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60)",
    "insert into mark (subscription_id, guide_id, no, season, number, watched_at) values "
    "(1, 2, '01x02', 1, 2, '2024-02-01T20:00:00Z'), (1, null, '01x03', 1, 3, '2024-02-02T21:00:00Z'), "
    "(1, 999, '09x09', 9, 9, '2024-02-03T22:00:00Z')",
};

// A store with something in it for a hostile file to leave alone.
const char *const gammaOnly[] = {
    "insert into subscription (name, lastCached, air_offset) values ('Gamma', '2100-01-01T00:00:00', -15)",
    "insert into network (name, country, timezone) values ('NBC', 'us', 'America/Chicago')",
    "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60)",
    "insert into mark (subscription_id, guide_id, no, season, number, watched_at) values "
    "(1, 7, '01x01', 1, 1, '2024-01-01T10:00:00Z')",
};

// The titles the two menu entries give their messages; the expected texts below are put together
// from them.
const QString exportTitle = u"Export Backup"_s;
const QString importTitle = u"Import Backup"_s;

// A valid backup but for what `entry` and `network` are: one new
// subscription with a mark, and one network.
QByteArray backupWith(const QByteArray &entry,
    const QByteArray &network = "{\"name\": \"HBO\", \"country\": "
                                "\"us\", \"zone\": \"America/New_York\"}")
{
    // Delta is complete and new to the store, and stands first. The entry under test is therefore
    // subscriptions[1] in the expected reasons and the network is networks[0], and a merge that
    // stopped halfway would leave Delta behind for the dump to show.
    return "{\"format\": \"kestro-backup\", \"version\": 1, \"subscriptions\": [{\"name\": \"Delta\", "
           "\"tvmaze_id\": null, \"air_offset\": 0, \"watched\": [{\"season\": 1, \"number\": 1, \"no\": \"01x01\", "
           "\"guide_id\": 5, \"watched_at\": \"2024-03-01T10:00:00Z\"}]}, "
        + entry + "], \"networks\": [" + network + "]}";
}

QByteArray subscriptionWith(const QByteArray &fields)
{
    // The fields come last on purpose. Where a key appears twice the parser keeps the later value,
    // so "air_offset": 2881 replaces the valid 0 before it and the rest of the entry stays valid.
    return "{\"name\": \"Epsilon\", \"tvmaze_id\": 77, \"air_offset\": 0, \"watched\": [], " + fields + "}";
}

QByteArray markWith(const QByteArray &fields)
{
    // The same trick twice over: this "watched" replaces the empty list of subscriptionWith(), and
    // the given fields replace the mark's own. With "no": 12 the only thing wrong is
    // subscriptions[1].watched[0].no.
    return subscriptionWith("\"watched\": [{\"season\": 1, \"number\": 2, \"no\": \"01x02\", \"guide_id\": null, "
                            "\"watched_at\": \"2024-03-01T10:00:00Z\", "
        + fields + "}]");
}

using answer = terminalAnswer;

// kestro --export-backup `file`, with no display to reach.
answer exportOnTerminal(const QStringList &arguments)
{
    return runOnTerminal(arguments);
}

// What group and others may do, and the owner.
int modeOf(const QString &path)
{
    struct stat info
    {
    };
    // The mask drops the file type and keeps the permission bits, so a file for its owner alone
    // gives 0600. A path that cannot be looked up gives -1, which equals no mode.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

QJsonObject jsonOf(const QString &path)
{
    // Content that is not a JSON object gives an empty object, so the checks on its values fail
    // one by one instead of stopping the run.
    return QJsonDocument::fromJson(contents(path)).object();
}

} // namespace

// Drives the two menu entries and the command line against a store in a temporary home. A test
// fills the store first and then opens the window, since the window reads the store as it starts.
// exportTo() and importFrom() put a path where the file dialog would ask for one and wait for the
// end signal; what the user would have been told is then in `messages`, and what the store holds
// is read with rows() or userDump(). The command line runs as a program of its own on the same
// home.
class tst_backup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void roundTripKeepsWhatTheUserMade();
    void importKeepsWhatIsThere();
    void hostileFileChangesNothing_data();
    void hostileFileChangesNothing();
    void refusedMergeIsTold_data();
    void refusedMergeIsTold();
    void exportFailureIsTold();
    void commandLineWritesTheMenusFile();
    void commandLineBesideARunningKestro();
    void commandLineFailures_data();
    void commandLineFailures();

private:
    void openWindow();
    QStringList rows(const QString &sql);
    // What a backup could change.
    QStringList userDump();
    // Looked up at each call, because a test may replace the window; the window owns the object.
    backupMenus *menus() { return window->findChild<backupMenus *>(); }
    void exportTo(const QString &path);
    void importFrom(const QString &path);
    void writeFile(const QString &path, const QByteArray &bytes);

    std::unique_ptr<temporaryHome> home;
    // Declared after the home, so that the window, which has the store open, is destroyed first.
    std::unique_ptr<kestro> window;
    // "information|title|text" or "warning|title|text" of every message shown.
    QStringList messages;
    // The path the file dialog answers with. The handler reads it when it is asked, so it has to
    // be set before the menu entry is called.
    QString fileAnswer;
};

void tst_backup::initTestCase()
{
    // The chosen zone and the offset are read on a clock that has no summer time.
    qputenv("TZ", "UTC");
    // qputenv() only changes the variable; tzset() makes the C library take it up.
    tzset();
    // The handlers are set once for the whole run and reach the members through `this`, so init()
    // need only clear the members. With them no dialog opens that would wait for a user.
    askUser::setFileHandler(
        [this](QWidget *, const QString &, const QString &, const QString &) { return fileAnswer; });
    askUser::setMessageHandler([this](QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text) {
        // Only the warning icon is told apart; a message with another icon is noted as
        // information.
        messages << (icon == QMessageBox::Warning ? u"warning|"_s : u"information|"_s) + title + u"|"_s + text;
    });
    // Questions are agreed to, so an action that asks first goes on.
    askUser::setQuestionHandler([](QWidget *, const QString &, const QString &) { return QMessageBox::Yes; });
}

void tst_backup::init()
{
    home = std::make_unique<temporaryHome>();
    messages.clear();
    fileAnswer.clear();
}

void tst_backup::cleanup()
{
    // The order matters: the window goes first so that it starts no more work, then the jobs still
    // in the thread pool end, and only then is the folder removed that they may be reading or
    // writing.
    window.reset();
    QThreadPool::globalInstance()->waitForDone();
    home.reset();
}

void tst_backup::openWindow()
{
    window = std::make_unique<startedWindow>(QStringList { u"-quiet"_s });
    // The time keeper may still be rewriting stored times after the start. Waiting for it keeps
    // its changes out of the dumps that tests compare before and after an import.
    QTRY_VERIFY(!window->storedTimeKeeper()->busy());
}

QStringList tst_backup::rows(const QString &sql)
{
    // Reads through the window's own connection under its lock, so it can be used only while a
    // window is open. Columns are joined with a bar and a null reads as nothing, as in "Beta
    // Nights||0".
    return storeRows(window->updater()->dbLock, window->updater()->database(), sql);
}

QStringList tst_backup::userDump()
{
    QStringList dump;
    // The table's name is selected as the first column, so equal rows of two tables cannot be
    // mistaken for each other, and ordering by rowid makes two dumps comparable as plain lists.
    for (const char *table : { "subscription", "network", "show", "mark", "zone_choice" })
        dump << rows(u"select '%1', * from %1 order by rowid"_s.arg(QLatin1String(table)));
    return dump;
}

void tst_backup::exportTo(const QString &path)
{
    fileAnswer = path;
    // The spy is attached before the export begins, so an end signal sent from within the call is
    // counted as well.
    QSignalSpy ended(menus(), &backupMenus::exportEnded);
    menus()->exportBackup();
    QTRY_COMPARE(ended.count(), 1);
}

void tst_backup::importFrom(const QString &path)
{
    fileAnswer = path;
    // As with the export, the spy has to be there before the import starts.
    QSignalSpy ended(menus(), &backupMenus::importEnded);
    menus()->importBackup();
    // A merge that meets another program's lock waits five seconds for it.
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
}

void tst_backup::writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A short write fails here and not later as a puzzling parse error. The file is closed on
    // return, so the bytes are in place when the caller passes the path on.
    QCOMPARE(file.write(bytes), bytes.size());
}

void tst_backup::roundTripKeepsWhatTheUserMade()
{
    fillStore(madeByUser);
    // A failed check in fillStore() ends only that function, so the test has to ask before it goes
    // on.
    QVERIFY(!QTest::currentTestFailed());
    openWindow();
    // Kept where the next home does not take it along.
    const QTemporaryDir elsewhere;
    const QString kept = elsewhere.path() + u"/kestro-backup.json"_s;
    exportTo(kept);
    // The message counts subscriptions and marks; the network's zone is in the file but is not
    // mentioned.
    QCOMPARE(messages,
        QStringList { u"information|"_s + exportTitle + u"|Saved 2 subscriptions and 3 watched marks to "_s
            + QDir::toNativeSeparators(kept) + u"."_s });
    // Only the owner may read or write the backup.
    QCOMPARE(modeOf(kept), 0600);

    const QJsonObject top = jsonOf(kept);
    QCOMPARE(top.value(u"format"_s).toString(), u"kestro-backup"_s);
    QCOMPARE(top.value(u"version"_s).toInt(), 1);
    // One entry for two stored networks: the zone of CBS differs from its guide_zone, that of
    // Quiet TV does not.
    QCOMPARE(top.value(u"networks"_s).toArray(),
        QJsonArray(
            { QJsonObject { { u"name"_s, u"CBS"_s }, { u"country"_s, u"us"_s }, { u"zone"_s, u"Europe/London"_s } } }));
    const QJsonArray subscriptions = top.value(u"subscriptions"_s).toArray();
    QCOMPARE(subscriptions.size(), 2);
    const QJsonObject alpha = subscriptions.at(0).toObject();
    QCOMPARE(alpha.value(u"name"_s).toString(), u"Alpha"_s);
    QCOMPARE(alpha.value(u"tvmaze_id"_s).toInt(), 101);
    QCOMPARE(alpha.value(u"air_offset"_s).toInt(), 30);
    // The mark without a guide id is written with an explicit null, not a 0 or a missing key. The
    // parentheses around the object keep the commas within its braces from being taken as further
    // macro arguments.
    QCOMPARE(alpha.value(u"watched"_s).toArray().at(1).toObject(),
        (QJsonObject { { u"season"_s, 1 }, { u"number"_s, 3 }, { u"no"_s, u"01x03"_s },
            { u"guide_id"_s, QJsonValue::Null }, { u"watched_at"_s, u"2024-02-02T21:00:00Z"_s } }));
    // An offset that is null in the store is written as 0, while a missing show id stays null, and
    // the list of marks is there even when empty.
    QCOMPARE(subscriptions.at(1).toObject(),
        (QJsonObject { { u"name"_s, u"Beta Nights"_s }, { u"tvmaze_id"_s, QJsonValue::Null }, { u"air_offset"_s, 0 },
            { u"watched"_s, QJsonArray() } }));
    // Closed before its home is taken away below.
    window.reset();

    // A new computer: nothing but the backup, and the guide.
    // The old home goes first: it puts HOME back as it found it.
    home.reset();
    home = std::make_unique<temporaryHome>();
    guideServer server;
    // Set up before the window opens, so that its requests already go to this server.
    server.useForTvmaze();
    cycleFixture::tvmaze::serveAlpha(server);
    openWindow();
    // Drops the message of the export, so that the comparison below sees the import's alone.
    messages.clear();
    QSignalSpy added(&window->core().events(), &storeEvents::subscriptionsAdded);
    QSignalSpy marked(&window->core().events(), &storeEvents::marksChanged);
    importFrom(kept);
    QCOMPARE(messages,
        QStringList {
            u"information|"_s + importTitle + u"|Added 2 subscriptions, 3 watched marks and 1 network time zone."_s });
    // One signal for the whole merge, not one for each of the two subscriptions or three marks.
    QCOMPARE(added.count(), 1);
    QCOMPARE(marked.count(), 1);
    // coalesce() accepts both ways of storing no offset for Beta Nights, null or 0.
    QCOMPARE(rows(u"select name, tvmaze_id, coalesce(air_offset, 0) from subscription order by name"_s),
        (QStringList { u"Alpha|101|30"_s, u"Beta Nights||0"_s }));
    // The mark with guide id 999 comes back too, although no fetched episode will match it.
    QCOMPARE(rows(u"select guide_id, no, season, number, watched_at from mark order by no"_s),
        (QStringList { u"2|01x02|1|2|2024-02-01T20:00:00Z"_s, u"|01x03|1|3|2024-02-02T21:00:00Z"_s,
            u"999|09x09|9|9|2024-02-03T22:00:00Z"_s }));

    // Fetched afterwards, the show lands on the chosen zone and offset, its episodes marked.
    cycleFixture::waitIdle(*window->updater(), cycleFixture::tvmaze::idleTimeoutMs);
    // The new store had no CBS when the import ran; the network came with the fetch and has taken
    // the zone the backup named.
    QCOMPARE(rows(u"select name, timezone from network"_s), QStringList { u"CBS|Europe/London"_s });
    // A choice is no longer kept apart once its network is stored.
    QCOMPARE(rows(u"select count(*) from zone_choice"_s), QStringList { u"0"_s });
    // 01x02 is marked through its guide id and 01x03 through its number, as its mark has no id.
    // The mark of 09x09 adds no episode to the list. Ordered as text, 01xS01 follows 01x04 because
    // digits sort before letters.
    QCOMPARE(rows(u"select e.no, e.watched from episode as e join show as s on e.show_id = s.rowid join "
                  "subscription as su on su.rowid = s.subscription_id where su.name = 'Alpha' order by e.no"_s),
        (QStringList { u"01x01|false"_s, u"01x02|true"_s, u"01x03|true"_s, u"01x04|false"_s, u"01xS01|false"_s,
            u"10x12|false"_s }));
    // 20:00 in London in July is 19:00 UTC; half an hour later.
    QCOMPARE(rows(u"select date, airFrom from episode where no = '01x01'"_s), QStringList { u"2011-07-04|19:30:00"_s });
}

void tst_backup::importKeepsWhatIsThere()
{
    fillStore(gammaOnly);
    QVERIFY(!QTest::currentTestFailed());
    openWindow();
    // The source lies in the home, which cleanup() removes with the rest.
    const QString source = home->path() + u"/backup.json"_s;
    // Gamma is there with its own offset, zone and mark time; the backup's differ.
    writeFile(source,
        "{\"format\": \"kestro-backup\", \"version\": 1, \"extra\": {\"welcome\": true}, \"subscriptions\": "
        "[{\"name\": \"Gamma\", \"tvmaze_id\": null, \"air_offset\": 60, \"watched\": [{\"season\": 1, "
        "\"number\": 1, \"no\": \"01x01\", \"guide_id\": 7, \"watched_at\": \"2030-01-01T00:00:00Z\"}, "
        "{\"season\": 1, \"number\": 2, \"no\": \"01x02\", \"guide_id\": 8, \"watched_at\": "
        "\"2024-05-05T12:00:00+02:00\"}]}], \"networks\": [{\"name\": \"NBC\", \"country\": \"us\", \"zone\": "
        "\"Europe/Paris\"}]}");
    importFrom(source);
    // Only what was added is counted: Gamma, its mark of 01x01 and a zone for NBC were there
    // already, which leaves the mark of 01x02. The unknown "extra" key does not stop the import.
    QCOMPARE(messages,
        QStringList {
            u"information|"_s + importTitle + u"|Added 0 subscriptions, 1 watched mark and 0 network time zones."_s });
    // The stored -15 stays, not the backup's 60, and below NBC stays in Chicago, not Paris.
    QCOMPARE(rows(u"select name, air_offset from subscription"_s), QStringList { u"Gamma|-15"_s });
    QCOMPARE(rows(u"select name, timezone from network"_s), QStringList { u"NBC|America/Chicago"_s });
    // The mark that was there keeps its time of 2024. The new one was given as 12:00 at +02:00 and
    // is stored in UTC as 10:00.
    QCOMPARE(rows(u"select guide_id, no, watched_at from mark order by no"_s),
        (QStringList { u"7|01x01|2024-01-01T10:00:00Z"_s, u"8|01x02|2024-05-05T10:00:00Z"_s }));
}

void tst_backup::hostileFileChangesNothing_data()
{
    // Each row gives the content and the start of the reason expected for it. A reason may go on
    // after that, as the JSON rows do with the parser's own words in brackets.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");
    // The file is made this large, past its bytes; -1: a folder stands in its place.
    QTest::addColumn<qint64>("size");
    // The content is a valid backup and the file is one byte over the limit, so its size alone is
    // the reason.
    QTest::newRow("huge") << backupWith(subscriptionWith("\"air_offset\": 0")) << u"it is larger than 64 MB"_s
                          << backupFile::maxBytes + 1;
    QTest::newRow("a folder") << QByteArray() << u"it is not a file"_s << qint64(-1);
    QTest::newRow("not JSON") << QByteArray("{\"format\": \"kestro-backup\", ") << u"it is not JSON ("_s << qint64(0);
    // The length is given because the data ends in zero bytes: without it the array would end at
    // the first of them, after 8 bytes instead of 11.
    QTest::newRow("random bytes") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11) << u"it is not JSON ("_s << qint64(0);
    // Balanced brackets, 5000 deep: well formed but for the depth, which has a reason of its own
    // apart from "not JSON".
    QTest::newRow("deep") << QByteArray(5000, '[') + QByteArray(5000, ']') << u"it is nested too deep"_s << qint64(0);
    QTest::newRow("a list") << QByteArray("[]") << u"it is not a Kestro backup"_s << qint64(0);
    QTest::newRow("another format") << QByteArray("{\"format\": \"other\", \"version\": 1}")
                                    << u"it is not a Kestro backup"_s << qint64(0);
    QTest::newRow("newer version") << QByteArray("{\"format\": \"kestro-backup\", \"version\": 2}")
                                   << u"it is of version 2"_s << qint64(0);
    // A number written as text is not converted, even if it reads as the right version.
    QTest::newRow("version as text") << QByteArray("{\"format\": \"kestro-backup\", \"version\": \"1\"}")
                                     << u"version is not a whole number"_s << qint64(0);
    QTest::newRow("no subscriptions") << QByteArray("{\"format\": \"kestro-backup\", \"version\": 1, \"networks\": []}")
                                      << u"subscriptions is not a list"_s << qint64(0);
    QTest::newRow("networks an object") << QByteArray(
        "{\"format\": \"kestro-backup\", \"version\": 1, \"subscriptions\": [], \"networks\": {}}")
                                        << u"networks is not a list"_s << qint64(0);
    QTest::newRow("subscription a text") << backupWith("\"Epsilon\"") << u"subscriptions[1] is not an object"_s
                                         << qint64(0);
    QTest::newRow("name a number") << backupWith("{\"name\": 5, \"tvmaze_id\": null, \"air_offset\": 0, "
                                                 "\"watched\": []}")
                                   << u"subscriptions[1].name is not a text"_s << qint64(0);
    // Two blanks: a name of nothing but spaces counts as none.
    QTest::newRow("empty name") << backupWith(subscriptionWith("\"name\": \"  \""))
                                << u"subscriptions[1].name is not a name Kestro takes"_s << qint64(0);
    QTest::newRow("control character") << backupWith(subscriptionWith("\"name\": \"Eps\\u0007ilon\""))
                                       << u"subscriptions[1].name is not a name Kestro takes"_s << qint64(0);
    // 251 characters are more than a name may have.
    QTest::newRow("long name") << backupWith(subscriptionWith("\"name\": \"" + QByteArray(251, 'x') + "\""))
                               << u"subscriptions[1].name is not a name Kestro takes"_s << qint64(0);
    // The repeated name is reported at the second entry, as the first was fine when it was read.
    QTest::newRow("listed twice") << backupWith(subscriptionWith("\"name\": \"Delta\""))
                                  << u"subscriptions[1].name names an entry listed before"_s << qint64(0);
    QTest::newRow("id as text") << backupWith(subscriptionWith("\"tvmaze_id\": \"77\""))
                                << u"subscriptions[1].tvmaze_id is not a whole number above 0 or null"_s << qint64(0);
    // A fraction is refused, not rounded to 7 or 8.
    QTest::newRow("id a fraction") << backupWith(subscriptionWith("\"tvmaze_id\": 7.5"))
                                   << u"subscriptions[1].tvmaze_id is not a whole number above 0 or null"_s
                                   << qint64(0);
    // Two days are 2 × 24 × 60 = 2880 minutes; this is one more.
    QTest::newRow("offset past two days")
        << backupWith(subscriptionWith("\"air_offset\": 2881"))
        << u"subscriptions[1].air_offset is not a whole number of minutes"_s << qint64(0);
    // A missing offset is refused as well, not read as 0. The entry is written out in full because
    // subscriptionWith() would supply one.
    QTest::newRow("offset missing") << backupWith("{\"name\": \"Epsilon\", \"tvmaze_id\": null, \"watched\": []}")
                                    << u"subscriptions[1].air_offset is not a whole number"_s << qint64(0);
    QTest::newRow("watched an object") << backupWith(subscriptionWith("\"watched\": {}"))
                                       << u"subscriptions[1].watched is not a list"_s << qint64(0);
    QTest::newRow("mark number a text") << backupWith(markWith("\"no\": 12"))
                                        << u"subscriptions[1].watched[0].no is not a text"_s << qint64(0);
    QTest::newRow("mark season negative")
        << backupWith(markWith("\"season\": -1"))
        << u"subscriptions[1].watched[0].season is not a whole number or null"_s << qint64(0);
    // Without a Z or an offset it is open which moment is meant. A time with +02:00 is taken, as
    // importKeepsWhatIsThere() shows.
    QTest::newRow("mark time without zone")
        << backupWith(markWith("\"watched_at\": \"2024-03-01T10:00:00\""))
        << u"subscriptions[1].watched[0].watched_at is not a UTC time in ISO 8601"_s << qint64(0);
    QTest::newRow("mark time not a time") << backupWith(markWith("\"watched_at\": \"yesterday\""))
                                          << u"subscriptions[1].watched[0].watched_at is not a UTC time"_s << qint64(0);
    // The subscriptions are valid here and in the next two rows, so the reason has to come from
    // networks[0].
    QTest::newRow("unknown zone") << backupWith(subscriptionWith("\"air_offset\": 0"),
        "{\"name\": \"HBO\", \"country\": \"us\", \"zone\": "
        "\"Mars/Olympus_Mons\"}") << u"networks[0].zone is \"Mars/Olympus_Mons\", a time zone Kestro does not know"_s
                                  << qint64(0);
    QTest::newRow("zone a number") << backupWith(
        subscriptionWith("\"air_offset\": 0"), "{\"name\": \"HBO\", \"country\": \"us\", \"zone\": 5}")
                                   << u"networks[0].zone is not a text"_s << qint64(0);
    QTest::newRow("network without country")
        << backupWith(subscriptionWith("\"air_offset\": 0"), "{\"name\": \"HBO\", \"zone\": \"Europe/Paris\"}")
        << u"networks[0].country is not a text"_s << qint64(0);
    QByteArray many = "{\"format\": \"kestro-backup\", \"version\": 1, \"subscriptions\": [{}";
    // The list starts with one entry and the loop adds 20000, which makes 20001. An empty object
    // would be refused for its missing name, so the expected reason also shows that the count is
    // checked before the entries.
    for (qsizetype n = 0; n < backupFile::maxSubscriptions; ++n)
        many += ",{}";
    QTest::newRow("too many") << many + "], \"networks\": []}" << u"subscriptions holds more than 20000 entries"_s
                              << qint64(0);
}

void tst_backup::hostileFileChangesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    QFETCH(qint64, size);
    fillStore(gammaOnly);
    QVERIFY(!QTest::currentTestFailed());
    openWindow();
    // Taken with the window open and its time keeper idle, so that only the import could change
    // the rows.
    const QStringList before = userDump();
    const QString source = home->path() + u"/backup.json"_s;
    // A negative size asks for a folder where the file is expected; zero leaves the file at its
    // bytes.
    if (size < 0) {
        QVERIFY(QDir().mkdir(source));
    } else {
        writeFile(source, bytes);
        // Sparse: the bound is met without writing it.
        if (size > 0)
            QVERIFY(QFile::resize(source, size));
    }
    // The window must hear of no change either, so both signals are watched from before the
    // import.
    QSignalSpy added(&window->core().events(), &storeEvents::subscriptionsAdded);
    QSignalSpy marked(&window->core().events(), &storeEvents::marksChanged);
    importFrom(source);
    // Exactly one message: the refusal, with no report of success beside it.
    QCOMPARE(messages.size(), 1);
    const QString told = messages.first();
    // The message names the file as the user's system writes paths, then gives the reason, of
    // which the row knows the start.
    QVERIFY2(told.startsWith(u"warning|"_s + importTitle + u"|"_s + QDir::toNativeSeparators(source)
                 + u" was not imported: "_s + why),
        qPrintable(told));
    QVERIFY2(told.endsWith(u". Nothing was changed."_s), qPrintable(told));
    // The valid Delta listed before the bad entry must not have been stored either: a backup is
    // taken whole or not at all.
    QCOMPARE(userDump(), before);
    QCOMPARE(added.count(), 0);
    QCOMPARE(marked.count(), 0);
}

void tst_backup::refusedMergeIsTold_data()
{
    // The rows and their column `how` come from storeRefusal.h, together with the reasons expected
    // for them.
    refusalRows();
}

void tst_backup::refusedMergeIsTold()
{
    QFETCH(refusal, how);
    fillStore(gammaOnly);
    QVERIFY(!QTest::currentTestFailed());
    openWindow();
    const QStringList before = userDump();
    const QString source = home->path() + u"/backup.json"_s;
    // The file is valid here, with an offset in range, so what stops the import can only be the
    // store.
    writeFile(source, backupWith(subscriptionWith("\"air_offset\": 10")));
    QSignalSpy added(&window->core().events(), &storeEvents::subscriptionsAdded);
    {
        // Held past the merge's wait for it.
        refusingStore refusing(how, window->updater()->dbLock, window->updater()->database(), std::chrono::minutes(1));
        importFrom(source);
        // Still refusing once the import has ended, so the store was not released halfway and the
        // message belongs to the refusal.
        QVERIFY(refusing.refusing());
    }
    // The wording differs from that of a bad file: the backup was read, but nothing of it was
    // merged.
    QCOMPARE(messages,
        QStringList { u"warning|"_s + importTitle + u"|Nothing of the backup "_s + QDir::toNativeSeparators(source)
            + u" was merged: "_s + refusalReason(how) });
    // Compared after the block, when the store is free again.
    QCOMPARE(userDump(), before);
    QCOMPARE(added.count(), 0);
}

void tst_backup::exportFailureIsTold()
{
    fillStore(gammaOnly);
    QVERIFY(!QTest::currentTestFailed());
    openWindow();
    // Holds for root too, who may write anywhere else.
    writeFile(home->path() + u"/plain"_s, "not a folder");
    // The parent in this path is a regular file, so nothing can be created beneath it, whatever
    // the user's rights.
    const QString target = home->path() + u"/plain/backup.json"_s;
    exportTo(target);
    QCOMPARE(messages.size(), 1);
    const QString prefix = u"warning|"_s + exportTitle + u"|The backup could not be written to "_s
        + QDir::toNativeSeparators(target) + u": "_s;
    // What follows the prefix is the system's own wording, so the next check asks only that there
    // is some.
    QVERIFY2(messages.first().startsWith(prefix), qPrintable(messages.first()));
    QVERIFY(messages.first().size() > prefix.size());
}

void tst_backup::commandLineWritesTheMenusFile()
{
    fillStore(madeByUser);
    QVERIFY(!QTest::currentTestFailed());
    const QString written = home->path() + u"/terminal.json"_s;
    // Run before a window is opened: the command reads the store with no Kestro beside it.
    const answer done = exportOnTerminal({ u"--export-backup"_s, written });
    // Success is silent on the error output.
    QCOMPARE(done.err, QString());
    QCOMPARE(done.exitCode, 0);
    QCOMPARE(modeOf(written), 0600);
    // The same file as the menu's, and what the menu's import reads.
    openWindow();
    const QString fromMenu = home->path() + u"/menu.json"_s;
    exportTo(fromMenu);
    // Compared byte for byte, so both ways have to write the same order and layout, and neither
    // may put the time of writing into the file.
    QCOMPARE(contents(written), contents(fromMenu));
    // The terminal's file also passes the checks an import makes, with both subscriptions in it.
    QCOMPARE(backupFile::parse(contents(written), localZone::tables()).backup.subscriptions.size(), 2);
}

void tst_backup::commandLineBesideARunningKestro()
{
    fillStore(madeByUser);
    QVERIFY(!QTest::currentTestFailed());
    openWindow();
    const QString fromMenu = home->path() + u"/menu.json"_s;
    // The menu's file is made before the other program takes hold of the store, to have something
    // to compare with.
    exportTo(fromMenu);
    const QString written = home->path() + u"/terminal.json"_s;
    {
        // The running program's store, with another program in the middle of a write.
        otherProgram other(std::chrono::minutes(1));
        // Checked before the command and again after it: only if the other program held the store
        // all the while does the export show that it can read beside a write.
        QVERIFY(other.holding());
        const answer done = exportOnTerminal({ u"--export-backup"_s, written });
        QCOMPARE(done.err, QString());
        QCOMPARE(done.exitCode, 0);
        QVERIFY(other.holding());
    }
    // The rows have not changed since the menu's export, so the files must be equal.
    QCOMPARE(contents(written), contents(fromMenu));
    // The store is still the running program's to write.
    QMutexLocker lock(&window->updater()->dbLock);
    QSqlQuery q(window->updater()->database());
    // Run on the window's own connection once the other program is gone. It would fail if the
    // command had left the store locked.
    QVERIFY(q.exec(u"update subscription set air_offset = 45 where name = 'Alpha'"_s));
}

void tst_backup::commandLineFailures_data()
{
    QTest::addColumn<QString>("store"); // "", "current" or "older"
    // @HOME@ stands for the home folder, whose path is not known yet: QtTest runs this function
    // before init() makes a home for each row.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("told");
    // Exit code 2 is for a command line that lacks its file, 1 for an export that was tried and
    // failed. A text that ends in a newline is the whole message; one without is followed by the
    // system's reason.
    QTest::newRow("no file named") << u"current"_s << QStringList { u"--export-backup"_s } << 2
                                   << u"kestro: --export-backup needs the FILE to write\n"_s;
    QTest::newRow("no store") << QString() << QStringList { u"--export-backup"_s, u"@HOME@/b.json"_s } << 1
                              << u"kestro: no backup was written: there is no store at @HOME@/.kestro/kestro.db "
                                 "to back up\n"_s;
    QTest::newRow("older store") << u"older"_s << QStringList { u"--export-backup"_s, u"@HOME@/b.json"_s } << 1
                                 << u"kestro: no backup was written: the store at @HOME@/.kestro/kestro.db could not "
                                    "be read: it is from an older Kestro; start Kestro once to bring it up to date\n"_s;
    // The folder exists but its owner may not write in it; the test creates it.
    QTest::newRow("folder not writable")
        << u"current"_s << QStringList { u"--export-backup"_s, u"@HOME@/shut/b.json"_s } << 1
        << u"kestro: no backup was written: @HOME@/shut/b.json could not be written: "_s;
    // These hold for root too.
    QTest::newRow("inside a regular file")
        << u"current"_s << QStringList { u"--export-backup"_s, u"@HOME@/plain/b.json"_s } << 1
        << u"kestro: no backup was written: @HOME@/plain/b.json could not be written: "_s;
    // A missing folder is reported, not created.
    QTest::newRow("folder missing") << u"current"_s << QStringList { u"--export-backup"_s, u"@HOME@/gone/b.json"_s }
                                    << 1
                                    << u"kestro: no backup was written: @HOME@/gone/b.json could not be written: "_s;
}

void tst_backup::commandLineFailures()
{
    QFETCH(QString, store);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, told);
    // The rights of a folder do not bind root, so the row would prove nothing there. value(1)
    // gives an empty text for the row that has only one argument, where at(1) would be out of
    // range.
    if (arguments.value(1).contains(u"/shut/"_s) && ::geteuid() == 0)
        QSKIP("root writes in any folder");
    // With no store named neither branch runs, and the command finds an empty home.
    if (store == u"current"_s) {
        fillStore(gammaOnly);
        QVERIFY(!QTest::currentTestFailed());
    } else if (store == u"older"_s) {
        // As a Kestro from before the marks left it.
        QVERIFY(QDir().mkpath(home->path() + u"/.kestro"_s));
        // A connection under its own name, so that the default one is left alone.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"older"_s);
        db.setDatabaseName(localStore::databasePath());
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(u"CREATE TABLE subscription (name TEXT PRIMARY KEY NOT NULL, lastCached "
                                   "DATETIME DEFAULT '1900-01-01' NOT NULL)"_s));
        db.close();
        // Qt wants no handle left on a connection when it is removed; the query above was a
        // temporary and is gone already.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"older"_s);
    }
    const QString folder = home->path() + u"/shut"_s;
    QVERIFY(QDir().mkdir(folder));
    // Read and enter, but not write: a file can be looked for in the folder but not created.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    writeFile(home->path() + u"/plain"_s, "not a folder");
    // The same replacement in the arguments and in the expected text, so the message has to name
    // the very path that was given.
    arguments.replaceInStrings(u"@HOME@"_s, home->path());
    told.replace(u"@HOME@"_s, home->path());
    const answer done = exportOnTerminal(arguments);
    // The right to write comes back before the first check, because a failed check returns at once
    // and the home could then not be cleared away.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(done.exitCode, exitCode);
    QVERIFY2(done.err.startsWith(told), qPrintable(done.err));
    // One line, with the system's reason.
    QCOMPARE(done.err.count(u'\n'), 1);
    // Either a reason follows the expected start, or that start was already the whole line with
    // its newline.
    QVERIFY(done.err.size() > told.size() || told.endsWith(u'\n'));
    // Nothing may be left behind in the folder, not even a file begun under another name.
    QVERIFY(QDir(folder).isEmpty());
    // For the rows without a usable store the target itself could have been written, so this shows
    // that no empty backup was put there.
    QVERIFY(!QFile::exists(home->path() + u"/b.json"_s));
}

// Unlike the core's tests these open windows, so they need a full application object.
QTEST_MAIN(tst_backup)
#include "tst_backup.moc"
