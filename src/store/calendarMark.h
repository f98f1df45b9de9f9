// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlDatabase>
#include <QString>

// The statements of calendar_mark, the store's word on the calendar file kept
// from it: the mark the last write left naming the file it wrote, while the
// file holds every row; no mark once a change came after. Each takes the
// connection of the calling thread; the caller holds dbLock.
namespace calendarMark {

// The mark, empty when there is none.
QString stored(QSqlDatabase db);
// Puts `mark` in place of the one there.
bool record(QSqlDatabase db, const QString &mark);
// The same within a transaction the caller holds open.
bool put(QSqlDatabase db, const QString &mark);
// Removes the mark.
bool clear(QSqlDatabase db);

} // namespace calendarMark
