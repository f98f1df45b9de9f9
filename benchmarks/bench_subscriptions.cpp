// SPDX-License-Identifier: GPL-3.0-or-later
// The subscription list at scale: opening the Remove submenu over 10,000
// subscriptions. Importing them into the store is bench_subscriptionTable's.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QMenu>

#include "app/kestro.h"
#include "generatedWindow.h"
#include "subscriptionNames.h"

namespace {

// Every helper and benchmark below works through this pointer. It is null until
// runOnGeneratedStore, which takes it by reference, points it at the main window before the
// benchmarks run; that window is gone once the function returns.
kestro *window = nullptr;

// 9,700 more beside the generated 300.
struct tenThousand
{
    tenThousand()
    {
        QByteArray file = namesFile(9700, "Extra ");
        mergeNamesFile(window->core(), file);
    }
    ~tenThousand() { removeNamed(window->core(), "Extra "); }
};

// Emitting the signal by hand runs its connected slots without showing the menu, so layout and
// painting stay out of the figure.
void BM_removeMenuBuild10000(benchmark::State &state)
{
    tenThousand store;
    for (auto _ : state)
        emit window->parts().removeMenu->aboutToShow();
    state.counters["entries"] = window->parts().removeMenu->actions().size();
}
BENCHMARK(BM_removeMenuBuild10000)->Unit(benchmark::kMillisecond);

// As the user opens it: built, laid out, shown and closed again.
void BM_removeMenuOpen10000(benchmark::State &state)
{
    tenThousand store;
    for (auto _ : state) {
        window->parts().removeMenu->popup(QPoint(0, 0));
        // popup returns at once, so pending show and paint events are handled here to count within
        // the same round.
        QApplication::processEvents();
        window->parts().removeMenu->hide();
        QApplication::processEvents();
    }
    state.counters["entries"] = window->parts().removeMenu->actions().size();
}
BENCHMARK(BM_removeMenuOpen10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runOnGeneratedStore(argc, argv, window);
}
