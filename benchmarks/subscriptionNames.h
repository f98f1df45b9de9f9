// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QString>

#include "app/appCore.h"
#include "app/subscriptionFile.h"
#include "store/subscriptionTable.h"

// A subscriptions file of `count` names, "<prefix>0" onwards, one a line.
inline QByteArray namesFile(int count, const char *prefix)
{
    QByteArray text;
    for (int n = 0; n < count; ++n)
        text += prefix + QByteArray::number(n) + "\r\n";
    return text;
}

// Reads `file` as a subscriptions file and merges its names into the store.
inline void mergeNamesFile(appCore &core, QByteArray &file)
{
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    const QStringList names = subscriptionFile::readNames(buffer);
    QMutexLocker lock(&core.dbLock());
    subscriptionTable::mergeSubscriptions(core.store().database(), names);
}

// Takes the names a benchmark added out of the store again.
inline void removeNamed(appCore &core, const char *prefix)
{
    QMutexLocker lock(&core.dbLock());
    QSqlQuery q(core.store().database());
    q.exec(QStringLiteral("delete from subscription where name like '%1%'").arg(QLatin1String(prefix)));
}
