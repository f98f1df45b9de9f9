// SPDX-License-Identifier: GPL-3.0-or-later
// The schedule query on a large store: 300 shows with 300 episodes each, and
// the All view at 10,000, 90,000 and 300,000 episodes against the floor of
// stepping the same rows through SQLite's own interface into plain structs (the
// marks' columns included), also with every second episode watched; and what
// the minute tick adds for the tray.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QMenu>
#include <QMutexLocker>
#include <QSqlDriver>
#include <QThreadPool>

#include <cstdio>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/desktopTray.h"
#include "app/kestro.h"
#include "generatedWindow.h"
#include "schedule/scheduleSql.h"
#include "schedule/treeViewEpisodes.h"

namespace {

kestro *window = nullptr;
int storedEpisodes = 300 * 300;
bool storedHalfWatched = false;

// Refills the store with `episodes` episodes unless it holds that many: 100
// shows of 100, 300 of 300 or 600 of 500; every second one watched when
// `halfWatched`.
void useStoreOfSize(int episodes, bool halfWatched = false)
{
    if (episodes == storedEpisodes && halfWatched == storedHalfWatched)
        return;
    const int shows = episodes <= 10000 ? 100 : (episodes <= 90000 ? 300 : 600);
    QMutexLocker lock(&window->updater()->dbLock);
    emptyGeneratedStore(window->updater()->database());
    if (episodes > 0)
        fillGeneratedStore(window->updater()->database(), shows, episodes / shows);
    if (halfWatched)
        markEveryOtherWatched(window->updater()->database());
    storedHalfWatched = halfWatched;
    storedEpisodes = episodes;
}

// Resident size of the process in MB, after giving freed memory back.
double residentMB()
{
    // Rows of an earlier refresh may still be being freed.
    QThreadPool::globalInstance()->waitForDone();
    malloc_trim(0);
    long pages = 0;
    long resident = 0;
    if (FILE *statm = fopen("/proc/self/statm", "r")) {
        if (fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

void refreshIn(benchmark::State &state, QAction *mode)
{
    mode->setChecked(true);
    for (auto _ : state)
        window->parts().navigation->refresh();
    state.counters["rows"] = window->parts().episodes->model()->rowCount();
}

void BM_refreshWeek(benchmark::State &state)
{
    useStoreOfSize(300 * 300);
    refreshIn(state, window->parts().actionWeek);
}
BENCHMARK(BM_refreshWeek)->Unit(benchmark::kMillisecond);

void BM_refreshAll(benchmark::State &state)
{
    useStoreOfSize(int(state.range(0)));
    refreshIn(state, window->parts().actionAll);
    // What the shown rows cost in memory: compare with the empty store (size 0).
    state.counters["residentMB"] = residentMB();
}

// The same with every second episode watched, against BM_allFloorScanHalfWatched.
void BM_refreshAllHalfWatched(benchmark::State &state)
{
    useStoreOfSize(int(state.range(0)), true);
    refreshIn(state, window->parts().actionAll);
    int watched = 0;
    for (int r = 0; r < window->parts().episodes->sourceModel()->rowCount(); ++r)
        watched += window->parts().episodes->sourceModel()->row(r).watched ? 1 : 0;
    state.counters["watched"] = watched;
}

// What the minute tick adds for the tray: the three days' overview rebuilt and
// the next episode looked up, at 90,000 episodes.
void BM_trayRefresh(benchmark::State &state)
{
    useStoreOfSize(300 * 300);
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state)
        window->parts().tray->refresh(now, QStringLiteral("hh:mm"));
    state.counters["entries"] = double(window->parts().trayMenu->actions().size());
}
BENCHMARK(BM_trayRefresh)->Unit(benchmark::kMicrosecond);

sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

std::string textOf(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return text ? std::string(text, size_t(sqlite3_column_bytes(statement, column))) : std::string();
}

struct plainRow
{
    std::string network, show, number, title, summary, date, airFrom, airTo;
    int mask;
    bool converted;
    long long guideId; // 0: none
    bool watched;
};

// The floor: `statement` over the first and last stored date, stepped with
// SQLite's own calls into plain structs; no Qt types at all.
void stepIntoStructs(benchmark::State &state, const QString &statement, bool halfWatched = false)
{
    useStoreOfSize(int(state.range(0)), halfWatched);
    QMutexLocker lock(&window->updater()->dbLock);
    sqlite3 *db = handleOf(window->updater()->database());
    if (!db) {
        state.SkipWithError("no SQLite handle");
        return;
    }
    std::string from;
    std::string to;
    sqlite3_stmt *bounds = nullptr;
    sqlite3_prepare_v2(db, "select min(date), max(date) from episode", -1, &bounds, nullptr);
    if (sqlite3_step(bounds) == SQLITE_ROW) {
        from = textOf(bounds, 0);
        to = textOf(bounds, 1);
    }
    sqlite3_finalize(bounds);
    const QByteArray sql = statement.toUtf8();
    size_t count = 0;
    for (auto _ : state) {
        std::vector<plainRow> rows;
        sqlite3_stmt *q = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &q, nullptr);
        sqlite3_bind_text(q, 1, from.data(), int(from.size()), SQLITE_STATIC);
        sqlite3_bind_text(q, 2, to.data(), int(to.size()), SQLITE_STATIC);
        while (sqlite3_step(q) == SQLITE_ROW) {
            rows.push_back({ textOf(q, 0), textOf(q, 1), textOf(q, 2), textOf(q, 3), textOf(q, 4), textOf(q, 5),
                textOf(q, 6), textOf(q, 7), sqlite3_column_int(q, 8), textOf(q, 9) == "true",
                sqlite3_column_int64(q, 10), textOf(q, 11) == "true" });
        }
        sqlite3_finalize(q);
        count = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = double(count);
}

// The statement the All view ran before it scanned the table: the date
// index walked over the whole range, every row looked up again.
void BM_allFloorDateIndex(benchmark::State &state)
{
    stepIntoStructs(state, scheduleSql::rangeQuery);
}

// The statement the All view runs now: a walk of the table.
void BM_allFloorScan(benchmark::State &state)
{
    stepIntoStructs(state, scheduleSql::rangeScanQuery);
}

// The same walk, every second episode watched: the floor of BM_refreshAllHalfWatched.
void BM_allFloorScanHalfWatched(benchmark::State &state)
{
    stepIntoStructs(state, scheduleSql::rangeScanQuery, true);
}

// Each size's refresh beside its floors, so the store is filled once per size.
void registerBySize()
{
    for (const int size : { 0, 10000, 90000, 300000 }) {
        benchmark::RegisterBenchmark("BM_refreshAll", BM_refreshAll)->Arg(size)->Unit(benchmark::kMillisecond);
        if (size == 0)
            continue;
        benchmark::RegisterBenchmark("BM_allFloorDateIndex", BM_allFloorDateIndex)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_allFloorScan", BM_allFloorScan)->Arg(size)->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_refreshAllHalfWatched", BM_refreshAllHalfWatched)
        ->Arg(90000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_allFloorScanHalfWatched", BM_allFloorScanHalfWatched)
        ->Arg(90000)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    registerBySize();
    return runOnGeneratedStore(argc, argv, window);
}
