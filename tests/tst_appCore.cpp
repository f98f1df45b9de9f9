// SPDX-License-Identifier: GPL-3.0-or-later
// The application core without a window: the store it opens, Restore Backup,
// the calendar file kept from the rows, and what the time keeper says it moved.
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

#include "app/appCore.h"
#include "app/storeMessages.h"
#include "calendar/calendarFile.h"
#include "calendarReader.h"
#include "store/markTable.h"
#include "storeFixture.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

// Runs the application core on a store in a temporary home, without a window, and checks what it
// writes and announces. Most tests call start(), which fills the store with one episode and builds
// the core, then wait for the calendar's writeEnded signal as the sign that the file is done. Rows
// are changed behind the core's back under its lock, and the matching store event is then emitted
// by hand when the calendar should follow. The restart test builds a second core on the same home
// and looks only at what that one writes.
class tst_appCore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void writtenAtStart();
    void startWritesOnlyWhatChanged_data();
    void startWritesOnlyWhatChanged();
    void keptCalendarIsTheUsersAlone();
    void followsStoredEpisodes();
    void restoreBringsTheBackupBack();
    void offsetIsAnnouncedForItsSubscription();
    void marksLeaveTheCalendarAlone();

private:
    void start();
    void exec(const QString &sql);

    std::unique_ptr<temporaryHome> home;
    // Declared after the home, so that it is also destroyed before it.
    std::unique_ptr<appCore> core;
};

void tst_appCore::initTestCase()
{
    // A fixed zone makes stored and written times the same on any computer, and differs from the
    // Los Angeles one that the "zone" row reports. The short gathering time keeps the waits short:
    // tests that expect no write wait for a multiple of it.
    qputenv("TZ", "Europe/Berlin");
    calendarWriter::gatherMs = 20;
}

void tst_appCore::init()
{
    home = std::make_unique<temporaryHome>();
}

void tst_appCore::cleanup()
{
    // The core has the store in that home open, so it ends before the folder goes.
    core.reset();
    home.reset();
}

void tst_appCore::start()
{
    fillStore(alphaPilot);
    // A failed check inside fillStore() returns only from there; without this the core would start
    // on a half-filled store.
    if (QTest::currentTestFailed())
        return;
    core = std::make_unique<appCore>();
}

void tst_appCore::exec(const QString &sql)
{
    // The statement uses the core's own connection, so the core's lock is held for it. No event is
    // emitted here: a caller that wants the calendar to follow emits one itself.
    QMutexLocker lock(&core->dbLock());
    QSqlQuery q(core->store().database());
    QVERIFY2(q.exec(sql), qPrintable(sql));
}

void tst_appCore::writtenAtStart()
{
    start();
    const QString path = calendarFile::defaultPath();
    QCOMPARE(path, QDir::toNativeSeparators(home->path() + u"/.kestro/kestro.ics"_s));
    // The constructor does not wait for the file, so the test lets events run until it is there,
    // and then until its content is right.
    QTRY_VERIFY(QFile::exists(path));
    QTRY_COMPARE(calendarSummaries(contents(path)), QStringList { u"Alpha [01x01] Pilot"_s });
}

void tst_appCore::startWritesOnlyWhatChanged_data()
{
    QTest::addColumn<QString>("between"); // what happens between the two starts
    QTest::addColumn<bool>("written");
    // A row's text picks the branches taken in the test; this one takes none, so the second start
    // finds what the first one left.
    QTest::newRow("nothing") << QString() << false;
    QTest::newRow("the clock moved the store's times") << "clock" << false;
    QTest::newRow("rows stored, Kestro ended before the file") << "unwritten" << true;
    QTest::newRow("rows stored, then a crash") << "crash" << true;
    QTest::newRow("rows stored, then the clock set back") << "setBack" << true;
    QTest::newRow("the file removed") << "removed" << true;
    QTest::newRow("the computer's zone changed") << "zone" << true;
}

