// SPDX-License-Identifier: GPL-3.0-or-later
// The memory 300 posters take once the poster store holds them all, read from
// its folder as a list of 300 shows asks for them, against the store holding none.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "guide/posterStore.h"

namespace {

constexpr int posterCount = 300;

// Heap in use, in bytes: the images are allocated there.
qint64 heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * 4096;
}

QString address(int i)
{
    // A closed port: a poster missing from the folder is not fetched from anywhere.
    return QStringLiteral("http://127.0.0.1:9/uploads/images/medium_portrait/%1/%2.jpg").arg(i / 100).arg(i);
}

// TVmaze's medium posters: 210 by 295 JPEGs with detail enough to weigh what real ones do.
void fillFolder(const QString &folder)
{
    QDir().mkpath(folder);
    QRandomGenerator random(33);
    for (int i = 0; i < posterCount; ++i) {
        QImage image(210, 295, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i % 360, 120, 160));
        QPainter painter(&image);
        for (int k = 0; k < 60; ++k) {
            painter.fillRect(random.bounded(210), random.bounded(295), random.bounded(80), random.bounded(80),
                QColor::fromRgb(random.generate()));
        }
        painter.end();
        image.save(posterStore::cacheFile(folder, address(i)), "JPG", 85);
    }
}

void threeHundredPostersHeld(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/posters");
    fillFolder(folder);
    for (auto _ : state) {
        state.PauseTiming();
        QCoreApplication::processEvents();
        const qint64 heapBefore = heapBytes();
        const qint64 residentBefore = residentBytes();
        state.ResumeTiming();

        auto store = std::make_unique<posterStore>(folder);
        int ready = 0;
        QObject::connect(store.get(), &posterStore::posterReady, store.get(), [&ready] { ++ready; });
        for (int i = 0; i < posterCount; ++i)
            store->poster(address(i));
        while (ready < posterCount)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

        state.PauseTiming();
        int held = 0;
        for (int i = 0; i < posterCount; ++i)
            held += store->poster(address(i)).isNull() ? 0 : 1;
        state.counters["held"] = held;
        state.counters["heap_above_none_MB"] = double(heapBytes() - heapBefore) / (1024 * 1024);
        state.counters["resident_above_none_MB"] = double(residentBytes() - residentBefore) / (1024 * 1024);
        store.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(threeHundredPostersHeld)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    qputenv("KESTRO_IMAGE_URL", "http://127.0.0.1:9/");
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
