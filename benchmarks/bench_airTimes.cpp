// SPDX-License-Identifier: GPL-3.0-or-later
// Stored times on a large store, 300 shows of 300 episodes (90,000): working
// every row out again for a new zone, giving rows their instants at the first
// start, and moving one show of 3,000 episodes by an offset. The zone's work
// runs beside reads of the schedule on another connection, as the GUI
// thread's; the longest such read, waiting included, is `longestReadMs`.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <time.h>

#include "generatedStore.h"
#include "store/airTimes.h"
#include "store/localStore.h"

namespace {

localStore *store = nullptr;
const std::atomic<bool> never { false };

void useZone(const char *zone)
{
    qputenv("TZ", zone);
    tzset();
}

// Reads a week of the schedule on a connection of its own every two
// milliseconds, under `lock` as the GUI thread does, and keeps the longest
// time one read took, waiting included.
class readProbe
{
public:
    explicit readProbe(QMutex &lock)
        : worker([this, &lock] {
            threadConnection connection;
            QSqlQuery q(connection.database());
            q.prepare(QStringLiteral("select count(*), max(airFrom) from episode where date between ? and ?"));
            while (!done) {
                const auto asked = std::chrono::steady_clock::now();
                {
                    QMutexLocker locked(&lock);
                    q.addBindValue(QDate::currentDate().toString(Qt::ISODate));
                    q.addBindValue(QDate::currentDate().addDays(6).toString(Qt::ISODate));
                    q.exec();
                    q.next();
                    q.finish();
                }
                const auto got = std::chrono::steady_clock::now();
                longest = std::max(longest.load(), std::chrono::duration<double, std::milli>(got - asked).count());
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        })
    {
    }
    ~readProbe()
    {
        done = true;
        worker.join();
    }
    std::atomic<double> longest { 0 };

private:
    std::atomic<bool> done { false };
    std::thread worker;
};

void BM_followNewZone(benchmark::State &state)
{
    QSqlDatabase db = store->database();
    airTimes::followZone(store->dbLock, db, "Europe/Berlin", never);
    bool berlin = true;
    double longest = 0;
    qint64 moved = 0;
    for (auto _ : state) {
        berlin = !berlin;
        const char *zone = berlin ? "Europe/Berlin" : "America/New_York";
        useZone(zone);
        readProbe probe(store->dbLock);
        moved = airTimes::followZone(store->dbLock, db, zone, never).moved;
        longest = std::max(longest, probe.longest.load());
    }
    state.counters["rows"] = double(moved);
    state.counters["longestReadMs"] = longest;
    useZone("Europe/Berlin");
    airTimes::followZone(store->dbLock, db, "Europe/Berlin", never);
}
BENCHMARK(BM_followNewZone)->Unit(benchmark::kMillisecond);

// The first start that keeps instants: every converted row gets its own.
void BM_firstInstants(benchmark::State &state)
{
    QSqlDatabase db = store->database();
    qint64 settled = 0;
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QSqlQuery(db).exec(QStringLiteral("update episode set air_utc = null"));
        QSqlQuery(db).exec(QStringLiteral("update settings set value = '' where name = 'local_zone'"));
        // Each run starts from a log already in the file, as a start does.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        state.ResumeTiming();
        readProbe probe(store->dbLock);
        settled = airTimes::followZone(store->dbLock, db, "Europe/Berlin", never).settled;
        longest = std::max(longest, probe.longest.load());
    }
    state.counters["rows"] = double(settled);
    state.counters["longestReadMs"] = longest;
}
BENCHMARK(BM_firstInstants)->Unit(benchmark::kMillisecond);

// Every later start and minute: nothing to do.
void BM_followSameZone(benchmark::State &state)
{
    QSqlDatabase db = store->database();
    for (auto _ : state)
        benchmark::DoNotOptimize(airTimes::followZone(store->dbLock, db, "Europe/Berlin", never));
}
BENCHMARK(BM_followSameZone)->Unit(benchmark::kMillisecond);

// One show of 3,000 episodes moved by an hour and a half, and back.
void BM_applyOffset(benchmark::State &state)
{
    QSqlDatabase db = store->database();
    int minutes = 0;
    for (auto _ : state) {
        minutes = minutes == 0 ? 90 : 0;
        QMutexLocker lock(&store->dbLock);
        benchmark::DoNotOptimize(
            airTimes::setShowOffset(db, QStringLiteral("Big Show"), minutes, QDateTime::currentDateTime()));
    }
}
BENCHMARK(BM_applyOffset)->Unit(benchmark::kMillisecond);

// A show of 3,000 episodes beside the 90,000 others.
void addBigShow(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("insert into subscription (name) values ('Big Show')"));
    q.exec(QStringLiteral("insert into show (subscription_id, network_id, airtime, runtime) values ((select rowid "
                          "from subscription where name = 'Big Show'), 1, '20:00', 60)"));
    const qint64 show = q.lastInsertId().toLongLong();
    db.transaction();
    q.prepare(QStringLiteral("insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, "
                             "converted) values (?, ?, 'E', 'S', ?, '20:00:00', '21:00:00', 3, 'true')"));
    for (int e = 0; e < 3000; ++e) {
        q.addBindValue(show);
        q.addBindValue(QStringLiteral("%1x%2").arg(e / 20 + 1).arg(e % 20 + 1));
        q.addBindValue(QDate(1990, 1, 1).addDays(e * 7).toString(Qt::ISODate));
        q.exec();
    }
    db.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    useZone("Europe/Berlin");
    QCoreApplication app(argc, argv);
    localStore opened;
    opened.open();
    store = &opened;
    {
        QMutexLocker lock(&opened.dbLock);
        fillGeneratedStore(opened.database(), 300, 300);
        addBigShow(opened.database());
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
