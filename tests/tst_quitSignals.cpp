// SPDX-License-Identifier: GPL-3.0-or-later
// Ending on a signal: SIGTERM and SIGHUP ask to quit, the real program ends on
// them as File > Exit ends it (layout saved, store closed), and an ending
// that work holds up ends all the same.
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

#include "app/quitSignals.h"
#include "calendar/calendarFile.h"
#include "store/localStore.h"
#include "store/settingsTable.h"
#include "storeFixture.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

namespace {

// This test run again as a program that asks for its end and is then held
// up for good, as by a read of a disk that hangs.
constexpr char heldUpArgument[] = "--held-up";

[[noreturn]] void runHeldUp()
{
    endWithin(std::chrono::milliseconds(300));
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

// The stored value of the setting `name` in the store at `path`.
QByteArray storedSetting(const QString &path, const QString &name)
{
    QByteArray value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"readBack"_s);
        db.setDatabaseName(path);
        QSqlQuery q(db);
        if (db.open() && q.prepare(u"select value from settings where name = ?"_s)) {
            q.addBindValue(name);
            if (q.exec() && q.next())
                value = q.value(0).toByteArray();
        }
    }
    QSqlDatabase::removeDatabase(u"readBack"_s);
    return value;
}

} // namespace

class tst_quitSignals : public QObject
{
    Q_OBJECT

private slots:
    void signalAsksToQuit_data();
    void signalAsksToQuit();
    void programEndsAsExitDoes_data();
    void programEndsAsExitDoes();
    void heldUpEndingEnds();
};

void tst_quitSignals::signalAsksToQuit_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void tst_quitSignals::signalAsksToQuit()
{
    QFETCH(int, signal);
    quitSignals asked;
    QSignalSpy quit(&asked, &quitSignals::quitRequested);
    QCOMPARE(::raise(signal), 0);
    QTRY_COMPARE(quit.size(), 1);
    QCOMPARE(quit.first().first().toInt(), signal);
    // Twice in a row is one more ask, no harm.
    QCOMPARE(::raise(signal), 0);
    QTRY_COMPARE(quit.size(), 2);
}

void tst_quitSignals::programEndsAsExitDoes_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("pipeAsCalendar");
    QTest::newRow("SIGTERM") << SIGTERM << false;
    QTest::newRow("SIGHUP") << SIGHUP << false;
    // The calendar's write refuses it rather than wait in open() for good.
    QTest::newRow("SIGTERM, a named pipe as the calendar") << SIGTERM << true;
}

void tst_quitSignals::programEndsAsExitDoes()
{
    QFETCH(int, signal);
    QFETCH(bool, pipeAsCalendar);
    temporaryHome home;
    fillStore(alphaPilot);
    QVERIFY(!QTest::currentTestFailed());
    const QString calendar = calendarFile::defaultPath();
    if (pipeAsCalendar) {
        QCOMPARE(::mkfifo(QFile::encodeName(calendar).constData(), 0600), 0);
        // Older than the store, so the start writes the calendar.
        const timespec times[2] = { { 0, UTIME_OMIT }, { 1000000000, 0 } };
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(calendar).constData(), times, 0), 0);
    }
    QVERIFY(storedSetting(localStore::databasePath(), setting::windowState).isEmpty());

    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(KESTRO_BINARY), QStringList());
    QVERIFY(program.waitForStarted());
    // The calendar is written, or refused, from the running event loop.
    QByteArray output;
    const auto running = [&] {
        output += program.readAll();
        return pipeAsCalendar ? output.contains("could not write the calendar file") : QFileInfo(calendar).isFile();
    };
    QTRY_VERIFY2_WITH_TIMEOUT(running(), output.constData(), 20000);

    QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
    QVERIFY2(program.waitForFinished(20000), output.constData());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // Closed as Exit closes it: the log went into the file, the layout was kept.
    QVERIFY(!QFile::exists(localStore::databasePath() + u"-wal"_s));
    QVERIFY(!QFile::exists(localStore::databasePath() + u"-shm"_s));
    QVERIFY(!storedSetting(localStore::databasePath(), setting::windowState).isEmpty());
    if (pipeAsCalendar) {
        struct stat info
        {
        };
        QCOMPARE(::lstat(QFile::encodeName(calendar).constData(), &info), 0);
        QVERIFY(S_ISFIFO(info.st_mode));
    }
}

void tst_quitSignals::heldUpEndingEnds()
{
    QProcess heldUp;
    heldUp.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(heldUpArgument) });
    QVERIFY(heldUp.waitForFinished(20000));
    QCOMPARE(heldUp.exitStatus(), QProcess::NormalExit);
    QCOMPARE(heldUp.exitCode(), 0);
    QVERIFY(heldUp.readAllStandardError().contains("Kestro ends without waiting any longer"));
}

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], heldUpArgument) == 0)
        runHeldUp();
    QCoreApplication app(argc, argv);
    tst_quitSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quitSignals.moc"
