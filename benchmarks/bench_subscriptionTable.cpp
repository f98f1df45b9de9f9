// SPDX-License-Identifier: GPL-3.0-or-later
// The subscription table at scale, on the application core alone: importing
// 10,000 names into a store that holds 300, and importing them again.
#include <benchmark/benchmark.h>

#include "app/appCore.h"
#include "generatedCore.h"
#include "store/subscriptionTable.h"
#include "subscriptionNames.h"

namespace {

appCore *core = nullptr;

int subscriptions()
{
    QMutexLocker lock(&core->dbLock());
    return subscriptionTable::subscriptionCount(core->store().database());
}

// What Import does between the file dialog and the update cycle.
void BM_import10000(benchmark::State &state)
{
    QByteArray file = namesFile(10000, "Imported ");
    int total = 0;
    for (auto _ : state) {
        mergeNamesFile(*core, file);
        state.PauseTiming();
        total = subscriptions();
        removeNamed(*core, "Imported ");
        state.ResumeTiming();
    }
    state.counters["subscriptions"] = total;
}
BENCHMARK(BM_import10000)->Unit(benchmark::kMillisecond);

// Importing the same file again: every name is there already.
void BM_reimport10000(benchmark::State &state)
{
    QByteArray file = namesFile(10000, "Imported ");
    mergeNamesFile(*core, file);
    for (auto _ : state)
        mergeNamesFile(*core, file);
    state.counters["subscriptions"] = subscriptions();
    removeNamed(*core, "Imported ");
}
BENCHMARK(BM_reimport10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runOnGeneratedCore(argc, argv, core);
}
