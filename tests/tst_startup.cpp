// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and shutdown of the main window: arguments, showing, hiding, ending.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QSqlQuery>
#include <QSystemTrayIcon>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

#include "app/desktopTray.h"
#include "app/kestro.h"
#include "calendar/calendarFile.h"
#include "calendar/calendarWriter.h"
#include "dialogs/subadd.h"
#include "guide/guideUpdater.h"
#include "schedule/datePicker.h"
#include "schedule/filterBox.h"
#include "startedWindow.h"
#include "store/settingsTable.h"
#include "store/storeHealth.h"
#include "storeFixture.h"
#include "testSupport.h"

namespace {

// The window's message box on screen, if any.
QMessageBox *shownMessageBox(const kestro &window)
{
    // Boxes that were closed but not yet deleted are still children of the window, so visibility
    // decides. With several on screen the last one found is returned, with none null.
    QMessageBox *box = nullptr;
    for (QMessageBox *candidate : window.findChildren<QMessageBox *>()) {
        if (candidate->isVisible())
            box = candidate;
    }
    return box;
}

// The box's Restore Backup button, if it has one.
QAbstractButton *restoreButton(const QMessageBox *box)
{
    // A null box gives an empty list, so the result of shownMessageBox() can be passed in
    // unchecked and yields null.
    for (QAbstractButton *button : box ? box->buttons() : QList<QAbstractButton *>()) {
        if (button->text() == QStringLiteral("Restore Backup"))
            return button;
    }
    return nullptr;
}

} // namespace

// Builds the main window in a temporaryHome, often after preparing or spoiling the store, and
// checks what start-up made of it. Constructing the window and showing it are separate steps:
// showAsStarted() does the second, so a test can look at the state between them. Two static
// values, desktopTray::presentForTests and calendarWriter::gatherMs, outlive a single test and
// have to be put back by whoever changes them. Reads of the window's database take dbLock or pass
// it along.
class tst_startup : public QObject
{
    Q_OBJECT

private slots:
    void argumentList();
    void quietArgument_data();
    void quietArgument();
    void showAtStart_data();
    void showAtStart();
    void startsInWeekModeOnCurrentWeek();
    void closeHidesAndKeepsRunning();
    void withoutTrayCloseMinimises();
    void firstRunDialogOpensAboveTheWindow();
    void dialogClosingWhileHiddenKeepsRunning();
    void exitEndsWithZero();
    void storeProblemIsShownWithoutBlocking();
    void startSweepsOrphans();
    void storeDamageIsWarned_data();
    void storeDamageIsWarned();
    void unusableStoreOffersTheBackup_data();
    void unusableStoreOffersTheBackup();
    void restoreBringsTrayAndCalendarAlong();
    void missingStoreOffersTheBackup();
    void refusedStoreKeepsItsLog();
};

void tst_startup::argumentList()
{
    // The program's name and four arguments, the second being "été" in UTF-8.
    const char *argv[] = { "kestro", "-quiet", "\xc3\xa9t\xc3\xa9", "third", "-fourth" };
    // The program's name is skipped and three arguments are kept, so "-fourth" is lost.
    QCOMPARE(kestro::argumentList(5, argv),
        QStringList({ QStringLiteral("-quiet"), QString::fromUtf8("\xc3\xa9t\xc3\xa9"), QStringLiteral("third") }));
    // With a count of 1 there is just the program's name, and the entries behind it must not be
    // read.
    QCOMPARE(kestro::argumentList(1, argv), QStringList());
}

void tst_startup::quietArgument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("quiet");
    QTest::newRow("none") << QStringList() << false;
    QTest::newRow("first") << QStringList { QStringLiteral("-quiet") } << true;
    QTest::newRow("third") << QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("-quiet") }
                           << true;
    // The right word in fourth place. quietRequested() keeps to the first three by itself and does
    // not rely on argumentList() having cut the list.
    QTest::newRow("fourth") << QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
        QStringLiteral("-quiet") }
                            << false;
    QTest::newRow("upper case") << QStringList { QStringLiteral("-QUIET") } << false;
    QTest::newRow("mixed case") << QStringList { QStringLiteral("-Quiet") } << false;
    QTest::newRow("two dashes") << QStringList { QStringLiteral("--quiet") } << false;
    QTest::newRow("no dash") << QStringList { QStringLiteral("quiet") } << false;
    QTest::newRow("part of an argument") << QStringList { QStringLiteral("-quieter") } << false;
}

