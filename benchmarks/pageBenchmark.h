// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <time.h>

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

// The page benchmarks' main: local time is part of the work measured, so it is
// fixed for runs to compare.
inline int runPageBenchmarks(int argc, char **argv)
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
