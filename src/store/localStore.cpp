// SPDX-License-Identifier: GPL-3.0-or-later
#include "localStore.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <unistd.h>

#include "store/showNames.h"

// The time the start of the program is given before the start copy is read
// through, a wait that closing the store cuts short.
class startGate
{
public:
    void wait()
    {
        std::unique_lock<std::mutex> held(lock);
        cut.wait_for(held, startTime, [this] { return over; });
    }
    void end()
    {
        {
            const std::lock_guard<std::mutex> held(lock);
            over = true;
        }
        cut.notify_all();
    }

private:
    static constexpr std::chrono::milliseconds startTime { 1000 };
    std::mutex lock;
    std::condition_variable cut;
    bool over = false;
};

namespace {

// A default as the insert spells it: text quoted, a number bare.
QString insertLiteral(const settingDeclaration &row)
{
    if (row.storedAsNumber)
        return row.defaultText;
    return QLatin1Char('\'') + row.defaultText + QLatin1Char('\'');
}

// Why the data folder could not be made, in words a user can act on.
QString folderProblem(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return QStringLiteral("a file of that name is in the way.");
    const QFileInfo home(info.absolutePath());
    if (!home.exists())
        return QStringLiteral("the home folder %1 does not exist.").arg(QDir::toNativeSeparators(home.filePath()));
    if (!home.isWritable())
        return QStringLiteral("the home folder %1 is not writable.").arg(QDir::toNativeSeparators(home.filePath()));
    return QStringLiteral("the system refused.");
}

// SQLite's primary result codes, as the driver passes them on.
constexpr int sqlitePerm = 3;
constexpr int sqliteBusy = 5;
constexpr int sqliteLocked = 6;
constexpr int sqliteReadOnly = 8;
constexpr int sqliteFull = 13;
constexpr int sqliteCorrupt = 11;
constexpr int sqliteCantOpen = 14;
constexpr int sqliteNotADatabase = 26;

// Runs `statement`, a step of a transaction, on `q`; when it fails, rolls
// the transaction back and tells why.
QSqlError transactionStep(QSqlQuery &q, const char *statement)
{
    if (q.exec(QLatin1String(statement)))
        return QSqlError();
    const QSqlError error = q.lastError();
    q.exec(QStringLiteral("ROLLBACK"));
    return error;
}

// A write that needs a fresh page and changes the schema page, undone within
// the transaction it opens. Even rolled back it has taken the write lock,
// read the schema and written the journal beside the file.
QSqlError beginWriteCheck(QSqlQuery &q)
{
    for (const char *statement :
        { "BEGIN IMMEDIATE", "CREATE TABLE kestro_write_check (x)", "DROP TABLE kestro_write_check" }) {
        const QSqlError error = transactionStep(q, statement);
        if (error.isValid())
            return error;
    }
    return QSqlError();
}

// The write check committed, so a store that passes has really been written.
QSqlError writeCheck(QSqlDatabase db)
{
    QSqlQuery q(db);
    const QSqlError error = beginWriteCheck(q);
    return error.isValid() ? error : transactionStep(q, "COMMIT");
}

// Adds a nullable column unless the table has it already. Names are our own.
void addColumn(QSqlDatabase db, const QString &table, const QString &column, const QString &type)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("pragma table_info(%1)").arg(table));
    while (q.next()) {
        if (q.value(1).toString() == column)
            return;
    }
    q.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, type));
}

// The copy must be on the disk before it takes the old one's name.
bool syncToDisk(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && ::fsync(file.handle()) == 0;
}

// An error of SQLite's own code `code`, as the driver would have told it.
QSqlError sqliteError(int code, const QString &text)
{
    return QSqlError(text, QString(), QSqlError::StatementError, QString::number(code));
}

// `path` followed by the time, and a count should that name be taken.
QString datedName(const QString &path)
{
    const QString dated = path + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString name = dated;
    for (int k = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++k)
        name = dated + QStringLiteral("-%1").arg(k);
    return name;
}

// A failure to use the store names the copy to go back to, when there is one.
QString withCopyNote(const QString &problem)
{
    if (!localStore::backupExists())
        return problem;
    return problem
        + QStringLiteral("\n\nA copy of the database from an earlier start is kept at %1.")
              .arg(localStore::backupPath());
}

// How many subscriptions the database at `path` holds, -1 when it cannot tell.
qint64 subscriptionsIn(const QString &path)
{
    if (!QFileInfo::exists(path))
        return -1;
    sqlite3 *db = nullptr;
    sqlite3_stmt *q = nullptr;
    qint64 count = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "select count(*) from subscription", -1, &q, nullptr) == SQLITE_OK
        && sqlite3_step(q) == SQLITE_ROW)
        count = sqlite3_column_int64(q, 0);
    sqlite3_finalize(q);
    sqlite3_close(db);
    return count;
}

void warnCopyKept(const QString &copy, const QSqlError &error)
{
    qWarning("The backup copy %s was kept as it was: %s", qPrintable(copy), qPrintable(error.text()));
}

