// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendarWriter.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThreadPool>

#include "calendar/calendarFile.h"
#include "store/episodeTable.h"
#include "store/localStore.h"
#include "store/privateFiles.h"
#include "store/settingsTable.h"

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
}

calendarWriter::outcome calendarWriter::writeNow(
    QMutex &dbLock, const QString &path, bool followSetting, QString *error)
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

bool calendarWriter::outdated(const QString &calendar, const QString &store)
{
    const QFileInfo file(calendar);
    // Changes wait in the store's log until they reach the file itself.
    const QFileInfo log(store + QStringLiteral("-wal"));
    const QDateTime changed = qMax(QFileInfo(store).lastModified(), log.exists() ? log.lastModified() : QDateTime());
    return !file.exists() || file.lastModified() < changed;
}

void calendarWriter::writeIfOutdated()
{
    if (outdated(calendarFile::defaultPath(), localStore::databasePath()))
        storeTimesChanged();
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
        const outcome result = writeNow(dbLock, path, true, &error);
        // The kept calendar is the user's alone, as the store is; an exported
        // one is as the user's own files are.
        if (result == outcome::written)
            privateFiles::keepPrivate(path);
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
