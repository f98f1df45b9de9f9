// SPDX-License-Identifier: GPL-3.0-or-later
// Import as the user meets it: a file of 10,000 new names, and a generated
// file of 200 MB (2 M names) that the user declines at the question. Reported
// beside the time: the longest the GUI thread went without turning its event
// loop, and the peak memory above what the program held before.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include "app/kestro.h"
#include "app/subscriptionMenus.h"
#include "calendar/calendarWriter.h"
#include "dialogs/askUser.h"
#include "generatedWindow.h"
#include "guide/storedTimes.h"
#include "store/localStore.h"

#include <sqlite3.h>

namespace {

kestro *window = nullptr;
QTemporaryDir *files = nullptr;

// A field of /proc/self/status, in kB.
qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Lets the peak resident size start again from the present one.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// `count` names of `width` bytes each with their line ends.
QString writeNames(const QString &name, qint64 count, int width)
{
    const QString path = files->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    QByteArray block;
    for (qint64 n = 0; n < count; ++n) {
        QByteArray line = "Generated show " + QByteArray::number(n) + ' ';
        line = line.leftJustified(width - 1, 'x') + '\n';
        block += line;
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
    return path;
}

void removeImported()
{
    window->updater()->abortAll();
    QMutexLocker lock(&window->updater()->dbLock);
    QSqlQuery(window->updater()->database())
        .exec(QStringLiteral("delete from subscription where name like 'Generated show %'"));
}

struct importRun
{
    double longestBlockMs = 0;
    // The same up to the report of what was added, before the update cycle
    // for the new names starts.
    double beforeCycleMs = 0;
    double peakAboveIdleMb = 0;
};

// Imports `path` as the menu entry does, answering the question with `answer`.
importRun runImport(const QString &path, QMessageBox::StandardButton answer)
{
    askUser::setQuestionHandler([answer](QWidget *, const QString &, const QString &) { return answer; });
    askUser::setNextFileName(path);
    auto *menus = window->findChild<subscriptionMenus *>();

    const qint64 idleKb = statusKb("VmRSS:");
    resetPeak();
    QEventLoop loop;
    QObject::connect(menus, &subscriptionMenus::importEnded, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = qMax(longest, now - last);
        last = now;
    });
    qint64 beforeCycle = -1;
    askUser::setMessageHandler([&](QWidget *, QMessageBox::Icon, const QString &, const QString &) {
        beforeCycle = qMax(longest, clock.nsecsElapsed() - last);
    });
    tick.start();
    clock.start();
    window->restoreSub();
    loop.exec();
    longest = qMax(longest, clock.nsecsElapsed() - last);

    importRun run;
    run.longestBlockMs = double(longest) / 1e6;
    run.beforeCycleMs = double(beforeCycle < 0 ? longest : beforeCycle) / 1e6;
    run.peakAboveIdleMb = double(statusKb("VmHWM:") - idleKb) / 1024.0;
    return run;
}

void report(benchmark::State &state, const importRun &run)
{
    state.counters["longestBlockMs"] = run.longestBlockMs;
    state.counters["beforeCycleMs"] = run.beforeCycleMs;
    state.counters["peakAboveIdleMB"] = run.peakAboveIdleMb;
}

// The start's own work on the store (the stored times' look, the calendar)
// is over: the import is timed, not the start's work beside it.
void settle()
{
    while (window->storedTimeKeeper()->busy() || (window->calendar() && window->calendar()->busy()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThreadPool::globalInstance()->waitForDone();
}

void BM_import10000(benchmark::State &state)
{
    const QString path = writeNames(QStringLiteral("ten-thousand.txt"), 10000, 40);
    settle();
    importRun worst;
    for (auto _ : state) {
        const importRun run = runImport(path, QMessageBox::Yes);
        worst.longestBlockMs = qMax(worst.longestBlockMs, run.longestBlockMs);
        worst.beforeCycleMs = qMax(worst.beforeCycleMs, run.beforeCycleMs);
        worst.peakAboveIdleMb = qMax(worst.peakAboveIdleMb, run.peakAboveIdleMb);
        state.PauseTiming();
        removeImported();
        state.ResumeTiming();
    }
    report(state, worst);
}
BENCHMARK(BM_import10000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor of BM_import10000: the same 10,000 names stored with nothing
// else, one "INSERT OR IGNORE" each, in one transaction on the same store.
void BM_importFloor10000(benchmark::State &state)
{
    QVector<QByteArray> names;
    for (int n = 0; n < 10000; ++n)
        names << QByteArray("Generated show " + QByteArray::number(n) + ' ').leftJustified(39, 'x');
    settle();
    for (auto _ : state) {
        {
            QMutexLocker lock(&window->updater()->dbLock);
            sqlite3 *db = localStore::sqliteHandle(window->updater()->database());
            sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr);
            sqlite3_stmt *insert = nullptr;
            sqlite3_prepare_v2(db, "insert or ignore into subscription (name) values (?)", -1, &insert, nullptr);
            for (const QByteArray &name : std::as_const(names)) {
                sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_STATIC);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
            sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        }
        state.PauseTiming();
        removeImported();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_importFloor10000)->Unit(benchmark::kMillisecond)->Iterations(5);

// 2,000,000 lines of 100 bytes; the question comes once the file is read.
void BM_import200MbDeclined(benchmark::State &state)
{
    const QString path = writeNames(QStringLiteral("two-hundred.txt"), 2000000, 100);
    importRun run;
    for (auto _ : state)
        run = runImport(path, QMessageBox::No);
    report(state, run);
    QFile::remove(path);
}
BENCHMARK(BM_import200MbDeclined)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir temporary;
    files = &temporary;
    // The cycle after an import reaches nowhere either.
    qputenv("KESTRO_TVMAZE_URL", "http://127.0.0.1:9/");
    return runOnGeneratedStore(argc, argv, window);
}