// SQLite's online backup of `source` into the new file `part`, page by page.
int backupPages(sqlite3 *source, const QString &part)
{
    sqlite3 *target = nullptr;
    int code = sqlite3_open_v2(
        QFile::encodeName(part).constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The copy is trusted only once it has been read through and synced whole,
    // so it needs no journal or syncs of its own.
    if (code == SQLITE_OK)
        code = sqlite3_exec(target, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    if (code == SQLITE_OK) {
        sqlite3_backup *backup = sqlite3_backup_init(target, "main", source, "main");
        if (!backup) {
            code = sqlite3_errcode(target);
        } else {
            const int stepped = sqlite3_backup_step(backup, -1);
            const int finished = sqlite3_backup_finish(backup);
            code = stepped == SQLITE_DONE ? finished : stepped;
        }
    }
    // The pages keep a WAL source's format; the copy is to be read alone.
    if (code == SQLITE_OK)
        code = sqlite3_exec(target, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_close(target);
    return code;
}

// Copies the file under `source`, which holds a read transaction, to `part`
// as it is on the disk, read through SQLite's own handle of it: a descriptor
// of our own, once closed, would drop the locks SQLite holds on the file. A
// file in WAL mode is not whole without its log, so that one is copied page
// by page instead.
int copyFile(sqlite3 *source, const QString &part)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(source, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return backupPages(source, part);
    sqlite3_int64 size = 0;
    char header[100] = {};
    int code = file->pMethods->xFileSize(file, &size);
    if (code == SQLITE_OK && size >= qint64(sizeof header))
        code = file->pMethods->xRead(file, header, sizeof header, 0);
    // Byte 18 is the file format: 2 for WAL.
    if (code == SQLITE_OK && header[18] == 2)
        return backupPages(source, part);
    QFile out(part);
    if (code == SQLITE_OK && !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        code = SQLITE_CANTOPEN;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (sqlite3_int64 at = 0; code == SQLITE_OK && at < size; at += buffer.size()) {
        const int amount = int(qMin<sqlite3_int64>(buffer.size(), size - at));
        code = file->pMethods->xRead(file, buffer.data(), amount, at);
        if (code == SQLITE_OK && out.write(buffer.constData(), amount) != amount)
            code = SQLITE_IOERR;
    }
    return code;
}

// A read transaction on `source` holds the file as it is, a journal a crash
// left rolled back first, until copyHeldFile() ends it.
int holdFile(sqlite3 *source)
{
    return sqlite3_exec(source, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
}

// Copies the file `source` holds to `part` and lets it go; `code` is what
// holding it gave.
int copyHeldFile(sqlite3 *source, int code, const QString &part)
{
    if (code == SQLITE_OK)
        code = copyFile(source, part);
    sqlite3_exec(source, code == SQLITE_OK ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        QFile::remove(part);
    return code;
}

QSqlError copyError(int code)
{
    return code == SQLITE_OK ? QSqlError() : sqliteError(code, QString::fromUtf8(sqlite3_errstr(code)));
}

// Run on a thread of its own: copies the file `source` holds to `part`, lets
// the file go and closes `source`, then puts the copy in place as `copy` when
// it reads through sound. `checked` gets the rows of that check.
void keepHeldCopy(sqlite3 *source, const QString &copy, const QString &part, std::promise<void> letGo,
    std::promise<std::optional<QStringList>> checked, std::shared_ptr<startGate> checkWait)
{
    const int code = copyHeldFile(source, SQLITE_OK, part);
    sqlite3_close(source);
    letGo.set_value();
    // Reading the copy through takes a while on a large store, and nothing
    // the start writes reaches it: it waits for the start to be over rather
    // than compete with it for the processor.
    checkWait->wait();
    std::optional<QStringList> rows;
    const QSqlError kept = code != SQLITE_OK ? copyError(code) : localStore::finishBackup(part, copy, &rows);
    checked.set_value(rows);
    if (kept.isValid())
        warnCopyKept(copy, kept);
}

// How long the Qt driver waits out another connection's lock.
constexpr int busyTimeout = 5000;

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
    sqlite3_busy_timeout(handle, busyTimeout);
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
    settleBackup();
    if (!connectionName.isNull()) {
        QSqlDatabase::database(connectionName, false).close();
        QSqlDatabase::removeDatabase(connectionName);
    }
}

void localStore::settleBackup()
{
    if (checkWait)
        checkWait->end();
    if (backupCheck.joinable())
        backupCheck.join();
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

QString localStore::open()
{
    QString problem;
    const QString folder = folderPath();
    if (!QDir().mkdir(folder) && !QDir(folder).exists())
        problem = QStringLiteral("The folder %1 could not be created: %2").arg(folder, folderProblem(folder));

    // Only a database is worth a copy; an empty file must not replace a good
    // copy, and one the copy could stand in for is not opened at all: SQLite
    // would take it for a new store and the next start's copy would be of that.
    restorable = false;
    const fileState state = stateOf(databasePath());
    const bool hasData = state == fileState::database;
    QSqlDatabase db = connection();
    if (problem.isEmpty() && state != fileState::missing && !hasData && (state != fileState::empty || backupExists())) {
        restorable = backupExists();
        return unusableText(state, databasePath(), backupPath(), restorable);
    }
    if (!db.open() && problem.isEmpty())
        problem = QStringLiteral("The database %1 could not be opened: %2").arg(databasePath(), db.lastError().text());
    if (!problem.isEmpty())
        return withCopyNote(problem);

    // The copy comes before anything at start changes the file: a second
    // connection holds the file in a read transaction, and a thread copies it
    // from there and lets it go. Writes of this connection wait for that; the
    // write check below, rolled back, takes no lock that does.
    QSqlError error;
    std::promise<void> letGo;
    std::future<void> released = letGo.get_future();
    std::promise<std::optional<QStringList>> checked;
    checkOfCopy = checked.get_future().share();
    bool copying = false;
    if (hasData) {
        const QString copy = backupPath();
        const QString part = copy + QStringLiteral(".part");
        QFile::remove(part); // left by a start that died half-way
        sqlite3 *source = nullptr;
        int code
            = sqlite3_open_v2(QFile::encodeName(databasePath()).constData(), &source, SQLITE_OPEN_READWRITE, nullptr);
        if (code == SQLITE_OK) {
            sqlite3_busy_timeout(source, busyTimeout);
            code = holdFile(source);
        }
        error = copyError(code);
        if (error.isValid()) {
            sqlite3_close(source);
            warnCopyKept(copy, error);
        } else {
            settleBackup();
            checkWait = std::make_shared<startGate>();
            backupCheck
                = std::thread(keepHeldCopy, source, copy, part, std::move(letGo), std::move(checked), checkWait);
            copying = true;
        }
        // A lock is told at once rather than waited out twice; anything else
        // the write below tells in its own words.
        if (!isBusy(error))
            error = QSqlError();
    }
    if (!copying) {
        letGo.set_value();
        checked.set_value(std::nullopt);
    }
    // SQLite opens lazily: a file that is not a database, or one we may not
    // write, only shows itself at the first statement, so make a real write.
    // What the store lacks (all of it at a first start; a table, index,
    // column or setting an older program or a user removed) is added in the
    // same transaction. With nothing added the transaction is rolled back:
    // nothing reaches the file and nothing is synced.
    if (!error.isValid()) {
        QSqlQuery q(db);
        error = beginWriteCheck(q);
        if (!error.isValid()) {
            const QString before = changeMarks(db);
            createTables(db);
            insertDefaults(db);
            const QString after = changeMarks(db);
            // A statement that failed hard ended the transaction: what it
            // would have added is missing, as it always was when that failed.
            sqlite3 *handle = sqliteHandle(db);
            if (handle && sqlite3_get_autocommit(handle))
                return QString();
            const bool added = !hasData || before.isNull() || after != before;
            if (added)
                released.wait();
            error = transactionStep(q, added ? "COMMIT" : "ROLLBACK");
        }
    }
    if (!error.isValid()) {
        keepLog(db, released);
        return QString();
    }
    // A file another program holds locked would stall every later statement
    // for the busy time-out; carry on without it.
    if (isBusy(error))
        db.close();
    const int code = error.nativeErrorCode().toInt() & 0xff;
    if (code == sqliteCorrupt || code == sqliteNotADatabase) {
        db.close();
        restorable = backupExists();
        return unusableText(fileState::damaged, databasePath(), backupPath(), restorable, error.text());
    }
    return withCopyNote(writeProblemText(error, folder, databasePath()));
}

QSqlDatabase localStore::connection()
{
    if (!connectionName.isNull())
        return QSqlDatabase::database(connectionName, false);
    connectionName = QLatin1String(QSqlDatabase::defaultConnection);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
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

bool localStore::backupExists()
{
    const QFileInfo copy(backupPath());
    return copy.isFile() && copy.size() > 0;
}

QString localStore::unusableText(
    fileState state, const QString &file, const QString &backup, bool backupExists, const QString &detail)
{
    QString why;
    switch (state) {
    case fileState::empty:
        why = QStringLiteral("the file is empty");
        break;
    case fileState::folder:
        why = QStringLiteral("it is a folder, not a file");
        break;
    case fileState::notAFile:
        why = QStringLiteral("it is not a plain file");
        break;
    case fileState::unreadable:
        why = QStringLiteral("it cannot be read");
        break;
    case fileState::notDatabase:
        why = QStringLiteral("it is not a database");
        break;
    default:
        why = detail.isEmpty() ? QStringLiteral("it is damaged") : QStringLiteral("it is damaged (%1)").arg(detail);
        break;
    }
    QString text = QStringLiteral("The database %1 could not be used: %2.").arg(file, why);
    if (backupExists) {
        text += QStringLiteral("\n\nKestro keeps a copy of it from an earlier start at %1. Choose Restore Backup to "
                               "put that copy back; what is at %2 now is kept beside it under a name ending in "
                               "\".damaged-\" and the time. Or exit Kestro, move %2 aside and copy %1 in its place.")
                    .arg(backup, file);
    } else {
        text += QStringLiteral("\n\nThere is no backup copy to go back to. Exit Kestro, move %1 aside (or remove it) "
                               "and start Kestro again to begin with an empty store.")
                    .arg(file);
    }
    return text;
}

QString localStore::restoreBackup(QString *keptAs)
{
    settleBackup();
    const QString file = databasePath();
    const QString copy = backupPath();
    if (!backupExists())
        return QStringLiteral("There is no backup copy at %1.").arg(copy);
    connection().close();
    const QString aside = datedName(file + QStringLiteral(".damaged-"));
    // A journal beside the file is the file's: left there, SQLite would play
    // it into the copy.
    for (const QString &suffix :
        { QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm") }) {
        const QFileInfo from(file + suffix);
        if (!from.exists() && !from.isSymLink())
            continue;
        if (std::rename(QFile::encodeName(file + suffix).constData(), QFile::encodeName(aside + suffix).constData())
            != 0) {
            return QStringLiteral("%1 could not be moved aside to %2: %3")
                .arg(file + suffix, aside + suffix, QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(copy, part) || !syncToDisk(part)
        || std::rename(QFile::encodeName(part).constData(), QFile::encodeName(file).constData()) != 0) {
        QFile::remove(part);
        return QStringLiteral("The copy %1 could not be put in place as %2.").arg(copy, file);
    }
    if (keptAs)
        *keptAs = aside;
    return open();
}

QSqlError localStore::keepBackup(QSqlDatabase db)
{
    const QString copy = backupPath();
    const QString part = copy + QStringLiteral(".part");
    const QSqlError error = copyForBackup(db, part);
    return error.isValid() ? error : finishBackup(part, copy);
}

sqlite3 *localStore::sqliteHandle(const QSqlDatabase &db)
{
    const QSqlDriver *driver = db.driver();
    const QVariant handle = driver ? driver->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

QSqlError localStore::copyForBackup(QSqlDatabase db, const QString &part)
{
    QFile::remove(part); // left by a start that died half-way
    sqlite3 *source = sqliteHandle(db);
    if (!source)
        return QSqlError(QStringLiteral("The database is not open."), QString(), QSqlError::ConnectionError);
    return copyError(copyHeldFile(source, holdFile(source), part));
}

QSqlError localStore::finishBackup(const QString &part, const QString &copy, std::optional<QStringList> *rows)
{
    // The pages are copied as they are, damaged ones too: only a copy that
    // reads through whole may replace the last good one.
    QStringList findings;
    sqlite3 *db = nullptr;
    sqlite3_stmt *q = nullptr;
    int code = sqlite3_open_v2(QFile::encodeName(part).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (code == SQLITE_OK)
        code = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &q, nullptr);
    while (code == SQLITE_OK) {
        const int stepped = sqlite3_step(q);
        if (stepped == SQLITE_ROW)
            findings << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q, 0)));
        else
            code = stepped;
    }
    QSqlError error;
    if (code == SQLITE_DONE && rows)
        *rows = findings;
    if (code != SQLITE_DONE)
        error = sqliteError(code, QString::fromUtf8(sqlite3_errmsg(db)));
    else if (findings != QStringList { QStringLiteral("ok") })
        error = sqliteError(SQLITE_CORRUPT, findingsOf(findings).mid(0, 3).join(QStringLiteral("; ")));
    sqlite3_finalize(q);
    sqlite3_close(db);
    if (error.isValid()) {
        QFile::remove(part);
        return error;
    }
    // A file that lost most of the subscriptions the last copy holds was most
    // likely emptied or replaced by mistake: that copy is kept too.
    const qint64 before = subscriptionsIn(copy);
    if (before > 0 && subscriptionsIn(part) * 2 < before) {
        const QString older = datedName(copy + QLatin1Char('.'));
        if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(older).constData()) != 0) {
            QFile::remove(part);
            return QSqlError(QStringLiteral("The older copy could not be kept as %1.").arg(older), QString(),
                QSqlError::UnknownError);
        }
    }
    if (!syncToDisk(part)
        || std::rename(QFile::encodeName(part).constData(), QFile::encodeName(copy).constData()) != 0) {
        QFile::remove(part);
        return QSqlError(QStringLiteral("The copy could not be put in place."), QString(), QSqlError::UnknownError);
    }
    return QSqlError();
}

QStringList localStore::findingsOf(const QStringList &rows)
{
    if (rows == QStringList { QStringLiteral("ok") })
        return {};
    if (rows.isEmpty())
        return { QStringLiteral("the check gave no answer") };
    // SQLite puts every problem it finds in one database into one row, a line
    // each, under a heading that names the database: one finding per line.
    QStringList findings;
    for (const QString &row : rows) {
        for (const QString &line : row.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (!line.startsWith(QLatin1String("*** in database ")))
                findings << line;
        }
    }
    return findings.isEmpty() ? rows : findings;
}

bool localStore::isBusy(const QSqlError &error)
{
    const int code = error.nativeErrorCode().toInt() & 0xff;
    return error.isValid() && (code == sqliteBusy || code == sqliteLocked);
}

QString localStore::writeProblem(QSqlDatabase db)
{
    return writeProblemText(writeCheck(db), folderPath(), databasePath());
}

QString localStore::writeProblemText(const QSqlError &error, const QString &folder, const QString &file)
{
    if (!error.isValid())
        return QString();
    switch (error.nativeErrorCode().toInt() & 0xff) {
    case sqliteFull:
        return QStringLiteral(
            "The disk that holds the database %1 is full. Free some space there and start Kestro again.")
            .arg(file);
    case sqliteBusy:
    case sqliteLocked:
        return QStringLiteral(
            "The database %1 is locked by another program. Close that program and start Kestro again.")
            .arg(file);
    case sqlitePerm:
    case sqliteReadOnly:
    case sqliteCantOpen:
        if (!QFileInfo(folder).isWritable()) {
            return QStringLiteral("The folder %1 is read-only, so the database %2 cannot be changed. Make the folder "
                                  "writable for your user.")
                .arg(folder, file);
        }
        if (!QFileInfo(file).isWritable()) {
            return QStringLiteral("The database %1 is read-only. Make the file writable for your user.").arg(file);
        }
        break;
    default:
        break;
    }
    return QStringLiteral("The database %1 could not be used: %2").arg(file, error.text());
}

void localStore::createTables(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS episode (show_id INTEGER NOT NULL, no TEXT NOT NULL, "
                          "name TEXT NOT NULL, summary TEXT NOT NULL, date DATETIME NOT NULL, "
                          "airFrom DATETIME NOT NULL, airTo DATETIME NOT NULL, mask INTEGER NOT NULL, "
                          "converted BOOL NOT NULL, announced BOOL DEFAULT 'false')"));
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS network (name TEXT, country TEXT, timezone TEXT)"));
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS settings (name PRIMARY KEY NOT NULL, value)"));
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS show (subscription_id INT NOT NULL, network_id NOT NULL, "
                          "airtime NOT NULL, runtime NOT NULL)"));
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS subscription (name TEXT PRIMARY KEY NOT NULL, "
                          "lastCached DATETIME DEFAULT '1900-01-01' NOT NULL)"));
    // Added later: a guarded ALTER keeps older files readable, and older
    // programs read the new ones, as the columns may be null.
    addColumn(db, QStringLiteral("subscription"), QStringLiteral("tvmaze_id"), QStringLiteral("INTEGER"));
    addColumn(db, QStringLiteral("network"), QStringLiteral("guide_zone"), QStringLiteral("TEXT"));
    // A show's air-time offset in minutes, and a converted episode's instant,
    // from which its local columns are worked out again (store/airTimes.h).
    addColumn(db, QStringLiteral("subscription"), QStringLiteral("air_offset"), QStringLiteral("INTEGER"));
    addColumn(db, QStringLiteral("episode"), QStringLiteral("air_utc"), QStringLiteral("INTEGER"));
    // The schedule looks episodes up by date and by show; the sweep and the
    // joins look shows up by subscription and networks by name.
    q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS episode_show ON episode (show_id)"));
    q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS show_subscription ON show (subscription_id)"));
    q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS network_name ON network (name)"));
    createTimeIndexes(db);
    // Converted rows an older program stored without their instant: at most a
    // few, found at every start without reading the whole table.
    q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS episode_without_instant ON episode (converted) WHERE "
                          "converted = 'true' AND air_utc IS NULL"));
}

namespace {

// By date for the schedule; by start or end moment for the minute tick.
constexpr std::array<std::pair<const char *, const char *>, 3> timeIndexes { {
    { "episode_date", "episode (date)" },
    { "episode_start", "episode (date || ' ' || airFrom)" },
    { "episode_end", "episode (date || ' ' || airTo)" },
} };

} // namespace

bool localStore::createTimeIndexes(QSqlDatabase db)
{
    QSqlQuery q(db);
    for (const auto &[name, on] : timeIndexes) {
        if (!q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2").arg(QLatin1String(name), QLatin1String(on))))
            return false;
    }
    return true;
}

bool localStore::dropTimeIndexes(QSqlDatabase db)
{
    QSqlQuery q(db);
    for (const auto &index : timeIndexes) {
        if (!q.exec(QStringLiteral("DROP INDEX IF EXISTS ") + QLatin1String(index.first)))
            return false;
    }
    return true;
}

void localStore::insertDefaults(QSqlDatabase db)
{
    QSqlQuery q(db);
    // In the table's order at every start; an existing row keeps its value.
    for (const settingDeclaration &row : settingsTable::all())
        q.exec(QStringLiteral("INSERT INTO \"settings\" VALUES('%1',%2);").arg(row.name, insertLiteral(row)));
}

QSqlDatabase localStore::database() const
{
    return QSqlDatabase::database(connectionName, false);
}

QVariant localStore::readSetting(const QString &name) const
{
    // Setting names are spelled into the statement text; only our own may get there.
    if (!settingsTable::isSettingName(name))
        return {};
    QSqlQuery q(database());
    q.exec(QStringLiteral("select value from settings where name = '%1'").arg(name));
    return q.next() ? q.value(0) : QVariant();
}

bool localStore::readBool(const QString &name) const
{
    return readSetting(name).toBool();
}

int localStore::readInt(const QString &name) const
{
    return readSetting(name).toInt();
}

QString localStore::readText(const QString &name) const
{
    return readSetting(name).toString();
}

namespace {

// SQLite's driver binds a bool as 1/0; the store keeps "true"/"false".
QVariant storedValue(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool ? QVariant(storedForms::boolText(value.toBool())) : value;
}

} // namespace

void localStore::writeSetting(const QString &name, const QVariant &value) const
{
    QSqlQuery q(database());
    q.prepare(QStringLiteral("update settings set value = ? where name = ?"));
    q.addBindValue(storedValue(value));
    q.addBindValue(name);
    q.exec();
}

void localStore::writeSettings(const QStringList &names, const QVariantList &values) const
{
    QSqlQuery q(database());
    q.prepare(QStringLiteral("update settings set value = ? where name = ?"));
    QVariantList stored;
    stored.reserve(values.size());
    for (const QVariant &value : values)
        stored << storedValue(value);
    q.addBindValue(stored);
    q.addBindValue(QVariantList(names.cbegin(), names.cend()));
    q.execBatch();
}

QVariantMap localStore::settingRows(QSqlDatabase db, const QStringList &names)
{
    QVariantMap rows;
    QSqlQuery q(db);
    for (const QString &name : names) {
        if (!settingsTable::isSettingName(name))
            continue;
        q.exec(QStringLiteral("select value from settings where name  = '%1'").arg(name));
        if (q.next())
            rows.insert(name, q.value(0));
    }
    return rows;
}

void localStore::sweepOrphans() const
{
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
    db.setDatabaseName(localStore::databasePath());
    if (db.open())
        limitLog(db);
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

namespace {

QVector<localStore::subscriptionRef> subscriptionRefs(QSqlQuery &q)
{
    QVector<localStore::subscriptionRef> found;
    while (q.next())
        found.append({ q.value(0).toInt(), q.value(1).toString() });
    return found;
}

QStringList firstColumn(QSqlQuery &q)
{
    QStringList values;
    while (q.next())
        values << q.value(0).toString();
    return values;
}

const QString showNamesStatement
    = QStringLiteral("select distinct subscription.name from network, show, subscription           where "
                     "network.rowid=show.network_id and show.subscription_id = subscription.rowid");

} // namespace

int localStore::subscriptionCount(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select count(name) from subscription;"));
    return q.next() ? q.value(0).toInt() : 0;
}

int localStore::staleCount(QSqlDatabase db, const QDateTime &threshold)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select count(rowid) from subscription where lastCached <= ?"));
    q.addBindValue(storedForms::cachedText(threshold));
    q.exec();
    return q.next() ? q.value(0).toInt() : 0;
}

QVector<localStore::subscriptionRef> localStore::staleSubscriptions(QSqlDatabase db, const QDateTime &threshold)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select rowid, name from subscription where lastCached <= ?"));
    q.addBindValue(storedForms::cachedText(threshold));
    q.exec();
    return subscriptionRefs(q);
}

QString localStore::oldestCached(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select lastCached from subscription order by lastCached asc"));
    return q.next() ? q.value(0).toString() : QString();
}

QVector<localStore::subscriptionRef> localStore::subscriptionsByName(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select rowid, name from subscription order by name"));
    return subscriptionRefs(q);
}

QVector<localStore::subscriptionRef> localStore::allSubscriptions(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select rowid, name from subscription"));
    return subscriptionRefs(q);
}

QStringList localStore::subscriptionNames(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select distinct name from subscription order by name;"));
    return firstColumn(q);
}

bool localStore::isSubscribed(QSqlDatabase db, const QString &name)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select count(rowid) from subscription where name = ?"));
    q.addBindValue(name);
    q.exec();
    return q.next() && q.value(0).toInt() != 0;
}

