// SPDX-License-Identifier: GPL-3.0-or-later
#include "storeTransaction.h"

#include <QLatin1String>
#include <QSqlQuery>

storeTransaction::storeTransaction(QSqlDatabase db)
    : db(db)
{
    open = step("BEGIN IMMEDIATE");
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
