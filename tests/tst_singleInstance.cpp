// SPDX-License-Identifier: GPL-3.0-or-later
// One start per home: the lock, the socket, the request, the window it shows,
// and the real program started twice.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include "app/kestro.h"
#include "app/singleInstance.h"
#include "startedWindow.h"
#include "store/localStore.h"
#include "testSupport.h"

namespace {

// What a later start came back with. startAgain() fills it in from the other thread and returns it
// once that thread has ended.
struct laterStart
{
    // Both fields start out as the outcome the tests reject, so a thread that never got as far as
    // asking cannot pass for one that was refused and answered.
    bool claimed = true;
    bool answered = false;
};

// A later start for `folder`, on a thread of its own: asking blocks, and the
// first start can only answer while this thread runs its event loop.
laterStart startAgain(const QString &folder)
{
    // The thread writes to this through a reference, so the function may not return before the
    // thread has ended.
    laterStart result;
    // The second instance is built inside the lambda so that it belongs to the new thread, where
    // its blocking calls are made.
    QThread *thread = QThread::create([&] {
        singleInstance second(folder);
        result.claimed = second.claim();
        if (!result.claimed)
            result.answered = second.askToShow();
    });
    thread->start();
    // Keeps this thread's events going while the other asks.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(thread->isFinished(), 20000); }();
    // The check above sits in a lambda of its own because the macro leaves the enclosing function
    // with a bare return when it fails. Even after a timeout control therefore arrives here, and
    // the thread is joined before it is deleted; deleting a running QThread ends the program.
    thread->wait();
    delete thread;
    return result;
}

QStringList entries(const QString &folder)
{
    // Hidden adds dot files, and System adds sockets and broken links, which entryList() leaves
    // out otherwise. Sorting by name lets callers compare whole lists.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

QProcess *startKestro(QObject *parent, const QStringList &arguments)
{
    auto *process = new QProcess(parent);
    // Error output is merged in, so readAll() finds the program's messages whichever stream they
    // went to.
    process->setProcessChannelMode(QProcess::MergedChannels);
    // The child inherits this process's environment, so a temporaryHome has to be set up before
    // the call.
    process->start(QStringLiteral(KESTRO_BINARY), arguments);
    return process;
}

} // namespace

// Plays the first start in the test's own thread and lets a later one come in through
// startAgain(), a bare socket or the real program. Since the first start answers from its event
// loop, tests that wait for an answer use QTRY macros or startAgain(), which keep that loop
// turning. The lock decides who is first and the socket merely carries the request, so the two are
// also tested apart. The folder passed to singleInstance is what ties two starts together.
class tst_singleInstance : public QObject
{
    Q_OBJECT

private slots:
    void laterStartAsksTheFirst();
    void liveLockNeverGoesStale();
    void homesDoNotMeet();
    void onlyTheRequestIsAnswered_data();
    void onlyTheRequestIsAnswered();
    void socketIsTheUsersOwn();
    void squattersFoolNoOne_data();
    void squattersFoolNoOne();
    void linkedSocketFolderIsRefused();
    void requestBringsWindowForward_data();
    void requestBringsWindowForward();
    void secondProgramTouchesNoStore();
    void twoProgramsAndACrash();
};

void tst_singleInstance::laterStartAsksTheFirst()
{
    temporaryHome home;
    singleInstance first(localStore::folderPath());
    QVERIFY(first.claim());
    QVERIFY(QFile::exists(first.lockPath()));
    // Attached before the later start asks, as a spy misses signals sent earlier.
    QSignalSpy shown(&first, &singleInstance::showRequested);

    const laterStart second = startAgain(localStore::folderPath());
    QVERIFY(!second.claimed);
    QVERIFY(second.answered);
    QCOMPARE(shown.count(), 1);
}

void tst_singleInstance::liveLockNeverGoesStale()
{
    temporaryHome home;
    singleInstance first(localStore::folderPath());
    QVERIFY(first.claim());
    // The first start has been running for a day: its lock is old but alive.
    QFile lock(first.lockPath());
    // setFileTime() works only on an open file.
    QVERIFY(lock.open(QIODevice::ReadWrite));
    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    lock.close();

    // If age alone decided, the later start would take the day-old lock and claim the folder.
    const laterStart second = startAgain(localStore::folderPath());
    QVERIFY(!second.claimed);
    QVERIFY(second.answered);
}

void tst_singleInstance::homesDoNotMeet()
{
    temporaryHome home;
    // Neither folder is created here, so claim() also has to cope with a folder that does not
    // exist yet.
    const QString one = home.path() + QStringLiteral("/one/.kestro");
    const QString other = home.path() + QStringLiteral("/other/.kestro");
    QVERIFY(singleInstance::serverName(one) != singleInstance::serverName(other));
    singleInstance first(one);
    QVERIFY(first.claim());
    singleInstance elsewhere(other);
    // The first claim is still held at this point, so both are live at once.
    QVERIFY(elsewhere.claim());
}

void tst_singleInstance::onlyTheRequestIsAnswered_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("shown");
    QTest::newRow("the request") << singleInstance::showRequest() << 1;
    QTest::newRow("another word") << QByteArray("kestro:quit") << 0;
    QTest::newRow("the request and more") << singleInstance::showRequest() + "!" << 0;
    // The sender neither completes the request nor hangs up, so the first start has to give up on
    // it by itself.
    QTest::newRow("half the request, then silence") << singleInstance::showRequest().left(4) << 0;
    QTest::newRow("nothing") << QByteArray() << 0;
    // 1 << 20 bytes, one mebibyte without a request in it.
    QTest::newRow("a flood") << QByteArray(1 << 20, 'k') << 0;
}

