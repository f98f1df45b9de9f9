// SPDX-License-Identifier: GPL-3.0-or-later
// The one write transaction every writer of the store goes through.
#include <QSqlQuery>
#include <QtTest>

#include <chrono>
#include <future>
#include <optional>

#include "app/storeMessages.h"
#include "store/localStore.h"
#include "store/storeTransaction.h"
#include "storeRefusal.h"
#include "testSupport.h"

// How a transaction's work ends.
enum class ending
{
    committed,
    leftOpen, // the transaction goes without a commit
    workFailed, // run() with work that says it failed
    commitRefused, // COMMIT fails on a deferred constraint
    beginRefused, // another connection holds the write lock
};
Q_DECLARE_METATYPE(ending)

// What keeps a write the user waits for from the store.
enum class obstacle
{
    none,
    otherProgram, // holds the write lock
    trigger, // fails the statement
    fullFile, // the file may grow no more, as on a full disk
    noStatement, // the work gives up before any statement fails
    closed, // the store is not open
};
Q_DECLARE_METATYPE(obstacle)
Q_DECLARE_METATYPE(storeProblem::kind)

using namespace Qt::StringLiterals;

namespace {

QStringList names(QSqlDatabase db)
{
    QStringList found;
    QSqlQuery q(db);
    q.exec(QStringLiteral("select name from subscription order by name"));
    while (q.next())
        found << q.value(0).toString();
    return found;
}

bool insert(QSqlDatabase db, const QString &statement)
{
    return QSqlQuery(db).exec(statement);
}

} // namespace

class tst_storeTransaction : public QObject
{
    Q_OBJECT

private slots:
    void keepsAllOrNothing_data();
    void keepsAllOrNothing();
    void briefWriteTellsWhatRefusedIt_data();
    void briefWriteTellsWhatRefusedIt();
    void workerLetsTheLockGoWhileItWaits();
};

void tst_storeTransaction::keepsAllOrNothing_data()
{
    QTest::addColumn<ending>("how");
    QTest::addColumn<bool>("kept");
    QTest::newRow("committed") << ending::committed << true;
    QTest::newRow("left open") << ending::leftOpen << false;
    QTest::newRow("work failed") << ending::workFailed << false;
    QTest::newRow("commit refused") << ending::commitRefused << false;
    QTest::newRow("begin refused") << ending::beginRefused << false;
}

void tst_storeTransaction::keepsAllOrNothing()
{
    QFETCH(ending, how);
    QFETCH(bool, kept);
    temporaryHome home;
    localStore store;
    QCOMPARE(storeMessages::text(store.open()), QString());
    QSqlDatabase db = store.database();
    QVERIFY(insert(db, QStringLiteral("insert into subscription (name) values ('Lost')")));
    // A child row whose parent is missing passes until COMMIT checks it.
    QVERIFY(insert(db, QStringLiteral("create table parent (id integer primary key)")));
    QVERIFY(insert(
        db, QStringLiteral("create table child (parent_id references parent(id) deferrable initially deferred)")));
    QVERIFY(insert(db, QStringLiteral("PRAGMA foreign_keys = ON")));

    // The other writer waits for nobody, so a refused BEGIN is told at once.
    std::optional<threadConnection> other;
    if (how == ending::beginRefused) {
        other.emplace();
        QVERIFY(insert(other->database(), QStringLiteral("BEGIN IMMEDIATE")));
        QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout = 0"));
    }
    bool worked = false;
    const auto work = [&] {
        worked = insert(db, QStringLiteral("insert into subscription (name) values ('Fringe')"));
        if (how == ending::commitRefused)
            worked = worked && insert(db, QStringLiteral("insert into child values (7)"));
        return worked && how != ending::workFailed;
    };
    if (how == ending::committed || how == ending::workFailed) {
        QCOMPARE(storeTransaction::run(db, work), kept);
        QVERIFY(worked);
    } else {
        storeTransaction transaction(db);
        QCOMPARE(transaction.begun(), how != ending::beginRefused);
        QCOMPARE(transaction.begun() && work(), transaction.begun());
        if (how != ending::leftOpen) {
            QVERIFY(!transaction.commit());
            QVERIFY(!transaction.begun());
            QVERIFY(transaction.error().isValid());
        }
        if (how == ending::beginRefused)
            QVERIFY(localStore::isBusy(transaction.error()));
    }
    if (other)
        QVERIFY(insert(other->database(), QStringLiteral("ROLLBACK")));

    const QStringList before { QStringLiteral("Lost") };
    const QStringList after { QStringLiteral("Fringe"), QStringLiteral("Lost") };
    QCOMPARE(names(db), kept ? after : before);
    // Nothing is left open: the next writer begins and keeps its rows.
    QVERIFY(storeTransaction::run(db, [&] { return insert(db, QStringLiteral("insert into parent values (1)")); }));
    QCOMPARE(names(db), kept ? after : before);
}

