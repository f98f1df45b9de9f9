// SPDX-License-Identifier: GPL-3.0-or-later
#include "localStore.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/statvfs.h>

#include "store/privateFiles.h"
#include "store/storeTransaction.h"

namespace {

// Why the data folder could not be made.
storeProblem folderProblem(const QString &folder)
{
    storeProblem problem { storeProblem::kind::folderRefused, folder };
    const QFileInfo info(folder);
    const QFileInfo home(info.absolutePath());
    problem.otherPath = QDir::toNativeSeparators(home.filePath());
    if (info.exists() && !info.isDir())
        problem.what = storeProblem::kind::folderBlocked;
    else if (!home.exists())
        problem.what = storeProblem::kind::homeMissing;
    else if (!home.isWritable())
        problem.what = storeProblem::kind::homeReadOnly;
    return problem;
}

// SQLite's primary result codes, as the driver passes them on.
constexpr int sqlitePerm = 3;
constexpr int sqliteBusy = 5;
constexpr int sqliteLocked = 6;
constexpr int sqliteReadOnly = 8;
constexpr int sqliteIoError = 10;
constexpr int sqliteFull = 13;
constexpr int sqliteCorrupt = 11;
constexpr int sqliteCantOpen = 14;
constexpr int sqliteNotADatabase = 26;

// A write that needs a fresh page and changes the schema page, run in a
// transaction that undoes it. Even rolled back it has taken the write lock,
// read the schema and written the journal beside the file.
QSqlError writeCheckStatements(QSqlDatabase db)
{
    QSqlQuery q(db);
    for (const char *statement : { "CREATE TABLE kestro_write_check (x)", "DROP TABLE kestro_write_check" }) {
        if (!q.exec(QLatin1String(statement)))
            return q.lastError();
    }
    return QSqlError();
}

// The write check committed, so a store that passes has really been written.
QSqlError writeCheck(QSqlDatabase db)
{
    storeTransaction write(db);
    const QSqlError error = write.begun() ? writeCheckStatements(db) : write.error();
    if (error.isValid() || write.commit())
        return error;
    return write.error();
}

// A failure to use the store names the copy to go back to, when there is one.
storeProblem withCopyNote(storeProblem problem)
{
    if (storeBackup::exists())
        problem.backup = localStore::backupPath();
    return problem;
}

// Less room than this on the store's disk is none to speak of.
constexpr qint64 nearlyFull = 1 << 20;

// Whether the disk that holds `folder` is full: SQLite tells of a log's
// index it could not grow, or a page it could not write, as an I/O error.
// `systemError` is the system's error number of SQLite's last failure.
bool diskFull(const QString &folder, int systemError)
{
    if (systemError == ENOSPC || systemError == EDQUOT)
        return true;
    struct statvfs disk;
    return ::statvfs(QFile::encodeName(folder).constData(), &disk) == 0
        && qint64(disk.f_bavail) * qint64(disk.f_frsize) < nearlyFull;
}

// The system's error number of the last failure on `db`, 0 when none is known.
int systemErrorOf(const QSqlDatabase &db)
{
    sqlite3 *handle = localStore::sqliteHandle(db);
    return handle ? sqlite3_system_errno(handle) : 0;
}

// Why the database cannot be written, told from SQLite's error and the
// folder's and file's permissions and room.
storeProblem writeProblemOf(const QSqlError &error, const QString &folder, const QString &file, int systemError)
{
    if (!error.isValid())
        return {};
    storeProblem problem { storeProblem::kind::writeFailed, file, QString(), error.text() };
    switch (error.nativeErrorCode().toInt() & 0xff) {
    case sqliteFull:
        problem.what = storeProblem::kind::diskFull;
        break;
    case sqliteIoError:
        if (diskFull(folder, systemError))
            problem.what = storeProblem::kind::diskFull;
        break;
    case sqliteBusy:
    case sqliteLocked:
        problem.what = storeProblem::kind::lockedByOther;
        break;
    case sqlitePerm:
    case sqliteReadOnly:
    case sqliteCantOpen:
        if (!QFileInfo(folder).isWritable()) {
            problem.what = storeProblem::kind::folderReadOnly;
            problem.otherPath = folder;
        } else if (!QFileInfo(file).isWritable()) {
            problem.what = storeProblem::kind::fileReadOnly;
        }
        break;
    default:
        break;
    }
    return problem;
}

// What a store in `state` is, when it is no store we can use.
storeProblem::kind unusableKind(localStore::fileState state)
{
    using state_t = localStore::fileState;
    switch (state) {
    case state_t::empty:
        return storeProblem::kind::fileEmpty;
    case state_t::folder:
        return storeProblem::kind::fileIsFolder;
    case state_t::notAFile:
        return storeProblem::kind::notAFile;
    case state_t::unreadable:
        return storeProblem::kind::fileUnreadable;
    case state_t::notDatabase:
        return storeProblem::kind::notADatabase;
    case state_t::missing:
        return storeProblem::kind::fileMissing;
    default:
        return storeProblem::kind::fileDamaged;
    }
}

// Until open() has accepted the file, closing a connection must not take a
// log a crash left beside it into the file, nor delete the log: it may hold
// the last changes, and Restore Backup keeps it aside with the file.
void keepLogOnClose(const QSqlDatabase &db, bool keep)
{
    if (sqlite3 *handle = localStore::sqliteHandle(db))
        sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, keep ? 1 : 0, nullptr);
}

