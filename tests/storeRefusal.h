// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Stores that refuse a write: another program holding the file's write lock,
// and triggers that fail every write as a full disk would.

#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "store/localStore.h"

// Another program holding the write lock of the store under the current
// HOME: a connection on a thread of its own that began a write ("BEGIN
// IMMEDIATE") and keeps it until release(), or lets go by itself after
// `letGoAfter`. A write that waited out the lock would go through once it let
// go; holding() just after the write says that the write did not wait.
class otherProgram
{
public:
    explicit otherProgram(std::chrono::milliseconds letGoAfter = std::chrono::seconds(4))
    {
        std::unique_lock<std::mutex> lock(state);
        thread = std::thread([this, letGoAfter] { hold(letGoAfter); });
        changed.wait(lock, [this] { return started; });
    }
    ~otherProgram()
    {
        release();
        thread.join();
    }
    otherProgram(const otherProgram &) = delete;
    otherProgram &operator=(const otherProgram &) = delete;

    // Whether the lock is still held: taken, and neither let go nor released.
    bool holding() const
    {
        std::lock_guard<std::mutex> lock(state);
        return held;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(state);
            letGo = true;
        }
        changed.notify_all();
    }

private:
    void hold(std::chrono::milliseconds letGoAfter)
    {
        const QString name = QStringLiteral("other program");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(localStore::databasePath());
            const bool opened = db.open();
            QSqlQuery q(db);
            const bool began = opened && q.exec(QStringLiteral("BEGIN IMMEDIATE"));
            std::unique_lock<std::mutex> lock(state);
            held = began;
            started = true;
            changed.notify_all();
            changed.wait_for(lock, letGoAfter, [this] { return letGo; });
            // Let go before the lock is: whoever reads holding() as true
            // was done while the lock was held.
            held = false;
            lock.unlock();
            if (began)
                q.exec(QStringLiteral("ROLLBACK"));
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    mutable std::mutex state;
    std::condition_variable changed;
    bool started = false;
    bool held = false;
    bool letGo = false;
    std::thread thread;
};

// A worker that holds dbLock across its write while `other` keeps the file's
// write lock: dbLock is taken in a moment, again and again for longer than
// the worker could hold it through one wait of the busy time-out, while the
// worker still waits (`done` says whether it has finished). Returns with a
// failure recorded otherwise.
inline void lockStaysFree(QMutex &dbLock, const otherProgram &other, const std::function<bool()> &done)
{
    // Long enough for the worker to meet the other program's lock.
    QTest::qWait(300);
    for (int round = 0; round < 3; ++round) {
        QVERIFY2(dbLock.tryLock(1000), "the worker held dbLock while it waited for the other program");
        dbLock.unlock();
        QTest::qWait(100);
    }
    QVERIFY2(other.holding(), "the other program let go before the worker could be seen waiting");
    QVERIFY2(!done(), "the worker did not wait for the other program");
}

// What the triggers below say, as SQLite says a full disk.
inline const QString fullDiskWords = QStringLiteral("database or disk is full");

// Every insert, update and delete of subscriptions, networks and settings
// fails, as on a full disk, through triggers in the store's file that every
// connection meets. allowWrites() drops them.
inline void refuseWrites(QMutex &dbLock, QSqlDatabase db)
{
    QMutexLocker lock(&dbLock);
    QSqlQuery q(db);
    for (const char *table : { "subscription", "network", "settings" }) {
        for (const char *change : { "insert", "update", "delete" }) {
            const QString statement = QStringLiteral("create trigger refuse_%1_%2 before %2 on %1 begin select "
                                                     "raise(abort, '%3'); end")
                                          .arg(QLatin1String(table), QLatin1String(change), fullDiskWords);
            QVERIFY2(q.exec(statement), qPrintable(statement));
        }
    }
}

inline void allowWrites(QMutex &dbLock, QSqlDatabase db)
{
    QMutexLocker lock(&dbLock);
    QSqlQuery q(db);
    for (const char *table : { "subscription", "network", "settings" }) {
        for (const char *change : { "insert", "update", "delete" })
            QVERIFY(
                q.exec(QStringLiteral("drop trigger refuse_%1_%2").arg(QLatin1String(table), QLatin1String(change))));
    }
}

// How a test's store refuses a write.
enum class refusal
{
    lockedByOther, // another program holds the write lock
    fullDisk, // a trigger fails the write
};
Q_DECLARE_METATYPE(refusal)

// What the user reads after "... could not be saved: " for `how`, of the
// store under the current HOME.
inline QString refusalReason(refusal how)
{
    if (how == refusal::lockedByOther)
        return QStringLiteral("the database is busy. Something else is writing to %1; try again in a moment.")
            .arg(localStore::databasePath());
    return QStringLiteral("the database %1 refused it (%2).").arg(localStore::databasePath(), fullDiskWords);
}

// The two as the rows of a test's table.
inline void refusalRows()
{
    QTest::addColumn<refusal>("how");
    QTest::newRow("locked by another program") << refusal::lockedByOther;
    QTest::newRow("full disk") << refusal::fullDisk;
}

// The store refuses writes as `how` says until lift() or until it goes.
class refusingStore
{
public:
    refusingStore(
        refusal how, QMutex &dbLock, QSqlDatabase db, std::chrono::milliseconds letGoAfter = std::chrono::seconds(4))
        : dbLock(dbLock)
        , db(db)
        , triggers(how == refusal::fullDisk)
    {
        if (how == refusal::lockedByOther) {
            other = std::make_unique<otherProgram>(letGoAfter);
            QVERIFY2(other->holding(), "the other program could not take the write lock");
        } else {
            refuseWrites(dbLock, db);
        }
    }
    ~refusingStore() { lift(); }
    refusingStore(const refusingStore &) = delete;
    refusingStore &operator=(const refusingStore &) = delete;

    // Whether writes are still refused: the other program has not let go by
    // itself. A write refused while this holds did not wait for it.
    bool refusing() const { return other ? other->holding() : triggers; }
    void lift()
    {
        if (other) {
            other.reset();
        } else if (triggers) {
            triggers = false;
            allowWrites(dbLock, db);
        }
    }

private:
    QMutex &dbLock;
    QSqlDatabase db;
    bool triggers;
    std::unique_ptr<otherProgram> other;
};
