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
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <optional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/storeMessages.h"
#include "calendar/calendarFile.h"
#include "calendar/calendarWriter.h"
#include "calendarReader.h"
#include "store/episodeTable.h"
#include "store/localStore.h"
#include "storeFixture.h"
#include "storeRefusal.h"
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

// What stands where the calendar file goes.
enum class inPlace
{
    pipe,
    linkToPipe,
    socket,
    linkToFile,
};

// Puts `what` at `path` for as long as it lives. A write that waits for a
// pipe's other end is let go at the end, so a failure cannot hang the test.
class placedThing
{
public:
    placedThing(inPlace what, const QString &path)
        : pipe(what == inPlace::linkToPipe ? path + u".pipe"_s : path)
    {
        const QString beside = path + u".target"_s;
        switch (what) {
        case inPlace::pipe:
        case inPlace::linkToPipe:
            QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
            if (what == inPlace::linkToPipe)
                QVERIFY(QFile::link(pipe, path));
            break;
        case inPlace::socket: {
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(path);
            QVERIFY(size_t(name.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QCOMPARE(::bind(socketFd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
            break;
        }
        case inPlace::linkToFile: {
            QFile target(beside);
            QVERIFY(target.open(QIODevice::WriteOnly));
            QVERIFY(QFile::link(beside, path));
            break;
        }
        }
    }
    ~placedThing()
    {
        const int end = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (end >= 0)
            ::close(end);
        if (socketFd >= 0)
            ::close(socketFd);
    }

private:
    QString pipe;
    int socketFd = -1;
};

} // namespace

Q_DECLARE_METATYPE(blocked)
Q_DECLARE_METATYPE(inPlace)

class tst_calendarWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void uidsStableAcrossReplacement();
    void writesOnlyWhenChangedAndWhole();
    void failedWriteKeepsFileAndIsToldOnce_data();
    void failedWriteKeepsFileAndIsToldOnce();
    void onlyAFileIsReadOrReplaced_data();
    void onlyAFileIsReadOrReplaced();
    void storedInstantIsTheStart_data();
    void storedInstantIsTheStart();
    void switchedOffLeavesFileAlone();
    void burstMakesOneWrite();
    void outdatedAtStart();
    void markWaitsOutAnotherProgramWithTheLockFree();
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

void tst_calendarWriter::onlyAFileIsReadOrReplaced_data()
{
    QTest::addColumn<inPlace>("what");
    QTest::newRow("named pipe") << inPlace::pipe;
    QTest::newRow("link to a named pipe") << inPlace::linkToPipe;
    QTest::newRow("socket") << inPlace::socket;
    QTest::newRow("link to a file") << inPlace::linkToFile;
}

void tst_calendarWriter::onlyAFileIsReadOrReplaced()
{
    QFETCH(inPlace, what);
    temporaryHome home;
    storeEpisodes(3);
    const QString path = calendarFile::defaultPath();
    calendarWriter writer(lock);
    QSignalSpy ended(&writer, &calendarWriter::writeEnded);
    QSignalSpy failed(&writer, &calendarWriter::writeFailed);
    placedThing placed(what, path);
    struct stat before
    {
    };
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &before), 0);

    const bool refused = what != inPlace::linkToFile;
    const auto outcome = refused ? calendarWriter::outcome::failed : calendarWriter::outcome::written;
    for (int round = 1; round <= 2; ++round) {
        writer.storeTimesChanged();
        QTRY_COMPARE(ended.size(), round);
        QCOMPARE(ended.last().at(0).value<calendarWriter::outcome>(), outcome);
        execInStore(u"update episode set name = 'Round %1'"_s.arg(round));
    }
    // Told once, in the words of the other failures.
    QCOMPARE(failed.size(), refused ? 1 : 0);
    if (refused)
        QCOMPARE(failed.first(), (QVariantList { path, u"Not a regular file"_s }));

    // What stood there still does, and no file was left beside it.
    struct stat after
    {
    };
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    QStringList beside
        = QDir(localStore::folderPath()).entryList({ u"kestro.ics*"_s }, QDir::AllEntries | QDir::System);
    beside.removeAll(u"kestro.ics"_s);
    beside.removeAll(u"kestro.ics.pipe"_s);
    beside.removeAll(u"kestro.ics.target"_s);
    QCOMPARE(beside, QStringList());
    // A link to a file is written through.
    if (!refused)
        QVERIFY(contents(path + u".target"_s).contains("SUMMARY:Lost [1x1] Round 1\r\n"));
}

void tst_calendarWriter::storedInstantIsTheStart_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("airFrom");
    QTest::addColumn<QVariant>("airUtc");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("start");

    // In Berlin the clock shows 02:00 to 03:00 twice on 31 October 2027: in
    // summer time from 00:00 UTC, in winter time from 01:00 UTC.
    const auto at = [](int day, int hour, int minute) {
        return QVariant(QDateTime(QDate(2027, 10, day), QTime(hour, minute), Qt::UTC).toSecsSinceEpoch());
    };
    QTest::newRow("the repeated hour's second half")
        << u"2027-10-31"_s << u"02:30:00"_s << at(31, 1, 30) << 0 << u"20271031T013000Z"_s;
    QTest::newRow("the repeated hour's first half")
        << u"2027-10-31"_s << u"02:30:00"_s << at(31, 0, 30) << 0 << u"20271031T003000Z"_s;
    // 03:30 in winter time, moved an hour back on the clock: the 02:30 an hour before.
    QTest::newRow("moved into the repeated hour")
        << u"2027-10-31"_s << u"02:30:00"_s << at(31, 2, 30) << -60 << u"20271031T013000Z"_s;
    // A day later on the clock is the same clock time, an hour later in UTC.
    QTest::newRow("moved a day across the change")
        << u"2027-10-31"_s << u"20:00:00"_s << at(30, 18, 0) << 24 * 60 << u"20271031T190000Z"_s;
    // A row an older program stored has only its local reading: the first.
    QTest::newRow("no instant") << u"2027-10-31"_s << u"02:30:00"_s << QVariant() << 0 << u"20271031T003000Z"_s;
}