void tst_appCore::startWritesOnlyWhatChanged()
{
    QFETCH(QString, between);
    QFETCH(bool, written);
    start();
    const QString path = calendarFile::defaultPath();
    // The first core has to finish its work before it is ended. Were a move of times or a write
    // still outstanding, a write after the second start could come from that and not from what the
    // row does.
    core->times().follow();
    QTRY_VERIFY(QFile::exists(path));
    QTRY_VERIFY(core->times().settled());
    QTRY_VERIFY(!core->calendar().busy());
    const QString rename = u"update episode set name = 'Renamed'"_s;
    const QString store = localStore::databasePath();
    // QVERIFY returns without a value, so it can stand only in a lambda that returns nothing, and
    // a failure leaves the lambda, not the test.
    const auto setModified = [](const QString &file, const QDateTime &when) {
        QFile opened(file);
        QVERIFY(opened.open(QIODevice::ReadWrite));
        QVERIFY(opened.setFileTime(when, QFileDevice::FileModificationTime));
    };
    if (between == QLatin1String("unwritten")) {
        // A worker's rows whose news the end of the program cut off.
        threadConnection worker;
        // Declared after the connection, the lock is released first, and both are gone before the
        // core is ended below.
        QMutexLocker lock(&core->dbLock());
        QVERIFY(QSqlQuery(worker.database()).exec(rename));
    } else if (between == QLatin1String("setBack")) {
        exec(rename);
    }
    // File times are changed only once the core has closed the store, as a later write to it would
    // set a new time.
    core.reset();
    const QDateTime ahead = QDateTime::currentDateTimeUtc().addYears(1);
    if (between == QLatin1String("clock")) {
        setModified(store, ahead);
    } else if (between == QLatin1String("crash")) {
        crashAfter(rename);
    } else if (between == QLatin1String("setBack")) {
        // The renamed row now sits in a file dated 2001, older than the calendar written from it,
        // so comparing the two files' times would miss the change.
        setModified(store, QDateTime(QDate(2001, 1, 1), QTime(12, 0), Qt::UTC));
    } else if (between == QLatin1String("removed")) {
        QVERIFY(QFile::remove(path));
    }
    // Taken after the row's change and before the second start, so that a difference can only be
    // the second core's doing.
    const QByteArray before = contents(path);

    core = std::make_unique<appCore>();
    // No events run between building the core and attaching the spy, so a write that ends from the
    // event loop is counted.
    QSignalSpy ended(&core->calendar(), &calendarWriter::writeEnded);
    if (between == QLatin1String("zone"))
        core->times().computerZone = [] { return QByteArrayLiteral("America/Los_Angeles"); };
    // Called after computerZone is replaced, so that the time keeper meets the new zone from the
    // beginning.
    core->times().follow();
    if (!written) {
        // Not even a gathered write may be pending right after the start; the wait of 5 × 20 = 100
        // ms then shows that none turns up later.
        QVERIFY(!core->calendar().busy());
        QTest::qWait(5 * calendarWriter::gatherMs);
        QCOMPARE(ended.size(), 0);
        QCOMPARE(contents(path), before);
        return;
    }
    QTRY_COMPARE(ended.size(), 1);
    // Removing the file or changing the zone leaves the rows alone, so the old name is expected;
    // the other written rows ran the rename.
    const QString title = between == QLatin1String("removed") || between == QLatin1String("zone")
        ? u"Alpha [01x01] Pilot"_s
        : u"Alpha [01x01] Renamed"_s;
    QCOMPARE(calendarSummaries(contents(path)), QStringList { title });
}

void tst_appCore::keptCalendarIsTheUsersAlone()
{
    start();
    const QString path = calendarFile::defaultPath();
    // Keeps just the two read bits of group and others, so an empty result means that neither may
    // read the file.
    const auto others
        = [&path] { return QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup); };
    QSignalSpy ended(&core->calendar(), &calendarWriter::writeEnded);
    // The first write is waited for, so that the second can be put down to the event below.
    QTRY_COMPARE(ended.size(), 1);
    QCOMPARE(others(), QFileDevice::Permissions());
    // One an older Kestro left open to all is closed as it is written again.
    QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    exec(u"update episode set name = 'Renamed'"_s);
    emit core->events().episodesStored(1);
    QTRY_COMPARE(ended.size(), 2);
    QCOMPARE(calendarSummaries(contents(path)), QStringList { u"Alpha [01x01] Renamed"_s });
    QCOMPARE(others(), QFileDevice::Permissions());
}

