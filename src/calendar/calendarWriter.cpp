// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendarWriter.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThreadPool>

#include <sys/stat.h>

#include "calendar/calendarFile.h"
#include "store/calendarMark.h"
#include "store/episodeTable.h"
#include "store/localStore.h"
#include "store/privateFiles.h"
#include "store/settingsTable.h"
#include "store/storeTransaction.h"

calendarWriter::calendarWriter(QMutex &dbLock, QObject *parent)
    : QObject(parent)
    , dbLock(dbLock)
{
    gather.setSingleShot(true);
    connect(&gather, &QTimer::timeout, this, &calendarWriter::start);
}

calendarWriter::~calendarWriter()
{
    idle.acquire();
    idle.release();
    // A change the file has not taken in, told or not (a worker's rows whose
    // news never came): the next start writes it.
    if (marked == noMark || localStore::rowChanges() != marked) {
        if (!QFileInfo::exists(localStore::databasePath()))
            return;
        threadConnection connection;
        QMutexLocker lock(&dbLock);
        calendarMark::clear(connection.database());
    }
}

calendarWriter::outcome calendarWriter::writeNow(
    QMutex &dbLock, const QString &path, bool followSetting, QString *error, quint64 *changesSeen)
{
    threadConnection connection;
    QSqlDatabase db = connection.database();
    // A store Kestro could not open has no schedule to replace the file's.
    if (!db.isOpen())
        return outcome::unchanged;
    bool logged = false;
    {
        QMutexLocker lock(&dbLock);
        if (followSetting) {
            const QVariantMap stored = settingsTable::settingRows(db, { setting::keepCalendar });
            // A row that is gone keeps its default.
            if (!stored.value(setting::keepCalendar, settingsTable::defaultValue(setting::keepCalendar)).toBool())
                return outcome::switchedOff;
        }
        logged = localStore::keepsLog(db);
        // Writers hold dbLock to their commit, so what they counted is in.
        if (changesSeen)
            *changesSeen = localStore::rowChanges();
    }
    // The rows are read as the file is written, a while on a large store:
    // with the file's log the schedule goes on meanwhile, else it waits.
    QMutexLocker lock(logged ? nullptr : &dbLock);
    const calendarFile::writeResult result = calendarFile::writeIfChanged(
        path,
        [&db](const std::function<bool(const calendarFile::episodeBytes &)> &add) {
            const QString problem = episodeTable::eachCalendarEpisode(db, add);
            return problem.isEmpty() ? problem : QStringLiteral("The store could not be read: ") + problem;
        },
        QDateTime::currentDateTimeUtc());
    if (!result.error.isEmpty()) {
        if (error)
            *error = result.error;
        return outcome::failed;
    }
    return result.written ? outcome::written : outcome::unchanged;
}

QString calendarWriter::markOf(const QString &calendar)
{
    struct stat file;
    if (::stat(QFile::encodeName(calendar).constData(), &file) != 0 || !S_ISREG(file.st_mode))
        return QString();
    return QStringLiteral("%1 %2 %3.%4 %5")
        .arg(calendarFile::formatVersion)
        .arg(qint64(file.st_size))
        .arg(qint64(file.st_mtim.tv_sec))
        .arg(qint64(file.st_mtim.tv_nsec), 9, 10, QLatin1Char('0'))
        .arg(quint64(file.st_ino));
}

bool calendarWriter::outdated(QSqlDatabase db, const QString &calendar, bool endedCleanly)
{
    const QString mark = markOf(calendar);
    return !endedCleanly || mark.isEmpty() || calendarMark::stored(db) != mark;
}

void calendarWriter::writeIfOutdated(QSqlDatabase db, bool endedCleanly)
{
    if (outdated(db, calendarFile::defaultPath(), endedCleanly)) {
        marked = noMark;
        storeTimesChanged();
    } else {
        marked = localStore::rowChanges();
    }
}

void calendarWriter::markWritten(const QString &path, outcome result, quint64 changesSeen)
{
    threadConnection connection;
    QSqlDatabase db = connection.database();
    QMutexLocker lock(&dbLock);
    // Another program's lock is waited out with dbLock let go; the changes
    // are counted once the write lock is ours, as every writer of ours holds
    // dbLock to its commit.
    const std::atomic<bool> never { false };
    storeTransaction transaction(db, lock, never);
    marked = noMark;
    if (!transaction.begun())
        return;
    const bool current = result == outcome::written || result == outcome::unchanged;
    if (current && localStore::rowChanges() == changesSeen && calendarMark::put(db, markOf(path))) {
        if (transaction.commit()) {
            marked = changesSeen;
            return;
        }
        // Rolled back: the mark before it must not stay either.
        calendarMark::clear(db);
        return;
    }
    calendarMark::clear(db);
    transaction.commit();
}

void calendarWriter::storeTimesChanged()
{
    if (running) {
        again = true;
        return;
    }
    // Later requests join the one that started the wait.
    if (!gather.isActive())
        gather.start(gatherMs);
}

void calendarWriter::start()
{
    running = true;
    again = false;
    const QString path = calendarFile::defaultPath();
    idle.acquire();
    QThreadPool::globalInstance()->start([this, path] {
        QString error;
        quint64 seen = noMark;
        const outcome result = writeNow(dbLock, path, true, &error, &seen);
        // The kept calendar is the user's alone, as the store is; an exported
        // one is as the user's own files are.
        if (result == outcome::written)
            privateFiles::keepPrivate(path);
        markWritten(path, result, seen);
        // Queued to this object: dropped with it should it go first.
        QMetaObject::invokeMethod(
            this, [this, result, path, error] { ended(result, path, error); }, Qt::QueuedConnection);
        idle.release();
    });
}

void calendarWriter::ended(outcome result, const QString &path, const QString &error)
{
    running = false;
    if (result == outcome::failed) {
        if (!toldFailure) {
            toldFailure = true;
            emit writeFailed(path, error);
        }
    } else {
        toldFailure = false;
    }
    emit writeEnded(result);
    if (again)
        storeTimesChanged();
}
