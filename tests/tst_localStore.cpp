// The store: first start, defaults, setting reads and writes, the orphan sweep.
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

#include "store/localStore.h"
#include "testSupport.h"

namespace {

QStringList column(QSqlDatabase db, const QString &statement)
{
    QStringList values;
    QSqlQuery q(db);
    q.exec(statement);
    while (q.next())
        values << q.value(0).toString();
    return values;
}

void exec(QSqlDatabase db, const QString &statement)
{
    QSqlQuery q(db);
    QVERIFY2(q.exec(statement), qPrintable(statement));
}

} // namespace

class tst_localStore : public QObject
{
    Q_OBJECT

private slots:
    void firstStartCreatesEverything();
    void storedValuesSurviveRestart();
    void deletedSettingComesBack();
    void readBool_data();
    void readBool();
    void readIntAndText();
    void writeSingleAndBatch();
    void unknownSettingNameIsNotRun();
    void sweepKeepsSharedNetwork();
    void sweepAfterLastSubscription();
    void unopenableStoreIsReported_data();
    void unopenableStoreIsReported();
    void workerConnectionSeesGuiWrites();
};

void tst_localStore::firstStartCreatesEverything()
{
    temporaryHome home;
    QVERIFY(!QDir(home.path() + QStringLiteral("/.kestro")).exists());
    localStore store;
    QCOMPARE(store.open(), QString());
    QVERIFY(QFile::exists(home.path() + QStringLiteral("/.kestro/kestro.db")));
    QCOMPARE(localStore::databasePath(), QDir::toNativeSeparators(home.path() + QStringLiteral("/.kestro/kestro.db")));

    QSqlDatabase db = store.database();
    QCOMPARE(column(db, QStringLiteral("select name from sqlite_master where type = 'table' order by name")),
        QStringList({ QStringLiteral("episode"), QStringLiteral("network"), QStringLiteral("settings"),
            QStringLiteral("show"), QStringLiteral("subscription") }));

    const QStringList expected = { QStringLiteral("default_timezone=America/New_York"),
        QStringLiteral("sort_order=3:A,2:A,1:A,0:A,5:A,4:A"),
        QStringLiteral("column_size=0.16,0.16,0.07,0.34,0.15,0.12,0"), QStringLiteral("column_order=0,1,2,3,4,5,6"),
        QStringLiteral("selected_mode=0"), QStringLiteral("fixed_mode=0,1"), QStringLiteral("hide_aired=false"),
        QStringLiteral("hide_unaired=false"), QStringLiteral("window_state="), QStringLiteral("window_size=800x450"),
        QStringLiteral("auto_update=true"), QStringLiteral("update_frequency=5"), QStringLiteral("notify_enable=true"),
        QStringLiteral("notify_delay=10"), QStringLiteral("notify_before=true"), QStringLiteral("start_login=true"),
        QStringLiteral("start_minimize=false"), QStringLiteral("first_day_is_monday=true"),
        QStringLiteral("time_format=hh:mm") };
    QCOMPARE(column(db, QStringLiteral("select name || '=' || value from settings order by rowid")), expected);
    // selected_mode is the one default stored as a number.
    QCOMPARE(column(db, QStringLiteral("select typeof(value) from settings where name = 'selected_mode'")),
        QStringList { QStringLiteral("integer") });

    // New episode rows take the text default of announced, which statements compare with 'false'.
    exec(db,
        QStringLiteral("insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) "
                       "values (1, '01x01', 'a', '', '2011-01-01', '20:00:00', '21:00:00', 3, 'true')"));
    QCOMPARE(column(db, QStringLiteral("select count(*) from episode where announced = 'false'")),
        QStringList { QStringLiteral("1") });
    exec(db, QStringLiteral("insert into subscription (name) values ('Lost')"));
    QCOMPARE(column(db, QStringLiteral("select lastCached from subscription")),
        QStringList { QStringLiteral("1900-01-01") });
}

void tst_localStore::storedValuesSurviveRestart()
{
    temporaryHome home;
    {
        localStore store;
        store.open();
        QMutexLocker lock(&store.dbLock);
        store.writeSetting(QStringLiteral("window_size"), QStringLiteral("1024x700"));
        QSqlQuery q(store.database());
        q.exec(QStringLiteral("insert into subscription (name) values ('Lost')"));
    }
    localStore store;
    store.open();
    QCOMPARE(store.readText(QStringLiteral("window_size")), QStringLiteral("1024x700"));
    QCOMPARE(column(store.database(), QStringLiteral("select name from subscription")),
        QStringList { QStringLiteral("Lost") });
}