bool localStore::addSubscription(QSqlDatabase db, const QString &name)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into subscription (name) values (?)"));
    q.addBindValue(name);
    return q.exec();
}

void localStore::removeSubscription(QSqlDatabase db, const QString &name)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("delete from subscription where name = ?;"));
    q.addBindValue(name);
    q.exec();
}

void localStore::removeAllSubscriptions(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("delete from subscription"));
}

void localStore::mergeSubscriptions(QSqlDatabase db, const QStringList &names)
{
    if (names.isEmpty())
        return;
    // One transaction: a file of thousands of names is one write, not thousands.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return;
    q.exec(addNewSubscriptions(db, names) ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
}

bool localStore::addNewSubscriptions(QSqlDatabase db, const QStringList &names)
{
    if (names.isEmpty())
        return true;
    const QVariantList values(names.cbegin(), names.cend());
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "insert into subscription (name) select ? where not exists (select 1 from subscription where name = ?);"));
    q.addBindValue(values);
    q.addBindValue(values);
    return q.execBatch();
}

bool localStore::recordCached(QSqlDatabase db, int subId, const QDateTime &when, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update subscription set lastCached=? where rowid = ?"));
    q.addBindValue(storedForms::cachedText(when));
    q.addBindValue(subId);
    if (q.exec())
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

void localStore::markAllStale(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("update subscription set lastCached = '1900-01-01'"));
}