void tst_singleInstance::onlyTheRequestIsAnswered()
{
    QFETCH(QByteArray, message);
    QFETCH(int, shown);
    temporaryHome home;
    singleInstance first(localStore::folderPath());
    QVERIFY(first.claim());
    QSignalSpy spy(&first, &singleInstance::showRequested);

    QLocalSocket socket;
    // A bare socket stands in for the later start, because askToShow() could not send the wrong
    // messages of these rows.
    socket.connectToServer(singleInstance::serverName(localStore::folderPath()));
    QVERIFY(socket.waitForConnected(5000));
    // write() just fills a buffer. The bytes leave while the check below runs the event loop,
    // which also lets the first start read them.
    socket.write(message);
    // The first start ends every conversation itself, answered or not.
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 10000);
    QCOMPARE(spy.count(), shown);
    // What arrived before the connection closed can still be read. A refused message gets no bytes
    // back, not even an error.
    QCOMPARE(socket.readAll(), shown ? singleInstance::showAnswer() : QByteArray());
}

void tst_singleInstance::socketIsTheUsersOwn()
{
    temporaryHome home;
    singleInstance first(localStore::folderPath());
    QVERIFY(first.claim());
    const QFileInfo socket(first.socketPath());
    QVERIFY2(socket.exists(), qPrintable(first.socketPath()));
    // The home was made by this process, so its owner is the user the socket has to belong to.
    QCOMPARE(socket.ownerId(), QFileInfo(home.path()).ownerId());
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(socket.permissions() & others, QFile::Permissions());
}

void tst_singleInstance::squattersFoolNoOne_data()
{
    QTest::addColumn<QString>("squat");
    QTest::newRow("the old name in the shared temporary folder") << "old name";
    QTest::newRow("the socket's folder left open to all") << "open folder";
}

