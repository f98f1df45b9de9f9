// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include "store/storeBackup.h"
#include "store/storeProblem.h"

struct sqlite3;

// The one SQLite file that holds every subscription, show, network, episode and
// setting: its place, its opening, its schema and the lock. The statements of
// each table are beside it (store/settingsTable.h, subscriptionTable.h,
// showTable.h, episodeTable.h), each taking the caller's connection.
//
// Every statement, on any thread, runs while `dbLock` is held, but for two
// long ones on worker threads when the file keeps its log: the write that
// works every stored time out again for a new zone (store/airTimes.h), which
// holds the file's write lock instead, and the calendar file's read of every
// episode (calendar/calendarWriter.h). Reads go on meanwhile; others' writes
// wait for the long write.
//
// SQLite connections may only be used by the thread that opened them, so the GUI
// thread keeps the default connection for the program's life and each worker task
// opens a `threadConnection` of its own to the same file.
class localStore
{
public:
    localStore();
    ~localStore();
    localStore(const localStore &) = delete;
    localStore &operator=(const localStore &) = delete;

    static QString folderPath();
    static QString databasePath();
    // The copy of the last database that could be read through, kept at start.
    static QString backupPath();

    // Creates the folder (the user's alone), opens the file, keeps a backup
    // copy of it, proves it writable and then creates the tables and inserts
    // the default settings. Returns no problem on success, else what went
    // wrong (the store then carries on empty or read-only: statements that
    // cannot run fail quietly). A file that is missing or empty while a
    // backup exists, or that is no database at all, is left as it is and not
    // opened, nor is one a Restore Backup cut short was replacing. Worker
    // connections (threadConnection) open the file as this left it: not at
    // all when refused, read-only when only that could read it. A store made
    // now takes the first day of the week and the time format of `locale`.
    storeProblem open(const QLocale &locale = QLocale::system());

    // What is in the store's place, as far as its first bytes tell.
    enum class fileState
    {
        missing,
        empty,
        folder,
        notAFile, // a device, a pipe, a socket
        unreadable,
        notDatabase,
        damaged, // a database SQLite refuses to read
        database,
    };
    static fileState stateOf(const QString &path);
    // open() found the store unusable and a backup to put in its place.
    bool canRestore() const { return restorable; }
    // Puts the backup copy in the store's place (storeBackup::putInPlace)
    // and opens the store again. The caller holds dbLock. No problem on
    // success, else why not.
    storeProblem restoreBackup(QString *keptAs = nullptr);
    // The copy open() keeps, its check and its restore.
    storeBackup backup;

    // The handle of the SQLite library under the connection, or null when the
    // driver gives none.
    static sqlite3 *sqliteHandle(const QSqlDatabase &db);
    // Runs a real write on `db` (in one transaction that leaves the stored
    // values as they were). No problem when the store is writable, else what
    // keeps it from being written.
    static storeProblem writeProblem(QSqlDatabase db);
    // What kept a write on `db` from the store, told from SQLite's `error`,
    // the system's error behind it and the folder's and file's permissions
    // and room; no problem for an invalid error.
    static storeProblem problemOf(const QSqlError &error, const QSqlDatabase &db);
    // Whether `error` is another connection's lock outlasting the busy time-out.
    static bool isBusy(const QSqlError &error);
    // How long a connection waits out another connection's lock.
    static constexpr int busyTimeoutMs = 5000;
    // Whether the file keeps a write-ahead log, so that reads on a connection
    // of their own see the rows as they were until another's write commits.
    static bool keepsLog(QSqlDatabase db);

    // The connection of the GUI thread, which opened the store.
    QSqlDatabase database() const;

    // Whether the program that used the file last closed it: the file keeps
    // a log and none was left beside it with changes. False after a crash,
    // and for a file whose end cannot be told (one without a log).
    bool endedCleanly() const { return cleanEnd; }
    // How many rows the connections of this process have changed in every
    // table but settings and calendar_mark, rolled back ones too: what the
    // calendar file is written from.
    static quint64 rowChanges();

    // Removes shows without a subscription, networks without a show and episodes
    // without a show, in that order, on the GUI thread's connection, waiting
    // out another program's lock only briefly. The caller holds dbLock.
    void sweepOrphans() const;
    static void sweepOrphans(QSqlDatabase db);

    // The schema (store/storeSchema.cpp): tables, indexes and the columns
    // added since, each made where missing.
    static void createTables(QSqlDatabase db);
    // The indexes over episodes' dates and times. A write of most rows' times
    // drops them and builds them again, which is faster than keeping them up
    // a row at a time.
    static bool createTimeIndexes(QSqlDatabase db);
    static bool dropTimeIndexes(QSqlDatabase db);
    // The default settings where their rows are missing; a store without any
    // takes `locale`'s (settingsTable::firstStartText).
    static void insertDefaults(QSqlDatabase db, const QLocale &locale);

    QMutex dbLock;

private:
    // open() but for telling worker connections how it went.
    storeProblem openFile(const QLocale &locale);
    // Why the file, found in `state`, is not to be opened at all: a restore
    // was cut short, or a backup could stand in for what is there. None when
    // it is to be opened.
    storeProblem refusal(fileState state);
    // The connection of the GUI thread, added once and reopened by a restore.
    QSqlDatabase connection();
    // The store's file as no store we can use, naming the backup when it can
    // be put back.
    storeProblem unusable(storeProblem::kind what, const QString &detail = QString()) const;

    QString connectionName;
    bool restorable = false;
    bool cleanEnd = false;
};

// A connection to the store's file for one worker task, opened by the thread
// that uses it and removed when it goes. It opens the file as the store's
// open() left it, and not at all when that refused it: its statements then
// fail quietly.
class threadConnection
{
public:
    threadConnection();
    ~threadConnection();
    threadConnection(const threadConnection &) = delete;
    threadConnection &operator=(const threadConnection &) = delete;

    QSqlDatabase database() const;

private:
    QString name;
};
