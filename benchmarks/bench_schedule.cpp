// SPDX-License-Identifier: GPL-3.0-or-later
// Sorting and column sizing on the All view of a large store: 300 shows with
// 300 episodes each, 90,000 rows.
#include <benchmark/benchmark.h>

#include <QAction>

#include "app/kestro.h"
#include "generatedWindow.h"
#include "schedule/myHeaderView.h"
#include "schedule/treeViewEpisodes.h"

namespace {

kestro *window = nullptr;

// What a click on a header section does: flip its indicator, which re-sorts
// by the whole sort order with the clicked column first.
void BM_headerClick(benchmark::State &state)
{
    myHeaderView *header = window->parts().episodes->columns();
    const int column = int(state.range(0));
    for (auto _ : state) {
        const Qt::SortOrder order
            = header->sortIndicatorSection() == column && header->sortIndicatorOrder() == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
        header->setSortIndicator(column, order);
    }
    state.counters["rows"] = window->parts().episodes->model()->rowCount();
}
BENCHMARK(BM_headerClick)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// The sort that ends every refresh.
void BM_applySortOrder(benchmark::State &state)
{
    treeViewEpisodes *view = window->parts().episodes;
    for (auto _ : state) {
        view->applyingSort = true;
        view->applySortOrder();
        view->applyingSort = false;
    }
}
BENCHMARK(BM_applySortOrder)->Unit(benchmark::kMillisecond);

// A user's drag of the Title edge by a few pixels, then the layout that follows.
void BM_resizeSlot(benchmark::State &state)
{
    myHeaderView *header = window->parts().episodes->columns();
    int width = header->sectionSize(3);
    int step = 3;
    for (auto _ : state) {
        width += step;
        step = -step;
        header->resizeSection(3, width);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_resizeSlot)->Unit(benchmark::kMillisecond);

// The share bookkeeping of one drag step alone, without the layout.
void BM_resizeSlotAlone(benchmark::State &state)
{
    myHeaderView *header = window->parts().episodes->columns();
    const int width = header->sectionSize(3);
    int step = 3;
    for (auto _ : state) {
        header->resizeSlot(3, width, width + step);
        step = -step;
    }
}
BENCHMARK(BM_resizeSlotAlone)->Unit(benchmark::kMicrosecond);

void BM_geometryHook(benchmark::State &state)
{
    myHeaderView *header = window->parts().episodes->columns();
    for (auto _ : state)
        header->updateGeometries();
}
BENCHMARK(BM_geometryHook)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runOnGeneratedStore(argc, argv, window, [] { showAllView(window); });
}