// Whether statements can read the file through `db`.
bool reads(QSqlDatabase db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && q.next();
}

// A file that keeps a log is read through the log's index beside it, which
// SQLite cannot make in a read-only folder or on a full disk. Such a file
// is opened read-only, which reads a log and index a crash left, and else
// as a file nobody changes: as its last clean exit left it, without a log.
// Closed when neither reads.
void readAnyway(QSqlDatabase &db)
{
    if (!db.isOpen() || reads(db))
        return;
    const QString path = db.databaseName();
    db.close();
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (db.open() && reads(db))
        return;
    db.close();
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    db.setDatabaseName(QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()) + QStringLiteral("?immutable=1"));
    if (db.open() && reads(db))
        return;
    db.close();
}

// How every connection of this process opens the store's file: as the GUI
// thread's connection has it open, and not at all when it has not.
struct fileAccess
{
    const localStore *owner = nullptr;
    bool open = false;
    QString name;
    QString options;
};

QMutex accessLock;

QHash<QString, fileAccess> &accessByPath()
{
    static QHash<QString, fileAccess> accesses;
    return accesses;
}

std::optional<fileAccess> accessTo(const QString &path)
{
    const QMutexLocker lock(&accessLock);
    const auto found = accessByPath().constFind(path);
    return found == accessByPath().constEnd() ? std::nullopt : std::optional<fileAccess>(*found);
}

// After a long write the log is cut back to this once its pages are in the file.
void limitLog(QSqlDatabase db)
{
    QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_size_limit = 4194304"));
}

// A log the write-ahead way lets readers go on with the file as it was while
// a long write runs (all stored times worked out again for a new zone), and
// its commits need one sync, not three. The mode stays with the file and an
// older program opens it as well. Switching needs the file to itself, so it
// waits for the start copy to let go; a file some other program holds is
// switched at a later start.
void keepLog(QSqlDatabase db, std::future<void> &released)
{
    limitLog(db);
    if (localStore::keepsLog(db))
        return;
    released.wait();
    sqlite3 *handle = localStore::sqliteHandle(db);
    if (!handle)
        return;
    sqlite3_busy_timeout(handle, 0);
    sqlite3_exec(handle, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(handle, localStore::busyTimeoutMs);
}

std::atomic<quint64> changedRows { 0 };

// Counts each row a statement changes outside the tables the calendar file
// is not written from.
void countChange(void *, int, const char *, const char *table, sqlite3_int64)
{
    if (std::strcmp(table, "settings") != 0 && std::strcmp(table, "calendar_mark") != 0)
        changedRows.fetch_add(1, std::memory_order_relaxed);
}

void countChanges(const QSqlDatabase &db)
{
    if (sqlite3 *handle = localStore::sqliteHandle(db))
        sqlite3_update_hook(handle, countChange, nullptr);
}

// Whether the file at `path` keeps a log (byte 18 of its header is 2) and
// no log with changes is beside it.
bool closedCleanly(const QString &path)
{
    QFile file(path);
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(19) : QByteArray();
    if (head.size() < 19 || head.at(18) != 2)
        return false;
    const QFileInfo log(path + QStringLiteral("-wal"));
    return !log.exists() || log.size() == 0;
}

// Markers that move whenever a statement changes a row or the schema; null
// when they cannot be read.
QString changeMarks(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT total_changes() || ' ' || schema_version FROM pragma_schema_version"));
    return q.next() ? q.value(0).toString() : QString();
}

} // namespace

localStore::localStore() = default;

localStore::~localStore()
{
    backup.settle();
    {
        const QMutexLocker lock(&accessLock);
        const auto found = accessByPath().find(databasePath());
        if (found != accessByPath().end() && found->owner == this)
            accessByPath().erase(found);
    }
    if (!connectionName.isNull()) {
        QSqlDatabase::database(connectionName, false).close();
        QSqlDatabase::removeDatabase(connectionName);
    }
}

QString localStore::folderPath()
{
    return QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/.kestro"));
}

QString localStore::databasePath()
{
    return QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/.kestro/kestro.db"));
}