void tst_startup::quietArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, quiet);
    QCOMPARE(kestro::quietRequested(arguments), quiet);
}

void tst_startup::showAtStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("startMinimize");
    QTest::addColumn<bool>("shown");
    QTest::newRow("plain") << QStringList() << "false" << true;
    QTest::newRow("-quiet") << QStringList { QStringLiteral("-quiet") } << "false" << false;
    QTest::newRow("start_minimize") << QStringList() << "true" << false;
    // A near miss counts as no argument at all: the window is shown as in the plain row.
    QTest::newRow("--quiet") << QStringList { QStringLiteral("--quiet") } << "false" << true;
}

void tst_startup::showAtStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, startMinimize);
    QFETCH(bool, shown);
    temporaryHome home;
    {
        localStore store;
        store.open();
        // Written, and the store closed at the end of the block, before the window opens the same
        // database and reads its settings.
        settingsTable::writeSetting(store.database(), QStringLiteral("start_minimize"), startMinimize);
    }
    startedWindow window(arguments);
    QCOMPARE(window.showAtStart(), shown);
    // The tray icon is there from the start, shown window or not.
    QVERIFY(window.parts().trayIcon->isVisible());
    // Constructing the window does not show it, even when showAtStart() says true. The decision is
    // reported here and carried out by showAsStarted().
    QVERIFY(!window.isVisible());
}

void tst_startup::startsInWeekModeOnCurrentWeek()
{
    temporaryHome home;
    startedWindow window({ QStringLiteral("-quiet") });
    QCOMPARE(window.currentMode(), int(kestro::weekMode));
    const QDate today = QDate::currentDate();
    const QDate from = window.weekStart(today);
    QCOMPARE(from.dayOfWeek(), 1); // first_day_is_monday defaults to true
    // The week is seven days from its start, the end not included. On a Wednesday weekStart()
    // gives the Monday two days earlier, and today lies before the Monday after.
    QVERIFY(from <= today && today < from.addDays(7));
    // The date field shows the last day of the week, so six days are added and not seven: Monday
    // the 1st gives Sunday the 7th.
    QCOMPARE(window.parts().dateTo->date(), from.addDays(6));
    QCOMPARE(window.parts().dateFrom->date(), from);
    QCOMPARE(window.windowTitle(), QStringLiteral("Kestro"));
}

void tst_startup::closeHidesAndKeepsRunning()
{
    temporaryHome home;
    // Overrides the check for a tray, so the result does not depend on the desktop the test runs
    // on.
    desktopTray::presentForTests = true;
    startedWindow window({ QStringLiteral("-quiet") });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // close() returns false because the window refuses the close event; it hides itself instead,
    // as the next check shows.
    QVERIFY(!window.close());
    QVERIFY(!window.isVisible());
    QVERIFY(window.parts().trayIcon->isVisible());
    QVERIFY(!window.exiting());
    // The override is static and would otherwise carry over into the tests that follow.
    desktopTray::presentForTests.reset();
}

