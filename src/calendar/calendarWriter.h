// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QString>
#include <QTimer>

#include <atomic>

// Keeps ~/.kestro/kestro.ics current: each change of the stored times asks
// for a write, a burst of them makes one, and the file is read, built and
// written on a pool thread with a connection of its own.
class calendarWriter : public QObject
{
    Q_OBJECT

public:
    // `dbLock` is the store's; a write holds it while it reads the episodes.
    explicit calendarWriter(QMutex &dbLock, QObject *parent = nullptr);
    // Waits for a write still running, which reaches back into this object.
    ~calendarWriter() override;

    enum class outcome
    {
        written,
        unchanged, // the file held the schedule already
        switchedOff, // "Keep a calendar file" is off: nothing was touched
        failed,
    };
    Q_ENUM(outcome)

    // Reads the episodes through a connection of the calling thread, holding
    // `dbLock` for the reading only, and writes them to `path`; with
    // `followSetting`, only when keep_calendar is on. `error` gets why a
    // write failed; `changesSeen`, localStore::rowChanges() as the reading
    // began: every change counted before it is in what was read.
    static outcome writeNow(QMutex &dbLock, const QString &path, bool followSetting, QString *error = nullptr,
        quint64 *changesSeen = nullptr);
    // The mark a written file at `calendar` leaves in the store: the form's
    // version and what names the file (size, time and inode). Empty when
    // there is no file.
    static QString markOf(const QString &calendar);
    // Whether the file at `calendar` may not hold what the store on `db`
    // holds: it is missing, the store's mark names another file or none (a
    // change came after the last write), or the store's last end was not
    // clean, so that changes may have come with no mark cleared. The caller
    // holds dbLock.
    static bool outdated(QSqlDatabase db, const QString &calendar, bool endedCleanly);

    // Asks for a write when the kept file is outdated; see outdated().
    void writeIfOutdated(QSqlDatabase db, bool endedCleanly);
    bool busy() const { return running || gather.isActive(); }

    // How long requests gather before one write starts for all of them.
    static inline int gatherMs = 2000;

public slots:
    // The stored episodes or their times changed: a write follows soon.
    void storeTimesChanged();

signals:
    void writeEnded(calendarWriter::outcome result);
    // A write failed after the last one that went well (or after the start):
    // once, until a write goes well again. The old file is left whole.
    void writeFailed(const QString &path, const QString &reason);

private:
    void start();
    void ended(outcome result, const QString &path, const QString &error);
    // After a write of the kept file that saw `changesSeen`: the store's mark
    // names the file when no change came since, and is cleared otherwise.
    void markWritten(const QString &path, outcome result, quint64 changesSeen);

    QMutex &dbLock;
    QTimer gather;
    bool running = false;
    // Asked for again while a write ran.
    bool again = false;
    bool toldFailure = false;
    QSemaphore idle { 1 };
    // The rowChanges() the store's mark stands for; noMark when it stands for
    // none, as after a start that found the file outdated.
    static constexpr quint64 noMark = ~quint64(0);
    std::atomic<quint64> marked { noMark };
};
