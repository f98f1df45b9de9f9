// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QTimer>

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
    // write failed.
    static outcome writeNow(QMutex &dbLock, const QString &path, bool followSetting, QString *error = nullptr);
    // Whether the file at `calendar` is missing or older than the store at `store`.
    static bool outdated(const QString &calendar, const QString &store);

    // Asks for a write when the file is missing or older than the store.
    void writeIfOutdated();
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

    QMutex &dbLock;
    QTimer gather;
    bool running = false;
    // Asked for again while a write ran.
    bool again = false;
    bool toldFailure = false;
    QSemaphore idle { 1 };
};