void tst_localStore::deletedSettingComesBack()
{
    temporaryHome home;
    {
        localStore store;
        store.open();
        exec(store.database(), QStringLiteral("delete from settings where name = 'time_format'"));
        QCOMPARE(store.readText(QStringLiteral("time_format")), QString());
    }
    localStore store;
    store.open();
    QCOMPARE(store.readText(QStringLiteral("time_format")), QStringLiteral("hh:mm"));
    QCOMPARE(column(store.database(), QStringLiteral("select count(*) from settings")),
        QStringList { QStringLiteral("19") });
}

void tst_localStore::readBool_data()
{
    QTest::addColumn<QString>("stored"); // an SQL literal
    QTest::addColumn<bool>("expected");
    QTest::newRow("true") << "'true'" << true;
    QTest::newRow("TRUE") << "'TRUE'" << true;
    QTest::newRow("1 as text") << "'1'" << true;
    QTest::newRow("1 as number") << "1" << true;
    QTest::newRow("other text") << "'yes'" << true;
    QTest::newRow("false") << "'false'" << false;
    QTest::newRow("FaLsE") << "'FaLsE'" << false;
    QTest::newRow("0 as text") << "'0'" << false;
    QTest::newRow("0 as number") << "0" << false;
    QTest::newRow("empty") << "''" << false;
}

void tst_localStore::readBool()
{
    QFETCH(QString, stored);
    QFETCH(bool, expected);
    temporaryHome home;
    localStore store;
    store.open();
    exec(store.database(), QStringLiteral("update settings set value = %1 where name = 'auto_update'").arg(stored));
    QCOMPARE(store.readBool(QStringLiteral("auto_update")), expected);
}

void tst_localStore::readIntAndText()
{
    temporaryHome home;
    localStore store;
    store.open();
    QCOMPARE(store.readInt(QStringLiteral("update_frequency")), 5);
    QCOMPARE(store.readInt(QStringLiteral("selected_mode")), 0);
    QCOMPARE(store.readInt(QStringLiteral("time_format")), 0); // not a number
    exec(store.database(), QStringLiteral("delete from settings where name = 'notify_delay'"));
    QCOMPARE(store.readInt(QStringLiteral("notify_delay")), 0);
    QCOMPARE(store.readBool(QStringLiteral("notify_delay")), false);
    QCOMPARE(store.readText(QStringLiteral("notify_delay")), QString());
}

void tst_localStore::writeSingleAndBatch()
{
    temporaryHome home;
    localStore store;
    store.open();
    store.writeSetting(QStringLiteral("column_size"), QStringLiteral("0.5,0.5"));
    QCOMPARE(store.readText(QStringLiteral("column_size")), QStringLiteral("0.5,0.5"));

    store.writeSettings(
        { QStringLiteral("hide_aired"), QStringLiteral("fixed_mode"), QStringLiteral("no_such_setting") },
        { localStore::boolText(true), QStringLiteral("2,3"), QStringLiteral("x") });
    QCOMPARE(store.readText(QStringLiteral("hide_aired")), QStringLiteral("true"));
    QCOMPARE(store.readText(QStringLiteral("fixed_mode")), QStringLiteral("2,3"));
    // Settings are only updated: a name without a row is not stored.
    QCOMPARE(column(store.database(), QStringLiteral("select count(*) from settings")),
        QStringList { QStringLiteral("19") });
}

void tst_localStore::unknownSettingNameIsNotRun()
{
    temporaryHome home;
    localStore store;
    store.open();
    // A name is spelled into the statement text, so only our own names may get there.
    QCOMPARE(store.readSetting(QStringLiteral("x' or name = 'time_format")), QVariant());
}