void tst_calendarWriter::storedInstantIsTheStart()
{
    QFETCH(QString, date);
    QFETCH(QString, airFrom);
    QFETCH(QVariant, airUtc);
    QFETCH(int, offset);
    QFETCH(QString, start);

    temporaryHome home;
    {
        localStore store;
        store.open();
        QSqlQuery q(store.database());
        QVERIFY(
            q.exec(u"insert into subscription (name, lastCached, air_offset) values ('Lost', '2999-01-01', %1)"_s.arg(
                offset == 0 ? u"null"_s : QString::number(offset))));
        QVERIFY(q.exec(u"insert into network (name, country, timezone) values ('ABC', 'de', 'Europe/Berlin')"_s));
        QVERIFY(q.exec(u"insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '', 60)"_s));
        QVERIFY(q.prepare(u"insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted, "
                          "air_utc) values (1, '1x1', 'Pilot', '', ?, ?, ?, 3, 'true', ?)"_s));
        q.addBindValue(date);
        q.addBindValue(airFrom);
        q.addBindValue(QTime::fromString(airFrom, Qt::ISODate).addSecs(3600).toString(Qt::ISODate));
        q.addBindValue(airUtc);
        QVERIFY(q.exec());
    }
    QCOMPARE(write(), calendarWriter::outcome::written);
    const calendarReader reader(contents(calendarFile::defaultPath()));
    QCOMPARE(reader.problems, QStringList());
    QCOMPARE(reader.events.size(), 1);
    QCOMPARE(reader.events.first().value(u"DTSTART"_s), start);
    const QDateTime end = QDateTime(
        QDate::fromString(start.left(8), u"yyyyMMdd"_s), QTime::fromString(start.mid(9, 6), u"HHmmss"_s), Qt::UTC)
                              .addSecs(3600);
    QCOMPARE(reader.events.first().value(u"DTEND"_s), end.toString(u"yyyyMMdd'T'HHmmss'Z'"_s));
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
    localStore store;
    QCOMPARE(storeMessages::text(store.open()), QString());
    const auto outdated = [&](bool endedCleanly) {
        QMutexLocker locker(&lock);
        return calendarWriter::outdated(store.database(), path, endedCleanly);
    };
    QVERIFY(outdated(true));
    {
        calendarWriter writer(lock);
        QSignalSpy ended(&writer, &calendarWriter::writeEnded);
        writer.storeTimesChanged();
        QTRY_COMPARE(ended.size(), 1);
    }
    // The store's mark names the file just written, whatever the clocks say.
    QVERIFY(!outdated(true));
    setModified(localStore::databasePath(), longAgo);
    setModified(path, longAgo);
    QVERIFY(outdated(true));
    {
        calendarWriter writer(lock);
        QSignalSpy ended(&writer, &calendarWriter::writeEnded);
        writer.storeTimesChanged();
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(ended.first().at(0).value<calendarWriter::outcome>(), calendarWriter::outcome::unchanged);
    }
    QVERIFY(!outdated(true));
    // A store whose last end was not clean may hold changes no mark was cleared for.
    QVERIFY(outdated(false));
    // A file of an older form is written again.
    execInStore(u"update calendar_mark set file = '0' || substr(file, 2)"_s);
    QVERIFY(outdated(true));
    {
        calendarWriter writer(lock);
        QMutexLocker locker(&lock);
        writer.writeIfOutdated(store.database(), true);
        QVERIFY(writer.busy());
    }
    // A start that found the file outdated and ended before writing it leaves no mark.
    QVERIFY(outdated(true));
    QVERIFY(!QFile::exists(path + u".part"_s));
}

void tst_calendarWriter::markWaitsOutAnotherProgramWithTheLockFree()
{
    temporaryHome home;
    storeEpisodes(3);
    localStore store;
    QCOMPARE(storeMessages::text(store.open()), QString());
    std::optional<otherProgram> other;
    other.emplace(std::chrono::minutes(1));
    QVERIFY(other->holding());
    calendarWriter writer(lock);
    QSignalSpy ended(&writer, &calendarWriter::writeEnded);
    writer.storeTimesChanged();
    // The file is written meanwhile; its mark waits for the other program.
    lockStaysFree(lock, *other, [&ended] { return !ended.isEmpty(); });
    QVERIFY(QFile::exists(calendarFile::defaultPath()));
    other.reset();
    QTRY_COMPARE(ended.size(), 1);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ended.first().at(0).value<calendarWriter::outcome>(), calendarWriter::outcome::written);
    QMutexLocker locker(&lock);
    QVERIFY(!calendarWriter::outdated(store.database(), calendarFile::defaultPath(), true));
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
