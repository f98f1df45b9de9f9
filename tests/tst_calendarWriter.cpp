// SPDX-License-Identifier: GPL-3.0-or-later
// Keeping ~/.kestro/kestro.ics: identities that survive a replacement of the
// rows, a write only when the content changed and then whole, a failed write
// that keeps the old file and is told once, the switch, and the start's check.
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "app/storeMessages.h"
#include "calendar/calendarFile.h"
#include "calendar/calendarWriter.h"
#include "calendarReader.h"
#include "store/episodeTable.h"
#include "store/localStore.h"
#include "storeFixture.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

namespace {

// Runs `sql` on the store under the current HOME, through a connection of its own.
void execInStore(const QString &sql)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"fixture"_s);
        db.setDatabaseName(localStore::databasePath());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(sql));
    }
    QSqlDatabase::removeDatabase(u"fixture"_s);
}

// UID by SUMMARY of every event in `text`.
QMap<QString, QString> uidsBySummary(const QByteArray &text)
{
    calendarReader reader(text);
    [&] { QCOMPARE(reader.problems, QStringList()); }();
    QMap<QString, QString> uids;
    for (const calendarReader::properties &event : std::as_const(reader.events))
        uids.insert(event.value(u"SUMMARY"_s), event.value(u"UID"_s));
    return uids;
}

const QDateTime longAgo(QDate(2001, 1, 1), QTime(12, 0), Qt::UTC);

void setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// How a write is kept from landing.
enum class blocked
{
    readOnlyFolder,
    diskFull,
    storeUnreadable, // the episodes cannot be read: no empty calendar for it
};

// Keeps writes from landing for as long as it lives.
class writeBlock
{
public:
    explicit writeBlock(blocked how)
        : how(how)
    {
        if (how == blocked::readOnlyFolder) {
            QVERIFY(QFile::setPermissions(localStore::folderPath(), QFile::ReadOwner | QFile::ExeOwner));
        } else if (how == blocked::storeUnreadable) {
            execInStore(u"alter table episode rename to episode_away"_s);
        } else {
            // Files may grow to 1 KiB only: a full disk, for any user.
            getrlimit(RLIMIT_FSIZE, &old);
            rlimit small = old;
            small.rlim_cur = 1024;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
    }
    ~writeBlock()
    {
        if (how == blocked::readOnlyFolder)
            QFile::setPermissions(localStore::folderPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        else if (how == blocked::storeUnreadable)
            execInStore(u"alter table episode_away rename to episode"_s);
        else
            setrlimit(RLIMIT_FSIZE, &old);
    }

private:
    blocked how;
    rlimit old {};
};

} // namespace

Q_DECLARE_METATYPE(blocked)

class tst_calendarWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void uidsStableAcrossReplacement();
    void writesOnlyWhenChangedAndWhole();
    void failedWriteKeepsFileAndIsToldOnce_data();
    void failedWriteKeepsFileAndIsToldOnce();
    void switchedOffLeavesFileAlone();
    void burstMakesOneWrite();
    void outdatedAtStart();
    void largeScheduleIsBuiltInPieces();

private:
    calendarWriter::outcome write(QString *error = nullptr)
    {
        return calendarWriter::writeNow(lock, calendarFile::defaultPath(), true, error);
    }
    QMutex lock;
};

void tst_calendarWriter::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    // A file past the size limit ends in an error, not in the signal's end of the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // As root, a folder's permissions bind only without the override; threads
    // started from now on inherit the loss.
    if (geteuid() == 0) {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        __user_cap_data_struct data[2] {};
        QCOMPARE(syscall(SYS_capget, &header, data), 0L);
        data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        QCOMPARE(syscall(SYS_capset, &header, data), 0L);
    }
    calendarWriter::gatherMs = 20;
}

void tst_calendarWriter::uidsStableAcrossReplacement()
{
    temporaryHome home;
    storeEpisodes(40);
    QCOMPARE(write(), calendarWriter::outcome::written);
    const QMap<QString, QString> before = uidsBySummary(contents(calendarFile::defaultPath()));
    QCOMPARE(before.size(), 40);

    // The next update stores the same episodes anew: other row ids, another order.
    QVector<storedEpisode> rows;
    for (int e = 39; e >= 0; --e) {
        rows << storedEpisode { u"%1x%2"_s.arg(e / 20 + 1).arg(e % 20 + 1), u"Episode %1"_s.arg(e + 1),
            u"Told again."_s, QDate(2004, 9, 22).addDays(7 * e).toString(Qt::ISODate), u"21:00:00"_s, u"22:00:00"_s, 3,
            true, std::nullopt };
    }
    {
        localStore store;
        store.open();
        QVERIFY(episodeTable::replaceEpisodes(store.database(), 1, rows));
    }
    QCOMPARE(write(), calendarWriter::outcome::written);
    QCOMPARE(uidsBySummary(contents(calendarFile::defaultPath())), before);
}

