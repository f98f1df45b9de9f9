// SPDX-License-Identifier: GPL-3.0-or-later
#include "tz/timezoneConverter.h"

#include <QFile>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

// toUtc against Qt's own zone conversion on the same (zone, reading) inputs, and
// the cost of loading the embedded tables at start-up.
namespace {

struct airTime
{
    QString zone;
    QDate date;
    QTime time;
    QDateTime reading; // the same date and time, as handed to toUtc
};

// Every country-table zone that Qt also knows, with evening air times spread
// over 1990-2037.
const std::vector<airTime> &airTimes()
{
    static const std::vector<airTime> inputs = [] {
        std::vector<airTime> result;
        QFile file(QStringLiteral(":/tz/timezones"));
        if (!file.open(QIODevice::ReadOnly))
            return result;
        QStringList zones;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.trimmed().split(' ');
            if (fields.size() >= 3 && QTimeZone::isTimeZoneIdAvailable(fields.at(2)))
                zones.append(QString::fromLatin1(fields.at(2)));
        }
        for (int i = 0; i < 4096 && !zones.isEmpty(); ++i) {
            const QDate date = QDate(1990 + (i * 7) % 48, 1, 1).addDays((i * 37) % 365);
            const QTime time(18 + i % 5, (i % 4) * 15);
            result.push_back({ zones.at(i % zones.size()), date, time, QDateTime(date, time, Qt::UTC) });
        }
        return result;
    }();
    return inputs;
}

void toUtc(benchmark::State &state)
{
    const timezoneConverter converter;
    const std::vector<airTime> &inputs = airTimes();
    size_t i = 0;
    for (auto _ : state) {
        const airTime &input = inputs[i++ % inputs.size()];
        benchmark::DoNotOptimize(converter.toUtc(input.reading, input.zone));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(toUtc);

// The zone resolved once, as a page's conversions do it.
void toUtcResolved(benchmark::State &state)
{
    const timezoneConverter converter;
    const std::vector<airTime> &inputs = airTimes();
    std::vector<timezoneConverter::resolvedZone> zones;
    for (const airTime &input : inputs)
        zones.push_back(converter.resolve(input.zone));
    size_t i = 0;
    for (auto _ : state) {
        const size_t k = i++ % inputs.size();
        benchmark::DoNotOptimize(converter.toUtc(inputs[k].reading, zones[k]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(toUtcResolved);

// The same in seconds, as a page's conversions hand their readings over.
void toUtcResolvedSeconds(benchmark::State &state)
{
    const timezoneConverter converter;
    const std::vector<airTime> &inputs = airTimes();
    std::vector<timezoneConverter::resolvedZone> zones;
    std::vector<qint64> readings;
    for (const airTime &input : inputs) {
        zones.push_back(converter.resolve(input.zone));
        readings.push_back(input.reading.toSecsSinceEpoch());
    }
    size_t i = 0;
    for (auto _ : state) {
        const size_t k = i++ % inputs.size();
        benchmark::DoNotOptimize(converter.toUtc(readings[k], zones[k]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(toUtcResolvedSeconds);

// A resolved zone as the floors below search it: two changes a year from
// 1900 on, `entries` in all.
struct floorZone
{
    std::vector<qint64> transitions;
    std::vector<int> shifts;
    explicit floorZone(int entries = 276)
    {
        for (int k = 0; k < entries; ++k) {
            const int month = k % 2 ? 11 : 3;
            transitions.push_back(QDateTime(QDate(1900 + k / 2, month, 8), QTime(2, 0), Qt::UTC).toSecsSinceEpoch());
            shifts.push_back(month == 3 ? -4 * 3600 : -5 * 3600);
        }
    }
};

// The floor of a conversion with the zone resolved beforehand: a binary search
// of the reading over one zone's transitions in the same seconds the converter
// works in, and the shift found there. 276 entries take two changes a year to
// 2037; 366 is the largest table a real zone resolves to (Europe/London).
void binarySearchFloor(benchmark::State &state)
{
    const std::vector<airTime> &inputs = airTimes();
    std::vector<qint64> readings;
    for (const airTime &input : inputs)
        readings.push_back(input.reading.toSecsSinceEpoch());
    const floorZone zone(int(state.range(0)));
    const std::vector<qint64> &transitions = zone.transitions;
    const std::vector<int> &shifts = zone.shifts;
    size_t i = 0;
    for (auto _ : state) {
        const qint64 reading = readings[i++ % readings.size()];
        const auto at = std::upper_bound(transitions.cbegin(), transitions.cend(), reading);
        const int shift = at == transitions.cbegin() ? 0 : shifts[size_t(at - transitions.cbegin()) - 1];
        benchmark::DoNotOptimize(reading - shift);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(binarySearchFloor)->Arg(276)->Arg(366);

// The same search with the call's own shape: a reading marked UTC in, the UTC
// instant out.
void binarySearchFloorDateTime(benchmark::State &state)
{
    const std::vector<airTime> &inputs = airTimes();
    const floorZone zone;
    const std::vector<qint64> &transitions = zone.transitions;
    const std::vector<int> &shifts = zone.shifts;
    size_t i = 0;
    for (auto _ : state) {
        const qint64 reading = inputs[i++ % inputs.size()].reading.toMSecsSinceEpoch() / 1000;
        const auto at = std::upper_bound(transitions.cbegin(), transitions.cend(), reading);
        const int shift = at == transitions.cbegin() ? 0 : shifts[size_t(at - transitions.cbegin()) - 1];
        benchmark::DoNotOptimize(QDateTime::fromMSecsSinceEpoch((reading - shift) * 1000, Qt::UTC));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(binarySearchFloorDateTime);

void qTimeZoneToUtc(benchmark::State &state)
{
    const std::vector<airTime> &inputs = airTimes();
    size_t i = 0;
    for (auto _ : state) {
        const airTime &input = inputs[i++ % inputs.size()];
        benchmark::DoNotOptimize(QDateTime(input.date, input.time, QTimeZone(input.zone.toLatin1())).toUTC());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(qTimeZoneToUtc);

// The same with every QTimeZone built beforehand: Qt's conversion work alone.
void qTimeZoneToUtcPrebuilt(benchmark::State &state)
{
    const std::vector<airTime> &inputs = airTimes();
    std::vector<QTimeZone> zones;
    for (const airTime &input : inputs)
        zones.emplace_back(input.zone.toLatin1());
    size_t i = 0;
    for (auto _ : state) {
        const size_t k = i++ % inputs.size();
        benchmark::DoNotOptimize(QDateTime(inputs[k].date, inputs[k].time, zones[k]).toUTC());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(qTimeZoneToUtcPrebuilt);

void loadTables(benchmark::State &state)
{
    for (auto _ : state) {
        // The tables are read when first used.
        timezoneConverter converter;
        benchmark::DoNotOptimize(converter.zoneTable().size());
    }
}
BENCHMARK(loadTables)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
