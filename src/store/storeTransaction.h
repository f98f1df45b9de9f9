// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlDatabase>
#include <QSqlError>

// One write transaction on the caller's connection: "BEGIN IMMEDIATE" when
// made, so it holds the file's write lock from the start and no other
// writer's rows get between its statements. What is not committed by the
// time it goes is rolled back. The caller holds dbLock throughout.
class storeTransaction
{
public:
    explicit storeTransaction(QSqlDatabase db);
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

    // Runs `work` in a transaction of its own; true only when `work` returns
    // true and the transaction commits, else nothing of it is kept.
    template<typename Work> static bool run(QSqlDatabase db, Work work)
    {
        storeTransaction transaction(db);
        return transaction.begun() && work() && transaction.commit();
    }

private:
    bool step(const char *statement);

    QSqlDatabase db;
    bool open = false;
    QSqlError failure;
};
