// SPDX-License-Identifier: GPL-3.0-or-later
#include "storeBackup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/localStore.h"
#include "store/privateFiles.h"
#include "tz/localZone.h"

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

// The copy must be on the disk before it takes the old one's name.
bool syncToDisk(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && ::fsync(file.handle()) == 0;
}

// A rename is on the disk once the folder that holds the names is.
void syncFolderOf(const QString &path)
{
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// Keeps what is at `file` under the new name `aside` too, leaving `file` in
// place: a second link, or else a copy. A folder or anything else that is
// neither linked nor copied is moved (it holds no store to lose). False,
// with errno set, when none of that could be done.
bool keepBeside(const QString &file, const QString &aside)
{
    const QByteArray from = QFile::encodeName(file);
    const QByteArray to = QFile::encodeName(aside);
    if (::link(from.constData(), to.constData()) == 0) {
        privateFiles::keepPrivate(aside);
        return true;
    }
    const QFileInfo info(file);
    if (info.isFile() && !info.isSymLink() && QFile::copy(file, aside)) {
        privateFiles::keepPrivate(aside);
        return true;
    }
    return std::rename(from.constData(), to.constData()) == 0;
}

// An error of SQLite's own code `code`, as the driver would have told it.
QSqlError sqliteError(int code, const QString &text)
{
    return QSqlError(text, QString(), QSqlError::StatementError, QString::number(code));
}

// `path` followed by the time, and a count should that name be taken.
QString datedName(const QString &path)
{
    const QString dated = path + localZone::computer().now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString name = dated;
    for (int k = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++k)
        name = dated + QStringLiteral("-%1").arg(k);
    return name;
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

// A file written this recently may be written again within the same tick
// of the file system's clock, keeping its time: its time tells nothing.
constexpr long long settleNs = 1000000000LL;

// The modification time of the file at `database` when no change of it waits
// in a log or a journal beside it and it was last written a while ago; none
// otherwise.
std::optional<timespec> settledTime(const QString &database)
{
    const QByteArray path = QFile::encodeName(database);
    struct stat file;
    struct stat beside;
    if (::stat(path.constData(), &file) != 0 || !S_ISREG(file.st_mode))
        return std::nullopt;
    if (::stat(QByteArray(path + "-wal").constData(), &beside) == 0 && beside.st_size > 0)
        return std::nullopt;
    if (::lstat(QByteArray(path + "-journal").constData(), &beside) == 0)
        return std::nullopt;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long age = (now.tv_sec - file.st_mtim.tv_sec) * 1000000000LL + (now.tv_nsec - file.st_mtim.tv_nsec);
    if (age < settleNs)
        return std::nullopt;
    return file.st_mtim;
}

// The copy at `copy` carries the time of the file it holds.
void markCopyOf(const QString &copy, const timespec &fileTime)
{
    const timespec times[2] = { { 0, UTIME_OMIT }, fileTime };
    ::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0);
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
// `fileTime` is the held file's settledTime().
void keepHeldCopy(sqlite3 *source, const QString &copy, const QString &part, std::optional<timespec> fileTime,
    std::promise<void> letGo, std::promise<std::optional<QStringList>> checked, std::shared_ptr<startGate> checkWait)
{
    const int code = copyHeldFile(source, SQLITE_OK, part);
    sqlite3_close(source);
    letGo.set_value();
    // Reading the copy through takes a while on a large store, and nothing
    // the start writes reaches it: it waits for the start to be over rather
    // than compete with it for the processor.
    checkWait->wait();
    std::optional<QStringList> rows;
    const QSqlError kept = code != SQLITE_OK ? copyError(code) : storeBackup::finish(part, copy, &rows);
    if (!kept.isValid() && fileTime)
        markCopyOf(copy, *fileTime);
    checked.set_value(rows);
    if (kept.isValid())
        warnCopyKept(copy, kept);
}

} // namespace

storeBackup::storeBackup() = default;

storeBackup::~storeBackup()
{
    settle();
}

bool storeBackup::exists()
{
    const QFileInfo copy(localStore::backupPath());
    return copy.isFile() && copy.size() > 0;
}

QSqlError storeBackup::keep(QSqlDatabase db)
{
    const QString copy = localStore::backupPath();
    const QString part = copy + QStringLiteral(".part");
    const QSqlError error = copyTo(db, part);
    return error.isValid() ? error : finish(part, copy);
}

QSqlError storeBackup::copyTo(QSqlDatabase db, const QString &part)
{
    QFile::remove(part); // left by a start that died half-way
    sqlite3 *source = localStore::sqliteHandle(db);
    if (!source)
        return QSqlError(QCoreApplication::translate("storeBackup", "The database is not open."), QString(),
            QSqlError::ConnectionError);
    return copyError(copyHeldFile(source, holdFile(source), part));
}

QSqlError storeBackup::finish(const QString &part, const QString &copy, std::optional<QStringList> *rows)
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
            return QSqlError(
                QCoreApplication::translate("storeBackup", "The older copy could not be kept as %1.").arg(older),
                QString(), QSqlError::UnknownError);
        }
    }
    privateFiles::keepPrivate(part);
    if (!syncToDisk(part)
        || std::rename(QFile::encodeName(part).constData(), QFile::encodeName(copy).constData()) != 0) {
        QFile::remove(part);
        return QSqlError(QCoreApplication::translate("storeBackup", "The copy could not be put in place."), QString(),
            QSqlError::UnknownError);
    }
    return QSqlError();
}

