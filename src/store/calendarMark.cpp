// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendarMark.h"

#include <QSqlQuery>

#include "store/storeTransaction.h"

namespace calendarMark {

QString stored(QSqlDatabase db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("select file from calendar_mark")) && q.next() ? q.value(0).toString() : QString();
}

bool record(QSqlDatabase db, const QString &mark)
{
    return storeTransaction::run(db, [&db, &mark] { return put(db, mark); });
}

bool put(QSqlDatabase db, const QString &mark)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("delete from calendar_mark")))
        return false;
    q.prepare(QStringLiteral("insert into calendar_mark (file) values (?)"));
    q.addBindValue(mark);
    return q.exec();
}

bool clear(QSqlDatabase db)
{
    // A read first: a delete takes the file's write lock even when it removes nothing.
    if (stored(db).isEmpty())
        return true;
    return QSqlQuery(db).exec(QStringLiteral("delete from calendar_mark"));
}

} // namespace calendarMark
