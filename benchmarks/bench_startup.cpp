// Start-up to an idle event loop on an empty store, against the floor of a bare
// main window shown the same way.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "startupMeasures.h"
#include "store/localStore.h"

namespace {

void BM_bareWindowToIdle(benchmark::State &state)
{
    bareWindowToIdle(state);
}
BENCHMARK(BM_bareWindowToIdle)->Unit(benchmark::kMillisecond);

// Quiet: an empty store would otherwise open the add dialog.
void BM_startupToIdleEmptyStore(benchmark::State &state)
{
    startupToIdle(state, { QStringLiteral("-quiet") });
}
BENCHMARK(BM_startupToIdleEmptyStore)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    benchmarkEnvironment(home);
    QApplication app(argc, argv);
    {
        localStore created;
        created.open();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