void tst_singleInstance::squattersFoolNoOne()
{
    QFETCH(QString, squat);
    temporaryHome home;
    const QString folder = localStore::folderPath();
    // The folder has to exist before the name below is worked out: canonicalFilePath() returns an
    // empty string for a path that is not there.
    QVERIFY(QDir().mkpath(folder));
    // Another user's file stays where it is, whatever this one does; a folder
    // stands in for it, as it can be neither removed as a socket nor listened on.
    const QString oldName = QDir::tempPath() + QStringLiteral("/kestro-")
        + QString::fromLatin1(
            QCryptographicHash::hash(QFileInfo(folder).canonicalFilePath().toUtf8(), QCryptographicHash::Sha256)
                .toHex()
                .left(24));
    const QString run = folder + QStringLiteral("/run");
    if (squat == QLatin1String("old name")) {
        QVERIFY(QDir().mkpath(oldName));
    } else {
        QVERIFY(QDir().mkpath(run));
        // One hexadecimal digit each for owner, user, group and others; 7 is read, write and
        // execute, so everyone may do everything.
        QVERIFY(QFile::setPermissions(run, QFile::Permissions(0x7777)));
    }

    singleInstance first(folder);
    QVERIFY(first.claim());
    QSignalSpy shown(&first, &singleInstance::showRequested);
    const QFileInfo socketFolder(QFileInfo(first.socketPath()).absolutePath());
    // In both rows the socket has to end up in the folder's own "run", whether the other name is
    // occupied or "run" began with open permissions.
    QCOMPARE(socketFolder.absoluteFilePath(), QFileInfo(run).absoluteFilePath());
    QCOMPARE(socketFolder.ownerId(), QFileInfo(home.path()).ownerId());
    // 0x0077 covers the group and others digits. They have to be empty after claim(), also in the
    // row that set them all.
    QCOMPARE(socketFolder.permissions() & QFile::Permissions(0x0077), QFile::Permissions());
    QVERIFY(socketFolder.permissions().testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const laterStart second = startAgain(folder);
    QVERIFY(!second.claimed);
    QVERIFY(second.answered);
    QCOMPARE(shown.count(), 1);
    // Created under QDir::tempPath(), so it is removed by hand. In the other row there is nothing
    // to remove.
    QDir(oldName).removeRecursively();
}

void tst_singleInstance::linkedSocketFolderIsRefused()
{
    temporaryHome home;
    const QString folder = localStore::folderPath();
    QVERIFY(QDir().mkpath(folder));
    const QString elsewhere = home.path() + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    // A link where claim() expects its own folder: following it would put the socket in a place of
    // someone else's choosing.
    QVERIFY(QFile::link(elsewhere, folder + QStringLiteral("/run")));
    singleInstance first(folder);
    // The lock still keeps later starts out; only the socket is given up.
    QVERIFY(first.claim());
    // An empty path says that there is no socket.
    QCOMPARE(first.socketPath(), QString());
    // Nothing was created through the link either.
    QCOMPARE(entries(elsewhere), QStringList());
}

void tst_singleInstance::requestBringsWindowForward_data()
{
    QTest::addColumn<bool>("minimised");
    QTest::newRow("hidden in the tray") << false;
    QTest::newRow("minimised") << true;
}

void tst_singleInstance::requestBringsWindowForward()
{
    QFETCH(bool, minimised);
    temporaryHome home;
    singleInstance first(localStore::folderPath());
    QVERIFY(first.claim());
    startedWindow window({ QStringLiteral("-quiet") });
    // Without this the request would reach the instance but no window.
    window.followInstance(first);
    if (minimised) {
        window.showMinimized();
        QVERIFY(window.isMinimized());
    }

    // startAgain() runs this thread's events while it waits, so the window has handled the request
    // by the time it returns and can be checked at once.
    QVERIFY(startAgain(localStore::folderPath()).answered);
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
    // Activation is granted by the window system and may come later, hence the retry.
    QTRY_VERIFY(window.isActiveWindow());
}

void tst_singleInstance::secondProgramTouchesNoStore()
{
    temporaryHome home;
    singleInstance first(localStore::folderPath());
    QVERIFY(first.claim());
    QSignalSpy shown(&first, &singleInstance::showRequested);

    QProcess *second = startKestro(this, { QStringLiteral("-quiet") });
    // The first start lives in this thread, so waiting has to keep its events going; a blocking
    // waitForFinished() would leave the program without its answer.
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 30000);
    const QByteArray output = second->readAll();
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    // Handing over to the first start counts as success, not as an error.
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(shown.count(), 1);
    QVERIFY2(output.contains("asked to show"), output.constData());
    // Only the first start's lock and its socket's folder: no database, no copy.
    QCOMPARE(entries(localStore::folderPath()), (QStringList { QStringLiteral("kestro.lock"), QStringLiteral("run") }));
}

void tst_singleInstance::twoProgramsAndACrash()
{
    temporaryHome home;
    // A passing instance that claims nothing, made just to learn the path.
    const QString lockPath = singleInstance(localStore::folderPath()).lockPath();
    QProcess *first = startKestro(this, { QStringLiteral("-quiet") });
    // The lock file shows that the first program has come far enough to turn a second one away.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lockPath), 30000);

    QProcess *second = startKestro(this, {});
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 30000);
    const QByteArray output = second->readAll();
    QCOMPARE(second->exitCode(), 0);
    QVERIFY2(output.contains("asked to show"), output.constData());
    // Being asked to show itself must not end the first program.
    QCOMPARE(first->state(), QProcess::Running);

    // The first start dies without a word; its lock stays behind but blocks no one.
    first->kill();
    QVERIFY(first->waitForFinished(30000));
    // Makes sure that the claim below really meets a leftover lock and not an empty folder.
    QVERIFY(QFile::exists(lockPath));
    singleInstance next(localStore::folderPath());
    QVERIFY(next.claim());
}

// Needs a full QApplication, since requestBringsWindowForward() opens real windows.
QTEST_MAIN(tst_singleInstance)
#include "tst_singleInstance.moc"
