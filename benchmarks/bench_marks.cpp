// SPDX-License-Identifier: GPL-3.0-or-later
// The user's watched marks: "up to here" on a show of 1,000 episodes, picked
// and written, and Up Next over 300 shows of 300 episodes, half of them
// watched.
#include <QSqlDatabase>
#include <benchmark/benchmark.h>

#include "generatedStore.h"
#include "pageBenchmark.h"
#include "store/localStore.h"
#include "store/markTable.h"
#include "store/storedForms.h"
#include "tz/localZone.h"

namespace {

QString nowText()
{
    return storedForms::momentText(localZone::computer().now());
}

// The last aired episode of a 1,000-episode show marked "up to here": the
// keys picked and every one written, then taken back (not timed) so each
// run writes them all again.
void upToHere(benchmark::State &state)
{
    const scratchStore store;
    QSqlDatabase db = store.database();
    fillGeneratedStore(db, 1, 1000);
    const QString now = nowText();
    QSqlQuery q(db);
    q.exec(QStringLiteral("select e.guide_id, e.no from episode as e where e.mask = 3 and e.date || ' ' || e.airTo "
                          "< '%1' order by e.rowid desc limit 1")
               .arg(now));
    q.next();
    const markTable::episodeKey last { QStringLiteral("Show 001"), 0, q.value(0).toLongLong(), q.value(1).toString() };
    q.finish();
    qsizetype marked = 0;
    for (auto _ : state) {
        const QVector<markTable::episodeKey> keys = markTable::upToHere(db, last, now);
        markTable::setWatched(db, keys, true, QDateTime::currentDateTimeUtc());
        marked = keys.size();
        state.PauseTiming();
        markTable::setWatched(db, keys, false, QDateTime::currentDateTimeUtc());
        state.ResumeTiming();
    }
    state.counters["marked"] = double(marked);
}

void upNext(benchmark::State &state)
{
    const scratchStore store;
    fillGeneratedStore(store.database(), 300, 300);
    markEveryOtherWatched(store.database());
    const QString now = nowText();
    markTable::upNextList list;
    for (auto _ : state)
        list = markTable::upNext(store.database(), now);
    state.counters["shows"] = double(list.shows.size());
    state.counters["waiting"] = list.waiting;
}

// The tray's tooltip count alone.
void waitingCount(benchmark::State &state)
{
    const scratchStore store;
    fillGeneratedStore(store.database(), 300, 300);
    markEveryOtherWatched(store.database());
    const QString now = nowText();
    for (auto _ : state)
        benchmark::DoNotOptimize(markTable::waitingCount(store.database(), now));
}

} // namespace

BENCHMARK(upToHere)->Unit(benchmark::kMillisecond);
BENCHMARK(upNext)->Unit(benchmark::kMillisecond);
BENCHMARK(waitingCount)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runPageBenchmarks(argc, argv);
}
