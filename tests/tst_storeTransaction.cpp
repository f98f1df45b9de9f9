// SPDX-License-Identifier: GPL-3.0-or-later
// The one write transaction every writer of the store goes through.
#include <QSqlQuery>
#include <QtTest>

#include <optional>

#include "app/storeMessages.h"
#include "store/localStore.h"
#include "store/storeTransaction.h"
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

QTEST_GUILESS_MAIN(tst_storeTransaction)
#include "tst_storeTransaction.moc"
