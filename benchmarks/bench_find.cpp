// SPDX-License-Identifier: GPL-3.0-or-later
// Find on the All view of a large store: 300 shows with 300 episodes each,
// 90,000 rows. A keystroke is the text changing by one character, until the
// schedule has laid out the rows it keeps; every row's texts are folded once
// per set of rows, as the bar opens or as a refresh brings new rows.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QLineEdit>

#include "app/kestro.h"
#include "generatedWindow.h"
#include "schedule/findBar.h"
#include "schedule/mySortFilterProxyModel.h"
#include "schedule/treeViewEpisodes.h"

namespace {

kestro *window = nullptr;

// What each keystroke benchmark types and takes back, by how much it keeps.
const char *const texts[] = {
    "e", // every row: the filter's whole pass, nothing left out
    "show 12", // two words: every row holds the first, about 12,400 both
    "of show 123", // three words, about 600 rows
    "zq", // none
};

// Typing the text's last character and taking it back, in turn.
void BM_findKeystroke(benchmark::State &state)
{
    QLineEdit *field = window->parts().find->field();
    const QString text = QString::fromLatin1(texts[state.range(0)]);
    field->setText(text.chopped(1));
    QCoreApplication::processEvents();
    bool whole = false;
    for (auto _ : state) {
        whole = !whole;
        field->setText(whole ? text : text.chopped(1));
        QCoreApplication::processEvents();
    }
    field->setText(text);
    state.counters["kept"] = window->parts().episodes->model()->rowCount();
    state.SetLabel(texts[state.range(0)]);
    field->clear();
}
BENCHMARK(BM_findKeystroke)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The first keystroke after a refresh while the bar is open: the rows' texts
// were folded by the refresh.
void BM_findAfterRefresh(benchmark::State &state)
{
    treeViewEpisodes *view = window->parts().episodes;
    mySortFilterProxyModel *proxy = view->proxy();
    for (auto _ : state) {
        state.PauseTiming();
        proxy->setFindText(QString());
        window->parts().navigation->refresh();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        proxy->setFindText(QStringLiteral("of show 123"));
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = view->sourceModel()->rowCount();
    proxy->setFindText(QString());
}
BENCHMARK(BM_findAfterRefresh)->Unit(benchmark::kMillisecond);

// A refresh of the All view with the bar closed (0), then open with nothing
// typed (1) and with a text kept applied (2): what folding and finding add.
void BM_refreshAllFinding(benchmark::State &state)
{
    findBar *bar = window->parts().find;
    if (state.range(0) == 0)
        bar->close();
    else
        bar->open();
    bar->field()->setText(state.range(0) == 2 ? QStringLiteral("of show 123") : QString());
    QCoreApplication::processEvents();
    for (auto _ : state) {
        window->parts().navigation->refresh();
        QCoreApplication::processEvents();
    }
    state.counters["kept"] = window->parts().episodes->model()->rowCount();
    bar->field()->clear();
    bar->open();
}
BENCHMARK(BM_refreshAllFinding)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runOnGeneratedStore(argc, argv, window, [] { showAllView(window, [] { window->parts().find->open(); }); });
}
