// The schedule query on a large store: 300 shows with 300 episodes each.
#include <benchmark/benchmark.h>

#include <QAction>

#include "app/kestro.h"
#include "generatedWindow.h"
#include "schedule/treeViewEpisodes.h"

namespace {

kestro *window = nullptr;

void refreshIn(benchmark::State &state, QAction *mode)
{
    mode->setChecked(true);
    for (auto _ : state)
        window->episodes->refresh();
    state.counters["rows"] = window->episodes->model()->rowCount();
}

void BM_refreshWeek(benchmark::State &state)
{
    refreshIn(state, window->actionWeek);
}
BENCHMARK(BM_refreshWeek)->Unit(benchmark::kMillisecond);

void BM_refreshAll(benchmark::State &state)
{
    refreshIn(state, window->actionAll);
}
BENCHMARK(BM_refreshAll)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runOnGeneratedStore(argc, argv, window);
}