void tst_calendarWriter::writesOnlyWhenChangedAndWhole()
{
    temporaryHome home;
    storeEpisodes(20);
    const QString path = calendarFile::defaultPath();
    QVERIFY(!QFile::exists(path));
    QCOMPARE(write(), calendarWriter::outcome::written);
    const QByteArray first = contents(path);
    QVERIFY(first.contains("SUMMARY:Lost [1x1] Episode 1\r\n"));

    setModified(path, longAgo);
    QCOMPARE(write(), calendarWriter::outcome::unchanged);
    QCOMPARE(QFileInfo(path).lastModified().toUTC(), longAgo);
    QCOMPARE(contents(path), first);

    // A reader holding the old file keeps it whole: the new one takes its
    // place by a rename, never by writing over it.
    const QString held = home.path() + u"/held.ics"_s;
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(held).constData()), 0);
    execInStore(u"update episode set name = 'Renamed' where no = '1x1'"_s);
    QCOMPARE(write(), calendarWriter::outcome::written);
    QCOMPARE(contents(held), first);
    const QByteArray second = contents(path);
    QVERIFY(second.contains("SUMMARY:Lost [1x1] Renamed\r\n"));
    QVERIFY(QFileInfo(path).lastModified().toUTC() > longAgo);
    // Nothing else lies about: the temporary file went with the rename.
    QCOMPARE(
        QDir(localStore::folderPath()).entryList({ u"kestro.ics*"_s }, QDir::Files), QStringList { u"kestro.ics"_s });
}

void tst_calendarWriter::failedWriteKeepsFileAndIsToldOnce_data()
{
    QTest::addColumn<blocked>("how");
    QTest::newRow("read-only folder") << blocked::readOnlyFolder;
    QTest::newRow("disk full") << blocked::diskFull;
    QTest::newRow("store unreadable") << blocked::storeUnreadable;
}

void tst_calendarWriter::failedWriteKeepsFileAndIsToldOnce()
{
    QFETCH(blocked, how);
    temporaryHome home;
    storeEpisodes(30);
    const QString path = calendarFile::defaultPath();
    calendarWriter writer(lock);
    QSignalSpy ended(&writer, &calendarWriter::writeEnded);
    QSignalSpy failed(&writer, &calendarWriter::writeFailed);
    const auto writeAndWait = [&](calendarWriter::outcome expected) {
        const qsizetype count = ended.size();
        writer.storeTimesChanged();
        QTRY_COMPARE(ended.size(), count + 1);
        QCOMPARE(ended.last().at(0).value<calendarWriter::outcome>(), expected);
    };

    writeAndWait(calendarWriter::outcome::written);
    const QByteArray first = contents(path);
    QVERIFY(first.size() > 4096);

    execInStore(u"update episode set name = 'Changed'"_s);
    {
        writeBlock block(how);
        if (how == blocked::readOnlyFolder) {
            QFile probe(localStore::folderPath() + u"/probe"_s);
            QVERIFY2(!probe.open(QIODevice::WriteOnly), "the folder is writable after all");
        }
        writeAndWait(calendarWriter::outcome::failed);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).toString(), path);
        QVERIFY(!failed.first().at(1).toString().isEmpty());
        // Told once: the next failure says nothing new.
        writeAndWait(calendarWriter::outcome::failed);
        QCOMPARE(failed.size(), 1);
    }
    QCOMPARE(contents(path), first);
    QCOMPARE(
        QDir(localStore::folderPath()).entryList({ u"kestro.ics*"_s }, QDir::Files), QStringList { u"kestro.ics"_s });

    writeAndWait(calendarWriter::outcome::written);
    QVERIFY(contents(path).contains("Changed"));
    // Once a write went well, the next failure is told again.
    execInStore(u"update episode set name = 'Again'"_s);
    {
        writeBlock block(how);
        writeAndWait(calendarWriter::outcome::failed);
    }
    QCOMPARE(failed.size(), 2);
}

