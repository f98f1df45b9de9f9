// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

// What the tables' statements read off their rows.
namespace queryRows {

// The first column of every row `q` gives, as text.
inline QStringList firstColumn(QSqlQuery &q)
{
    QStringList values;
    while (q.next())
        values << q.value(0).toString();
    return values;
}

} // namespace queryRows