bool localStore::addSubscription(QSqlDatabase db, const QString &name, const QString &showKey)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into subscription (name, tvmaze_id) values (?, ?)"));
    q.addBindValue(name);
    q.addBindValue(showKey.isEmpty() ? QVariant() : QVariant(showKey.toLongLong()));
    return q.exec();
}

void localStore::rememberShowKey(QSqlDatabase db, int subId, const QString &showKey)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update subscription set tvmaze_id = ? where rowid = ?"));
    q.addBindValue(showKey.toLongLong());
    q.addBindValue(subId);
    q.exec();
}

namespace {

const QString rememberedColumns
    = QStringLiteral("select s.rowid, s.name, s.lastCached, s.tvmaze_id, show.rowid, show.airtime, show.runtime, "
                     "n.timezone, n.guide_zone from subscription as s left join show on show.subscription_id = "
                     "s.rowid left join network as n on n.rowid = show.network_id ");

QVector<localStore::rememberedShow> rememberedRows(QSqlQuery &q)
{
    QVector<localStore::rememberedShow> found;
    while (q.next()) {
        const qint64 key = q.value(3).toLongLong();
        found.append({ q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
            key > 0 ? QString::number(key) : QString(), q.value(4).toInt(), q.value(5).toString(), q.value(6).toInt(),
            q.value(7).toString(), q.value(8).toString() });
    }
    return found;
}

} // namespace