void tst_appCore::followsStoredEpisodes()
{
    start();
    const QString path = calendarFile::defaultPath();
    QSignalSpy ended(&core->calendar(), &calendarWriter::writeEnded);
    QTRY_COMPARE(ended.size(), 1);
    exec(u"update episode set name = 'Renamed'"_s);
    // What an update cycle says once it has stored a show's episodes.
    emit core->events().episodesStored(1);
    QTRY_COMPARE(ended.size(), 2);
    QCOMPARE(calendarSummaries(contents(path)), QStringList { u"Alpha [01x01] Renamed"_s });
}

void tst_appCore::restoreBringsTheBackupBack()
{
    // start() is not used here, because the store has to be spoilt before the core opens it.
    fillStore(alphaPilot);
    // A second start keeps the copy; then the file is lost.
    {
        localStore store;
        QCOMPARE(storeMessages::text(store.open()), QString());
    }
    spoilStore(spoilt::emptied);
    core = std::make_unique<appCore>();
    QVERIFY(!core->storeProblem().isEmpty());
    QVERIFY(core->store().canRestore());
    QSignalSpy replaced(&core->events(), &storeEvents::storeReplaced);
    QSignalSpy ended(&core->calendar(), &calendarWriter::writeEnded);
    // A store that could not be opened has nothing to give the calendar.
    QTest::qWait(100);
    QCOMPARE(ended.size(), 0);

    QString keptAs;
    QCOMPARE(core->restoreBackup(&keptAs), QString());
    QCOMPARE(core->storeProblem(), QString());
    QVERIFY(QFile::exists(keptAs));
    QCOMPARE(replaced.size(), 1);
    // Read through the updater's connection, not the store's own: it too has to see the restored
    // rows.
    QCOMPARE(storeRows(core->dbLock(), core->updater().database(), u"select name from subscription"_s),
        QStringList { u"Alpha"_s });
    // The calendar follows what came back.
    QTRY_COMPARE(ended.size(), 1);
    QCOMPARE(calendarSummaries(contents(calendarFile::defaultPath())), QStringList { u"Alpha [01x01] Pilot"_s });
}

void tst_appCore::offsetIsAnnouncedForItsSubscription()
{
    start();
    QSignalSpy stored(&core->events(), &storeEvents::episodesStored);
    QSignalSpy changed(&core->events(), &storeEvents::episodesChanged);
    QVERIFY(core->times().applyOffset(u"Alpha"_s, 30));
    // Written, and shown at once: no cycle holds it back.
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.at(0).at(0).toInt(), 1);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 1);
    // Thirty minutes on top of 20:00 give 20:30.
    QCOMPARE(storeRows(core->dbLock(), core->store().database(), u"select airFrom from episode"_s),
        QStringList { u"20:30:00"_s });

    // Refused: nothing moved, nothing said.
    QVERIFY(!core->times().applyOffset(u"Alpha"_s, 3 * 24 * 60));
    // Three days are 4320 minutes. Both counts stay at the one signal of the accepted offset.
    QCOMPARE(stored.size(), 1);
    QCOMPARE(changed.size(), 1);
}

// The calendar shows the schedule, not what was watched: a mark neither
// writes the file again nor changes what it is written as.
void tst_appCore::marksLeaveTheCalendarAlone()
{
    start();
    const QString path = calendarFile::defaultPath();
    QSignalSpy ended(&core->calendar(), &calendarWriter::writeEnded);
    QTRY_COMPARE(ended.size(), 1);
    const QByteArray before = contents(path);
    {
        // The block releases the lock before marksChanged is emitted, so that whatever follows the
        // signal can take it.
        QMutexLocker lock(&core->dbLock());
        // setWatched() gives something that tests false when the mark was stored.
        QVERIFY(!markTable::setWatched(core->store().database(), { { u"Alpha"_s, 0, std::nullopt, u"01x01"_s } }, true,
            QDateTime::currentDateTimeUtc()));
    }
    emit core->events().marksChanged(1);
    QTest::qWait(10 * calendarWriter::gatherMs);
    QCOMPARE(ended.size(), 1);
    // This event does cause a write, so equal bytes show that the mark is left out of the content
    // and that the file carries nothing that differs from one write to the next.
    emit core->events().episodesStored(1);
    QTRY_COMPARE(ended.size(), 2);
    QCOMPARE(contents(path), before);
}

// A QCoreApplication is enough: the tests need an event loop, but no display.
QTEST_GUILESS_MAIN(tst_appCore)
#include "tst_appCore.moc"
