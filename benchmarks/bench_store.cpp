// SPDX-License-Identifier: GPL-3.0-or-later
// What the store's start-up safety costs on a large store: 300 shows with 300
// episodes each (90,000 episodes).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include "generatedStore.h"
#include "store/localStore.h"
#include "store/storeBackup.h"
#include "store/storeHealth.h"

namespace {

// A connection of the benchmark's own, beside the default one a start opens.
QSqlDatabase benchConnection()
{
    return QSqlDatabase::database(QStringLiteral("bench"), false);
}

void BM_keepBackup(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(storeBackup::keep(benchConnection()));
    state.counters["MB"] = double(QFile(localStore::databasePath()).size()) / (1 << 20);
}
BENCHMARK(BM_keepBackup)->Unit(benchmark::kMillisecond);

void BM_writeCheck(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(localStore::writeProblem(benchConnection()));
}
BENCHMARK(BM_writeCheck)->Unit(benchmark::kMillisecond);

// The whole open of a second start: copy, write check, tables, defaults.
void BM_open(benchmark::State &state)
{
    for (auto _ : state) {
        localStore again;
        benchmark::DoNotOptimize(again.open());
    }
}
BENCHMARK(BM_open)->Unit(benchmark::kMillisecond);

void BM_quickCheck(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(storeHealth::quickCheck(benchConnection()));
}
BENCHMARK(BM_quickCheck)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    {
        localStore filling;
        filling.open();
        QMutexLocker lock(&filling.dbLock);
        fillGeneratedStore(filling.database(), 300, 300);
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(localStore::databasePath());
        db.open();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