QVector<localStore::rememberedShow> localStore::staleShowsAfter(
    QSqlDatabase db, const QDateTime &threshold, int afterId, int limit)
{
    QSqlQuery q(db);
    q.prepare(rememberedColumns + QStringLiteral("where s.lastCached <= ? and s.rowid > ? order by s.rowid limit ?"));
    q.addBindValue(storedForms::cachedText(threshold));
    q.addBindValue(afterId);
    q.addBindValue(limit);
    q.exec();
    return rememberedRows(q);
}

QVector<localStore::rememberedShow> localStore::showsByNameAfter(QSqlDatabase db, const QString &afterName, int limit)
{
    QSqlQuery q(db);
    // Two statements, so that each reads the name's index.
    const QString after = afterName.isNull() ? QString() : QStringLiteral("where s.name > ? ");
    q.prepare(rememberedColumns + after + QStringLiteral("order by s.name limit ?"));
    if (!afterName.isNull())
        q.addBindValue(afterName);
    q.addBindValue(limit);
    q.exec();
    return rememberedRows(q);
}

QString localStore::oldestRememberedCached(QSqlDatabase db, const QDateTime &threshold)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select min(s.lastCached) from subscription as s join show on show.subscription_id = "
                             "s.rowid where s.lastCached <= ? and s.lastCached <> ? and s.tvmaze_id > 0"));
    q.addBindValue(storedForms::cachedText(threshold));
    q.addBindValue(storedForms::neverCached);
    q.exec();
    return q.next() ? q.value(0).toString() : QString();
}