void tst_calendarWriter::switchedOffLeavesFileAlone()
{
    temporaryHome home;
    storeEpisodes(3);
    execInStore(u"update settings set value = 'false' where name = 'keep_calendar'"_s);
    const QString path = calendarFile::defaultPath();
    QCOMPARE(write(), calendarWriter::outcome::switchedOff);
    QVERIFY(!QFile::exists(path));

    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("kept");
    old.close();
    QCOMPARE(write(), calendarWriter::outcome::switchedOff);
    QCOMPARE(contents(path), QByteArray("kept"));

    // Export writes whatever the switch says.
    const QString chosen = home.path() + u"/chosen.ics"_s;
    QCOMPARE(calendarWriter::writeNow(lock, chosen, false), calendarWriter::outcome::written);
    QCOMPARE(calendarReader(contents(chosen)).events.size(), 3);
}

void tst_calendarWriter::burstMakesOneWrite()
{
    temporaryHome home;
    storeEpisodes(3);
    calendarWriter writer(lock);
    QSignalSpy ended(&writer, &calendarWriter::writeEnded);
    for (int k = 0; k < 50; ++k)
        writer.storeTimesChanged();
    QTRY_COMPARE(ended.size(), 1);
    QTRY_VERIFY(!writer.busy());
    QTest::qWait(3 * calendarWriter::gatherMs);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.first().at(0).value<calendarWriter::outcome>(), calendarWriter::outcome::written);
}

void tst_calendarWriter::outdatedAtStart()
{
    temporaryHome home;
    storeEpisodes(3);
    const QString path = calendarFile::defaultPath();
    const QString store = localStore::databasePath();
    QVERIFY(calendarWriter::outdated(path, store));
    QCOMPARE(write(), calendarWriter::outcome::written);
    setModified(store, longAgo);
    QVERIFY(!calendarWriter::outdated(path, store));
    // A change still in the store's log is the store's.
    setModified(path, longAgo.addSecs(60));
    {
        QFile log(store + u"-wal"_s);
        QVERIFY(log.open(QIODevice::WriteOnly));
    }
    QVERIFY(calendarWriter::outdated(path, store));
    QVERIFY(QFile::remove(store + u"-wal"_s));
    {
        calendarWriter writer(lock);
        writer.writeIfOutdated();
        QVERIFY(!writer.busy());
    }
    setModified(path, longAgo.addSecs(-60));
    QVERIFY(calendarWriter::outdated(path, store));
    calendarWriter writer(lock);
    QSignalSpy ended(&writer, &calendarWriter::writeEnded);
    writer.writeIfOutdated();
    QTRY_COMPARE(ended.size(), 1);
}

void tst_calendarWriter::largeScheduleIsBuiltInPieces()
{
    temporaryHome home;
    storeEpisodes(6000);
    // One number twice, far apart: the second is told apart by its count.
    execInStore(u"update episode set no = '1x1' where rowid = 5990"_s);
    const QString path = calendarFile::defaultPath();
    QCOMPARE(write(), calendarWriter::outcome::written);
    const QByteArray first = contents(path);
    QVERIFY(first.size() > 3 << 19);

    // Exactly the whole text of the same rows.
    QVector<calendarFile::episode> episodes;
    {
        localStore store;
        QCOMPARE(storeMessages::text(store.open()), QString());
        const QString problem
            = episodeTable::eachCalendarEpisode(store.database(), [&episodes](const calendarFile::episodeBytes &e) {
                  episodes.append({ QString::fromUtf8(e.show), QString::fromUtf8(e.network), QString::fromUtf8(e.no),
                      QString::fromUtf8(e.title), QString::fromUtf8(e.summary), QString::fromUtf8(e.date),
                      QString::fromUtf8(e.airFrom), QString::fromUtf8(e.airTo), e.mask, e.converted });
                  return true;
              });
        QCOMPARE(problem, QString());
    }
    QCOMPARE(episodes.size(), 6000);
    QCOMPARE(first, calendarFile::text(episodes, calendarFile::stampOf(first)));
    QCOMPARE(uidsBySummary(first).size(), 6000);

    // Compared piece by piece, stamps aside: unchanged, the file is kept.
    setModified(path, longAgo);
    QCOMPARE(write(), calendarWriter::outcome::unchanged);
    QCOMPARE(QFileInfo(path).lastModified().toUTC(), longAgo);
    // A change in the last piece alone is found.
    execInStore(u"update episode set name = 'Last of all' where rowid = 6000"_s);
    QCOMPARE(write(), calendarWriter::outcome::written);
    QVERIFY(contents(path).contains("SUMMARY:Lost [300x20] Last of all\r\n"));
}

QTEST_GUILESS_MAIN(tst_calendarWriter)
#include "tst_calendarWriter.moc"
