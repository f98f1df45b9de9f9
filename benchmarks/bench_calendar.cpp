// SPDX-License-Identifier: GPL-3.0-or-later
// The calendar file of 90,000 episodes: its text alone, and the whole write
// as the pool thread does it (read the store, build, compare, write).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "calendar/calendarFile.h"
#include "calendar/calendarWriter.h"
#include "generatedStore.h"
#include "store/episodeTable.h"
#include "store/localStore.h"

namespace {

// Together 300 × 300 = 90,000 generated rows, the count the "episodes" counters report if every
// row is visited.
constexpr int shows = 300;
constexpr int episodesPerShow = 300;

// A store of 90,000 episodes with summaries of a real guide's length.
struct calendarStore
{
    QTemporaryDir home;
    QMutex lock;
    calendarStore()
    {
        // HOME must point at the temporary directory before the store is opened and before any
        // default path is asked for.
        qputenv("HOME", home.path().toLocal8Bit());
        // This store lives only as long as the constructor; the benchmarks read through a
        // threadConnection of their own or through writeNow.
        localStore store;
        store.open();
        fillGeneratedStore(store.database(), shows, episodesPerShow);
        // Appends a space and six copies of a 53-character sentence, 319 characters a row. The
        // text goes straight into an SQL literal, so it must hold no single quote.
        QSqlQuery(store.database())
            .exec(QStringLiteral("update episode set summary = summary || ' ' || '%1'")
                      .arg(QStringLiteral("Somebody, somewhere; finds out what happened before. ").repeated(6)));
    }
};

calendarStore &store()
{
    // Built on the first call and kept until the program exits, so the directory outlasts every
    // benchmark.
    static calendarStore s;
    return s;
}

void buildText(benchmark::State &state)
{
    QVector<calendarFile::episode> episodes;
    {
        // The rows are read and decoded in this block, ahead of the loop, so neither is timed.
        threadConnection connection;
        episodeTable::eachCalendarEpisode(connection.database(), [&episodes](const calendarFile::episodeBytes &e) {
            episodes.append({ QString::fromUtf8(e.show), QString::fromUtf8(e.network), QString::fromUtf8(e.no),
                QString::fromUtf8(e.title), QString::fromUtf8(e.summary), QString::fromUtf8(e.date),
                QString::fromUtf8(e.airFrom), QString::fromUtf8(e.airTo), e.mask, e.converted });
            return true;
        });
    }
    // One stamp serves all runs, so each builds from identical input.
    const QDateTime stamp = QDateTime::currentDateTimeUtc();
    for (auto _ : state)
        benchmark::DoNotOptimize(calendarFile::text(episodes, stamp));
    state.counters["episodes"] = double(episodes.size());
}

void readEpisodes(benchmark::State &state)
{
    threadConnection connection;
    qint64 rows = 0;
    for (auto _ : state) {
        // Starting from zero each run makes the counter one pass, not the sum of all.
        rows = 0;
        episodeTable::eachCalendarEpisode(connection.database(), [&rows](const calendarFile::episodeBytes &) {
            ++rows;
            return true;
        });
    }
    state.counters["episodes"] = double(rows);
}

// Every run changes the file: the stamp moves on.
void writeChanged(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // With the old file gone, untimed, writeNow has no earlier content to match.
        QFile::remove(calendarFile::defaultPath());
        state.ResumeTiming();
        calendarWriter::writeNow(store().lock, calendarFile::defaultPath(), true);
    }
}

// The common case after an update: nothing changed, nothing is written.
void writeUnchanged(benchmark::State &state)
{
    // This untimed write puts the file in place, whichever benchmarks ran before.
    calendarWriter::writeNow(store().lock, calendarFile::defaultPath(), true);
    for (auto _ : state)
        calendarWriter::writeNow(store().lock, calendarFile::defaultPath(), true);
}

} // namespace

BENCHMARK(buildText)->Unit(benchmark::kMillisecond);
BENCHMARK(readEpisodes)->Unit(benchmark::kMillisecond);
BENCHMARK(writeChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(writeUnchanged)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Fills the store ahead of any timing; buildText and readEpisodes never call store()
    // themselves and rely on this.
    store();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