localStore::recordedShow localStore::recordShow(QSqlDatabase db, int subId, const QString &networkName,
    const QString &country, const QString &zone, const QString &airtime, int runtime)
{
    recordedShow recorded;
    QSqlQuery q(db);
    // A show the guide gives neither a network nor a web channel stays on the
    // network it had, so it keeps a row to be listed under; a new one gets a
    // placeholder.
    QString name = networkName;
    bool known = false;
    if (name.trimmed().isEmpty()) {
        q.prepare(QStringLiteral("select network.name from show, network where show.network_id = network.rowid and "
                                 "show.subscription_id = ? and network.name is not null and network.name != '' "
                                 "limit 1"));
        q.addBindValue(subId);
        q.exec();
        known = q.next();
        name = known ? q.value(0).toString() : noNetwork();
        q.finish();
    }
    if (!known) {
        q.prepare(QStringLiteral("update network set name = ?, country = ? where name = ?"));
        q.addBindValue(name);
        q.addBindValue(country);
        q.addBindValue(name);
        q.exec();
    }
    // A network that exists keeps its zone, which the user may have chosen.
    if (!known && q.numRowsAffected() < 1) {
        if (!zone.isEmpty()) {
            q.prepare(QStringLiteral("insert into network (name,country,timezone) values (?,?,?)"));
            q.addBindValue(name);
            q.addBindValue(country);
            q.addBindValue(zone);
        } else {
            q.prepare(QStringLiteral("insert into network (name,country,timezone) values (?,?,(select value "
                                     "from settings where name = 'default_timezone'))"));
            q.addBindValue(name);
            q.addBindValue(country);
        }
        q.exec();
    }

    q.prepare(QStringLiteral("select rowid, timezone from network where name = ? limit 1;"));
    q.addBindValue(name);
    q.exec();
    int networkId = 0;
    if (q.next()) {
        networkId = q.value(0).toInt();
        recorded.zone = q.value(1).toString();
    }
    q.finish();

    q.prepare(QStringLiteral("update show set network_id = ?, airtime = ?, runtime = ? where subscription_id = ?;"));
    q.addBindValue(networkId);
    q.addBindValue(airtime);
    q.addBindValue(runtime);
    q.addBindValue(subId);
    q.exec();
    if (q.numRowsAffected() < 1) {
        q.prepare(QStringLiteral("insert into show (subscription_id, network_id, airtime, runtime)"
                                 "                       values (?, ?, ?, ?)"));
        q.addBindValue(subId);
        q.addBindValue(networkId);
        q.addBindValue(airtime);
        q.addBindValue(runtime);
        q.exec();
    }

    q.prepare(QStringLiteral("select rowid from show where subscription_id = ?;"));
    q.addBindValue(subId);
    q.exec();
    if (q.next())
        recorded.showId = q.value(0).toInt();
    q.finish();
    return recorded;
}

