#pragma once

#include <QSqlDatabase>
#include <QTemporaryDir>

#include "store/localStore.h"

// An empty store in a temporary folder, on a connection of its own: what a
// page is stored into while it is timed.
class scratchStore
{
public:
    scratchStore()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(dir.filePath(QStringLiteral("kestro.db")));
        db.open();
        localStore::createTables(db);
    }
    ~scratchStore() { QSqlDatabase::removeDatabase(QStringLiteral("bench")); }
    QSqlDatabase database() const { return QSqlDatabase::database(QStringLiteral("bench"), false); }

private:
    QTemporaryDir dir;
};