void tst_startup::withoutTrayCloseMinimises()
{
    // Many desktops have no tray: the window must not vanish where nothing
    // brings it back.
    temporaryHome home;
    desktopTray::presentForTests = false;
    {
        // A quiet start without a tray still has to leave something to click on, so the window is
        // shown minimised. The block destroys it before the second window opens.
        startedWindow quiet({ QStringLiteral("-quiet") });
        quiet.showAsStarted();
        // Qt counts a minimised window as visible, so both checks are needed to tell it from a
        // hidden one.
        QVERIFY(quiet.isVisible());
        QVERIFY(quiet.isMinimized());
    }
    startedWindow window({});
    window.showAsStarted();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A size other than the 800x450 a first start stores, so that the value read below can only
    // come from this window.
    window.resize(900, 520);
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    QVERIFY(window.isMinimized());
    QVERIFY(!window.exiting());
    desktopTray::presentForTests.reset();
    // The state was saved all the same.
    QMutexLocker lock(&window.updater()->dbLock);
    QCOMPARE(settingsTable::readText(window.updater()->store.database(), QStringLiteral("window_size")),
        QStringLiteral("900x520"));
}

void tst_startup::firstRunDialogOpensAboveTheWindow()
{
    // A Wayland compositor keeps a dialog above its window only when the
    // window was shown first; shown before it, the dialog ends up behind.
    temporaryHome home;
    startedWindow window({});
    const QList<subadd *> dialogs = window.findChildren<subadd *>();
    // A new store has no subscription, so the add dialog is created along with the window. It has
    // to stay hidden until the window itself is shown.
    QCOMPARE(dialogs.size(), 1);
    QVERIFY(!dialogs.first()->isVisible());
    window.showAsStarted();
    QVERIFY(window.isVisible());
    QTRY_VERIFY(dialogs.first()->isVisible());
    // The parent is what ties the dialog to the window and lets a compositor stack the two.
    QCOMPARE(dialogs.first()->parentWidget(), &window);
}

void tst_startup::dialogClosingWhileHiddenKeepsRunning()
{
    temporaryHome home;
    // The window stays hidden, so the dialogs below are the only visible windows. By default Qt
    // ends the event loop when the last of these closes.
    startedWindow window({ QStringLiteral("-quiet") });
    // Child dialogs and parentless ones (a message box asked without a parent,
    // a file dialog) alike.
    auto *child = new QDialog(&window);
    QDialog parentless;
    child->show();
    parentless.show();
    // The child closes first. When the parentless dialog follows 20 ms later no window is left on
    // screen, which is the moment a default application would quit.
    QTimer::singleShot(0, child, &QDialog::close);
    QTimer::singleShot(20, &parentless, &QDialog::close);
    // Only reached when no dialog's close ended the loop.
    QTimer::singleShot(300, [] { QCoreApplication::exit(7); });
    // 7 comes from the timer above, whereas a quit set off by the closing dialogs would return 0.
    QCOMPARE(QCoreApplication::exec(), 7);
}

void tst_startup::exitEndsWithZero()
{
    temporaryHome home;
    startedWindow window({ QStringLiteral("-quiet") });
    window.show();
    // Started from a timer because ending the event loop has an effect only once exec() is
    // running.
    QTimer::singleShot(0, &window, &kestro::exit);
    QTimer::singleShot(5000, [] { QCoreApplication::exit(9); }); // a safety net, not the expected path
    // 0 is the window's own exit; 9 would mean that the safety net had to end the loop.
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(window.exiting());
    QVERIFY(!window.isVisible());
    QVERIFY(!window.parts().trayIcon->isVisible());
}

