// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtEndian>
#include <QtTest>

#include "store/localStore.h"

// Creates the store under the current HOME and runs a fixture's statements in
// it, before the program under test opens it. Check QTest::currentTestFailed()
// afterwards.
template<std::size_t N> void fillStore(const char *const (&statements)[N])
{
    localStore store;
    store.open();
    QSqlQuery q(store.database());
    for (const char *statement : statements)
        QVERIFY2(q.exec(QLatin1String(statement)), statement);
}

// Alpha on NBC, up to date, with one episode of January 2024.
inline const char *const alphaPilot[] = {
    "insert into subscription (name, lastCached) values ('Alpha', '2100-01-01T00:00:00')",
    "insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York')",
    "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60)",
    "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
    "(1, '01x01', 'Pilot', 'It begins, somewhere; somehow.', '2024-01-15', '20:00:00', '21:00:00', 3, 'true')",
};

// The whole of the file at `path`, empty when it cannot be read.
inline QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The rows `sql` gives on `db`, each as its columns joined by "|".
inline QStringList queryRows(QSqlDatabase db, const QString &sql)
{
    QStringList found;
    QSqlQuery q(db);
    q.exec(sql);
    while (q.next()) {
        QStringList columns;
        for (int i = 0; i < q.record().count(); ++i)
            columns << q.value(i).toString();
        found << columns.join(QLatin1Char('|'));
    }
    return found;
}

// The same, read while holding `lock` as the program does.
inline QStringList storeRows(QMutex &lock, QSqlDatabase db, const QString &sql)
{
    QMutexLocker locker(&lock);
    return queryRows(db, sql);
}

// Gives the store under the current HOME one show with `count` episodes, long
// enough summaries that the episode table and its indexes span several pages.
inline void storeEpisodes(int count)
{
    localStore store;
    store.open();
    QSqlDatabase db = store.database();
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("insert into subscription (name, lastCached) values ('Lost', '2999-01-01')")));
    QVERIFY(q.exec(
        QStringLiteral("insert into network (name, country, timezone) values ('ABC', 'us', 'America/New_York')")));
    QVERIFY(q.exec(
        QStringLiteral("insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60)")));
    QVERIFY(db.transaction());
    QVERIFY(q.prepare(QStringLiteral("insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, "
                                     "converted) values (1, ?, ?, ?, ?, '20:00:00', '21:00:00', 3, 'true')")));
    for (int e = 0; e < count; ++e) {
        q.bindValue(0, QStringLiteral("%1x%2").arg(e / 20 + 1).arg(e % 20 + 1));
        q.bindValue(1, QStringLiteral("Episode %1").arg(e + 1));
        q.bindValue(2, QStringLiteral("What happens in episode %1. ").arg(e + 1).repeated(4));
        q.bindValue(3, QDate(2004, 9, 22).addDays(7 * e).toString(Qt::ISODate));
        QVERIFY(q.exec());
    }
    QVERIFY(db.commit());
}

// The store of a second start: 300 episodes stored by the first, and the
// backup copy the second kept of them.
inline void storeWithCopy()
{
    storeEpisodes(300);
    localStore store;
    store.open();
}

// Overwrites `length` bytes from `offset` on of one page of `name` (a table
// or an index) in the closed database at `path`, as a failing disk might: a
// leaf when the b-tree has more than one page, else its only page. By default
// the page's header; from offset 8 on, a leaf's cell pointers.
inline void damagePage(const QString &path, const QString &name, int offset = 0, int length = 32)
{
    int page = 0;
    int pageSize = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("select rootpage from sqlite_master where name = '%1'").arg(name)));
        QVERIFY(q.next());
        page = q.value(0).toInt();
        QVERIFY(q.exec(QStringLiteral("PRAGMA page_size")));
        QVERIFY(q.next());
        pageSize = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damage"));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(qint64(page - 1) * pageSize));
    const QByteArray header = file.read(12);
    // An interior page (table 0x05, index 0x02) names its right-most child at bytes 8 to 11.
    if (header.at(0) == 0x05 || header.at(0) == 0x02)
        page = qFromBigEndian<quint32>(header.constData() + 8);
    QVERIFY(file.seek(qint64(page - 1) * pageSize + offset));
    QCOMPARE(file.write(QByteArray(length, '\xa5')), qint64(length));
}

// What can be found in the store's place instead of a database.
enum class spoilt
{
    emptied, // a file of 0 bytes
    randomBytes,
    folder,
};
Q_DECLARE_METATYPE(spoilt)

// Puts `how` in the place of the store under the current HOME, a closed one
// or none; gives the bytes that are there now (none for a folder).
inline QByteArray spoilStore(spoilt how)
{
    const QString path = localStore::databasePath();
    QDir().mkpath(localStore::folderPath());
    QFile::remove(path);
    if (how == spoilt::folder) {
        QDir().mkdir(path);
        return QByteArray();
    }
    QByteArray bytes;
    if (how == spoilt::randomBytes) {
        QRandomGenerator random(7);
        for (int k = 0; k < 8192; ++k)
            bytes += char(random.bounded(256));
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return bytes;
}

// Runs `statement` on the closed store under the current HOME and leaves its
// files as a crash right after would: the file keeping a write-ahead log, the
// change only in the log (kestro.db-wal), the log's index (kestro.db-shm)
// beside it.
inline void crashAfter(const QString &statement)
{
    const QString path = localStore::databasePath();
    const QStringList suffixes { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") };
    QList<QByteArray> left;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("crash"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
        QVERIFY(q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
        QVERIFY2(q.exec(statement), qPrintable(statement));
        q.finish();
        for (const QString &suffix : suffixes)
            left << contents(path + suffix);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("crash"));
    for (int k = 0; k < suffixes.size(); ++k) {
        QVERIFY(!left.at(k).isEmpty());
        QFile file(path + suffixes.at(k));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(left.at(k)), qint64(left.at(k).size()));
    }
}

// Overwrites the first bytes of the closed store under the current HOME, so
// that it no longer reads as a database; gives what the file holds now.
inline QByteArray spoilHeader()
{
    QFile file(localStore::databasePath());
    if (!file.open(QIODevice::ReadWrite) || file.write(QByteArray(16, 'x')) != 16)
        return QByteArray();
    file.close();
    return contents(localStore::databasePath());
}

// A second start's store, left by a crash with its last change (a subscription
// "Fringe") only in its log, then spoilt so that it reads as no database.
struct spoiltWithLog
{
    QByteArray file; // what the store's file holds now
    QByteArray log; // and its log
};
inline spoiltWithLog storeSpoiltWithLog()
{
    storeWithCopy();
    crashAfter(QStringLiteral("insert into subscription (name) values ('Fringe')"));
    const QByteArray file = spoilHeader();
    return { file, contents(localStore::databasePath() + QStringLiteral("-wal")) };
}
