// The quick check of the store's file, run off the GUI thread after start-up.
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include "store/localStore.h"
#include "store/storeHealth.h"
#include "storeFixture.h"
#include "testSupport.h"

class tst_storeHealth : public QObject
{
    Q_OBJECT

private slots:
    void damageIsReported_data();
    void damageIsReported();
};

void tst_storeHealth::damageIsReported_data()
{
    QTest::addColumn<QString>("damaged"); // the table or index whose page is overwritten, if any
    QTest::newRow("healthy") << QString();
    QTest::newRow("damaged episode page") << "episode";
    QTest::newRow("damaged index page") << "episode_date";
}

void tst_storeHealth::damageIsReported()
{
    QFETCH(QString, damaged);
    temporaryHome home;
    storeWithCopy();
    if (!damaged.isEmpty())
        damagePage(localStore::databasePath(), damaged);
    if (QTest::currentTestFailed())
        return;

    localStore store;
    store.open();
    storeHealth health(store.dbLock);
    QThread *resultThread = nullptr;
    QStringList findings;
    connect(&health, &storeHealth::checked, this, [&](const QStringList &found) {
        resultThread = QThread::currentThread();
        findings = found;
    });
    QSignalSpy warnings(&health, &storeHealth::damaged);
    health.start();
    QTRY_VERIFY(resultThread);
    QCOMPARE(resultThread, thread());

    QCOMPARE(findings.isEmpty(), damaged.isEmpty());
    QCOMPARE(warnings.count(), damaged.isEmpty() ? 0 : 1);
    if (!damaged.isEmpty()) {
        const QString warning = warnings.at(0).at(0).toString();
        QVERIFY2(warning.contains(localStore::databasePath()), qPrintable(warning));
        QVERIFY2(warning.contains(localStore::backupPath()), qPrintable(warning));
        QVERIFY2(warning.contains(findings.first()), qPrintable(warning));
    }
}

QTEST_GUILESS_MAIN(tst_storeHealth)
#include "tst_storeHealth.moc"