void tst_startup::storeProblemIsShownWithoutBlocking()
{
    temporaryHome home;
    // A plain file takes the name of the store's folder, so the folder cannot be created and
    // opening the store has to fail.
    QFile blocker(home.path() + QStringLiteral("/.kestro"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    startedWindow window({ QStringLiteral("-quiet") });
    // The box is there as soon as the constructor returns. Had it been run with exec(), the
    // constructor would have waited for an answer and the test would hang.
    QMessageBox *box = shownMessageBox(window);
    QVERIFY(box);
    QVERIFY(!box->isModal());
    QVERIFY2(box->text().contains(localStore::folderPath()), qPrintable(box->text()));
    // Start-up went on: the schedule is there, just empty.
    QCOMPARE(window.currentMode(), int(kestro::weekMode));
}

void tst_startup::startSweepsOrphans()
{
    temporaryHome home;
    {
        localStore store;
        store.open();
        QSqlQuery q(store.database());
        // A show whose subscription is gone, with its network and episode.
        QVERIFY(q.exec(
            QStringLiteral("insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York')")));
        // Nothing was added to the subscription table, so 5 points nowhere. The 1s here and in the
        // episode below rely on the first row of an empty table getting the id 1.
        QVERIFY(q.exec(QStringLiteral(
            "insert into show (subscription_id, network_id, airtime, runtime) values (5, 1, '20:00', 60)")));
        QVERIFY(q.exec(
            QStringLiteral("insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) "
                           "values (1, '01x01', 'a', '', '2011-01-01', '20:00:00', '21:00:00', 3, 'true')")));
    }
    startedWindow window({ QStringLiteral("-quiet") });
    QMutexLocker lock(&window.updater()->dbLock);
    QSqlQuery q(window.updater()->database());
    // The three counts are added up, so a sum of 0 means that each table is empty.
    QVERIFY(q.exec(QStringLiteral("select (select count(*) from show) + (select count(*) from network) + "
                                  "(select count(*) from episode)")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    // One entry is left, as in a store without networks: NBC was swept before the filter was
    // filled.
    QCOMPARE(window.parts().networkFilter->count(), 1);
}

void tst_startup::storeDamageIsWarned_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::newRow("healthy") << false;
    QTest::newRow("damaged episode page") << true;
}

void tst_startup::storeDamageIsWarned()
{
    QFETCH(bool, damaged);
    temporaryHome home;
    storeWithCopy();
    if (damaged)
        damagePage(localStore::databasePath(), QStringLiteral("episode"));
    // A failed check inside a helper only leaves the helper. Without this test the slot would go
    // on with a store that was never prepared.
    if (QTest::currentTestFailed())
        return;

    startedWindow window({ QStringLiteral("-quiet") });
    auto *health = window.findChild<storeHealth *>();
    QVERIFY(health);
    // The spy is in place before the test runs the event loop again, in which the wait below
    // receives the one signal.
    QSignalSpy checked(health, &storeHealth::checked);
    QTRY_COMPARE(checked.count(), 1);
    QMessageBox *box = shownMessageBox(window);
    // Both directions count: the damaged store gets a box and the healthy one must not.
    QCOMPARE(bool(box), damaged);
    // In the healthy row there is no box, so its text may not be read.
    if (damaged) {
        QVERIFY(!box->isModal());
        QVERIFY2(box->text().contains(localStore::databasePath()), qPrintable(box->text()));
        QVERIFY2(box->text().contains(localStore::backupPath()), qPrintable(box->text()));
    }
}

void tst_startup::unusableStoreOffersTheBackup_data()
{
    QTest::addColumn<spoilt>("how");
    QTest::newRow("0 bytes") << spoilt::emptied;
    QTest::newRow("random bytes") << spoilt::randomBytes;
    QTest::newRow("a folder") << spoilt::folder;
}

void tst_startup::unusableStoreOffersTheBackup()
{
    QFETCH(spoilt, how);
    temporaryHome home;
    storeWithCopy();
    if (QTest::currentTestFailed())
        return;
    // Kept from before the damage, to be held against the backup at the end.
    const QByteArray goodCopy = contents(localStore::backupPath());
    spoilStore(how);

    // Shown, and with no subscription to be seen: still no add dialog over a
    // store that cannot be used.
    startedWindow window({});
    QVERIFY(window.findChildren<subadd *>().isEmpty());
    QMessageBox *box = shownMessageBox(window);
    QVERIFY(box);
    QVERIFY(!box->isModal());
    QVERIFY2(
        box->text().startsWith(QStringLiteral("The database %1 could not be used").arg(localStore::databasePath())),
        qPrintable(box->text()));
    QVERIFY2(box->text().contains(localStore::backupPath()), qPrintable(box->text()));
    QAbstractButton *restore = nullptr;
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == QStringLiteral("Restore Backup"))
            restore = button;
    }
    QVERIFY(restore);
    // One entry means no network to choose. The restored store brings one, which makes the 2
    // further down.
    QCOMPARE(window.parts().networkFilter->count(), 1);

    // The checks right below do not wait, so the store and the filter have to be up to date when
    // click() returns.
    restore->click();
    // The store is the backup's, and the window shows what it holds.
    QCOMPARE(storeRows(window.updater()->dbLock, window.updater()->database(),
                 QStringLiteral("select name from subscription")),
        QStringList { QStringLiteral("Lost") });
    QCOMPARE(window.parts().networkFilter->count(), 2);
    // The outcome is told in a second box. Comparing with the first pointer keeps the old box,
    // should it still be visible, from being taken for the new one.
    QTRY_VERIFY(shownMessageBox(window) && shownMessageBox(window) != box);
    const QString told = shownMessageBox(window)->text();
    // The unusable file is kept under a new name, which the user is told, rather than deleted.
    QVERIFY2(told.contains(localStore::databasePath() + QStringLiteral(".damaged-")), qPrintable(told));
    // AllEntries lets folders through too, since in one row the thing moved aside is a folder.
    const QStringList aside
        = QDir(localStore::folderPath())
              .entryList({ QStringLiteral("kestro.db.damaged-*") }, QDir::AllEntries | QDir::NoDotAndDotDot);
    QCOMPARE(aside.size(), 1);
    // settle() comes before the backup is read, so that the comparison is not made too early.
    window.updater()->store.backup.settle();
    QCOMPARE(contents(localStore::backupPath()).size(), goodCopy.size());
}

void tst_startup::restoreBringsTrayAndCalendarAlong()
{
    temporaryHome home;
    storeEpisodes(3);
    // SQLite works out the date when the row is inserted, in local time, so the episode lies one
    // day ahead whenever the test runs.
    const char *const tomorrow[] = {
        "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values (1, "
        "'09x01', 'Return', '', date('now', 'localtime', '+1 day'), '20:00:00', '21:00:00', 3, 'true')",
    };
    fillStore(tomorrow);
    // The next start keeps the copy; then the file is lost.
    {
        localStore store;
        store.open();
    }
    spoilStore(spoilt::emptied);
    if (QTest::currentTestFailed())
        return;
    // Remembered for the last line, as the delay is static. It is shortened here so that the
    // calendar is written soon after the restore.
    const int gather = calendarWriter::gatherMs;
    calendarWriter::gatherMs = 20;
    // The overview is read only where a tray can show it.
    const struct trayPresent
    {
        trayPresent() { desktopTray::presentForTests = true; }
        ~trayPresent() { desktopTray::presentForTests.reset(); }
    } present;

    startedWindow window({ QStringLiteral("-quiet") });
    QMessageBox *box = shownMessageBox(window);
    QVERIFY(box);
    QAbstractButton *restore = nullptr;
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == QStringLiteral("Restore Backup"))
            restore = button;
    }
    QVERIFY(restore);
    const QSystemTrayIcon *icon = window.parts().trayIcon;
    // The starting point: with the store unusable the tray knows of no episode, so the text after
    // the click must come from the backup.
    QCOMPARE(icon->toolTip(), QStringLiteral("Kestro: no episode to come"));

    restore->click();
    // The tray shows what came back: the tooltip and tomorrow's overview.
    QVERIFY2(icon->toolTip().contains(QStringLiteral("Lost [09x01]")), qPrintable(icon->toolTip()));
    QStringList entries;
    for (const QAction *entry : window.parts().trayMenu->actions())
        entries << entry->text();
    QVERIFY2(entries.contains(QStringLiteral("Lost [09x01]")), qPrintable(entries.join(QLatin1Char('|'))));
    // So does the calendar file, which the unusable store could not give.
    const QString path = calendarFile::defaultPath();
    // Retried because the calendar is written after the gathering delay and not within the click.
    // Calendar lines end in CRLF, so the match includes the end of the line and thus the whole
    // title.
    QTRY_VERIFY(contents(path).contains("SUMMARY:Lost [09x01] Return\r\n"));
    calendarWriter::gatherMs = gather;
}

