// SPDX-License-Identifier: GPL-3.0-or-later
// One printable page of 5,000 episodes: parsing, converting and storing it,
// against the floor of storing the same 5,000 rows in one transaction.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include "guide/guidePages.h"
#include "guide/siteSource.h"
#include "pageBenchmark.h"
#include "store/episodeTable.h"
#include "store/localStore.h"
#include "tz/timezoneConverter.h"

namespace {

constexpr int episodeCount = 5000;
const QString zone = QStringLiteral("America/New_York");
const QTime airtime(20, 0);
constexpr int runtimeSeconds = 3600;

// A page shaped like the guide site's printable list: mostly full dates, with
// a month-only, a year-only and an undated episode now and then.
QString printablePage()
{
    static const char *const months[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    QString html = QStringLiteral("<html><body><div class='printable'>\n");
    for (int i = 0; i < episodeCount; ++i) {
        const int season = i / 25 + 1;
        const int year = 1990 + i / 250;
        const QString month = QLatin1String(months[(i / 20) % 12]);
        QString date;
        switch (i % 50) {
        case 17:
            date = month + QStringLiteral("/%1").arg(year);
            break;
        case 33:
            date = QString::number(year);
            break;
        case 49:
            break;
        default:
            date = month + QStringLiteral("/%1/%2").arg(i % 28 + 1, 2, 10, QLatin1Char('0')).arg(year);
        }
        html += QStringLiteral("<table><tr><td><a href='http://www.tvrage.com/shows/id-1/episodes/%1' "
                               "class='bt'>%2x%3 - Episode &amp; Title %1</a></td></tr>\n"
                               "<tr><td><span class='b'>First aired:</span> %4<br></td></tr>\n"
                               "<tr><td><p>Summary of episode %1, which goes on for a while\nover two "
                               "lines.</p></td></tr></table>\n")
                    .arg(i)
                    .arg(season)
                    .arg(i % 25 + 1, 2, 10, QLatin1Char('0'))
                    .arg(date);
    }
    return html + QStringLiteral("</div></body></html>\n");
}

void parseConvertStore(benchmark::State &state)
{
    const timezoneConverter converter;
    const QString html = printablePage();
    scratchStore store;
    for (auto _ : state) {
        const guidePages::episodePage page = sitePages::readEpisodePage(html, 2011);
        const QVector<storedEpisode> rows = guidePages::storedEpisodes(page, airtime, runtimeSeconds, zone, converter);
        episodeTable::replaceEpisodes(store.database(), 1, rows);
    }
    state.counters["episodes"] = episodeCount;
}

void insertFloor(benchmark::State &state)
{
    const timezoneConverter converter;
    const QVector<storedEpisode> rows = guidePages::storedEpisodes(
        sitePages::readEpisodePage(printablePage(), 2011), airtime, runtimeSeconds, zone, converter);
    scratchStore store;
    for (auto _ : state)
        episodeTable::replaceEpisodes(store.database(), 1, rows);
    state.counters["episodes"] = double(rows.size());
}

// The two halves of the work above the floor, for finding where time goes.
void parseOnly(benchmark::State &state)
{
    const QString html = printablePage();
    for (auto _ : state)
        benchmark::DoNotOptimize(sitePages::readEpisodePage(html, 2011));
}

void convertOnly(benchmark::State &state)
{
    const timezoneConverter converter;
    const guidePages::episodePage page = sitePages::readEpisodePage(printablePage(), 2011);
    for (auto _ : state)
        benchmark::DoNotOptimize(guidePages::storedEpisodes(page, airtime, runtimeSeconds, zone, converter));
}

// A hostile page: K summary starts and one end. Reading it must stay linear in
// time and memory; "peakMB" is the process's peak resident size so far.
void repeatedMarkers(benchmark::State &state)
{
    const QString html = QStringLiteral("<p>").repeated(int(state.range(0) / 3)) + QStringLiteral("</p>");
    for (auto _ : state)
        benchmark::DoNotOptimize(sitePages::readEpisodeList(html));
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["pageKB"] = double(html.size()) / 1024;
    state.counters["peakMB"] = double(usage.ru_maxrss) / 1024;
}

} // namespace

BENCHMARK(repeatedMarkers)
    ->Arg(60 * 1024)
    ->Arg(120 * 1024)
    ->Arg(300 * 1024)
    ->Arg(3000 * 1024)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(parseConvertStore)->Unit(benchmark::kMillisecond);
BENCHMARK(insertFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(parseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(convertOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runPageBenchmarks(argc, argv);
}
