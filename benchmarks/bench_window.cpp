// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a large store (300 shows with 300 episodes each): start-up
// to the first shown window, one tray overview, one minute tick.
#include <benchmark/benchmark.h>

#include <QMenu>
#include <QTest>

#include "app/appCore.h"
#include "app/kestro.h"
#include "generatedWindow.h"

namespace {

kestro *window = nullptr;

void BM_populateTrayMenu(benchmark::State &state)
{
    for (auto _ : state)
        window->populateTrayMenu();
    state.counters["entries"] = window->parts().trayMenu->actions().size();
}
BENCHMARK(BM_populateTrayMenu)->Unit(benchmark::kMillisecond);

void BM_timerMinute(benchmark::State &state)
{
    for (auto _ : state)
        window->timerMinute();
}
BENCHMARK(BM_timerMinute)->Unit(benchmark::kMillisecond);

// Last: a second window in this process takes over the store connection.
void BM_startupToShownWindow(benchmark::State &state)
{
    for (auto _ : state) {
        appCore startedCore;
        kestro started(startedCore, {});
        started.show();
        if (!QTest::qWaitForWindowExposed(&started))
            state.SkipWithError("the window never showed");
        state.PauseTiming();
        started.hide();
        started.exit();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_startupToShownWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runOnGeneratedStore(argc, argv, window);
}