void tst_localStore::sweepKeepsSharedNetwork()
{
    temporaryHome home;
    localStore store;
    store.open();
    QSqlDatabase db = store.database();
    exec(db, QStringLiteral("insert into subscription (name) values ('A'), ('B')"));
    exec(db, QStringLiteral("insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York')"));
    exec(db,
        QStringLiteral("insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60), "
                       "(2, 1, '21:00', 30)"));
    exec(db,
        QStringLiteral("insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
                       "(1, '01x01', 'a', '', '2011-01-01', '20:00:00', '21:00:00', 3, 'true'), "
                       "(2, '01x01', 'b', '', '2011-01-01', '21:00:00', '21:30:00', 3, 'true')"));

    exec(db, QStringLiteral("delete from subscription where name = 'A'"));
    store.sweepOrphans();
    QCOMPARE(column(db, QStringLiteral("select subscription_id from show")), QStringList { QStringLiteral("2") });
    QCOMPARE(column(db, QStringLiteral("select name from network")), QStringList { QStringLiteral("NBC") });
    QCOMPARE(column(db, QStringLiteral("select name from episode")), QStringList { QStringLiteral("b") });
}

void tst_localStore::sweepAfterLastSubscription()
{
    temporaryHome home;
    localStore store;
    store.open();
    QSqlDatabase db = store.database();
    exec(db, QStringLiteral("insert into subscription (name) values ('A')"));
    exec(db, QStringLiteral("insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York')"));
    exec(db,
        QStringLiteral("insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60)"));
    exec(db,
        QStringLiteral("insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
                       "(1, '01x01', 'a', '', '2011-01-01', '20:00:00', '21:00:00', 3, 'true')"));
    exec(db, QStringLiteral("delete from subscription"));
    store.sweepOrphans();
    for (const char *table : { "show", "network", "episode" }) {
        QCOMPARE(column(db, QStringLiteral("select count(*) from %1").arg(QLatin1String(table))),
            QStringList { QStringLiteral("0") });
    }
}

void tst_localStore::unopenableStoreIsReported_data()
{
    QTest::addColumn<QString>("blockedPath"); // relative to HOME
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    // A plain file where the folder should be: neither folder nor database can exist.
    QTest::newRow("file in place of the folder") << ".kestro" << QByteArray() << "a file of that name is in the way";
    QTest::newRow("not a database") << ".kestro/kestro.db" << QByteArray(4096, 'x') << "could not be used";
}

void tst_localStore::unopenableStoreIsReported()
{
    QFETCH(QString, blockedPath);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    temporaryHome home;
    QDir(home.path()).mkpath(QFileInfo(blockedPath).path());
    QFile blocker(home.path() + QLatin1Char('/') + blockedPath);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write(content);
    blocker.close();

    localStore store;
    const QString problem = store.open();
    // The paths depend on HOME, so they are read now.
    const QString reportedPath
        = blockedPath == QLatin1String(".kestro") ? localStore::folderPath() : localStore::databasePath();
    QVERIFY2(problem.contains(reportedPath), qPrintable(problem));
    QVERIFY2(problem.contains(reason), qPrintable(problem));
    // The program carries on: reads give the empty values, writes are lost.
    QCOMPARE(store.readText(QStringLiteral("time_format")), QString());
    QCOMPARE(store.readBool(QStringLiteral("auto_update")), false);
    store.writeSetting(QStringLiteral("time_format"), QStringLiteral("hh"));
    store.sweepOrphans();
    // Nothing was written over the user's file.
    QVERIFY(blocker.open(QIODevice::ReadOnly));
    QCOMPARE(blocker.readAll(), content);
}

void tst_localStore::workerConnectionSeesGuiWrites()
{
    temporaryHome home;
    localStore store;
    store.open();
    exec(store.database(), QStringLiteral("insert into subscription (name) values ('Lost')"));

    QString seen;
    QThread *worker = QThread::create([&] {
        threadConnection connection;
        QMutexLocker lock(&store.dbLock);
        QSqlQuery q(connection.database());
        q.exec(QStringLiteral("select name from subscription"));
        if (q.next())
            seen = q.value(0).toString();
        QSqlQuery insert(connection.database());
        insert.exec(QStringLiteral("insert into subscription (name) values ('Fringe')"));
    });
    worker->start();
    QVERIFY(worker->wait(10000));
    delete worker;
    QCOMPARE(seen, QStringLiteral("Lost"));
    QCOMPARE(column(store.database(), QStringLiteral("select name from subscription order by name")),
        QStringList({ QStringLiteral("Fringe"), QStringLiteral("Lost") }));
}

QTEST_GUILESS_MAIN(tst_localStore)
#include "tst_localStore.moc"
