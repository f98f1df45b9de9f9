// The schedule query on a large store: 300 shows with 300 episodes each.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <memory>

#include "app/kestro.h"
#include "generatedStore.h"
#include "guide/tvrage.h"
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);

    auto mainWindow = std::make_unique<kestro>(QStringList{QStringLiteral("-quiet")});
    window = mainWindow.get();
    {
        QMutexLocker lock(&window->data->dbLock);
        fillGeneratedStore(window->data->database(), 300, 300);
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
