// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>

#include <atomic>

#include "store/storeProblem.h"

struct sqlite3;

// One write transaction on the caller's connection: "BEGIN IMMEDIATE" when
// made, so it holds the file's write lock from the start and no other
// writer's rows get between its statements. What is not committed by the
// time it goes is rolled back. The caller holds dbLock throughout.
class storeTransaction
{
public:
    explicit storeTransaction(QSqlDatabase db);
    // For a worker that holds dbLock (`held`) through its transaction: while
    // another connection keeps the write lock, BEGIN is tried again every
    // turn with `held` let go in between, up to the busy time-out in all or
    // until `stop`. The GUI thread's statements run in between rather than
    // wait for the other connection too. `held` is held again at the end;
    // one that holds nothing is left so.
    storeTransaction(QSqlDatabase db, QMutexLocker<QMutex> &held, const std::atomic<bool> &stop);
    ~storeTransaction();
    storeTransaction(const storeTransaction &) = delete;
    storeTransaction &operator=(const storeTransaction &) = delete;

    // Whether BEGIN took; nothing is to be written when it did not.
    bool begun() const { return open; }
    // False, with the transaction rolled back at once, when COMMIT fails.
    bool commit();
    void rollBack();
    // Why BEGIN, COMMIT or ROLLBACK failed; invalid when none did.
    QSqlError error() const { return failure; }
    // The same as a problem to tell (localStore::problemOf).
    storeProblem problem() const { return problemOf(failure, db); }
    // Why a statement of the work failed on `db`, read from the connection
    // before anything else runs on it: the statements give only true or false.
    static storeProblem workRefused(QSqlDatabase db);

    // Runs `work` in a transaction of its own; true only when `work` returns
    // true and the transaction commits, else nothing of it is kept.
    template<typename Work> static bool run(QSqlDatabase db, Work work)
    {
        storeTransaction transaction(db);
        return transaction.begun() && work() && transaction.commit();
    }

    // How long a write the user waits for on the GUI thread waits out
    // another connection's lock: a moment, never the busy time-out, so the
    // window does not stall for another program.
    static constexpr int briefWaitMs = 250;
    // While it lives, `db` waits briefWaitMs at most for another connection's lock.
    class briefWait
    {
    public:
        explicit briefWait(QSqlDatabase db);
        ~briefWait();
        briefWait(const briefWait &) = delete;
        briefWait &operator=(const briefWait &) = delete;

    private:
        sqlite3 *handle;
    };

    // Runs `work` as a write the user waits for: in a transaction of its own
    // whose statements wait out another connection's lock for briefWaitMs at
    // most. No problem when `work` returns true and the transaction commits;
    // else nothing of it is kept and the problem says what refused it (the
    // file busy, the disk full, ...). The caller holds dbLock.
    template<typename Work> static storeProblem runBriefly(QSqlDatabase db, Work work)
    {
        if (!db.isOpen())
            return notOpen();
        const briefWait wait(db);
        storeTransaction transaction(db);
        if (!transaction.begun())
            return transaction.problem();
        if (!work())
            return workRefused(db);
        if (!transaction.commit())
            return transaction.problem();
        return {};
    }

private:
    bool step(const char *statement);
    // localStore::problemOf, kept out of this header.
    static storeProblem problemOf(const QSqlError &error, const QSqlDatabase &db);
    // The store was never opened, or Restore Backup left it closed.
    static storeProblem notOpen();

    QSqlDatabase db;
    bool open = false;
    QSqlError failure;
};
