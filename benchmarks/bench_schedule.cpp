// SPDX-License-Identifier: GPL-3.0-or-later
// Sorting and column sizing on the All view of a large store: 300 shows with
// 300 episodes each, 90,000 rows.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QImage>

#include "app/kestro.h"
#include "generatedWindow.h"
#include "schedule/episodeModel.h"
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

// Painting the All view's rows on screen, scrolled to where today's are: what
// the cues cost each repaint.
void BM_paintAll(benchmark::State &state)
{
    treeViewEpisodes *view = window->parts().episodes;
    QAbstractItemModel *rows = view->model();
    const QDate today = QDate::currentDate();
    for (int r = 0; r < rows->rowCount(); ++r) {
        if (rows->index(r, episodeModel::airdateColumn).data(episodeModel::dateRole).toDate() >= today) {
            view->scrollTo(rows->index(r, 0), QAbstractItemView::PositionAtCenter);
            break;
        }
    }
    QWidget *viewport = view->viewport();
    QImage image(viewport->size() * viewport->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(viewport->devicePixelRatio());
    for (auto _ : state) {
        viewport->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_paintAll)->Unit(benchmark::kMillisecond);

// The minute tick's look at the All view's rows: every row's cues at the new
// minute against the last, and the few that changed told to the view.
void BM_cueTick(benchmark::State &state)
{
    episodeModel *rows = window->parts().episodes->sourceModel();
    QDateTime now = rows->now();
    for (auto _ : state) {
        now = now.addSecs(60);
        rows->setNow(now);
    }
    state.counters["rows"] = rows->rowCount();
}
BENCHMARK(BM_cueTick)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runOnGeneratedStore(argc, argv, window, [] { showAllView(window); });
}
