// SPDX-License-Identifier: GPL-3.0-or-later
// The quick check of the store's file, run off the GUI thread after start-up.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <functional>

#include "app/storeMessages.h"
#include "store/localStore.h"
#include "store/storeHealth.h"
#include "storeFixture.h"
#include "testSupport.h"

namespace {

// Starts `health` through `start` and waits for its `checked`: what it found
// and the thread that heard it.
void awaitCheck(storeHealth &health, const std::function<void()> &start, QThread *&resultThread, QStringList &findings)
{
    QObject receiver;
    QObject::connect(&health, &storeHealth::checked, &receiver, [&](const QStringList &found) {
        resultThread = QThread::currentThread();
        findings = found;
    });
    start();
    QTRY_VERIFY(resultThread);
}

} // namespace

class tst_storeHealth : public QObject
{
    Q_OBJECT

private slots:
    void damageIsReported_data();
    void damageIsReported();
    void startCopyIsTaken_data();
    void startCopyIsTaken();
};

void tst_storeHealth::damageIsReported_data()
{
    QTest::addColumn<QString>("damaged"); // the table or index whose page is overwritten, if any
    QTest::addColumn<int>("offset"); // where on the page: 0 its header, 8 a leaf's cell pointers
    QTest::newRow("healthy") << QString() << 0;
    QTest::newRow("damaged episode page") << "episode" << 0;
    QTest::newRow("damaged index page") << "episode_date" << 0;
    // One problem per cell, which SQLite gives as lines of a single row.
    QTest::newRow("every cell of a page") << "episode" << 8;
}

void tst_storeHealth::damageIsReported()
{
    QFETCH(QString, damaged);
    QFETCH(int, offset);
    temporaryHome home;
    storeWithCopy();
    if (!damaged.isEmpty())
        damagePage(localStore::databasePath(), damaged, offset);
    if (QTest::currentTestFailed())
        return;

    localStore store;
    store.open();
    storeHealth health(store.dbLock);
    QSignalSpy warnings(&health, &storeHealth::damaged);
    QThread *resultThread = nullptr;
    QStringList findings;
    awaitCheck(
        health, [&] { health.start(); }, resultThread, findings);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(resultThread, thread());

    QCOMPARE(findings.isEmpty(), damaged.isEmpty());
    QCOMPARE(warnings.count(), damaged.isEmpty() ? 0 : 1);
    if (!damaged.isEmpty()) {
        const QString backup = localStore::backupPath();
        const QString warning = storeMessages::damageWarning(
            localStore::databasePath(), backup, QFile::exists(backup), warnings.at(0).at(0).toStringList());
        QVERIFY2(warning.contains(localStore::databasePath()), qPrintable(warning));
        QVERIFY2(warning.contains(localStore::backupPath()), qPrintable(warning));
        QVERIFY2(warning.contains(findings.first()), qPrintable(warning));
        // A problem a line, the first three shown: the message box must fit a screen.
        for (const QString &finding : qAsConst(findings))
            QVERIFY2(
                !finding.contains(QLatin1Char('\n')) && !finding.startsWith(QLatin1String("***")), qPrintable(finding));
        QVERIFY2(warning.count(QLatin1Char('\n')) <= 4, qPrintable(warning));
        if (findings.size() > 3)
            QVERIFY2(warning.contains(QStringLiteral(" (and %1 more)").arg(findings.size() - 3)), qPrintable(warning));
    }
}

namespace {

// A folder with a file in it where `path` was: no file can be put there.
void blockWithFolder(const QString &path)
{
    QFile::remove(path);
    QVERIFY(QDir().mkpath(path));
    QFile inside(path + QStringLiteral("/kept"));
    QVERIFY(inside.open(QIODevice::WriteOnly));
}

} // namespace

