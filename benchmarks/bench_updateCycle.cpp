// SPDX-License-Identifier: GPL-3.0-or-later
// An update cycle over 10,000 stale subscriptions against the loopback guide
// server: how much memory the cycle takes above the idle program. Most names
// are not found; every hundredth is a small show, read and stored.
// And the requests of an automatic cycle over 300 TVmaze shows, 100 of them
// ended, against the same cycle that knows no status; and how closely a long
// import's requests follow TVmaze's rate limit.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "guide/guideUpdater.h"
#include "guide/tvmazeSource.h"
#include "guideServer.h"
#include "store/storedForms.h"

namespace {

constexpr int subscriptionCount = 10000;

// The process's resident memory, or its peak since the last reset, in bytes.
qint64 statusBytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(field + ':')))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// Linux resets the peak (VmHWM) to the present size on "5".
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

void fillSubscriptions(guideUpdater &data, guideServer &server)
{
    QMutexLocker lock(&data.dbLock);
    QSqlDatabase db = data.database();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into subscription (name) values (?)"));
    for (int k = 0; k < subscriptionCount; ++k) {
        const QString name = QStringLiteral("Show %1").arg(k, 5, 10, QLatin1Char('0'));
        q.addBindValue(name);
        q.exec();
        if (k % 100 == 0)
            server.page(QStringLiteral("/search.php?search=") + name, QStringLiteral("search_alpha.html"));
    }
    db.commit();
    server.page(QStringLiteral("/shows/alpha"), QStringLiteral("show_alpha.html"));
    server.page(QStringLiteral("/shows/alpha/printable"), QStringLiteral("printable_alpha.html"));
}

void cycleOverTenThousand(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir home;
        qputenv("HOME", home.path().toUtf8());
        guideServer server;
        server.useForGuide();
        localStore store;
        store.open();
        timezoneConverter converter;
        storeEvents events;
        auto data = std::make_unique<guideUpdater>(store, converter, events);
        fillSubscriptions(*data, server);
        int settled = 0;
        int stored = 0;
        // As the progress dialog does: count what ends.
        QObject::connect(data.get(), &guideUpdater::statusReported, data.get(), [&] {
            ++settled;
            ++stored;
        });
        QObject::connect(data.get(), &guideUpdater::failureReported, data.get(), [&] { ++settled; });
        QCoreApplication::processEvents();
        resetPeak();
        const qint64 idle = statusBytes("VmRSS");
        QElapsedTimer clock;
        clock.start();
        state.ResumeTiming();

        data->recacheAll(false, false);
        while (settled < subscriptionCount)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

        state.PauseTiming();
        state.counters["peak_above_idle_MB"] = double(statusBytes("VmHWM") - idle) / (1024 * 1024);
        state.counters["idle_MB"] = double(idle) / (1024 * 1024);
        state.counters["stored"] = stored;
        state.counters["seconds"] = clock.elapsed() / 1000.0;
        data.reset();
        state.ResumeTiming();
    }
}

// 300 shows stored from TVmaze 40 days ago, beyond what the question which
// shows changed can answer, so each is asked for by age; every third ended.
void storeThreeHundred(guideUpdater &data, guideServer &server, bool withStatus)
{
    QMutexLocker lock(&data.dbLock);
    QSqlDatabase db = data.database();
    db.transaction();
    QSqlQuery q(db);
    q.exec(QStringLiteral("insert into network (name, country, timezone) values ('CBS', 'us', 'America/New_York')"));
    const QString cached = storedForms::cachedText(QDateTime::currentDateTimeUtc().addDays(-40));
    for (int k = 1; k <= 300; ++k) {
        q.prepare(QStringLiteral("insert into subscription (name, lastCached, tvmaze_id) values (?, ?, ?)"));
        q.addBindValue(QStringLiteral("Show %1").arg(k));
        q.addBindValue(cached);
        q.addBindValue(k);
        q.exec();
        q.prepare(QStringLiteral("insert into show (subscription_id, network_id, airtime, runtime, status) values "
                                 "(?, 1, '20:00', 60, ?)"));
        q.addBindValue(k);
        q.addBindValue(!withStatus ? QString() : k % 3 == 0 ? QStringLiteral("Ended") : QStringLiteral("Running"));
        q.exec();
        server.json(QStringLiteral("/shows/%1/episodes?specials=1").arg(k), "[]");
    }
    db.commit();
}

void endedShowsInAnAutomaticCycle(benchmark::State &state)
{
    tvmazeSource::spacingMs = 1;
    for (auto _ : state) {
        int sent[2] = {};
        for (const bool withStatus : { false, true }) {
            QTemporaryDir home;
            qputenv("HOME", home.path().toUtf8());
            guideServer server;
            server.useForTvmaze();
            localStore store;
            store.open();
            timezoneConverter converter;
            storeEvents events;
            auto data = std::make_unique<guideUpdater>(store, converter, events);
            storeThreeHundred(*data, server, withStatus);
            int settled = 0;
            QObject::connect(data.get(), &guideUpdater::statusReported, data.get(), [&] { ++settled; });
            QObject::connect(data.get(), &guideUpdater::failureReported, data.get(), [&] { ++settled; });
            data->recacheAll(true, true);
            while (settled < 300)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            sent[withStatus] = int(server.requests.size());
        }
        state.counters["requests_without_status"] = sent[0];
        state.counters["requests"] = sent[1];
        state.counters["fewer"] = sent[0] - sent[1];
    }
}

// A long import's requests as TVmaze's pacing sends them, on the pacer's own
// clock: the most in any 10 seconds against TVmaze's 20, and the seconds the
// whole list takes. The time is the pacer's own cost.
void longImportPaced(benchmark::State &state)
{
    const int count = 3000;
    qsizetype most = 0;
    qint64 lastMs = 0;
    for (auto _ : state) {
        qint64 clockMs = 0;
        QVector<qint64> sentAt;
        sentAt.reserve(count);
        requestPacer pacer([&](QNetworkAccessManager *, const QNetworkRequest &) { sentAt << clockMs; },
            [] { return tvmazeSource().requestSpacingMs(); }, nullptr, [&] { return clockMs; });
        const QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:9/shows/1/episodes")));
        for (int n = 0; n < count; ++n)
            pacer.send(nullptr, request);
        for (; pacer.busy(); ++clockMs)
            pacer.sendWaiting();
        most = 0;
        for (qsizetype first = 0, last = 0; last < sentAt.size(); ++last) {
            while (sentAt.at(last) - sentAt.at(first) >= 10000)
                ++first;
            most = std::max(most, last - first + 1);
        }
        lastMs = sentAt.last();
    }
    state.counters["mostIn10s"] = double(most);
    state.counters["limitIn10s"] = 20;
    state.counters["seconds"] = double(lastMs) / 1000;
}

} // namespace

BENCHMARK(longImportPaced)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(cycleOverTenThousand)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(endedShowsInAnAutomaticCycle)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
