// SPDX-License-Identifier: GPL-3.0-or-later
// My Shows on a large store (300 shows with 300 episodes each, a third of
// them ended, every poster in the folder already): the window opened and
// shown, its rows read alone, one re-read as a store event asks, and the
// memory the list takes once every row has shown its poster.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <malloc.h>

#include "app/appCore.h"
#include "app/kestro.h"
#include "dialogs/myShows.h"
#include "generatedWindow.h"
#include "guide/posterStore.h"
#include "store/showOverview.h"
#include "tz/localZone.h"

namespace {

kestro *window = nullptr;

QString posterAddress(int show)
{
    return QStringLiteral("http://127.0.0.1:9/posters/%1.jpg").arg(show);
}

// Statuses of every kind, posters as TVmaze's medium ones (210 by 295) kept
// in the folder, and the first half of every show's episodes watched.
void prepare()
{
    QSqlDatabase db = window->core().store().database();
    QSqlQuery q(db);
    q.exec(QStringLiteral("update show set status = case subscription_id % 3 when 0 then 'Ended' when 1 then "
                          "'Running' else 'To Be Determined' end"));
    q.exec(QStringLiteral("update episode set watched = 'true' where rowid % 300 < 150"));
    const QString folder = posterStore::defaultFolder();
    QDir().mkpath(folder);
    QImage image(210, 295, QImage::Format_RGB32);
    for (int show = 1; show <= 300; ++show) {
        image.fill(QColor::fromHsv(show % 360, 160, 200));
        image.save(posterStore::cacheFile(folder, posterAddress(show)), "JPG");
        q.prepare(QStringLiteral("update show set image = ? where subscription_id = ?"));
        q.addBindValue(posterAddress(show));
        q.addBindValue(show);
        q.exec();
    }
}

void BM_openMyShows(benchmark::State &state)
{
    appCore &core = window->core();
    int rows = 0;
    for (auto _ : state) {
        auto *list = new myShows(core.store(), &core.posters(), window);
        list->follow(core.events());
        list->show();
        if (!QTest::qWaitForWindowExposed(list))
            state.SkipWithError("the list never showed");
        // Laid out and painted, the visible rows' posters asked for.
        QCoreApplication::processEvents();
        state.PauseTiming();
        rows = list->view()->model()->rowCount();
        delete list;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_openMyShows)->Unit(benchmark::kMillisecond);

void BM_showOverviewRows(benchmark::State &state)
{
    localStore &store = window->core().store();
    const QDateTime now = localZone::computer().now();
    qsizetype rows = 0;
    for (auto _ : state) {
        QMutexLocker lock(&store.dbLock);
        rows = showOverview::rows(store.database(), now).size();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_showOverviewRows)->Unit(benchmark::kMillisecond);

// What one store event costs the open list.
void BM_reloadMyShows(benchmark::State &state)
{
    appCore &core = window->core();
    myShows list(core.store(), &core.posters(), window);
    list.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        list.reload();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_reloadMyShows)->Unit(benchmark::kMillisecond);

// Heap in use, in bytes: the images and their row-sized copies are allocated there.
qint64 heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// From the list open with no poster read yet to every row's poster shown, each
// read from the folder as its row scrolls into view.
void BM_myShowsPostersHeld(benchmark::State &state)
{
    appCore &core = window->core();
    for (auto _ : state) {
        state.PauseTiming();
        auto posters = std::make_unique<posterStore>(posterStore::defaultFolder());
        auto list = std::make_unique<myShows>(core.store(), posters.get(), window);
        list->show();
        QCoreApplication::processEvents();
        const qint64 before = heapBytes();
        int ready = 0;
        QObject::connect(posters.get(), &posterStore::posterReady, posters.get(), [&ready] { ++ready; });
        state.ResumeTiming();

        QTableView *view = list->view();
        const int rows = view->model()->rowCount();
        for (int row = 0; row < rows; ++row) {
            view->scrollTo(view->model()->index(row, 0));
            QCoreApplication::processEvents();
        }
        while (ready < rows)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // Shown once more, now that each is in.
        for (int row = 0; row < rows; ++row) {
            view->scrollTo(view->model()->index(row, 0));
            QCoreApplication::processEvents();
        }

        state.PauseTiming();
        state.counters["posters"] = ready;
        state.counters["heap_above_empty_MB"] = double(heapBytes() - before) / (1024 * 1024);
        list.reset();
        posters.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_myShowsPostersHeld)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("KESTRO_IMAGE_URL", "http://127.0.0.1:9/");
    qputenv("KESTRO_TVMAZE_URL", "http://127.0.0.1:9/");
    return runOnGeneratedStore(argc, argv, window, prepare);
}