void tst_storeHealth::startCopyIsTaken_data()
{
    QTest::addColumn<QString>("damagedBeforeOpen"); // a table whose page is overwritten, if any
    QTest::addColumn<bool>("damagedAfterOpen"); // the episode table, once the store is open
    QTest::addColumn<QString>("blocked"); // "part" or "backup": where the copy cannot go
    QTest::addColumn<bool>("copyGiven"); // else start() checks the file itself
    QTest::addColumn<bool>("damageTold");
    // The copy holds the file as it was at open, so it speaks for then.
    QTest::newRow("sound") << QString() << false << QString() << true << false;
    QTest::newRow("sound at open, damaged since") << QString() << true << QString() << true << false;
    QTest::newRow("damaged episode page") << "episode" << false << QString() << true << true;
    QTest::newRow("damaged index page") << "episode_date" << false << QString() << true << true;
    // Read through but not put in place: that says nothing of damage.
    QTest::newRow("sound, copy not put in place") << QString() << false << "backup" << true << false;
    QTest::newRow("damaged, copy not put in place") << "episode" << false << "backup" << true << true;
    // Never checked: the file itself is.
    QTest::newRow("copy not written, damaged since") << QString() << true << "part" << true << true;
    QTest::newRow("no copy given, damaged since") << QString() << true << QString() << false << true;
}

void tst_storeHealth::startCopyIsTaken()
{
    QFETCH(QString, damagedBeforeOpen);
    QFETCH(bool, damagedAfterOpen);
    QFETCH(QString, blocked);
    QFETCH(bool, copyGiven);
    QFETCH(bool, damageTold);
    temporaryHome home;
    storeWithCopy();
    if (!damagedBeforeOpen.isEmpty())
        damagePage(localStore::databasePath(), damagedBeforeOpen);
    if (blocked == QLatin1String("backup"))
        blockWithFolder(localStore::backupPath());
    if (blocked == QLatin1String("part"))
        blockWithFolder(localStore::backupPath() + QStringLiteral(".part"));
    const QByteArray keptCopy = contents(localStore::backupPath());
    if (QTest::currentTestFailed())
        return;

    localStore store;
    QCOMPARE(storeMessages::text(store.open()), QString());
    // Damage that goes past SQLite's locks, after the copy was taken.
    if (damagedAfterOpen) {
        store.backup.openCheck().wait();
        damagePage(localStore::databasePath(), QStringLiteral("episode"));
    }
    if (QTest::currentTestFailed())
        return;
    storeHealth health(store.dbLock);
    QSignalSpy warnings(&health, &storeHealth::damaged);
    QThread *resultThread = nullptr;
    QStringList findings;
    awaitCheck(
        health, [&] { copyGiven ? health.start(store.backup.openCheck()) : health.start(); }, resultThread, findings);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(resultThread, thread());

    // What a check of the file itself finds now, which is what it found at
    // open where the file was damaged before it.
    QStringList fileFindings;
    {
        threadConnection connection;
        fileFindings = storeHealth::quickCheck(connection.database());
    }
    QCOMPARE(fileFindings.isEmpty(), damagedBeforeOpen.isEmpty() && !damagedAfterOpen);
    QCOMPARE(findings, damageTold ? fileFindings : QStringList());
    if (!damageTold) {
        QCOMPARE(warnings.count(), 0);
    } else {
        QCOMPARE(warnings.count(), 1);
        const QString backup = localStore::backupPath();
        QCOMPARE(storeMessages::damageWarning(
                     localStore::databasePath(), backup, QFile::exists(backup), warnings.at(0).at(0).toStringList()),
            storeMessages::damageWarning(localStore::databasePath(), backup, QFile::exists(backup), fileFindings));
    }
    // A damaged copy never replaces the last good one.
    if (!damagedBeforeOpen.isEmpty())
        QCOMPARE(contents(localStore::backupPath()), keptCopy);
}

QTEST_GUILESS_MAIN(tst_storeHealth)
#include "tst_storeHealth.moc"