void tst_startup::missingStoreOffersTheBackup()
{
    temporaryHome home;
    storeWithCopy();
    if (QTest::currentTestFailed())
        return;
    // The backup stays behind. That is what sets a lost database apart from a first start, where
    // the add dialog would be expected.
    QVERIFY(QFile::remove(localStore::databasePath()));

    // No first start: no add dialog, and the box offers the backup.
    startedWindow window({});
    QVERIFY(window.findChildren<subadd *>().isEmpty());
    QMessageBox *box = shownMessageBox(window);
    QVERIFY(box);
    // "is missing", not "could not be used": the user can tell a lost file from a spoilt one.
    QVERIFY2(box->text().startsWith(QStringLiteral("The database %1 is missing.").arg(localStore::databasePath())),
        qPrintable(box->text()));
    QAbstractButton *restore = restoreButton(box);
    QVERIFY(restore);
    // Nothing made a store in its place meanwhile.
    QThreadPool::globalInstance()->waitForDone();
    // Opening a SQLite database can create an empty file. One made here would hide the loss, so
    // background work has to have finished before this check.
    QVERIFY(!QFile::exists(localStore::databasePath()));

    restore->click();
    QCOMPARE(storeRows(window.updater()->dbLock, window.updater()->database(),
                 QStringLiteral("select name from subscription")),
        QStringList { QStringLiteral("Lost") });
    QTRY_VERIFY(shownMessageBox(window) && shownMessageBox(window) != box);
    // The whole text is compared. It names the backup and the database but no damaged file set
    // aside, as there was none to move.
    QCOMPARE(shownMessageBox(window)->text(),
        QStringLiteral("The backup %1 is back in place as %2.")
            .arg(localStore::backupPath(), localStore::databasePath()));
}