QStringList storeBackup::findingsOf(const QStringList &rows)
{
    if (rows == QStringList { QStringLiteral("ok") })
        return {};
    if (rows.isEmpty())
        return { QString() };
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

void storeBackup::settle()
{
    if (checkWait)
        checkWait->end();
    if (check.joinable())
        check.join();
}

std::future<void> storeBackup::takeAtStart(const QString &database, QSqlError *error)
{
    std::promise<void> letGo;
    std::future<void> released = letGo.get_future();
    std::promise<std::optional<QStringList>> checked;
    checkOfCopy = checked.get_future().share();
    const QString copy = localStore::backupPath();
    const QString part = copy + QStringLiteral(".part");
    QFile::remove(part); // left by a start that died half-way
    sqlite3 *source = nullptr;
    int code = sqlite3_open_v2(QFile::encodeName(database).constData(), &source, SQLITE_OPEN_READWRITE, nullptr);
    if (code == SQLITE_OK) {
        sqlite3_busy_timeout(source, localStore::busyTimeoutMs);
        // Only a reader: a log it found is the store's to take in, once the
        // store has accepted the file, never this copy's as it closes.
        sqlite3_db_config(source, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        code = holdFile(source);
    }
    *error = copyError(code);
    if (error->isValid()) {
        sqlite3_close(source);
        warnCopyKept(copy, *error);
        letGo.set_value();
        checked.set_value(std::nullopt);
        return released;
    }
    // Held, the file stays as it is until the copy lets it go.
    const std::optional<timespec> fileTime = settledTime(database);
    settle();
    checkWait = std::make_shared<startGate>();
    check = std::thread(keepHeldCopy, source, copy, part, fileTime, std::move(letGo), std::move(checked), checkWait);
    return released;
}

std::future<void> storeBackup::skipAtStart()
{
    std::promise<void> letGo;
    std::promise<std::optional<QStringList>> checked;
    checkOfCopy = checked.get_future().share();
    letGo.set_value();
    checked.set_value(std::nullopt);
    return letGo.get_future();
}

std::future<void> storeBackup::keptAlready()
{
    std::promise<void> letGo;
    std::promise<std::optional<QStringList>> checked;
    checkOfCopy = checked.get_future().share();
    letGo.set_value();
    checked.set_value(QStringList { QStringLiteral("ok") });
    return letGo.get_future();
}

bool storeBackup::holdsCurrent(const QString &database)
{
    const std::optional<timespec> fileTime = settledTime(database);
    struct stat copy;
    return fileTime && ::stat(QFile::encodeName(localStore::backupPath()).constData(), &copy) == 0
        && S_ISREG(copy.st_mode) && copy.st_size > 0 && copy.st_mtim.tv_sec == fileTime->tv_sec
        && copy.st_mtim.tv_nsec == fileTime->tv_nsec;
}

QString storeBackup::restorePart(const QString &file)
{
    return file + QStringLiteral(".part");
}

storeProblem storeBackup::putInPlace(const QString &file, QString *keptAs)
{
    return putInPlace(file, keptAs, restoreStep::placed);
}

storeProblem storeBackup::putInPlace(const QString &file, QString *keptAs, restoreStep until)
{
    // The copy is whole on the disk beside the file before anything of the
    // file moves: a crash from here on finds both.
    const QString copy = localStore::backupPath();
    const QString part = restorePart(file);
    QFile::remove(part);
    if (!QFile::copy(copy, part) || (privateFiles::keepPrivate(part), !syncToDisk(part))) {
        QFile::remove(part);
        return { storeProblem::kind::copyNotPlaced, copy, file };
    }
    if (until == restoreStep::copied)
        return {};
    const QString aside = datedName(file + QStringLiteral(".damaged-"));
    const QFileInfo there(file);
    const bool present = there.exists() || there.isSymLink();
    if (present && !keepBeside(file, aside))
        return { storeProblem::kind::notMovedAside, file, aside, QString::fromLocal8Bit(std::strerror(errno)) };
    if (until == restoreStep::keptAside)
        return {};
    // A journal or log beside the file is the file's: left there, SQLite
    // would play it into the copy.
    bool kept = present;
    for (const QString &suffix : { QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm") }) {
        const QFileInfo from(file + suffix);
        if (!from.exists() && !from.isSymLink())
            continue;
        kept = true;
        if (std::rename(QFile::encodeName(file + suffix).constData(), QFile::encodeName(aside + suffix).constData())
            != 0) {
            return { storeProblem::kind::notMovedAside, file + suffix, aside + suffix,
                QString::fromLocal8Bit(std::strerror(errno)) };
        }
    }
    if (until == restoreStep::journalsAside)
        return {};
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(file).constData()) != 0) {
        QFile::remove(part);
        return { storeProblem::kind::copyNotPlaced, copy, file };
    }
    syncFolderOf(file);
    if (keptAs)
        *keptAs = kept ? aside : QString();
    return {};
}