QString localStore::backupPath()
{
    return databasePath() + QStringLiteral(".bak");
}

storeProblem localStore::open(const QLocale &locale)
{
    const storeProblem problem = openFile(locale);
    // Worker connections follow: none to a file refused, read-only to one
    // that could only be read so.
    const QSqlDatabase db = database();
    const QMutexLocker lock(&accessLock);
    accessByPath().insert(databasePath(), { this, db.isOpen(), db.databaseName(), db.connectOptions() });
    return problem;
}

storeProblem localStore::openFile(const QLocale &locale)
{
    storeProblem problem;
    const QString folder = folderPath();
    if (!privateFiles::makeFolder(folder))
        problem = folderProblem(folder);

    restorable = false;
    const fileState state = stateOf(databasePath());
    const bool hasData = state == fileState::database;
    // Told before anything opens the file: opening it makes a log beside it.
    cleanEnd = hasData && closedCleanly(databasePath());
    QSqlDatabase db = connection();
    if (!problem) {
        const storeProblem refused = refusal(state);
        if (refused)
            return refused;
    }
    if (!problem && state == fileState::missing)
        privateFiles::createFile(databasePath());
    if (!db.open() && !problem)
        problem = { storeProblem::kind::notOpened, databasePath(), QString(), db.lastError().text() };
    countChanges(db);
    keepLogOnClose(db, true);
    if (problem) {
        db.close();
        return withCopyNote(problem);
    }

    // The copy comes before anything at start changes the file: a second
    // connection holds the file in a read transaction, and a thread copies it
    // from there and lets it go. A file the copy holds already is not copied. Writes of this connection wait for that;
    // the write check below, rolled back, takes no lock that does.
    QSqlError error;
    std::future<void> released;
    if (!hasData)
        released = backup.skipAtStart();
    else if (storeBackup::holdsCurrent(databasePath()))
        released = backup.keptAlready();
    else
        released = backup.takeAtStart(databasePath(), &error);
    // A lock is told at once rather than waited out twice; anything else the
    // write below tells in its own words.
    if (!isBusy(error))
        error = QSqlError();
    // SQLite opens lazily: a file that is not a database, or one we may not
    // write, only shows itself at the first statement, so make a real write.
    // What the store lacks (all of it at a first start; a table, index,
    // column or setting an older program or a user removed) is added in the
    // same transaction. With nothing added the transaction is rolled back:
    // nothing reaches the file and nothing is synced.
    if (!error.isValid()) {
        storeTransaction write(db);
        error = write.begun() ? writeCheckStatements(db) : write.error();
        if (!error.isValid()) {
            const QString before = changeMarks(db);
            createTables(db);
            insertDefaults(db, locale);
            const QString after = changeMarks(db);
            // A statement that failed hard ended the transaction: what it
            // would have added is missing, as it always was when that failed.
            sqlite3 *handle = sqliteHandle(db);
            if (handle && sqlite3_get_autocommit(handle)) {
                keepLogOnClose(db, false);
                return {};
            }
            const bool added = !hasData || before.isNull() || after != before;
            if (added) {
                released.wait();
                write.commit();
            } else {
                write.rollBack();
            }
            error = write.error();
        }
    }
    if (!error.isValid()) {
        keepLogOnClose(db, false);
        keepLog(db, released);
        return {};
    }
    const storeProblem writeProblem = problemOf(error, db);
    // A file another program holds locked would stall every later statement
    // for the busy time-out; carry on without it.
    if (isBusy(error))
        db.close();
    const int code = error.nativeErrorCode().toInt() & 0xff;
    if (code == sqliteCorrupt || code == sqliteNotADatabase) {
        db.close();
        restorable = storeBackup::exists();
        return unusable(storeProblem::kind::fileDamaged, error.text());
    }
    // Nothing can be saved, but what is stored can still be shown.
    readAnyway(db);
    return withCopyNote(writeProblem);
}

storeProblem localStore::refusal(fileState state)
{
    const bool backedUp = storeBackup::exists();
    const QString part = storeBackup::restorePart(databasePath());
    if (backedUp && QFileInfo(part).isFile()) {
        restorable = true;
        storeProblem cutShort = unusable(storeProblem::kind::restoreCutShort);
        cutShort.otherPath = part;
        return cutShort;
    }
    // Only a database is worth a copy; an empty file must not replace a good
    // copy, and one the copy could stand in for is not opened at all: SQLite
    // would take it for a new store and the next start's copy would be of that.
    // No file at all beside a backup is the same: a new store is what the
    // user makes by moving the backup away too.
    const bool fresh = state == fileState::missing || state == fileState::empty;
    if (state == fileState::database || (fresh && !backedUp))
        return {};
    restorable = backedUp;
    return unusable(unusableKind(state));
}

