// SPDX-License-Identifier: GPL-3.0-or-later
// Whole starts, process and all, to the first idle event loop: Kestro on an
// empty store, on a store of 90,000 episodes and on none at all (a first run),
// against the floor of a process that shows a bare Qt main window, and one of
// Kestro's kind (a six-column tree view and a tray icon). The processor time
// of a whole start, until every thread has settled, is timed too: on the
// empty and the 90,000 store, each started once before, so nothing changed
// since the last start.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <chrono>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "generatedStore.h"
#include "startupMeasures.h"
#include "store/localStore.h"

extern char **environ;

namespace {

QTemporaryDir emptyHome;
QTemporaryDir largeHome;
QTemporaryDir firstRunHome;

// Runs the probe with `mode` in `home` and reads what it writes: the byte it
// writes when idle, or the processor time of a settled start. `elapsed` gets
// the time up to the first byte; its shutdown is waited for outside the time.
bool spawnProbe(const char *mode, const QTemporaryDir &home, QByteArray *output, double *elapsed)
{
    qputenv("HOME", home.path().toLocal8Bit());
    const QByteArray probe = QByteArrayLiteral(KESTRO_STARTUP_PROBE);
    char *const argv[] = { const_cast<char *>(probe.constData()), const_cast<char *>(mode), nullptr };
    int idle[2];
    if (pipe(idle) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, idle[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, idle[0]);
    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    const bool spawned = posix_spawn(&child, probe.constData(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(idle[1]);
    char byte = 0;
    const bool reached = spawned && read(idle[0], &byte, 1) == 1;
    const auto ended = std::chrono::steady_clock::now();
    if (elapsed)
        *elapsed = std::chrono::duration<double>(ended - started).count();
    output->clear();
    if (reached)
        output->append(byte);
    char more[64];
    for (ssize_t got = 0; reached && (got = read(idle[0], more, sizeof more)) > 0;)
        output->append(more, int(got));
    close(idle[0]);
    int status = 0;
    return reached && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Times the probe with `mode` in `home` up to the byte it writes when idle.
void runProbe(benchmark::State &state, const char *mode, const QTemporaryDir &home)
{
    QByteArray output;
    double elapsed = 0;
    if (!spawnProbe(mode, home, &output, &elapsed)) {
        state.SkipWithError("the probe did not start and end cleanly");
        return;
    }
    state.SetIterationTime(elapsed);
}

// The processor time of one settled start in `home`.
void runSettledProbe(benchmark::State &state, const QTemporaryDir &home)
{
    QByteArray output;
    if (!spawnProbe("settled", home, &output, nullptr)) {
        state.SkipWithError("the probe did not start and end cleanly");
        return;
    }
    state.SetIterationTime(output.trimmed().toLongLong() / 1e6);
}

void BM_bareWindowProcess(benchmark::State &state)
{
    for (auto _ : state)
        runProbe(state, "bare", emptyHome);
}
BENCHMARK(BM_bareWindowProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_bareTrayWindowProcess(benchmark::State &state)
{
    for (auto _ : state)
        runProbe(state, "bareTray", emptyHome);
}
BENCHMARK(BM_bareTrayWindowProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_startupEmptyStore(benchmark::State &state)
{
    for (auto _ : state)
        runProbe(state, "kestro", emptyHome);
}
BENCHMARK(BM_startupEmptyStore)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_startup90kStore(benchmark::State &state)
{
    for (auto _ : state)
        runProbe(state, "kestro", largeHome);
}
BENCHMARK(BM_startup90kStore)->UseManualTime()->Unit(benchmark::kMillisecond);

// No store yet: the folder, the file, every table and setting.
void BM_startupFirstRun(benchmark::State &state)
{
    for (auto _ : state) {
        QDir(firstRunHome.filePath(QStringLiteral(".kestro"))).removeRecursively();
        runProbe(state, "kestro", firstRunHome);
    }
}
BENCHMARK(BM_startupFirstRun)->UseManualTime()->Unit(benchmark::kMillisecond);

// Processor time, not elapsed time, of every thread of a start that found
// nothing changed since the start before.
void BM_startupCpuEmptyStore(benchmark::State &state)
{
    for (auto _ : state)
        runSettledProbe(state, emptyHome);
}
BENCHMARK(BM_startupCpuEmptyStore)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_startupCpu90kStore(benchmark::State &state)
{
    for (auto _ : state)
        runSettledProbe(state, largeHome);
}
BENCHMARK(BM_startupCpu90kStore)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir setupHome;
    benchmarkEnvironment(setupHome);
    QCoreApplication app(argc, argv);
    qputenv("HOME", emptyHome.path().toLocal8Bit());
    {
        localStore created;
        created.open();
    }
    qputenv("HOME", largeHome.path().toLocal8Bit());
    {
        localStore filled;
        filled.open();
        QMutexLocker lock(&filled.dbLock);
        fillGeneratedStore(filled.database(), 300, 300);
    }
    // The start after the stores were made: what a later one finds unchanged.
    for (const QTemporaryDir *home : { &emptyHome, &largeHome }) {
        QByteArray output;
        spawnProbe("settled", *home, &output, nullptr);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