void tst_storeTransaction::briefWriteTellsWhatRefusedIt_data()
{
    QTest::addColumn<obstacle>("what");
    QTest::addColumn<storeProblem::kind>("kind");
    QTest::addColumn<QString>("told"); // %1: the store's path
    QTest::newRow("nothing") << obstacle::none << storeProblem::kind::none << QString();
    QTest::newRow("another program's lock")
        << obstacle::otherProgram << storeProblem::kind::lockedByOther
        << u"Alpha could not be saved: the database is busy. Something else is writing to %1; try again in a "
           u"moment."_s;
    QTest::newRow("a trigger") << obstacle::trigger << storeProblem::kind::writeFailed
                               << u"Alpha could not be saved: the database %1 refused it (no, thanks)."_s;
    QTest::newRow("a full file") << obstacle::fullFile << storeProblem::kind::diskFull
                                 << u"Alpha could not be saved: the database is full: the disk that holds %1 has no "
                                    u"room left. Free some space there and try again."_s;
    QTest::newRow("no statement failed") << obstacle::noStatement << storeProblem::kind::writeFailed
                                         << u"Alpha could not be saved: the database %1 refused it."_s;
    QTest::newRow("not open") << obstacle::closed << storeProblem::kind::notOpened
                              << u"Alpha could not be saved: the database %1 could not be opened."_s;
}

void tst_storeTransaction::briefWriteTellsWhatRefusedIt()
{
    QFETCH(obstacle, what);
    QFETCH(storeProblem::kind, kind);
    QFETCH(QString, told);
    temporaryHome home;
    localStore store;
    QCOMPARE(storeMessages::text(store.open()), QString());
    QSqlDatabase db = store.database();
    const auto pragma = [&db](const char *name) {
        QSqlQuery q(db);
        q.exec(u"PRAGMA "_s + QLatin1String(name));
        return q.next() ? q.value(0).toInt() : -1;
    };
    std::optional<otherProgram> other;
    if (what == obstacle::otherProgram)
        other.emplace();
    if (what == obstacle::trigger)
        QVERIFY(insert(
            db, u"create trigger no before insert on subscription begin select raise(abort, 'no, thanks'); end"_s));
    if (what == obstacle::fullFile)
        QVERIFY(insert(db, u"PRAGMA max_page_count = %1"_s.arg(pragma("page_count"))));
    if (what == obstacle::closed)
        db.close();

    const storeProblem problem = storeTransaction::runBriefly(db, [&] {
        // Rows enough to need pages the file does not have.
        for (int n = 0; n < 50; ++n) {
            if (!insert(db,
                    u"insert into subscription (name) values ('%1')"_s.arg(
                        QString(200, QChar(u'a' + n % 26)) + QString::number(n))))
                return false;
        }
        return what != obstacle::noStatement;
    });
    // At once, while the other program still holds its lock.
    if (other)
        QVERIFY(other->holding());
    QCOMPARE(problem.what, kind);
    QCOMPARE(storeMessages::refused(u"Alpha could not be saved"_s, problem),
        told.isNull() ? QString() : told.arg(localStore::databasePath()));
    other.reset();
    if (what == obstacle::closed)
        return;
    // All or nothing, and later statements wait out a lock as long as ever.
    QCOMPARE(names(db).size(), what == obstacle::none ? 50 : 0);
    QCOMPARE(pragma("busy_timeout"), localStore::busyTimeoutMs);
}

void tst_storeTransaction::workerLetsTheLockGoWhileItWaits()
{
    temporaryHome home;
    localStore store;
    QCOMPARE(storeMessages::text(store.open()), QString());
    const std::atomic<bool> stop { false };
    std::optional<otherProgram> other;
    other.emplace(std::chrono::minutes(1));
    QMutex *dbLock = &store.dbLock;
    std::future<bool> worker = std::async(std::launch::async, [dbLock, &stop] {
        threadConnection connection;
        QMutexLocker lock(dbLock);
        storeTransaction transaction(connection.database(), lock, stop);
        return transaction.begun()
            && insert(connection.database(), u"insert into subscription (name) values ('Fringe')"_s)
            && transaction.commit();
    });
    // Long enough for the worker to meet the other program's lock.
    QTest::qWait(300);
    // Another thread's statements get in while it waits.
    {
        QMutexLocker lock(dbLock);
        QCOMPARE(names(store.database()), QStringList());
        QVERIFY(worker.wait_for(std::chrono::seconds(0)) != std::future_status::ready);
    }
    QVERIFY(other->holding());
    other.reset();
    QVERIFY(worker.get());
    QCOMPARE(names(store.database()), QStringList { u"Fringe"_s });
}

QTEST_GUILESS_MAIN(tst_storeTransaction)
#include "tst_storeTransaction.moc"