QSqlDatabase localStore::connection()
{
    QSqlDatabase db;
    if (!connectionName.isNull()) {
        db = QSqlDatabase::database(connectionName, false);
    } else {
        connectionName = QLatin1String(QSqlDatabase::defaultConnection);
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    }
    // A restore opens the file again the ordinary way.
    db.setConnectOptions();
    db.setDatabaseName(databasePath());
    return db;
}

localStore::fileState localStore::stateOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return info.isSymLink() ? fileState::unreadable : fileState::missing;
    if (info.isDir())
        return fileState::folder;
    if (!info.isFile())
        return fileState::notAFile;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fileState::unreadable;
    const QByteArray head = file.read(16);
    if (head.isEmpty())
        return fileState::empty;
    return head == QByteArray("SQLite format 3", 16) ? fileState::database : fileState::notDatabase;
}

storeProblem localStore::unusable(storeProblem::kind what, const QString &detail) const
{
    storeProblem problem(what, databasePath(), QString(), detail);
    if (restorable)
        problem.backup = backupPath();
    return problem;
}

storeProblem localStore::restoreBackup(QString *keptAs)
{
    backup.settle();
    if (!storeBackup::exists())
        return { storeProblem::kind::noBackup, backupPath() };
    connection().close();
    const storeProblem problem = storeBackup::putInPlace(databasePath(), keptAs);
    return problem ? problem : open();
}

sqlite3 *localStore::sqliteHandle(const QSqlDatabase &db)
{
    const QSqlDriver *driver = db.driver();
    const QVariant handle = driver ? driver->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

bool localStore::isBusy(const QSqlError &error)
{
    const int code = error.nativeErrorCode().toInt() & 0xff;
    return error.isValid() && (code == sqliteBusy || code == sqliteLocked);
}

storeProblem localStore::writeProblem(QSqlDatabase db)
{
    return problemOf(writeCheck(db), db);
}

storeProblem localStore::problemOf(const QSqlError &error, const QSqlDatabase &db)
{
    return writeProblemOf(error, folderPath(), databasePath(), systemErrorOf(db));
}

quint64 localStore::rowChanges()
{
    return changedRows.load(std::memory_order_relaxed);
}

QSqlDatabase localStore::database() const
{
    return QSqlDatabase::database(connectionName, false);
}

void localStore::sweepOrphans() const
{
    // On the GUI thread: another program's lock is not waited out for it,
    // and what it leaves the next sweep removes.
    const storeTransaction::briefWait wait(database());
    sweepOrphans(database());
}

void localStore::sweepOrphans(QSqlDatabase db)
{
    // A delete takes the file's write lock even when it removes nothing, and
    // at start the copy being taken holds the file: each runs only when a read
    // finds a row for it (or cannot tell).
    const auto sweep = [&db](const QString &table, const QString &orphaned) {
        QSqlQuery q(db);
        const bool read = q.exec(QStringLiteral("select 1 from %1 where %2 limit 1").arg(table, orphaned));
        if (read && !q.next())
            return;
        q.finish();
        q.exec(QStringLiteral("delete from %1 where %2;").arg(table, orphaned));
    };
    sweep(QStringLiteral("mark"), QStringLiteral("subscription_id not in (select rowid from subscription)"));
    sweep(QStringLiteral("show"), QStringLiteral("subscription_id not in (select rowid from subscription)"));
    sweep(QStringLiteral("network"), QStringLiteral("network.rowid not in (select network_id from show)"));
    // The shows the episodes belong to are read from the episode(show_id)
    // index, one seek per show rather than one step per episode.
    sweep(QStringLiteral("episode"),
        QStringLiteral("show_id in (with recursive ids(id) as (select min(show_id) from episode union all select "
                       "(select min(show_id) from episode where show_id > ids.id) from ids where ids.id is not null) "
                       "select id from ids where id is not null and id not in (select rowid from show))"));
}

threadConnection::threadConnection()
{
    static QAtomicInteger<quint64> counter;
    name = QStringLiteral("kestro-task-%1").arg(counter.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    const QString path = localStore::databasePath();
    const std::optional<fileAccess> access = accessTo(path);
    db.setDatabaseName(access ? access->name : path);
    if (access)
        db.setConnectOptions(access->options);
    // A file the store refused is opened by no connection: SQLite would take
    // a log beside it into it, or make an empty store where none is.
    if ((!access || access->open) && db.open()) {
        limitLog(db);
        countChanges(db);
    }
}

threadConnection::~threadConnection()
{
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

QSqlDatabase threadConnection::database() const
{
    return QSqlDatabase::database(name, false);
}

bool localStore::keepsLog(QSqlDatabase db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next() && q.value(0).toString() == QLatin1String("wal");
}
