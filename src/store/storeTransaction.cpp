// SPDX-License-Identifier: GPL-3.0-or-later
#include "storeTransaction.h"

#include <QDeadlineTimer>
#include <QLatin1String>
#include <QSqlQuery>
#include <QThread>

#include <sqlite3.h>

#include "store/localStore.h"

namespace {

// How long a worker lets dbLock go between two tries at another connection's lock.
constexpr int turnMs = 50;

} // namespace

storeTransaction::storeTransaction(QSqlDatabase db)
    : db(db)
{
    open = step("BEGIN IMMEDIATE");
}

storeTransaction::storeTransaction(QSqlDatabase db, QMutexLocker<QMutex> &held, const std::atomic<bool> &stop)
    : db(db)
{
    sqlite3 *handle = localStore::sqliteHandle(db);
    if (handle)
        sqlite3_busy_timeout(handle, 0);
    const QDeadlineTimer deadline(localStore::busyTimeoutMs);
    for (;;) {
        open = step("BEGIN IMMEDIATE");
        if (open || !localStore::isBusy(failure) || deadline.hasExpired() || stop)
            break;
        // A locker over no mutex (a write that needs none) just waits.
        const bool letGo = held.isLocked();
        if (letGo)
            held.unlock();
        QThread::msleep(turnMs);
        if (letGo)
            held.relock();
    }
    if (handle)
        sqlite3_busy_timeout(handle, localStore::busyTimeoutMs);
    if (open)
        failure = QSqlError();
}

storeTransaction::~storeTransaction()
{
    rollBack();
}

bool storeTransaction::commit()
{
    if (!open)
        return false;
    if (step("COMMIT")) {
        open = false;
        return true;
    }
    rollBack();
    return false;
}

void storeTransaction::rollBack()
{
    if (!open)
        return;
    open = false;
    // A failed COMMIT's error is the one to tell.
    const QSqlError before = failure;
    if (!step("ROLLBACK") && before.isValid())
        failure = before;
}

bool storeTransaction::step(const char *statement)
{
    QSqlQuery q(db);
    if (q.exec(QLatin1String(statement)))
        return true;
    failure = q.lastError();
    return false;
}

storeTransaction::briefWait::briefWait(QSqlDatabase db)
    : handle(localStore::sqliteHandle(db))
{
    if (handle)
        sqlite3_busy_timeout(handle, briefWaitMs);
}

storeTransaction::briefWait::~briefWait()
{
    if (handle)
        sqlite3_busy_timeout(handle, localStore::busyTimeoutMs);
}

storeProblem storeTransaction::problemOf(const QSqlError &error, const QSqlDatabase &db)
{
    return localStore::problemOf(error, db);
}

storeProblem storeTransaction::notOpen()
{
    return { storeProblem::kind::notOpened, localStore::databasePath() };
}

storeProblem storeTransaction::workRefused(QSqlDatabase db)
{
    sqlite3 *handle = localStore::sqliteHandle(db);
    const int code = handle ? sqlite3_extended_errcode(handle) : SQLITE_OK;
    // A step that went through leaves its own code; work that stopped
    // without a failed statement was refused by nothing SQLite can name.
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE)
        return { storeProblem::kind::writeFailed, localStore::databasePath() };
    const QSqlError error(
        QString(), QString::fromUtf8(sqlite3_errmsg(handle)), QSqlError::StatementError, QString::number(code));
    return localStore::problemOf(error, db);
}