void localStore::recordGuideZone(QSqlDatabase db, const QString &networkName, const QString &zone)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update network set guide_zone = ? where name = ?"));
    q.addBindValue(zone);
    q.addBindValue(networkName);
    q.exec();
}

QStringList localStore::networkCountries(QSqlDatabase db)
{
    // The guide writes country codes as it pleases; "us" and "US" are one
    // country. Networks without one (web channels) come last, as "".
    QSqlQuery q(db);
    q.exec(QStringLiteral("select distinct upper(coalesce(country, '')) as code from network order by code = '', "
                          "code;"));
    return firstColumn(q);
}

QVector<localStore::networkZone> localStore::countryNetworks(QSqlDatabase db, const QString &country)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "select name, timezone from network where upper(coalesce(country, '')) = upper(?) order by name;"));
    // A null text would bind as NULL, which equals nothing.
    q.addBindValue(country.isEmpty() ? QString::fromLatin1("", 0) : country);
    q.exec();
    QVector<networkZone> found;
    while (q.next())
        found.append({ q.value(0).toString(), q.value(1).toString() });
    return found;
}

std::optional<localStore::networkPlace> localStore::placeOfNetwork(QSqlDatabase db, const QString &name)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select upper(coalesce(country, '')), timezone from network where name = ?;"));
    q.addBindValue(name);
    q.exec();
    if (!q.next())
        return std::nullopt;
    return networkPlace { q.value(0).toString(), q.value(1).toString() };
}

void localStore::assignNetworkZone(QSqlDatabase db, const QString &network, const QString &zone)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update network set timezone = ? where name = ?"));
    q.addBindValue(zone);
    q.addBindValue(network);
    q.exec();
    q.prepare(QStringLiteral("update subscription set lastCached = '1900-01-01' where rowid in (select "
                             "subscription.rowid from show, network, subscription where network_id = network.rowid "
                             "and show.subscription_id = subscription.rowid and network.name = ?);"));
    q.addBindValue(network);
    q.exec();
}

bool localStore::replaceEpisodes(
    QSqlDatabase db, int showId, const QVector<storedEpisode> &rows, QString *error, const cachedMark &cached)
{
    QSqlQuery q(db);
    const auto failed = [&](QSqlQuery &statement) {
        if (error)
            *error = statement.lastError().text();
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    // IMMEDIATE: another writer between the delete and the inserts would
    // otherwise leave old and new rows mixed.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    q.prepare(QStringLiteral("delete from episode where show_id = ?"));
    q.addBindValue(showId);
    if (!q.exec())
        return failed(q);
    q.prepare(QStringLiteral("INSERT INTO episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted, "
                             "air_utc) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const storedEpisode &row : rows) {
        q.bindValue(0, showId);
        q.bindValue(1, row.no);
        q.bindValue(2, row.name);
        q.bindValue(3, row.summary);
        q.bindValue(4, row.date);
        q.bindValue(5, row.airFrom);
        q.bindValue(6, row.airTo);
        q.bindValue(7, row.mask);
        q.bindValue(8, storedForms::boolText(row.converted));
        q.bindValue(9, row.converted && row.airUtc ? QVariant(*row.airUtc) : QVariant());
        if (!q.exec())
            return failed(q);
    }
    q.finish();
    if (cached.subId > 0 && !recordCached(db, cached.subId, cached.at, error)) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    if (!q.exec(QStringLiteral("COMMIT")))
        return failed(q);
    return true;
}

QStringList localStore::networkNames(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select distinct name from network order by name;"));
    return firstColumn(q);
}

QStringList localStore::showNames(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(showNamesStatement);
    return firstColumn(q);
}

QStringList localStore::showNames(QSqlDatabase db, const QString &network)
{
    QSqlQuery q(db);
    q.prepare(showNamesStatement + QStringLiteral(" and network.name = ?;"));
    q.addBindValue(network);
    q.exec();
    return firstColumn(q);
}

QStringList localStore::trayEpisodes(QSqlDatabase db, const QDate &day)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "select subscription.name, e.no                  from episode as e, show, subscription, network as n "
        "                 where show.subscription_id=subscription.rowid and show.network_id = n.rowid and e.s"
        "how_id=show.rowid                                                                                   "
        "                         and date = ? order by e.airFrom, n.name, subscription.name, e.no, e.rowid"));
    q.addBindValue(storedForms::dateText(day));
    q.exec();
    QStringList entries;
    while (q.next())
        entries << ::showNames::shown(q.value(0).toString(), ::showNames::lineLength) + QStringLiteral(" [")
                + ::showNames::shown(q.value(1).toString(), ::showNames::lineLength) + QLatin1Char(']');
    return entries;
}

