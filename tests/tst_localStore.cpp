// SPDX-License-Identifier: GPL-3.0-or-later
// The store: first start, defaults, setting reads and writes, the orphan sweep.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>

#include <optional>

#include "app/storeMessages.h"
#include "store/localStore.h"
#include "store/settingsTable.h"
#include "store/showStatus.h"
#include "store/storeBackup.h"
#include "store/storedForms.h"
#include "storeFixture.h"
#include "testSupport.h"

#include <csignal>
#include <memory>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// How an unlucky machine keeps the store's folder.
enum class hostile
{
    // In unopenableStoreIsReported this row sets nothing in the way beyond the blocker file's
    // content. In loggedStoreIsReadWhereItCannotBeWritten the same value picks the row that runs
    // under a fileSizeLimit, so changing what it means touches both tests.
    none,
    readOnlyFolder,
    readOnlyFile,
    lockedByOther,
    fullDisk,
};
// QTest::addColumn and QFETCH carry values through Qt's meta type system, which has to know these
// types. The macro specialises a Qt template, so it stands outside the unnamed namespace below.
Q_DECLARE_METATYPE(hostile)
Q_DECLARE_METATYPE(storeProblem::kind)
Q_DECLARE_METATYPE(showStatus)

namespace {

// Gives the first column of the rows as text. A statement that fails gives the same empty list as
// one that finds no row; the tests of refused stores lean on this, comparing a read on a closed
// connection with QStringList().
QStringList column(QSqlDatabase db, const QString &statement)
{
    QStringList values;
    QSqlQuery q(db);
    q.exec(statement);
    while (q.next())
        values << q.value(0).toString();
    return values;
}

// QVERIFY2 returns from the function it stands in, so a failing statement marks the test as failed
// but lets the calling test run on. Callers that must not go on look at
// QTest::currentTestFailed().
void exec(QSqlDatabase db, const QString &statement)
{
    QSqlQuery q(db);
    QVERIFY2(q.exec(statement), qPrintable(statement));
}

// The first column of what each of `statements` gives on the backup copy.
QList<QStringList> inCopy(const QStringList &statements)
{
    // One entry per statement, in their order. A copy that does not open leaves the list empty, so
    // a comparison with the expected lists fails instead of passing on nothing.
    QList<QStringList> found;
    {
        // The inner block ends this handle's life before removeDatabase() below; Qt warns of a
        // connection still in use when a handle outlives it. The other named connections in these
        // tests are closed the same way.
        QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
        copy.setDatabaseName(localStore::backupPath());
        if (copy.open()) {
            for (const QString &statement : statements)
                found << column(copy, statement);
        }
        copy.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("copy"));
    return found;
}

// The folder and file modes a row asks for, for as long as it lives. Root
// writes through any mode, so a suite run as root runs the row as nobody
// (saving root to come back to).
class modes
{
public:
    // Takes the folder's path now and sets both modes before it gives up root, since nobody does
    // not own the files and could not change them afterwards.
    modes(const QString &home, mode_t folderMode, mode_t fileMode)
        : folder(localStore::folderPath())
    {
        ::chmod(QFile::encodeName(folder).constData(), folderMode);
        ::chmod(QFile::encodeName(localStore::databasePath()).constData(), fileMode);
        // The folder lies under home, so home itself must let other users pass through, or the row
        // would fail on the way to the store and not on the mode it is about.
        if (::geteuid() == 0) {
            ::chmod(QFile::encodeName(home).constData(), 0755);
            // The third argument keeps root as the saved user id, which is what lets the
            // destructor's setresuid(0, 0, 0) succeed. dropped becomes true only when the change
            // took effect, so a run that is not root, or a failed call, leaves the ids alone.
            dropped = ::setresuid(nobody, nobody, 0) == 0;
        }
    }
    // Root comes back first, because the chmod after it needs the folder's owner. Only the
    // folder's mode is put back: deleting a file asks for write permission on its folder, not on
    // the file, so that is enough for the temporary home to be removed.
    ~modes()
    {
        // The rest of the run needs root back; without it nothing after is worth running.
        if (dropped && ::setresuid(0, 0, 0) != 0)
            qFatal("could not take back root after running as nobody");
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
    // A copy would take root back and reset the folder's mode a second time, while the first
    // object still counts on them. The guards below are not copyable for the same reason.
    modes(const modes &) = delete;
    modes &operator=(const modes &) = delete;

private:
    static constexpr uid_t nobody = 65534;
    // Kept from construction, since folderPath() follows HOME and the destructor has to reach the
    // same folder the constructor changed.
    QString folder;
    bool dropped = false;
};

// Another program holding the file's write lock for as long as this lives.
class otherWriter
{
public:
    // locked and name have initialisers of their own, which run before this body, so name is ready
    // here although it is declared last.
    explicit otherWriter(const QString &path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // BEGIN EXCLUSIVE takes the lock at once, where a plain BEGIN would wait for the first
        // statement that needs one. locked is true only if both the opening and the lock
        // succeeded; the test checks it before it opens the store.
        locked = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~otherWriter()
    {
        {
            // The false asks Qt for the connection as it is, without opening it if it is closed.
            // The handle lives in a block of its own so that it is gone when removeDatabase()
            // runs.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    otherWriter(const otherWriter &) = delete;
    otherWriter &operator=(const otherWriter &) = delete;
    bool locked = false;

private:
    const QString name = QStringLiteral("other writer");
};

// The bytes of a database of one table of our own, none of the store's.
QByteArray smallDatabase()
{
    // The folder and the file in it vanish when this function returns, so the result is the file's
    // bytes, not its path. They are read after the connection is closed, when what SQLite wrote is
    // in the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.db"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("small"));
        db.setDatabaseName(path);
        if (db.open())
            QSqlQuery(db).exec(QStringLiteral("CREATE TABLE other (x)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("small"));
    return contents(path);
}

// A disk of `pages` pages mounted on `folder` for as long as this lives; only root may.
class tinyDisk
{
public:
    // An empty folder name makes the mount fail, and mounted stays false.
    // unopenableStoreIsReported counts on that: it builds this object for its other rows too, with
    // an empty name, and they run on the ordinary disk.
    explicit tinyDisk(const QString &folder, int pages = 1)
        : path(QFile::encodeName(folder))
    {
        // A page is counted as 4 KiB, the unit tmpfs hands out on common machines: 2 pages give
        // "size=8k".
        const QByteArray size = "size=" + QByteArray::number(pages * 4) + 'k';
        mounted = ::mount("tmpfs", path.constData(), "tmpfs", 0, size.constData()) == 0;
    }
    ~tinyDisk()
    {
        // MNT_DETACH takes the mount out of the tree even while a file on it is still open; a
        // plain unmount would fail as busy. Without the unmount the temporary home under it could
        // not be removed.
        if (mounted)
            ::umount2(path.constData(), MNT_DETACH);
    }
    tinyDisk(const tinyDisk &) = delete;
    tinyDisk &operator=(const tinyDisk &) = delete;
    bool mounted = false;

private:
    QByteArray path;
};

// No file this process writes may grow past `bytes` for as long as this
// lives: a write beyond fails as on a full disk, but for its error number.
class fileSizeLimit
{
public:
    // Reads the present limit before it changes anything, so that the destructor has the whole
    // pair, soft and hard, to put back.
    explicit fileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &before);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an error, which is what SQLite is meant to see here.
        ignored = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before;
        // Only the soft limit goes down. The hard one stays as it was, because a process without
        // root may raise its soft limit again up to the hard one, but not the hard one itself.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is lifted before the signal gets its earlier handler back. The other way round, a
    // write between the two calls could still pass the low limit and end the process.
    ~fileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::signal(SIGXFSZ, ignored);
    }
    fileSizeLimit(const fileSizeLimit &) = delete;
    fileSizeLimit &operator=(const fileSizeLimit &) = delete;

private:
    rlimit before {};
    // Holds what signal() returned, the handler in force before this object, and not the SIG_IGN
    // it set.
    sighandler_t ignored = SIG_DFL;
};

// The folder's files whose names match `pattern`, with `suffix` appended.
QStringList kestroFiles(const QString &pattern)
{
    // Gives bare names sorted by name, folders included, so a damaged store that is a folder is
    // listed too. Callers put folderPath() in front themselves, and some count on the order: a
    // name comes before the same name with "-shm", and that before "-wal".
    return QDir(localStore::folderPath()).entryList({ pattern }, QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

// The permission bits of what `path` names, itself and not a link's target.
int modeOf(const QString &path)
{
    // Gives -1 when the path cannot be looked up. That value has its low bits set, so a check such
    // as modeOf(path) & 077 being 0 fails for a missing file instead of passing.
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// What a worker thread's connection reads of `statement` while `store` is open.
QStringList workerRead(const QString &statement, bool *opened = nullptr)
{
    // opened tells apart two cases that give the same empty list: a connection that was refused,
    // and one that is open but finds no row or fails on the statement.
    QStringList found;
    bool open = false;
    // threadConnection is made inside the function the worker runs, because Qt lets a database
    // connection be used only in the thread that created it. column() finishes before the
    // connection goes out of scope.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        threadConnection connection;
        open = connection.database().isOpen();
        found = column(connection.database(), statement);
    }));
    worker->start();
    // The worker writes to found and open through references to this function's locals, so it must
    // have ended before they are read and before this function returns.
    worker->wait();
    if (opened)
        *opened = open;
    return found;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and a slot ending in _data supplies the
// rows for the test of the same name. A test that opens a store first makes a temporaryHome of its
// own, so no store passes from one test or row to the next.
class tst_localStore : public QObject
{
    Q_OBJECT

private slots:
    void firstStartCreatesEverything();
    void storedValuesSurviveRestart();
    void deletedSettingComesBack();
    void readBool_data();
    void readBool();
    void readIntAndText();
    void writeSingleAndBatch();
    void unknownSettingNameIsNotRun();
    void sweepKeepsSharedNetwork();
    void sweepAfterLastSubscription();
    void sweepFindsEveryOrphanedShow();
    void unopenableStoreIsReported_data();
    void unopenableStoreIsReported();
    void workerConnectionSeesGuiWrites();
    void fullDiskIsTold();
    void writeCheckChangesNothing();
    void laterStartAddsOnlyWhatIsMissing_data();
    void laterStartAddsOnlyWhatIsMissing();
    void laterStartKeepsACopy();
    void settledCopyIsInPlace();
    void onlyAChangedStoreIsCopied_data();
    void onlyAChangedStoreIsCopied();
    void unusableStoreKeepsTheCopy_data();
    void unusableStoreKeepsTheCopy();
    void copyLeftHalfWayIsCleared_data();
    void copyLeftHalfWayIsCleared();
    void walStoreIsCopiedWithItsLog();
    void storeKeepsAWriteAheadLog();
    void unusableStoreIsTold_data();
    void unusableStoreIsTold();
    void unusableStoreGivesItsKind_data();
    void unusableStoreGivesItsKind();
    void emptiedStoreNeverReplacesTheCopy();
    void restoreKeepsTheDamagedAside_data();
    void restoreKeepsTheDamagedAside();
    void copyThatLostMostSubscriptionsKeepsTheOlder_data();
    void copyThatLostMostSubscriptionsKeepsTheOlder();
    void storedDateAndTimeTexts_data();
    void storedDateAndTimeTexts();
    void missingStoreWithACopyIsTold();
    void restoreCutShortLeavesAStore_data();
    void restoreCutShortLeavesAStore();
    void failedRestoreLeavesTheStoreInPlace();
    void refusedStoreIsOpenedByNoConnection_data();
    void refusedStoreIsOpenedByNoConnection();
    void loggedStoreIsReadWhereItCannotBeWritten_data();
    void loggedStoreIsReadWhereItCannotBeWritten();
    void storeFilesArePrivate_data();
    void storeFilesArePrivate();
    void olderShowTableGainsStatus();
    void statusKinds_data();
    void statusKinds();
};

void tst_localStore::firstStartCreatesEverything()
{
    temporaryHome home;
    // The folder has to be absent beforehand, or the checks below would not show that open() makes
    // it.
    QVERIFY(!QDir(home.path() + QStringLiteral("/.kestro")).exists());
    localStore store;
    // An empty text means that the start met no problem. Comparing the text, and not just a flag,
    // puts the store's own words into the failure output; the other tests do the same.
    QCOMPARE(storeMessages::text(store.open()), QString());
    QVERIFY(QFile::exists(home.path() + QStringLiteral("/.kestro/kestro.db")));
    QCOMPARE(localStore::databasePath(), QDir::toNativeSeparators(home.path() + QStringLiteral("/.kestro/kestro.db")));

    QSqlDatabase db = store.database();
    // The whole list is compared, so a table added to the store must be added here as well, at its
    // place in the alphabet. Indexes are left out by the type filter.
    QCOMPARE(column(db, QStringLiteral("select name from sqlite_master where type = 'table' order by name")),
        QStringList({ QStringLiteral("calendar_mark"), QStringLiteral("episode"), QStringLiteral("mark"),
            QStringLiteral("network"), QStringLiteral("settings"), QStringLiteral("show"),
            QStringLiteral("subscription"), QStringLiteral("zone_choice") }));

    // These stand in the order the rows were inserted, which the read by rowid below depends on.
    // There are 24 of them, and deletedSettingComesBack and writeSingleAndBatch check that number
    // again, so a new default changes all three tests.
    const QStringList expected = { QStringLiteral("default_timezone=America/New_York"),
        QStringLiteral("sort_order=3:A,2:A,1:A,0:A,5:A,4:A"),
        QStringLiteral("column_size=0.13,0.13,0.08,0.27,0.18,0.21,0"), QStringLiteral("column_order=0,1,2,3,4,5,6"),
        QStringLiteral("selected_mode=0"), QStringLiteral("fixed_mode=0,1"), QStringLiteral("hide_aired=false"),
        QStringLiteral("hide_unaired=false"), QStringLiteral("window_state="), QStringLiteral("window_size=800x450"),
        QStringLiteral("auto_update=true"), QStringLiteral("update_frequency=5"), QStringLiteral("notify_enable=true"),
        QStringLiteral("notify_delay=10"), QStringLiteral("notify_before=true"), QStringLiteral("start_login=true"),
        QStringLiteral("start_minimize=false"), QStringLiteral("first_day_is_monday=true"),
        QStringLiteral("time_format=hh:mm"), QStringLiteral("guide_source=tvmaze"),
        QStringLiteral("keep_calendar=true"), QStringLiteral("local_zone="), QStringLiteral("hide_watched=false"),
        QStringLiteral("language=") };
    // In SQL, joining NULL to a text gives NULL. An empty default such as window_state must
    // therefore be stored as an empty text: a NULL value would come back here as an empty string
    // and not as "window_state=".
    QCOMPARE(column(db, QStringLiteral("select name || '=' || value from settings order by rowid")), expected);
    // selected_mode is the one default stored as a number.
    QCOMPARE(column(db, QStringLiteral("select typeof(value) from settings where name = 'selected_mode'")),
        QStringList { QStringLiteral("integer") });

    // New episode rows take the text default of announced, which statements compare with 'false'.
    exec(db,
        QStringLiteral("insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) "
                       "values (1, '01x01', 'a', '', '2011-01-01', '20:00:00', '21:00:00', 3, 'true')"));
    QCOMPARE(column(db, QStringLiteral("select count(*) from episode where announced = 'false'")),
        QStringList { QStringLiteral("1") });
    exec(db, QStringLiteral("insert into subscription (name) values ('Lost')"));
    // The insert names only the subscription, so the date read here is the column's own default.
    QCOMPARE(column(db, QStringLiteral("select lastCached from subscription")),
        QStringList { QStringLiteral("1900-01-01") });
}

void tst_localStore::storedValuesSurviveRestart()
{
    temporaryHome home;
    {
        // The block closes the first store, so the second one below can only get the values from
        // the file, not from anything held in memory.
        localStore store;
        store.open();
        // dbLock guards the store's connection during writes. The locker is declared after the
        // store and is therefore destroyed first, so the mutex is released while it still exists.
        QMutexLocker lock(&store.dbLock);
        settingsTable::writeSetting(store.database(), QStringLiteral("window_size"), QStringLiteral("1024x700"));
        QSqlQuery q(store.database());
        q.exec(QStringLiteral("insert into subscription (name) values ('Lost')"));
    }
    localStore store;
    store.open();
    QCOMPARE(settingsTable::readText(store.database(), QStringLiteral("window_size")), QStringLiteral("1024x700"));
    QCOMPARE(column(store.database(), QStringLiteral("select name from subscription")),
        QStringList { QStringLiteral("Lost") });
}

void tst_localStore::deletedSettingComesBack()
{
    temporaryHome home;
    {
        localStore store;
        store.open();
        exec(store.database(), QStringLiteral("delete from settings where name = 'time_format'"));
        // Shows that the row is really gone in this run: reading a setting without a row gives an
        // empty text, not its default. The default returns only with the next open().
        QCOMPARE(settingsTable::readText(store.database(), QStringLiteral("time_format")), QString());
    }
    localStore store;
    store.open();
    QCOMPARE(settingsTable::readText(store.database(), QStringLiteral("time_format")), QStringLiteral("hh:mm"));
    // The count shows that open() put back the one missing row and did not insert the other 23
    // again.
    QCOMPARE(column(store.database(), QStringLiteral("select count(*) from settings")),
        QStringList { QStringLiteral("24") });
}

void tst_localStore::readBool_data()
{
    // The literal carries its own quotes, so a row chooses between text and number: '1' is stored
    // as text, 1 as an integer. Together the rows say that "false" in any case, zero and the empty
    // text are false, and other text, even 'yes', is true.
    QTest::addColumn<QString>("stored"); // an SQL literal
    QTest::addColumn<bool>("expected");
    QTest::newRow("true") << "'true'" << true;
    QTest::newRow("TRUE") << "'TRUE'" << true;
    QTest::newRow("1 as text") << "'1'" << true;
    QTest::newRow("1 as number") << "1" << true;
    QTest::newRow("other text") << "'yes'" << true;
    QTest::newRow("false") << "'false'" << false;
    QTest::newRow("FaLsE") << "'FaLsE'" << false;
    QTest::newRow("0 as text") << "'0'" << false;
    QTest::newRow("0 as number") << "0" << false;
    QTest::newRow("empty") << "''" << false;
}

void tst_localStore::readBool()
{
    QFETCH(QString, stored);
    QFETCH(bool, expected);
    temporaryHome home;
    localStore store;
    store.open();
    // auto_update starts as 'true', so the rows that expect false cannot pass on a value left over
    // from the defaults.
    exec(store.database(), QStringLiteral("update settings set value = %1 where name = 'auto_update'").arg(stored));
    QCOMPARE(settingsTable::readBool(store.database(), QStringLiteral("auto_update")), expected);
}

void tst_localStore::readIntAndText()
{
    temporaryHome home;
    localStore store;
    store.open();
    // update_frequency is stored as the text '5' and selected_mode as the integer 0, so these two
    // lines cover both ways a number can lie in the table.
    QCOMPARE(settingsTable::readInt(store.database(), QStringLiteral("update_frequency")), 5);
    QCOMPARE(settingsTable::readInt(store.database(), QStringLiteral("selected_mode")), 0);
    QCOMPARE(settingsTable::readInt(store.database(), QStringLiteral("time_format")), 0); // not a number
    // The default of notify_delay is 10. The 0, false and empty text below are therefore what the
    // readers give for a missing row, and show that they do not fall back on the default.
    exec(store.database(), QStringLiteral("delete from settings where name = 'notify_delay'"));
    QCOMPARE(settingsTable::readInt(store.database(), QStringLiteral("notify_delay")), 0);
    QCOMPARE(settingsTable::readBool(store.database(), QStringLiteral("notify_delay")), false);
    QCOMPARE(settingsTable::readText(store.database(), QStringLiteral("notify_delay")), QString());
}

void tst_localStore::writeSingleAndBatch()
{
    temporaryHome home;
    localStore store;
    store.open();
    settingsTable::writeSetting(store.database(), QStringLiteral("column_size"), QStringLiteral("0.5,0.5"));
    QCOMPARE(settingsTable::readText(store.database(), QStringLiteral("column_size")), QStringLiteral("0.5,0.5"));

    // Names and values are paired by position: hide_aired gets 'true', fixed_mode gets '2,3', and
    // no_such_setting gets 'x'. The last matches no row, and it must not keep the two before it
    // from being stored.
    settingsTable::writeSettings(store.database(),
        { QStringLiteral("hide_aired"), QStringLiteral("fixed_mode"), QStringLiteral("no_such_setting") },
        { storedForms::boolText(true), QStringLiteral("2,3"), QStringLiteral("x") });
    QCOMPARE(settingsTable::readText(store.database(), QStringLiteral("hide_aired")), QStringLiteral("true"));
    QCOMPARE(settingsTable::readText(store.database(), QStringLiteral("fixed_mode")), QStringLiteral("2,3"));
    // Settings are only updated: a name without a row is not stored.
    QCOMPARE(column(store.database(), QStringLiteral("select count(*) from settings")),
        QStringList { QStringLiteral("24") });

    // A boolean is stored as the text statements compare with, not as 1/0.
    settingsTable::writeSetting(store.database(), QStringLiteral("hide_unaired"), true);
    settingsTable::writeSettings(
        store.database(), { QStringLiteral("hide_aired"), QStringLiteral("notify_before") }, { false, true });
    // Sorted by name, the rows are hide_aired, hide_unaired and notify_before. hide_aired was
    // 'true' after the first batch, so its 'false' shows that a plain bool in a batch is turned
    // into text and replaces the earlier value.
    QCOMPARE(column(store.database(),
                 QStringLiteral("select value from settings where name in ('hide_aired', 'hide_unaired', "
                                "'notify_before') order by name")),
        (QStringList { QStringLiteral("false"), QStringLiteral("true"), QStringLiteral("true") }));
}

void tst_localStore::unknownSettingNameIsNotRun()
{
    temporaryHome home;
    localStore store;
    // Set between quotes in a statement, this name would read as name = 'x' or name =
    // 'time_format' and bring back hh:mm. The invalid QVariant shows that the name was turned down
    // before that.
    store.open();
    // A name is spelled into the statement text, so only our own names may get there.
    QCOMPARE(settingsTable::readSetting(store.database(), QStringLiteral("x' or name = 'time_format")), QVariant());
}

void tst_localStore::sweepKeepsSharedNetwork()
{
    temporaryHome home;
    localStore store;
    store.open();
    QSqlDatabase db = store.database();
    // The inserts below spell out ids, which rest on SQLite numbering rows from 1 in a new table:
    // A is subscription 1 and B is 2, NBC is network 1, and the two shows are 1 and 2.
    exec(db, QStringLiteral("insert into subscription (name) values ('A'), ('B')"));
    exec(db, QStringLiteral("insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York')"));
    exec(db,
        QStringLiteral("insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60), "
                       "(2, 1, '21:00', 30)"));
    exec(db,
        QStringLiteral("insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
                       "(1, '01x01', 'a', '', '2011-01-01', '20:00:00', '21:00:00', 3, 'true'), "
                       "(2, '01x01', 'b', '', '2011-01-01', '21:00:00', '21:30:00', 3, 'true')"));

    // Deleting a subscription leaves its show and episodes behind until the sweep. Here show 1 and
    // episode 'a' lose their owner, while NBC is still used by show 2 and must stay.
    exec(db, QStringLiteral("delete from subscription where name = 'A'"));
    store.sweepOrphans();
    QCOMPARE(column(db, QStringLiteral("select subscription_id from show")), QStringList { QStringLiteral("2") });
    QCOMPARE(column(db, QStringLiteral("select name from network")), QStringList { QStringLiteral("NBC") });
    QCOMPARE(column(db, QStringLiteral("select name from episode")), QStringList { QStringLiteral("b") });
}

void tst_localStore::sweepAfterLastSubscription()
{
    temporaryHome home;
    localStore store;
    store.open();
    QSqlDatabase db = store.database();
    exec(db, QStringLiteral("insert into subscription (name) values ('A')"));
    exec(db, QStringLiteral("insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York')"));
    exec(db,
        QStringLiteral("insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60)"));
    exec(db,
        QStringLiteral("insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
                       "(1, '01x01', 'a', '', '2011-01-01', '20:00:00', '21:00:00', 3, 'true')"));
    // With no subscription left, the sweep has to follow the whole chain: the show has no
    // subscription, then the network has no show and the episode has no show. Any table missed on
    // the way keeps a count of 1.
    exec(db, QStringLiteral("delete from subscription"));
    store.sweepOrphans();
    for (const char *table : { "show", "network", "episode" }) {
        QCOMPARE(column(db, QStringLiteral("select count(*) from %1").arg(QLatin1String(table))),
            QStringList { QStringLiteral("0") });
    }
}

void tst_localStore::sweepFindsEveryOrphanedShow()
{
    temporaryHome home;
    localStore store;
    store.open();
    QSqlDatabase db = store.database();
    exec(db, QStringLiteral("insert into subscription (name) values ('A'), ('B'), ('C')"));
    exec(db, QStringLiteral("insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York')"));
    exec(db,
        QStringLiteral("insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60), "
                       "(2, 1, '20:00', 60), (3, 1, '20:00', 60)"));
    // Shows 0, 4 and 6 are gone: below, between and above the ones kept,
    // each with more than one episode.
    for (int showId : { 4, 0, 1, 6, 2, 4, 3, 0, 6, 1 }) {
        // Both %1 in the text are replaced by the same number, so the episode's name tells its
        // show: show 4 gives 'e4'. The numbers come unsorted, which keeps the result from
        // depending on the order of insertion.
        exec(db,
            QStringLiteral("insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) "
                           "values (%1, '01x01', 'e%1', '', '2011-01-01', '20:00:00', '21:00:00', 3, 'true')")
                .arg(showId));
    }
    store.sweepOrphans();
    // Of the ten episodes, six belong to shows 0, 4 and 6, two to each, and are swept. Four
    // remain: two of show 1, one of show 2 and one of show 3.
    QCOMPARE(column(db, QStringLiteral("select name from episode order by show_id")),
        QStringList({ QStringLiteral("e1"), QStringLiteral("e1"), QStringLiteral("e2"), QStringLiteral("e3") }));
}

void tst_localStore::unopenableStoreIsReported_data()
{
    // A file with the given content is put at this path before the start. reason is a piece of
    // text the message must contain, and setup is what else stands in the store's way.
    QTest::addColumn<QString>("blockedPath"); // relative to HOME
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<hostile>("setup");
    // A plain file where the folder should be: neither folder nor database can exist.
    QTest::newRow("file in place of the folder")
        << ".kestro" << QByteArray() << "a file of that name is in the way" << hostile::none;
    QTest::newRow("not a database") << ".kestro/kestro.db" << QByteArray(4096, 'x') << "could not be used"
                                    << hostile::none;
    // The file exists but holds nothing, and there is no copy beside it, so apart from the
    // folder's mode this looks like a first start. The rows named "later start" repeat the
    // obstacles with a small database in the file and a copy beside it.
    QTest::newRow("read-only folder") << ".kestro/kestro.db" << QByteArray() << "Make the folder writable"
                                      << hostile::readOnlyFolder;
    QTest::newRow("read-only file") << ".kestro/kestro.db" << QByteArray() << "Make the file writable"
                                    << hostile::readOnlyFile;
    QTest::newRow("locked by another program")
        << ".kestro/kestro.db" << QByteArray() << "is locked by another program" << hostile::lockedByOther;
    QTest::newRow("full disk at first start") << ".kestro/kestro.db" << QByteArray() << "is full" << hostile::fullDisk;
    // A later start, on a file with something in it to keep.
    const QByteArray kept = smallDatabase();
    QTest::newRow("read-only folder, later start")
        << ".kestro/kestro.db" << kept << "Make the folder writable" << hostile::readOnlyFolder;
    QTest::newRow("read-only file, later start")
        << ".kestro/kestro.db" << kept << "Make the file writable" << hostile::readOnlyFile;
    QTest::newRow("full disk at a later start") << ".kestro/kestro.db" << kept << "is full" << hostile::fullDisk;
}

void tst_localStore::unopenableStoreIsReported()
{
    QFETCH(QString, blockedPath);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QFETCH(hostile, setup);
    temporaryHome home;
    // Makes only the parent of the blocked path. For .kestro/kestro.db that is .kestro; for
    // .kestro it is the home itself, so the name stays free for a plain file to take the folder's
    // place.
    QDir(home.path()).mkpath(QFileInfo(blockedPath).path());
    // Room for the file and not a page more.
    tinyDisk disk(
        setup == hostile::fullDisk ? localStore::folderPath() : QString(), qMax(1, int(content.size() / 4096)));
    // The disk is mounted before the blocker is written, so the file lands on it and fills it.
    // Empty content still gets one page, because a size of 0 would give tmpfs no limit; a database
    // of two 4096-byte pages gets two.
    if (setup == hostile::fullDisk && !disk.mounted)
        QSKIP("mounting a small disk takes root");
    QFile blocker(home.path() + QLatin1Char('/') + blockedPath);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write(content);
    blocker.close();
    // A later start has a copy from an earlier one (the small disk has no room for it).
    const bool withCopy = content.startsWith("SQLite format 3") && setup != hostile::fullDisk;
    // The row filled with 'x' has no copy either, since only content with the SQLite header
    // counts. The check of backupPath() below works both ways: the message names the copy when
    // there is one and must not name it otherwise.
    if (withCopy) {
        QFile copy(localStore::backupPath());
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(content);
    }

    // Optional, so that the lock is taken only in the row that needs it and yet is held to the end
    // of the test, across the store's whole life.
    std::optional<otherWriter> writer;
    if (setup == hostile::lockedByOther) {
        writer.emplace(localStore::databasePath());
        QVERIFY(writer->locked);
    }
    // Declared after the disk and before the store, because destruction runs backwards: the store
    // closes as nobody, then root comes back, and only then is the disk unmounted, which takes
    // root.
    std::optional<modes> readOnly;
    // One mode at a time is the obstacle: here the folder is read-only and the file writable by
    // anyone, and in the next case the reverse. Otherwise the message could name the wrong one of
    // the two and still be right.
    if (setup == hostile::readOnlyFolder)
        readOnly.emplace(home.path(), 0555, 0666);
    if (setup == hostile::readOnlyFile)
        readOnly.emplace(home.path(), 0777, 0444);

    localStore store;
    const QString problem = storeMessages::text(store.open());
    // The paths depend on HOME, so they are read now.
    const QString reportedPath
        = blockedPath == QLatin1String(".kestro") ? localStore::folderPath() : localStore::databasePath();
    // With a plain file in the folder's place the message has to name the folder, since that is
    // where the user finds the obstacle; in the other rows it names the database.
    QVERIFY2(problem.contains(reportedPath), qPrintable(problem));
    QVERIFY2(problem.contains(reason), qPrintable(problem));
    QVERIFY2(problem.contains(localStore::backupPath()) == withCopy, qPrintable(problem));
    // The program carries on: reads give the empty values, writes are lost.
    QCOMPARE(settingsTable::readText(store.database(), QStringLiteral("time_format")), QString());
    // auto_update has the default 'true', so false here is what a read gives when nothing can be
    // read.
    QCOMPARE(settingsTable::readBool(store.database(), QStringLiteral("auto_update")), false);
    settingsTable::writeSetting(store.database(), QStringLiteral("time_format"), QStringLiteral("hh"));
    // The sweep has to cope with a store that did not open, as the program may call it without
    // asking first.
    store.sweepOrphans();
    // Nothing was written over the user's file.
    QVERIFY(blocker.open(QIODevice::ReadOnly));
    // For the rows with empty content this also shows that not even a database header was written
    // into the file. The same QFile is opened again, while the modes and the lock of the row are
    // still in force.
    QCOMPARE(blocker.readAll(), content);
}

void tst_localStore::workerConnectionSeesGuiWrites()
{
    temporaryHome home;
    localStore store;
    store.open();
    exec(store.database(), QStringLiteral("insert into subscription (name) values ('Lost')"));

    QString seen;
    // The worker gets a connection of its own, and the row inserted on the GUI connection must be
    // visible there, as the worker's row must be visible here afterwards.
    QThread *worker = QThread::create([&] {
        threadConnection connection;
        // Both threads take the same mutex around their statements. This test must not hold it
        // while it waits for the worker, or neither could go on. Declared after the connection,
        // the locker lets go of it before the connection closes.
        QMutexLocker lock(&store.dbLock);
        QSqlQuery q(connection.database());
        q.exec(QStringLiteral("select name from subscription"));
        if (q.next())
            seen = q.value(0).toString();
        QSqlQuery insert(connection.database());
        insert.exec(QStringLiteral("insert into subscription (name) values ('Fringe')"));
    });
    worker->start();
    // The time limit turns a worker stuck on the mutex or on the database into a failed test
    // instead of a run that hangs. seen is read only after this point, when the worker has ended.
    QVERIFY(worker->wait(10000));
    delete worker;
    QCOMPARE(seen, QStringLiteral("Lost"));
    QCOMPARE(column(store.database(), QStringLiteral("select name from subscription order by name")),
        QStringList({ QStringLiteral("Fringe"), QStringLiteral("Lost") }));
}

void tst_localStore::fullDiskIsTold()
{
    temporaryHome home;
    localStore store;
    QCOMPARE(storeMessages::text(store.open()), QString());
    QSqlDatabase db = store.database();
    // No free page left, and no room for one more: the disk is full to this connection.
    exec(db, QStringLiteral("VACUUM"));
    const QString pages = column(db, QStringLiteral("PRAGMA page_count")).value(0);
    // This limit belongs to the connection and is not stored in the file. writeProblem() therefore
    // has to be given this same connection to run into it.
    exec(db, QStringLiteral("PRAGMA max_page_count = %1").arg(pages));

    const QString problem = storeMessages::text(localStore::writeProblem(db));
    QVERIFY2(problem.contains(localStore::databasePath()), qPrintable(problem));
    QVERIFY2(problem.contains(QStringLiteral("is full")), qPrintable(problem));
}

void tst_localStore::writeCheckChangesNothing()
{
    temporaryHome home;
    localStore store;
    store.open();
    QSqlDatabase db = store.database();
    exec(db, QStringLiteral("insert into subscription (name) values ('Lost')"));
    // Schema, settings and subscriptions as one list, so that a table or a row left by the write
    // check, or a value it changed, shows up as a difference.
    const QString everything = QStringLiteral(
        "select type || ' ' || name || ' ' || sql from sqlite_master union all select name || '=' || value from "
        "settings union all select name || ' ' || lastCached from subscription");
    const QStringList before = column(db, everything);

    QCOMPARE(storeMessages::text(localStore::writeProblem(db)), QString());
    QCOMPARE(column(db, everything), before);
}

void tst_localStore::laterStartAddsOnlyWhatIsMissing_data()
{
    // Empty in the first row, which the test reads as a request to compare the file byte for byte
    // instead of counting something.
    QTest::addColumn<QString>("removal"); // what a user or an older program took away
    QTest::addColumn<QString>("count"); // what must be there again after the next start
    QTest::newRow("nothing missing") << QString() << QString();
    QTest::newRow("a setting") << "delete from settings where name = 'time_format'"
                               << "select count(*) from settings where name = 'time_format'";
    QTest::newRow("an index") << "DROP INDEX episode_end"
                              << "select count(*) from sqlite_master where name = 'episode_end'";
    QTest::newRow("a table") << "DROP TABLE network"
                             << "select count(*) from sqlite_master where name = 'network'";
}

void tst_localStore::laterStartAddsOnlyWhatIsMissing()
{
    QFETCH(QString, removal);
    QFETCH(QString, count);
    temporaryHome home;
    {
        localStore store;
        store.open();
        exec(store.database(), QStringLiteral("insert into subscription (name) values ('Lost')"));
        if (!removal.isEmpty())
            exec(store.database(), removal);
    }
    // Read after the store has closed, when SQLite has moved the log's content into the main file;
    // with the store open, the latest writes might still be only in the log.
    const QByteArray before = contents(localStore::databasePath());
    {
        localStore store;
        QCOMPARE(storeMessages::text(store.open()), QString());
    }
    // The write check leaves no trace; only what was missing is written.
    if (removal.isEmpty()) {
        // Equal bytes are a stricter demand than equal rows: a write that was made and taken back,
        // or a row replaced by the same values, could already change the file.
        QCOMPARE(contents(localStore::databasePath()), before);
        return;
    }
    localStore store;
    store.open();
    // Exactly 1 also rules out that the setting or object was put back twice, as this is a further
    // start after the one that replaced it.
    QCOMPARE(column(store.database(), count), QStringList { QStringLiteral("1") });
    QCOMPARE(column(store.database(), QStringLiteral("select name from subscription")),
        QStringList { QStringLiteral("Lost") });
}

void tst_localStore::laterStartKeepsACopy()
{
    temporaryHome home;
    const QString subscriptions = QStringLiteral("select name from subscription order by name");
    {
        localStore store;
        store.open();
        exec(store.database(), QStringLiteral("insert into subscription (name) values ('Lost')"));
    }
    // Nothing was there to copy at the first start.
    QVERIFY(!QFile::exists(localStore::backupPath()));

    // Two starts in turn. The first finds only Lost, copies that and then adds Fringe; the second
    // finds and copies both, and its own insert changes nothing, since the name is already there.
    for (const QStringList &kept :
        { QStringList { QStringLiteral("Lost") }, QStringList { QStringLiteral("Fringe"), QStringLiteral("Lost") } }) {
        {
            localStore store;
            QCOMPARE(storeMessages::text(store.open()), QString());
            exec(store.database(), QStringLiteral("insert or ignore into subscription (name) values ('Fringe')"));
        }
        // The copy holds what the previous run left, not what this one added.
        QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
        copy.setDatabaseName(localStore::backupPath());
        QVERIFY(copy.open());
        QCOMPARE(column(copy, subscriptions), kept);
        copy.close();
        // Lets go of the handle, so that removeDatabase() finds no user of the connection. The
        // name must be free again before the loop comes round and adds it a second time.
        copy = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("copy"));
    }
    // The full listing also shows what must not be left after closing: a log, its index, a journal
    // or a copy only partly made.
    QCOMPARE(QDir(localStore::folderPath()).entryList(QDir::Files, QDir::Name),
        QStringList({ QStringLiteral("kestro.db"), QStringLiteral("kestro.db.bak") }));
}

void tst_localStore::settledCopyIsInPlace()
{
    temporaryHome home;
    {
        localStore store;
        store.open();
        exec(store.database(), QStringLiteral("insert into subscription (name) values ('Lost')"));
    }
    localStore store;
    QCOMPARE(storeMessages::text(store.open()), QString());
    // The check of the copy waits for the start to pass; settling it starts
    // it at once and waits for it, however soon after the start.
    store.backup.settle();
    // The check of the copy is handed out as a future, so that a caller can ask for its outcome
    // without holding up the start.
    const storeBackup::copyCheck check = store.backup.openCheck();
    QVERIFY(check.valid());
    // Waiting for zero seconds only asks for the state: it is ready because settle() has done the
    // work, not because this line waited for it.
    QCOMPARE(check.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    // "ok" as the only line is SQLite's integrity_check answer for a sound database.
    QCOMPARE(check.get(), std::optional<QStringList>(QStringList { QStringLiteral("ok") }));
    QVERIFY(QFile::exists(localStore::backupPath()));
    QVERIFY(!QFile::exists(localStore::backupPath() + QStringLiteral(".part")));
    // The file is the store's to write again, and a second settling is harmless.
    exec(store.database(), QStringLiteral("insert into subscription (name) values ('Fringe')"));
    store.backup.settle();
    QCOMPARE(column(store.database(), QStringLiteral("select name from subscription order by name")),
        QStringList({ QStringLiteral("Fringe"), QStringLiteral("Lost") }));
}

void tst_localStore::onlyAChangedStoreIsCopied_data()
{
    // A keyword the test turns into an action between the two starts, not an SQL statement. An
    // empty one leaves the store alone, which is the one row where no new copy may be made.
    QTest::addColumn<QString>("change"); // what happens to the store after its copy
    QTest::addColumn<bool>("copied");
    QTest::newRow("nothing") << QString() << false;
    QTest::newRow("written by Kestro") << "kestro" << true;
    QTest::newRow("a crash left the write in the log") << "crash" << true;
    QTest::newRow("written by another program") << "other" << true;
}

void tst_localStore::onlyAChangedStoreIsCopied()
{
    QFETCH(QString, change);
    QFETCH(bool, copied);
    temporaryHome home;
    storeEpisodes(300);
    const QString path = localStore::databasePath();
    // A time no write during the test could produce. Finding it on the copy later shows that the
    // copy took over the store's modification time.
    const QDateTime longAgo(QDate(2001, 1, 1), QTime(12, 0), Qt::UTC);
    // Qt sets a file's time only through an open file. ReadWrite leaves the content as it is,
    // where WriteOnly alone would empty the file.
    const auto setModified = [](const QString &file, const QDateTime &when) {
        QFile opened(file);
        return opened.open(QIODevice::ReadWrite) && opened.setFileTime(when, QFileDevice::FileModificationTime);
    };
    // A copy put in place is a new file, its change time new.
    const auto copyMade = [] {
        // The inode's change time cannot be set by a program the way the modification time can, so
        // it tells a new file from the old one even when content and modification time are equal.
        // Nanoseconds are included because two starts may fall within one second.
        struct stat copy = {};
        ::stat(QFile::encodeName(localStore::backupPath()).constData(), &copy);
        return std::pair { copy.st_ctim.tv_sec, copy.st_ctim.tv_nsec };
    };
    // A start that works out what older rows lack writes them.
    {
        localStore store;
        store.open();
    }
    // The last write was long ago; the start copies the file as it is.
    QVERIFY(setModified(path, longAgo));
    {
        localStore store;
        QCOMPARE(storeMessages::text(store.open()), QString());
    }
    // The copy carries the store's own modification time rather than the time of copying.
    QCOMPARE(QFileInfo(localStore::backupPath()).lastModified().toUTC(), longAgo);
    const auto firstCopy = copyMade();
    const QString fringe = QStringLiteral("insert into subscription (name) values ('Fringe')");
    if (change == QLatin1String("kestro")) {
        // This start finds the store unchanged; the insert comes after it, so it is the next
        // start, further down, that has something new to copy.
        localStore store;
        store.open();
        exec(store.database(), fringe);
    } else if (change == QLatin1String("crash")) {
        crashAfter(fringe);
        // The file as it was: only its log holds the change.
        QVERIFY(setModified(path, longAgo));
    } else if (change == QLatin1String("other")) {
        // Writes through a plain connection, with none of the store's code involved, so the change
        // can be noticed only from the files themselves.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        exec(db, fringe);
        db.close();
    }
    // Stands outside the branches because the handle has to be gone first. In the rows that never
    // added this connection the call finds no such name and does nothing.
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    // setModified() is checked in this function, but exec() and the fixture fail inside functions
    // of their own, and that does not end this test by itself.
    if (QTest::currentTestFailed())
        return;

    localStore store;
    QCOMPARE(storeMessages::text(store.open()), QString());
    store.backup.settle();
    // An unchanged file is not read through again: the copy's check stands for it.
    QCOMPARE(store.backup.openCheck().get(), std::optional<QStringList>(QStringList { QStringLiteral("ok") }));
    // A changed time means a new file was put in place, so this must be true in exactly the rows
    // that expect a copy.
    QCOMPARE(copyMade() != firstCopy, copied);
    const QStringList expected = copied ? QStringList { QStringLiteral("Fringe"), QStringLiteral("Lost") }
                                        : QStringList { QStringLiteral("Lost") };
    QCOMPARE(
        inCopy({ QStringLiteral("select name from subscription order by name") }), QList<QStringList> { expected });
}

void tst_localStore::unusableStoreKeepsTheCopy_data()
{
    QTest::addColumn<QString>("damaged"); // a table whose page is overwritten
    // Used only when damaged is empty. The last row leaves both empty, which cuts the store to 0
    // bytes.
    QTest::addColumn<QByteArray>("replacement"); // else the file's new content
    QTest::newRow("damaged episode page") << "episode" << QByteArray();
    QTest::newRow("damaged settings page") << "settings" << QByteArray();
    QTest::newRow("not a database") << QString() << QByteArray(8192, 'x');
    QTest::newRow("emptied") << QString() << QByteArray();
}

void tst_localStore::unusableStoreKeepsTheCopy()
{
    QFETCH(QString, damaged);
    QFETCH(QByteArray, replacement);
    temporaryHome home;
    storeWithCopy();
    // A failed check inside storeWithCopy() returns only from that function. Without this look at
    // the result the test would go on with no copy to compare.
    if (QTest::currentTestFailed())
        return;
    const QByteArray goodCopy = contents(localStore::backupPath());
    // Makes sure there is a real copy to lose; otherwise the comparison at the end could pass on
    // two empty contents.
    QVERIFY(goodCopy.startsWith("SQLite format 3"));

    if (!damaged.isEmpty()) {
        damagePage(localStore::databasePath(), damaged);
    } else {
        QFile file(localStore::databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(replacement);
    }
    if (QTest::currentTestFailed())
        return;
    // Taken after the damage, as the state the file must still have at the end. It is compared
    // only for replaced content that is not empty.
    const QByteArray spoilt = contents(localStore::databasePath());
    {
        localStore store;
        store.open();
    }
    QCOMPARE(contents(localStore::backupPath()), goodCopy);
    // A start that gives up on copying a damaged store must also clear away the partial copy it
    // may have begun.
    QVERIFY(!QFile::exists(localStore::backupPath() + QStringLiteral(".part")));
    // Nothing is ever written over a file that is not a database.
    if (!replacement.isEmpty())
        QCOMPARE(contents(localStore::databasePath()), spoilt);
}

void tst_localStore::copyLeftHalfWayIsCleared_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::newRow("sound store") << false;
    QTest::newRow("damaged episode page") << true;
}

void tst_localStore::copyLeftHalfWayIsCleared()
{
    QFETCH(bool, damaged);
    temporaryHome home;
    storeWithCopy();
    if (QTest::currentTestFailed())
        return;
    {
        // This start copies the store before Fringe is added. From here on the copy knows only
        // Lost and the store knows both, so the names found later tell which start a copy comes
        // from.
        localStore store;
        QCOMPARE(storeMessages::text(store.open()), QString());
        exec(store.database(), QStringLiteral("insert into subscription (name) values ('Fringe')"));
    }
    const QByteArray goodCopy = contents(localStore::backupPath());
    // A start that died between taking its copy and putting it in place.
    const QString part = localStore::backupPath() + QStringLiteral(".part");
    {
        QFile left(part);
        QVERIFY(left.open(QIODevice::WriteOnly));
        // Half a database in the place where a copy is built: if a later start took it for a
        // finished one, the good copy would be lost.
        left.write(goodCopy.left(goodCopy.size() / 2));
    }
    if (damaged)
        damagePage(localStore::databasePath(), QStringLiteral("episode"));
    if (QTest::currentTestFailed())
        return;
    {
        localStore store;
        store.open();
    }
    QCOMPARE(QDir(localStore::folderPath()).entryList(QDir::Files, QDir::Name),
        QStringList({ QStringLiteral("kestro.db"), QStringLiteral("kestro.db.bak") }));
    if (damaged) {
        // A damaged store must not give a new copy, so the earlier one stays byte for byte, and
        // only the leftover is gone.
        QCOMPARE(contents(localStore::backupPath()), goodCopy);
        return;
    }
    // The copy is this start's, whole: it reads through and holds what the
    // previous run added.
    const QList<QStringList> found = inCopy(
        { QStringLiteral("pragma integrity_check"), QStringLiteral("select name from subscription order by name"),
            QStringLiteral("select count(*) from episode") });
    // The lists answer the three statements in turn. Fringe shows that the copy is new, and the
    // count of 300 that the episodes came along whole.
    QCOMPARE(found,
        QList<QStringList>({ { QStringLiteral("ok") }, { QStringLiteral("Fringe"), QStringLiteral("Lost") },
            { QStringLiteral("300") } }));
}

void tst_localStore::walStoreIsCopiedWithItsLog()
{
    temporaryHome home;
    storeWithCopy();
    if (QTest::currentTestFailed())
        return;
    // Another program keeps the file in WAL mode, its last change only in the log.
    const QString other = QStringLiteral("wal writer");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
        db.setDatabaseName(localStore::databasePath());
        QVERIFY(db.open());
        QCOMPARE(column(db, QStringLiteral("PRAGMA journal_mode=WAL")), QStringList { QStringLiteral("wal") });
        // Keeps this connection from moving the log into the main file by itself, so Fringe stays
        // in the log alone. A copy of the main file only would miss it.
        exec(db, QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        exec(db, QStringLiteral("insert into subscription (name) values ('Fringe')"));
        {
            // Opened and closed while the other connection is still open. SQLite folds the log
            // into the file when the last connection closes, so the store's closing does not do it
            // here.
            localStore store;
            QCOMPARE(storeMessages::text(store.open()), QString());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(other);
    QVERIFY(!QFile::exists(localStore::backupPath() + QStringLiteral(".part")));
    // The copy holds the log's change and reads alone, with no log of its own.
    const QList<QStringList> found = inCopy({ QStringLiteral("pragma integrity_check"),
        QStringLiteral("select name from subscription order by name"), QStringLiteral("pragma journal_mode") });
    // "delete" is SQLite's ordinary rollback mode. A copy still marked as WAL would want a log and
    // an index beside it whenever it is opened.
    QCOMPARE(found,
        QList<QStringList>({ { QStringLiteral("ok") }, { QStringLiteral("Fringe"), QStringLiteral("Lost") },
            { QStringLiteral("delete") } }));
}

void tst_localStore::storeKeepsAWriteAheadLog()
{
    temporaryHome home;
    const QString mode = QStringLiteral("PRAGMA journal_mode");
    // Does one start and gives the journal mode it ended with. If the start has a problem, its
    // text takes the mode's place, so that the failed comparison prints the reason.
    const auto startMode = [&] {
        localStore store;
        const QString problem = storeMessages::text(store.open());
        return problem.isEmpty() ? column(store.database(), mode) : QStringList { problem };
    };
    const QStringList logged { QStringLiteral("wal") };
    {
        localStore store;
        QCOMPARE(storeMessages::text(store.open()), QString());
        QCOMPARE(column(store.database(), mode), logged);
        exec(store.database(), QStringLiteral("insert into subscription (name) values ('Lost')"));
    }

    // A file an older program left in its rollback mode is switched at the
    // next start; one another program reads meanwhile is switched later.
    const QString other = QStringLiteral("other");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
        db.setDatabaseName(localStore::databasePath());
        QVERIFY(db.open());
        // Leaves the file in rollback mode, as the mode's change is stored in the file and
        // outlasts this connection.
        QCOMPARE(column(db, QStringLiteral("PRAGMA journal_mode=DELETE")), QStringList { QStringLiteral("delete") });
        db.close();
        QVERIFY(db.open());
        exec(db, QStringLiteral("BEGIN"));
        // A plain BEGIN takes no lock; this read does, and holds it until COMMIT. Changing the
        // journal mode needs the file to itself, so the start below has to go on in "delete" mode
        // and report no problem.
        QCOMPARE(column(db, QStringLiteral("select name from subscription")), QStringList { QStringLiteral("Lost") });
        QCOMPARE(startMode(), QStringList { QStringLiteral("delete") });
        exec(db, QStringLiteral("COMMIT"));
        db.close();
    }
    QSqlDatabase::removeDatabase(other);
    // The reader is gone, so this start can switch the file. The second call shows that a file
    // already in WAL mode stays in it.
    QCOMPARE(startMode(), logged);
    QCOMPARE(startMode(), logged);
    // Closed, the file stands alone again.
    QCOMPARE(QDir(localStore::folderPath()).entryList(QDir::Files, QDir::Name),
        QStringList({ QStringLiteral("kestro.db"), QStringLiteral("kestro.db.bak") }));
}

// Expands to a main() with a QCoreApplication, so the suite needs no display. The include after it
// brings in the generated code for Q_OBJECT, which a class declared in a .cpp file needs; the
// tests defined further down belong to the same class all the same.
QTEST_GUILESS_MAIN(tst_localStore)
#include "tst_localStore.moc"

void tst_localStore::storedDateAndTimeTexts_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::newRow("ordinary") << QDate(2011, 1, 3) << QTime(20, 0);
    // The last 999 milliseconds must be dropped, not rounded: the text is 23:59:59, still on the
    // same day.
    QTest::newRow("leap day, last second") << QDate(2012, 2, 29) << QTime(23, 59, 59, 999);
    QTest::newRow("midnight") << QDate(1970, 1, 1) << QTime(0, 0);
    QTest::newRow("year 1") << QDate(1, 1, 1) << QTime(0, 0, 1);
    QTest::newRow("year 999") << QDate(999, 12, 31) << QTime(9, 5, 7);
    QTest::newRow("year 9999") << QDate(9999, 12, 31) << QTime(12, 0);
    // From here on the dates lie outside the four-digit years or are not valid. The rows need no
    // expected texts, since the test takes them from Qt's own formatting.
    QTest::newRow("year 10000") << QDate(10000, 1, 1) << QTime(1, 2, 3);
    QTest::newRow("before year 1") << QDate(-1, 6, 15) << QTime(13, 14, 15);
    QTest::newRow("neither valid") << QDate() << QTime();
}

void tst_localStore::storedDateAndTimeTexts()
{
    // The texts statements compare: what the formats themselves write.
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QCOMPARE(storedForms::dateText(date), date.toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(storedForms::timeText(time), time.toString(QStringLiteral("hh:mm:ss")));
    // QCOMPARE takes a null string and an empty one as equal, so the line for dates above would
    // not notice the difference. For an invalid date this one does.
    QCOMPARE(storedForms::dateText(date).isNull(), date.toString(QStringLiteral("yyyy-MM-dd")).isNull());
    // Reading back is asked only for years 1 to 9999, which yyyy-MM-dd writes with exactly four
    // digits.
    if (date.isValid() && date.year() > 0 && date.year() <= 9999)
        QCOMPARE(storedForms::parseDate(storedForms::dateText(date)), date);
}

void tst_localStore::unusableStoreIsTold_data()
{
    QTest::addColumn<spoilt>("how");
    QTest::addColumn<bool>("withCopy");
    QTest::addColumn<QString>("reason"); // empty: the store is used as a new one
    // With a backup, an empty file means that something was lost, and it is refused. The next row
    // has the same file without a backup, and there it is simply used as a new store.
    QTest::newRow("0 bytes, backup") << spoilt::emptied << true << "could not be used: the file is empty.";
    QTest::newRow("0 bytes, no backup") << spoilt::emptied << false << QString();
    QTest::newRow("random bytes, backup") << spoilt::randomBytes << true << "could not be used: it is not a database.";
    QTest::newRow("random bytes, no backup")
        << spoilt::randomBytes << false << "could not be used: it is not a database.";
    QTest::newRow("a folder, backup") << spoilt::folder << true << "could not be used: it is a folder, not a file.";
    QTest::newRow("a folder, no backup") << spoilt::folder << false << "could not be used: it is a folder, not a file.";
}

void tst_localStore::unusableStoreIsTold()
{
    QFETCH(spoilt, how);
    QFETCH(bool, withCopy);
    QFETCH(QString, reason);
    temporaryHome home;
    if (withCopy)
        storeWithCopy();
    if (QTest::currentTestFailed())
        return;
    const QByteArray goodCopy = contents(localStore::backupPath());
    const QByteArray bytes = spoilStore(how);
    const QString file = localStore::databasePath();
    const QString copy = localStore::backupPath();

    localStore store;
    const QString problem = storeMessages::text(store.open());
    // Restoring is offered only when the store was refused and there is a copy. The row with 0
    // bytes and no backup expects false on both counts.
    QCOMPARE(store.canRestore(), withCopy && !reason.isEmpty());
    if (reason.isEmpty()) {
        // Nothing to go back to: an empty file is a new store.
        QCOMPARE(problem, QString());
        exec(store.database(), QStringLiteral("insert into subscription (name) values ('Lost')"));
        return;
    }
    // The text must begin with the file and the reason, so that the user reads what is wrong
    // before what can be done about it.
    QVERIFY2(problem.startsWith(QStringLiteral("The database %1 %2").arg(file, reason)), qPrintable(problem));
    if (withCopy) {
        QVERIFY2(problem.contains(QStringLiteral("copy of it from an earlier start at %1. Choose Restore Backup to put "
                                                 "that copy back")
                                      .arg(copy)),
            qPrintable(problem));
        QVERIFY2(
            problem.contains(QStringLiteral("exit Kestro, move %1 aside and copy %2 in its place.").arg(file, copy)),
            qPrintable(problem));
    } else {
        QVERIFY2(!problem.contains(copy), qPrintable(problem));
        QVERIFY2(
            problem.contains(QStringLiteral("There is no backup copy to go back to. Exit Kestro, move %1 aside (or "
                                            "remove it) and start Kestro again")
                                 .arg(file)),
            qPrintable(problem));
    }
    // Nothing was made of it, and the copy is as it was.
    settingsTable::writeSetting(store.database(), QStringLiteral("time_format"), QStringLiteral("hh"));
    // The write above and this sweep are what the running program would still attempt; neither may
    // touch the refused file or the copy.
    store.sweepOrphans();
    QCOMPARE(QFileInfo(file).isDir(), how == spoilt::folder);
    QCOMPARE(contents(file), bytes);
    QCOMPARE(contents(copy), goodCopy);
}

void tst_localStore::unusableStoreGivesItsKind_data()
{
    using kind = storeProblem::kind;
    // The same cases as in unusableStoreIsTold, but checked on the value that open() returns, not
    // on the words made from it.
    QTest::addColumn<spoilt>("how");
    QTest::addColumn<bool>("withCopy");
    QTest::addColumn<kind>("expected");
    QTest::newRow("0 bytes, backup") << spoilt::emptied << true << kind::fileEmpty;
    QTest::newRow("0 bytes, no backup") << spoilt::emptied << false << kind::none;
    QTest::newRow("random bytes, backup") << spoilt::randomBytes << true << kind::notADatabase;
    QTest::newRow("random bytes, no backup") << spoilt::randomBytes << false << kind::notADatabase;
    QTest::newRow("a folder, no backup") << spoilt::folder << false << kind::fileIsFolder;
}

void tst_localStore::unusableStoreGivesItsKind()
{
    // The store tells what it found and where, and leaves the words to the app.
    QFETCH(spoilt, how);
    QFETCH(bool, withCopy);
    QFETCH(storeProblem::kind, expected);
    temporaryHome home;
    if (withCopy)
        storeWithCopy();
    if (QTest::currentTestFailed())
        return;
    spoilStore(how);

    localStore store;
    const storeProblem problem = store.open();
    QCOMPARE(problem.what, expected);
    // A storeProblem converts to true when there is a problem, so a true result from open() means
    // that it failed. Tests that write QVERIFY(store.open()) expect a refusal.
    QCOMPARE(bool(problem), expected != storeProblem::kind::none);
    if (!problem)
        return;
    QCOMPARE(problem.path, localStore::databasePath());
    // The copy's path is filled in only when there is a copy, so an empty one tells the app that
    // it has nothing to offer.
    QCOMPARE(problem.backup, withCopy ? localStore::backupPath() : QString());
    QCOMPARE(store.canRestore(), withCopy);
    const storeProblem restored = store.restoreBackup();
    // Without a copy, restoreBackup() reports noBackup and gives the path where the copy was
    // looked for. After a successful restore both the kind and the path are empty.
    QCOMPARE(restored.what, withCopy ? storeProblem::kind::none : storeProblem::kind::noBackup);
    QCOMPARE(restored.path, withCopy ? QString() : localStore::backupPath());
}

void tst_localStore::emptiedStoreNeverReplacesTheCopy()
{
    temporaryHome home;
    storeWithCopy();
    if (QTest::currentTestFailed())
        return;
    const QByteArray goodCopy = contents(localStore::backupPath());
    spoilStore(spoilt::emptied);
    // One start would not be enough: had the first one turned the empty file into a new store, the
    // harm would come with the second, which would copy that store over the good backup.
    for (int start = 0; start < 2; ++start) {
        localStore store;
        QVERIFY(!storeMessages::text(store.open()).isEmpty());
    }
    QCOMPARE(contents(localStore::backupPath()), goodCopy);
    QCOMPARE(QFileInfo(localStore::databasePath()).size(), qint64(0));
}

void tst_localStore::restoreKeepsTheDamagedAside_data()
{
    QTest::addColumn<spoilt>("how");
    QTest::addColumn<bool>("journal"); // a journal left beside the damaged file
    QTest::newRow("0 bytes") << spoilt::emptied << false;
    QTest::newRow("random bytes, with a journal") << spoilt::randomBytes << true;
    QTest::newRow("a folder") << spoilt::folder << false;
}

void tst_localStore::restoreKeepsTheDamagedAside()
{
    QFETCH(spoilt, how);
    QFETCH(bool, journal);
    temporaryHome home;
    storeWithCopy();
    if (QTest::currentTestFailed())
        return;
    const QByteArray goodCopy = contents(localStore::backupPath());
    const QByteArray bytes = spoilStore(how);
    const QString file = localStore::databasePath();
    if (journal) {
        // SQLite looks for a journal by the database's name and may play it back into the file it
        // finds there. One left from the damaged store must therefore not lie beside the restored
        // copy.
        QFile left(file + QStringLiteral("-journal"));
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.write(QByteArray(4096, 'j'));
    }

    localStore store;
    QVERIFY(!storeMessages::text(store.open()).isEmpty());
    QVERIFY(store.canRestore());
    QString keptAs;
    QCOMPARE(storeMessages::text(store.restoreBackup(&keptAs)), QString());
    // The damaged file keeps its name and gets an ending after it. Only the fixed part is checked,
    // as the test cannot know the rest beforehand.
    QVERIFY2(keptAs.startsWith(file + QStringLiteral(".damaged-")), qPrintable(keptAs));
    QCOMPARE(QFileInfo(keptAs).isDir(), how == spoilt::folder);
    QCOMPARE(contents(keptAs), bytes);
    // The journal goes with the file it belongs to, under the same new name, so the two could
    // still be used together.
    QCOMPARE(QFile::exists(keptAs + QStringLiteral("-journal")), journal);
    QVERIFY(!QFile::exists(file + QStringLiteral("-journal")));
    // The store is the copy's, open and writable.
    QCOMPARE(column(store.database(), QStringLiteral("select count(*) from episode")),
        QStringList { QStringLiteral("300") });
    exec(store.database(), QStringLiteral("insert into subscription (name) values ('Fringe')"));
    QCOMPARE(column(store.database(), QStringLiteral("select name from subscription order by name")),
        QStringList({ QStringLiteral("Fringe"), QStringLiteral("Lost") }));
    // Lets any work on the copy end first. After that the copy must still hold the 300 episodes:
    // restoring uses the copy but does not use it up.
    store.backup.settle();
    QCOMPARE(
        inCopy({ QStringLiteral("select count(*) from episode") }), QList<QStringList> { { QStringLiteral("300") } });
    QCOMPARE(contents(localStore::backupPath()).size(), goodCopy.size());
}

void tst_localStore::copyThatLostMostSubscriptionsKeepsTheOlder_data()
{
    QTest::addColumn<QString>("change"); // made between two starts; empty: a new store is put in its place
    QTest::addColumn<bool>("olderKept");
    // The rows mark the limit: losing one or two of four still replaces the copy, losing three of
    // four keeps the older one beside it. Exactly half does not count as most.
    QTest::newRow("one of four removed") << "delete from subscription where name = 'A'" << false;
    QTest::newRow("two of four removed") << "delete from subscription where name in ('A', 'B')" << false;
    QTest::newRow("three of four removed") << "delete from subscription where name != 'D'" << true;
    QTest::newRow("all removed") << "delete from subscription" << true;
    QTest::newRow("store replaced by a new one") << QString() << true;
}

void tst_localStore::copyThatLostMostSubscriptionsKeepsTheOlder()
{
    QFETCH(QString, change);
    QFETCH(bool, olderKept);
    temporaryHome home;
    {
        localStore store;
        store.open();
        exec(store.database(), QStringLiteral("insert into subscription (name) values ('A'), ('B'), ('C'), ('D')"));
    }
    {
        // This start copies the store with its four subscriptions, and only then is the change
        // made, so the loss shows at the next start.
        localStore store;
        QCOMPARE(storeMessages::text(store.open()), QString());
        if (!change.isEmpty())
            exec(store.database(), change);
    }
    // A file that is gone is told and not replaced; a new store the user
    // put in its place is the user's to make.
    if (change.isEmpty()) {
        // Holds a brand-new store made under a second temporary home. databasePath() follows HOME,
        // so the bytes are read while that home is alive, and the write further down needs the
        // first home to be in force again.
        QByteArray fresh;
        {
            temporaryHome other;
            {
                localStore store;
                QCOMPARE(storeMessages::text(store.open()), QString());
            }
            fresh = contents(localStore::databasePath());
        }
        QFile file(localStore::databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(fresh), qint64(fresh.size()));
    }
    // The copy with four subscriptions, taken before the starts that may push it out.
    const QByteArray fourCopy = contents(localStore::backupPath());
    // The start after the change copies what it left; one more start copies that again.
    for (int start = 0; start < 2; ++start) {
        localStore store;
        QCOMPARE(storeMessages::text(store.open()), QString());
    }
    const QStringList files = QDir(localStore::folderPath()).entryList(QDir::Files, QDir::Name);
    // Three files are the store, the copy and one older copy. The second start compares with a
    // copy that already has the smaller number, so it must not set another one aside, which would
    // make four.
    QCOMPARE(files.size(), olderKept ? 3 : 2);
    QCOMPARE(files.mid(0, 2), QStringList({ QStringLiteral("kestro.db"), QStringLiteral("kestro.db.bak") }));
    if (olderKept) {
        QVERIFY2(
            QRegularExpression(QStringLiteral("^kestro\\.db\\.bak\\.\\d{8}-\\d{6}$")).match(files.at(2)).hasMatch(),
            qPrintable(files.at(2)));
        // The file set aside is the earlier copy itself, byte for byte, not one made anew from the
        // changed store.
        QCOMPARE(contents(localStore::folderPath() + QLatin1Char('/') + files.at(2)), fourCopy);
    }
}

void tst_localStore::missingStoreWithACopyIsTold()
{
    temporaryHome home;
    storeWithCopy();
    if (QTest::currentTestFailed())
        return;
    const QByteArray goodCopy = contents(localStore::backupPath());
    QVERIFY(QFile::remove(localStore::databasePath()));

    // Every start says so, and none makes an empty store that the next
    // start's copy would push the good one out for.
    for (int start = 0; start < 2; ++start) {
        localStore store;
        const storeProblem problem = store.open();
        QCOMPARE(problem.what, storeProblem::kind::fileMissing);
        QVERIFY(store.canRestore());
        const QString text = storeMessages::text(problem);
        QVERIFY2(text.startsWith(QStringLiteral("The database %1 is missing.").arg(localStore::databasePath())),
            qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Choose Restore Backup")), qPrintable(text));
        QVERIFY2(text.contains(localStore::backupPath()), qPrintable(text));
        // An empty list, not "0": the statement could not run at all. A start that quietly made a
        // new store would give "0".
        QCOMPARE(column(store.database(), QStringLiteral("select count(*) from subscription")), QStringList());
    }
    // The pattern would also match kestro.db, so this shows that neither start created one, nor
    // any log.
    QCOMPARE(kestroFiles(QStringLiteral("kestro*")), QStringList { QStringLiteral("kestro.db.bak") });
    QCOMPARE(contents(localStore::backupPath()), goodCopy);

    localStore store;
    store.open();
    // Given a value beforehand, so that the empty text below shows that restoreBackup() cleared
    // it, there being no damaged file to keep.
    QString keptAs = QStringLiteral("not set");
    QCOMPARE(storeMessages::text(store.restoreBackup(&keptAs)), QString());
    QCOMPARE(keptAs, QString());
    QCOMPARE(column(store.database(), QStringLiteral("select count(*) from episode")),
        QStringList { QStringLiteral("300") });
}

void tst_localStore::restoreCutShortLeavesAStore_data()
{
    using step = storeBackup::restoreStep;
    // The last step done before the cut; the steps come in the order of the rows. The fixture's
    // damaged store has a log and its index beside it, so there is something to lose at each of
    // them.
    QTest::addColumn<step>("crashAfter");
    QTest::newRow("copy whole beside the store") << step::copied;
    QTest::newRow("damaged file linked aside") << step::keptAside;
    QTest::newRow("its log moved aside") << step::journalsAside;
}

void tst_localStore::restoreCutShortLeavesAStore()
{
    QFETCH(storeBackup::restoreStep, crashAfter);
    temporaryHome home;
    // The bytes of the damaged file and of its log, to be found again unchanged after the cut and
    // after the restore.
    const auto [damaged, log] = storeSpoiltWithLog();
    if (QTest::currentTestFailed())
        return;
    const QString file = localStore::databasePath();

    // Restore Backup, killed after one step.
    QCOMPARE(storeMessages::text(storeBackup::putInPlace(file, nullptr, crashAfter)), QString());
    // The store is still there as it was, and what moved is beside it.
    QCOMPARE(contents(file), damaged);
    // Sorted by name, the full set is the file, its "-shm" and its "-wal", so index 0 is the
    // damaged file and index 2 its log. value() gives an empty string where the entry is absent,
    // and the comparison then fails without stopping the run.
    const QStringList aside = kestroFiles(QStringLiteral("kestro.db.damaged-*"));
    if (crashAfter == storeBackup::restoreStep::copied) {
        QCOMPARE(aside, QStringList());
    } else {
        QCOMPARE(contents(localStore::folderPath() + QLatin1Char('/') + aside.value(0)), damaged);
        // After keptAside only the database has a second name; after journalsAside the log and its
        // index have moved as well, which makes three. The store's own name still leads to the
        // damaged bytes in both cases.
        QCOMPARE(aside.size(), crashAfter == storeBackup::restoreStep::journalsAside ? 3 : 1);
    }
    if (crashAfter == storeBackup::restoreStep::journalsAside)
        QCOMPARE(contents(localStore::folderPath() + QLatin1Char('/') + aside.value(2)), log);
    else
        QCOMPARE(contents(file + QStringLiteral("-wal")), log);

    // The next start says the restore did not end, and finishes it when asked.
    localStore store;
    const storeProblem problem = store.open();
    QCOMPARE(problem.what, storeProblem::kind::restoreCutShort);
    QVERIFY(store.canRestore());
    const QString text = storeMessages::text(problem);
    QVERIFY2(text.startsWith(QStringLiteral("Restore Backup was cut short")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Choose Restore Backup to finish")), qPrintable(text));
    QString keptAs;
    QCOMPARE(storeMessages::text(store.restoreBackup(&keptAs)), QString());
    QCOMPARE(column(store.database(), QStringLiteral("select name from subscription")),
        QStringList { QStringLiteral("Lost") });
    QCOMPARE(contents(keptAs), damaged);
    // No permission for the group or for others on the file kept aside, as it holds the same data
    // as the store.
    QCOMPARE(modeOf(keptAs) & 077, 0);
    QVERIFY(!QFile::exists(storeBackup::restorePart(file)));
    // Nothing of the damaged store or its log was lost on the way.
    QStringList logs;
    // The cut restore and the one that finished it may each have put something aside, so all the
    // matching logs are gathered and one of them has to be the original. Hex makes the binary
    // content fit for a list of strings.
    for (const QString &name : kestroFiles(QStringLiteral("kestro.db.damaged-*-wal")))
        logs << QString::fromLatin1(contents(localStore::folderPath() + QLatin1Char('/') + name).toHex());
    QVERIFY(logs.contains(QString::fromLatin1(log.toHex())));
}

void tst_localStore::failedRestoreLeavesTheStoreInPlace()
{
    temporaryHome home;
    const auto [damaged, log] = storeSpoiltWithLog();
    if (QTest::currentTestFailed())
        return;
    const QString file = localStore::databasePath();
    // Something the copy cannot be written over stands where it would go.
    QVERIFY(QDir().mkpath(storeBackup::restorePart(file) + QStringLiteral("/inside")));

    localStore store;
    QCOMPARE(store.open().what, storeProblem::kind::notADatabase);
    QVERIFY(store.canRestore());
    // The folder standing at restorePart() is not empty, so no file can be put in its place, and
    // the restore fails at its first step. That step comes before anything is moved aside, which
    // is why the file and its log are untouched and nothing has the damaged name.
    QCOMPARE(store.restoreBackup().what, storeProblem::kind::copyNotPlaced);
    QCOMPARE(contents(file), damaged);
    QCOMPARE(contents(file + QStringLiteral("-wal")), log);
    QCOMPARE(kestroFiles(QStringLiteral("kestro.db.damaged-*")), QStringList());
}

void tst_localStore::refusedStoreIsOpenedByNoConnection_data()
{
    QTest::addColumn<bool>("missing"); // else not a database, with a crash's log beside it
    QTest::newRow("missing, with a backup") << true;
    QTest::newRow("not a database, with a crash's log") << false;
}

void tst_localStore::refusedStoreIsOpenedByNoConnection()
{
    QFETCH(bool, missing);
    temporaryHome home;
    const QString file = localStore::databasePath();
    // Stays empty when the store is missing, and the later comparison with the file's content then
    // expects nothing to be there.
    QByteArray damaged;
    if (missing) {
        storeWithCopy();
        QVERIFY(QFile::remove(file));
    } else {
        damaged = storeSpoiltWithLog().file;
    }
    if (QTest::currentTestFailed())
        return;
    // Read before open(), as what a connection would disturb first: SQLite may play a log into its
    // file, or rewrite the index, merely by opening the database.
    const QByteArray log = contents(file + QStringLiteral("-wal"));
    const QByteArray index = contents(file + QStringLiteral("-shm"));

    localStore store;
    // True means that open() reported a problem, here that it refused the store.
    QVERIFY(store.open());
    QVERIFY(store.canRestore());
    // A worker's statements fail as the GUI thread's do; SQLite took no log
    // into the file, made no store where none was.
    bool opened = true;
    // opened starts as true, so the false checked next must come from the worker's connection.
    QCOMPARE(workerRead(QStringLiteral("select name from subscription"), &opened), QStringList());
    QVERIFY(!opened);
    // By default SQLite creates a missing file when it opens it. A worker connecting on its own
    // would so make an empty store behind the refusal.
    QCOMPARE(QFileInfo::exists(file), !missing);
    QCOMPARE(contents(file), damaged);
    QCOMPARE(contents(file + QStringLiteral("-wal")), log);

    // Restore Backup keeps the log and its index with the file.
    QString keptAs;
    QCOMPARE(storeMessages::text(store.restoreBackup(&keptAs)), QString());
    // Only a damaged file is kept aside, so a missing one leaves the name empty.
    QCOMPARE(keptAs.isEmpty(), missing);
    if (!missing) {
        QCOMPARE(contents(keptAs), damaged);
        QCOMPARE(contents(keptAs + QStringLiteral("-wal")), log);
        QCOMPARE(contents(keptAs + QStringLiteral("-shm")), index);
    }
    // The same read that was refused above now finds the copy's subscription, so a worker started
    // after the restore is let in.
    QCOMPARE(workerRead(QStringLiteral("select name from subscription")), QStringList { QStringLiteral("Lost") });
}

void tst_localStore::loggedStoreIsReadWhereItCannotBeWritten_data()
{
    QTest::addColumn<hostile>("setup");
    // Without it the log has been folded into the file on closing. With it, Fringe can be read
    // only by a connection that takes the log into account.
    QTest::addColumn<bool>("crashLog"); // the last change only in a log left by a crash
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only folder") << hostile::readOnlyFolder << false << "Make the folder writable";
    QTest::newRow("read-only folder, a crash's log") << hostile::readOnlyFolder << true << "Make the folder writable";
    QTest::newRow("full disk") << hostile::fullDisk << false << "is full";
    // The log's index cannot grow, though the disk has room.
    QTest::newRow("file size limit") << hostile::none << false << "could not be used: disk I/O error";
}

void tst_localStore::loggedStoreIsReadWhereItCannotBeWritten()
{
    QFETCH(hostile, setup);
    QFETCH(bool, crashLog);
    QFETCH(QString, reason);
    temporaryHome home;
    storeWithCopy();
    if (crashLog)
        crashAfter(QStringLiteral("insert into subscription (name) values ('Fringe')"));
    if (QTest::currentTestFailed())
        return;
    const QString file = localStore::databasePath();
    const QByteArray before = contents(file);
    // Byte 18 of a SQLite header is the write version, 1 for rollback mode and 2 for WAL. A file
    // in rollback mode needs no index beside it and would not meet the difficulty this test is
    // about.
    QVERIFY(before.at(18) == 2); // the file keeps a write-ahead log
    const QStringList names = crashLog ? QStringList { QStringLiteral("Fringe"), QStringLiteral("Lost") }
                                       : QStringList { QStringLiteral("Lost") };

    std::optional<tinyDisk> disk;
    // The size is rounded up to whole pages: 8192 bytes give 2 and 8193 would give 3. The mount
    // hides what was in the folder, so the store has to be written again onto the small disk.
    if (setup == hostile::fullDisk) {
        // Room for the file and not a page more.
        disk.emplace(localStore::folderPath(), int((before.size() + 4095) / 4096));
        if (!disk->mounted)
            QSKIP("mounting a small disk takes root");
        // Named copy, but this is the store itself, put back under its own name. The backup is not
        // on the small disk.
        QFile copy(file);
        QVERIFY(copy.open(QIODevice::WriteOnly));
        QCOMPARE(copy.write(before), qint64(before.size()));
    }
    std::optional<modes> readOnly;
    if (setup == hostile::readOnlyFolder) {
        // The log files are made read-only too, and before modes gives up root, since nobody could
        // not change them. Where a clean closing left none, the call fails and changes nothing.
        for (const QString &log : { QStringLiteral("-wal"), QStringLiteral("-shm") })
            ::chmod(QFile::encodeName(file + log).constData(), 0444);
        readOnly.emplace(home.path(), 0555, 0666);
    }
    // SQLite sizes the log's index in blocks of 32768 bytes, so a limit of 16384 keeps it from
    // being made, while the disk itself still has room. The error is then not the one for a full
    // disk.
    std::optional<fileSizeLimit> limit;
    if (setup == hostile::none)
        limit.emplace(16384);

    localStore store;
    const QString problem = storeMessages::text(store.open());
    QVERIFY2(problem.contains(reason), qPrintable(problem));
    // Nothing can be saved, but the schedule is there to be read, on the GUI
    // thread and on a worker's.
    const QString subscriptions = QStringLiteral("select name from subscription order by name");
    // After a crash both names must be there, Fringe out of the log; without the log the list
    // would be Lost alone and look quite sound.
    QCOMPARE(column(store.database(), subscriptions), names);
    QCOMPARE(column(store.database(), QStringLiteral("select count(*) from episode")),
        QStringList { QStringLiteral("300") });
    QCOMPARE(workerRead(subscriptions), names);
    // Reading must not have folded the log into the file, nor changed its header to another
    // journal mode.
    QCOMPARE(contents(file), before);
}

void tst_localStore::storeFilesArePrivate_data()
{
    QTest::addColumn<QString>("before"); // what an older Kestro left
    QTest::newRow("first start") << QString();
    QTest::newRow("store, copy and calendar open to all") << "open";
    QTest::newRow("a folder reached through a link") << "link";
}

void tst_localStore::storeFilesArePrivate()
{
    QFETCH(QString, before);
    temporaryHome home;
    const QString folder = localStore::folderPath();
    const QString elsewhere = home.path() + QStringLiteral("/elsewhere");
    // The names given open modes beforehand. The dated one has the form of an older copy set
    // aside, so that kind of file is covered as well.
    const QStringList kept { QStringLiteral("kestro.db"), QStringLiteral("kestro.db.bak"),
        QStringLiteral("kestro.db.bak.20240101-000000"), QStringLiteral("kestro.ics") };
    if (!before.isEmpty()) {
        // The link is made before the store, so storeWithCopy() writes through it and the files
        // really lie in the other folder.
        if (before == QLatin1String("link")) {
            QVERIFY(QDir().mkdir(elsewhere));
            QVERIFY(QFile::link(elsewhere, folder));
        }
        storeWithCopy();
        QVERIFY(QFile::copy(localStore::backupPath(), folder + QStringLiteral("/kestro.db.bak.20240101-000000")));
        QFile calendar(folder + QStringLiteral("/kestro.ics"));
        QVERIFY(calendar.open(QIODevice::WriteOnly));
        for (const QString &name : kept)
            QVERIFY(::chmod(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), 0644) == 0);
        QVERIFY(
            ::chmod(QFile::encodeName(before == QLatin1String("link") ? elsewhere : folder).constData(), 0755) == 0);
    }
    if (QTest::currentTestFailed())
        return;

    localStore store;
    QCOMPARE(storeMessages::text(store.open()), QString());
    store.backup.settle();
    // A folder someone linked in keeps the modes they gave it.
    if (before == QLatin1String("link")) {
        // Asks for the target by its own path, since modeOf() does not follow links and would give
        // the link's own mode for the store's folder.
        QCOMPARE(modeOf(elsewhere), 0755);
        QCOMPARE(modeOf(folder + QStringLiteral("/kestro.db")), 0644);
        QCOMPARE(modeOf(folder + QStringLiteral("/kestro.ics")), 0644);
        return;
    }
    QCOMPARE(modeOf(folder), 0700);
    // The store and its log files, while it is open.
    exec(store.database(), QStringLiteral("insert into subscription (name) values ('Fringe')"));
    // Listed while the store is open, so the log and its index are among the files. The insert
    // above makes sure there is a log to look at.
    QStringList files = kestroFiles(QStringLiteral("kestro.db*"));
    QVERIFY2(files.contains(QStringLiteral("kestro.db-wal")), qPrintable(files.join(QLatin1Char(' '))));
    if (!before.isEmpty())
        files << QStringLiteral("kestro.ics");
    // The mode is written in octal with the file's name before it, as in "kestro.db 600", so that
    // a failure says which file was left open to others.
    for (const QString &name : files)
        QCOMPARE(QStringLiteral("%1 %2").arg(name).arg(modeOf(folder + QLatin1Char('/') + name), 0, 8),
            QStringLiteral("%1 600").arg(name));
}

void tst_localStore::olderShowTableGainsStatus()
{
    temporaryHome home;
    QDir().mkpath(localStore::folderPath());
    const QString older = QStringLiteral("older");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), older);
        db.setDatabaseName(localStore::databasePath());
        QVERIFY(db.open());
        // A show table without status and image, and the only table in the file, so open() has to
        // widen this one and create the rest.
        exec(db,
            QStringLiteral("CREATE TABLE show (subscription_id INT NOT NULL, network_id NOT NULL, airtime NOT NULL, "
                           "runtime NOT NULL)"));
        exec(db, QStringLiteral("insert into show values (1, 1, '20:00', 60)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(older);
    // The second start meets a table that already has the columns. SQLite refuses to add a column
    // twice, so the store must look before it adds.
    for (int start = 0; start < 2; ++start) {
        localStore store;
        QCOMPARE(storeMessages::text(store.open()), QString());
        QCOMPARE(column(store.database(),
                     QStringLiteral("select count(*) from pragma_table_info('show') where name = 'status'")),
            QStringList { QStringLiteral("1") });
        // And the poster's address beside it.
        QCOMPARE(column(store.database(),
                     QStringLiteral("select count(*) from pragma_table_info('show') where name = 'image'")),
            QStringList { QStringLiteral("1") });
        // Not known until the guide says; an older program's insert still goes in.
        exec(store.database(),
            QStringLiteral(
                "insert into show (subscription_id, network_id, airtime, runtime) values (2, 1, '21:00', 30)"));
        // The old row and the one just inserted make 2 at the first start; the second start adds
        // another and finds 3. This also shows that the row from before the change was kept.
        QCOMPARE(column(store.database(), QStringLiteral("select count(*) from show where status is null")),
            QStringList { QString::number(2 + start) });
    }
}

void tst_localStore::statusKinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<showStatus>("kind");
    // The texts come in two vocabularies, TVmaze's and that of another site, and both map to the
    // same kinds. A text that is neither clearly running nor ended is other.
    QTest::newRow("TVmaze running") << QStringLiteral("Running") << showStatus::running;
    QTest::newRow("TVmaze ended") << QStringLiteral("Ended") << showStatus::ended;
    QTest::newRow("TVmaze undecided") << QStringLiteral("To Be Determined") << showStatus::other;
    QTest::newRow("TVmaze planned") << QStringLiteral("In Development") << showStatus::other;
    QTest::newRow("site returning") << QStringLiteral("Returning Series") << showStatus::running;
    QTest::newRow("site new") << QStringLiteral("New Series") << showStatus::running;
    // A show in its final season still has episodes to come, so it counts as running although the
    // words speak of an end.
    QTest::newRow("site final season") << QStringLiteral("Final Season") << showStatus::running;
    QTest::newRow("site canceled or ended") << QStringLiteral("Canceled/Ended") << showStatus::ended;
    QTest::newRow("canceled") << QStringLiteral("Canceled") << showStatus::ended;
    // Upper and lower case and blanks at the ends do not matter, but the row with "Not Ended Yet"
    // shows that the text is compared as a whole and not searched for the word.
    QTest::newRow("any case, blanks around") << QStringLiteral(" ended ") << showStatus::ended;
    QTest::newRow("a word we do not know") << QStringLiteral("On Ice") << showStatus::other;
    QTest::newRow("ended within a longer word") << QStringLiteral("Not Ended Yet") << showStatus::other;
    // A show table from an older program has NULL here until the guide fills it in; such an empty
    // text must give other and not ended.
    QTest::newRow("not known") << QString() << showStatus::other;
}

void tst_localStore::statusKinds()
{
    QFETCH(QString, text);
    QFETCH(showStatus, kind);
    QCOMPARE(statusOf(text), kind);
}
