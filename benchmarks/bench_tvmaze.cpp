// SPDX-License-Identifier: GPL-3.0-or-later
// One TVmaze show of 3,000 episodes as the API sends it: reading the JSON,
// converting and storing it, against the floor of storing the same rows, and
// storing them again over the user's marks of every one.
#include <QCoreApplication>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <time.h>

#include "guide/tvmazeSource.h"
#include "pageBenchmark.h"
#include "store/episodeTable.h"
#include "store/localStore.h"
#include "store/markTable.h"
#include "tz/timezoneConverter.h"

namespace {

constexpr int episodeCount = 3000;
const guidePages::showClock show { QTime(20, 0), 60, QStringLiteral("America/New_York"),
    QStringLiteral("America/New_York") };

// Shaped like the API's episode list: HTML summaries, airstamps, now and then
// a special, an episode without a date and a web release without a time.
QByteArray episodesJson()
{
    QByteArray json = "[";
    QDate day(1990, 1, 1);
    for (int i = 0; i < episodeCount; ++i) {
        const bool special = i % 40 == 39;
        const bool undated = i % 50 == 49;
        const bool untimed = i % 70 == 69;
        day = day.addDays(7);
        const QDateTime stamp = QDateTime(day.addDays(1), QTime(1, 0), Qt::UTC);
        json += QStringLiteral(
            R"(%1{"id": %2, "url": "https://www.tvmaze.com/episodes/%2/x", "name": "Episode & Title %2",
 "season": %3, "number": %4, "type": "%5", "airdate": "%6", "airtime": "%7", "airstamp": "%8", "runtime": 60,
 "rating": {"average": 7.5}, "image": null,
 "summary": "<p>Summary of episode %2, which goes on for a while &amp; over <b>two</b> lines.</p>",
 "_links": {"self": {"href": "https://api.tvmaze.com/episodes/%2"}}})")
                    .arg(i == 0 ? QString() : QStringLiteral(","))
                    .arg(i)
                    .arg(i / 25 + 1)
                    .arg(special ? QStringLiteral("null") : QString::number(i % 25 + 1))
                    .arg(special ? QStringLiteral("significant_special") : QStringLiteral("regular"))
                    .arg(undated ? QString() : day.toString(Qt::ISODate))
                    .arg(untimed ? QString() : QStringLiteral("20:00"))
                    .arg(stamp.toString(Qt::ISODate))
                    .toUtf8();
    }
    return json + "]";
}

void readConvertStore(benchmark::State &state)
{
    const timezoneConverter converter;
    const QByteArray json = episodesJson();
    scratchStore store;
    for (auto _ : state) {
        const guidePages::episodeRows read
            = tvmazePages::storedRows(tvmazePages::readEpisodes(json), show, converter, 2011);
        episodeTable::replaceEpisodes(store.database(), 1, read.rows);
    }
    state.counters["episodes"] = episodeCount;
    state.counters["jsonKB"] = double(json.size()) / 1024;
}

void insertFloor(benchmark::State &state)
{
    const timezoneConverter converter;
    const QVector<storedEpisode> rows
        = tvmazePages::storedRows(tvmazePages::readEpisodes(episodesJson()), show, converter, 2011).rows;
    scratchStore store;
    for (auto _ : state)
        episodeTable::replaceEpisodes(store.database(), 1, rows);
    state.counters["episodes"] = double(rows.size());
}

// The same refetch of a subscribed show whose every episode the user marked
// watched: the marks read, matched and kept, against insertFloor.
void insertWithMarks(benchmark::State &state)
{
    const timezoneConverter converter;
    const QVector<storedEpisode> rows
        = tvmazePages::storedRows(tvmazePages::readEpisodes(episodesJson()), show, converter, 2011).rows;
    scratchStore store;
    QSqlDatabase db = store.database();
    QSqlQuery q(db);
    q.exec(QStringLiteral("insert into subscription (name) values ('Long')"));
    q.exec(QStringLiteral("insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York')"));
    q.exec(
        QStringLiteral("insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60)"));
    episodeTable::replaceEpisodes(db, 1, rows);
    QVector<markTable::episodeKey> keys;
    for (const storedEpisode &row : rows)
        keys.append({ QString(), 1, row.guideId, row.no });
    markTable::setWatched(db, keys, true, QDateTime::currentDateTimeUtc());
    for (auto _ : state)
        episodeTable::replaceEpisodes(db, 1, rows);
    q.exec(QStringLiteral("select count(*) from episode where watched = 'true'"));
    state.counters["watched"] = q.next() ? q.value(0).toDouble() : 0;
}

// The two halves of the work above the floor, for finding where time goes.
void readOnly(benchmark::State &state)
{
    const QByteArray json = episodesJson();
    for (auto _ : state)
        benchmark::DoNotOptimize(tvmazePages::readEpisodes(json));
}

// Qt's JSON parser alone, the part of reading no code of ours can shorten.
void jsonOnly(benchmark::State &state)
{
    const QByteArray json = episodesJson();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(json));
}

void convertOnly(benchmark::State &state)
{
    const timezoneConverter converter;
    const tvmazePages::apiEpisodes list = tvmazePages::readEpisodes(episodesJson());
    for (auto _ : state)
        benchmark::DoNotOptimize(tvmazePages::storedRows(list, show, converter, 2011));
}

} // namespace

BENCHMARK(readConvertStore)->Unit(benchmark::kMillisecond);
BENCHMARK(insertFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(insertWithMarks)->Unit(benchmark::kMillisecond);
BENCHMARK(readOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(jsonOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(convertOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runPageBenchmarks(argc, argv);
}