QVector<localStore::dueEpisode> localStore::dueEpisodes(
    QSqlDatabase db, bool before, const QString &from, const QString &to)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
                  "select e.rowid, su.name, e.no, n.name, e.airFrom, e.airTo from episode as e, show as s, subscription"
                  " as su,              network as n where e.show_id = s.rowid and s.subscription_id = su.rowid and n.r"
                  "owid = s.network_id                                                                                 "
                  "                   and e.announced = 'false' and e.converted='true' ")
        + (before ? QStringLiteral("and date || ' ' || airFrom between ? and ?")
                  // An end before the start is on the next day.
                  : QStringLiteral("and (case when airTo < airFrom then date(date, '+1 day') else date end) "
                                   "|| ' ' || airTo between ? and ?"))
        + QStringLiteral(" order by e.date || ' ' || e.airFrom, n.name, su.name, e.no, e.rowid"));
    q.addBindValue(from);
    q.addBindValue(to);
    q.exec();
    QVector<dueEpisode> due;
    while (q.next()) {
        due.append({ q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
            storedForms::parseTime(q.value(4).toString()), storedForms::parseTime(q.value(5).toString()) });
    }
    return due;
}

std::optional<localStore::upcomingEpisode> localStore::nextEpisode(QSqlDatabase db, const QDateTime &from)
{
    QSqlQuery q(db);
    // The start's expression is the one the episode_start index holds.
    q.prepare(QStringLiteral("select su.name, e.no, e.name, e.date, e.airFrom from episode as e, show as s, "
                             "subscription as su, network as n where e.show_id = s.rowid and s.subscription_id = "
                             "su.rowid and n.rowid = s.network_id and e.converted = 'true' and e.date || ' ' || "
                             "e.airFrom >= ? order by e.date || ' ' || e.airFrom, n.name, su.name, e.no, e.rowid "
                             "limit 1"));
    q.addBindValue(storedForms::momentText(from));
    if (!q.exec() || !q.next())
        return std::nullopt;
    return upcomingEpisode { q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
        storedForms::parseDate(q.value(3).toString()), storedForms::parseTime(q.value(4).toString()) };
}

void localStore::markAnnounced(QSqlDatabase db, const QVariantList &rowIds)
{
    if (rowIds.isEmpty())
        return;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update episode set announced = 'true' where rowid = ?"));
    q.addBindValue(rowIds);
    q.execBatch();
}

QString localStore::eachCalendarEpisode(
    QSqlDatabase db, const std::function<bool(const calendarFile::episodeBytes &)> &add)
{
    // By name, then as stored: the order the indexes walk in, so the rows
    // with their summaries are never sorted.
    static const char sql[] = "select s.name, n.name, e.no, e.name, e.summary, e.date, e.airFrom, e.airTo, e.mask, "
                              "e.converted from subscription as s cross join show cross join episode as e cross join "
                              "network as n where show.subscription_id = s.rowid and e.show_id = show.rowid and "
                              "show.network_id = n.rowid order by s.name, show.rowid, e.rowid";
    sqlite3 *handle = sqliteHandle(db);
    if (!handle)
        return db.lastError().text();
    sqlite3_stmt *q = nullptr;
    int code = sqlite3_prepare_v2(handle, sql, -1, &q, nullptr);
    // A cell's text is asked for before its length, as SQLite wants it.
    const auto bytes = [&q](int column) {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(q, column));
        return QByteArrayView(text, sqlite3_column_bytes(q, column));
    };
    static const QByteArray yes = storedForms::boolText(true).toUtf8();
    while (code == SQLITE_OK && (code = sqlite3_step(q)) == SQLITE_ROW) {
        const QByteArrayView show = bytes(0);
        const QByteArrayView network = bytes(1);
        const QByteArrayView no = bytes(2);
        const QByteArrayView title = bytes(3);
        const QByteArrayView summary = bytes(4);
        const QByteArrayView date = bytes(5);
        const QByteArrayView airFrom = bytes(6);
        const QByteArrayView airTo = bytes(7);
        const QByteArrayView converted = bytes(9);
        if (!add({ show, network, no, title, summary, date, airFrom, airTo, sqlite3_column_int(q, 8),
                converted == yes })) {
            code = SQLITE_DONE;
            break;
        }
        code = SQLITE_OK;
    }
    const QString problem = code == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_finalize(q);
    return problem;
}

bool localStore::keepsLog(QSqlDatabase db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next() && q.value(0).toString() == QLatin1String("wal");
}