void tst_startup::refusedStoreKeepsItsLog()
{
    temporaryHome home;
    // The helper returns the exact bytes of the spoilt database and of its write-ahead log, the
    // reference for all comparisons below.
    const auto [damaged, log] = storeSpoiltWithLog();
    if (QTest::currentTestFailed())
        return;
    const QString file = localStore::databasePath();

    startedWindow window({ QStringLiteral("-quiet") });
    // The start's minute tick and whatever it set off are over.
    QThreadPool::globalInstance()->waitForDone();
    // Workers may have posted results to this thread, and these are handled now so that their
    // effects show before the files are compared.
    QCoreApplication::processEvents();
    // Compared byte for byte, since SQLite could fold the log into the database or discard it on
    // an ordinary open or close, and what it held would be lost for a rescue.
    QCOMPARE(contents(file), damaged);
    QCOMPARE(contents(file + QStringLiteral("-wal")), log);
    // An unusable store must not lead to a calendar either, as an empty one could pass for a real
    // schedule.
    QVERIFY(!QFile::exists(calendarFile::defaultPath()));

    // Restore Backup keeps the log and its index beside the file.
    QAbstractButton *restore = restoreButton(shownMessageBox(window));
    QVERIFY(restore);
    restore->click();
    const QStringList aside
        = QDir(localStore::folderPath()).entryList({ QStringLiteral("kestro.db.damaged-*") }, QDir::Files, QDir::Name);
    // The database, its index and its log, all under the same new name. Sorted by name the bare
    // file comes first, then "-shm", then "-wal", which the positions used below rely on.
    QCOMPARE(aside.size(), 3);
    QCOMPARE(contents(localStore::folderPath() + QLatin1Char('/') + aside.at(0)), damaged);
    QVERIFY(aside.at(1).endsWith(QStringLiteral("-shm")));
    // The log has to survive the move unchanged as well, because the database alone may lack the
    // latest changes.
    QCOMPARE(contents(localStore::folderPath() + QLatin1Char('/') + aside.at(2)), log);
}

// Needs a QApplication for the windows, dialogs and tray icon these tests create.
QTEST_MAIN(tst_startup)
#include "tst_startup.moc"
