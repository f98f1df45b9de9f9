// SPDX-License-Identifier: GPL-3.0-or-later
// The subscription list at scale: importing 10,000 names into a store that
// holds 300, and opening the Remove submenu over 10,000 subscriptions.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QMenu>
#include <QSqlQuery>

#include "app/kestro.h"
#include "app/subscriptionFile.h"
#include "generatedWindow.h"
#include "store/subscriptionTable.h"

namespace {

kestro *window = nullptr;

QByteArray namesFile(int count, const char *prefix)
{
    QByteArray text;
    for (int n = 0; n < count; ++n)
        text += prefix + QByteArray::number(n) + "\r\n";
    return text;
}

void removeNamed(const char *prefix)
{
    QMutexLocker lock(&window->updater()->dbLock);
    QSqlQuery q(window->updater()->database());
    q.exec(QStringLiteral("delete from subscription where name like '%1%'").arg(QLatin1String(prefix)));
}

int subscriptions()
{
    QMutexLocker lock(&window->updater()->dbLock);
    return subscriptionTable::subscriptionCount(window->updater()->database());
}

// What Import does between the file dialog and the update cycle.
void BM_import10000(benchmark::State &state)
{
    QByteArray file = namesFile(10000, "Imported ");
    int total = 0;
    for (auto _ : state) {
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly | QIODevice::Text);
        const QStringList names = subscriptionFile::readNames(buffer);
        {
            QMutexLocker lock(&window->updater()->dbLock);
            subscriptionTable::mergeSubscriptions(window->updater()->database(), names);
        }
        state.PauseTiming();
        total = subscriptions();
        removeNamed("Imported ");
        state.ResumeTiming();
    }
    state.counters["subscriptions"] = total;
}
BENCHMARK(BM_import10000)->Unit(benchmark::kMillisecond);

// Importing the same file again: every name is there already.
void BM_reimport10000(benchmark::State &state)
{
    QByteArray file = namesFile(10000, "Imported ");
    {
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly | QIODevice::Text);
        QMutexLocker lock(&window->updater()->dbLock);
        subscriptionTable::mergeSubscriptions(window->updater()->database(), subscriptionFile::readNames(buffer));
    }
    for (auto _ : state) {
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly | QIODevice::Text);
        const QStringList names = subscriptionFile::readNames(buffer);
        QMutexLocker lock(&window->updater()->dbLock);
        subscriptionTable::mergeSubscriptions(window->updater()->database(), names);
    }
    state.counters["subscriptions"] = subscriptions();
    removeNamed("Imported ");
}
BENCHMARK(BM_reimport10000)->Unit(benchmark::kMillisecond);

// 9,700 more beside the generated 300.
struct tenThousand
{
    tenThousand()
    {
        QByteArray file = namesFile(9700, "Extra ");
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly | QIODevice::Text);
        QMutexLocker lock(&window->updater()->dbLock);
        subscriptionTable::mergeSubscriptions(window->updater()->database(), subscriptionFile::readNames(buffer));
    }
    ~tenThousand() { removeNamed("Extra "); }
};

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
