// SPDX-License-Identifier: GPL-3.0-or-later
// Moving a show's air times from the main window, and the schedule following
// the computer's zone from one start to the next.
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QThreadPool>
#include <QtTest>
#include <memory>

#include <time.h>

#include "app/airTimeMenu.h"
#include "app/desktopTray.h"
#include "app/kestro.h"
#include "dialogs/askUser.h"
#include "dialogs/offsetedit.h"
#include "guide/guideUpdater.h"
#include "guide/storedTimes.h"
#include "schedule/treeViewEpisodes.h"
#include "startedWindow.h"
#include "store/storeEvents.h"
#include "store/subscriptionTable.h"
#include "storeFixture.h"
#include "storeRefusal.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

namespace {

// Alpha and Beta on ABC, stored in Berlin by a program that kept no instants.
const char *const fixture[] = {
    "insert into subscription (name, lastCached) values ('Alpha', strftime('%Y-%m-%dT%H:%M:%S', 'now')), "
    "('Beta', strftime('%Y-%m-%dT%H:%M:%S', 'now'))",
    "insert into network (name, country, timezone) values ('ABC', 'us', 'America/New_York')",
    "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60), "
    "(2, 1, '21:00', 60)",
    "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
    "(1, '01x01', 'Pilot', '', '2011-01-03', '20:00:00', '21:00:00', 3, 'true'), "
    "(1, '01x02', 'Later', '', '2011-01-10', '23:30:00', '00:30:00', 3, 'true'), "
    "(2, '01x01', 'Start', '', '2011-01-04', '21:00:00', '22:00:00', 3, 'true')",
};

// Sets the zone of the whole process. The C library keeps the zone it last read, so tzset() has to
// follow the change of TZ before local times are worked out.
void useZone(const char *zone)
{
    qputenv("TZ", zone);
    tzset();
}

// The dialog's number boxes are found by object name. A name that matches no box gives null, which
// the callers use unchecked.
QSpinBox *spin(offsetedit *dialog, const char *name)
{
    return dialog->findChild<QSpinBox *>(QLatin1String(name));
}

// The button is reached through its box by its standard role, so its caption and the language do
// not matter.
QPushButton *okButton(offsetedit *dialog)
{
    return dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
}

} // namespace

class tst_airTimeMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dialogRefusesBeyondTwoDays_data();
    void dialogRefusesBeyondTwoDays();
    void dialogByKeyboard();
    void menuListsShowsWithTheirOffsets();
    void offsetMovesTheScheduleAtOnce();
    void offsetMovesTheTrayTipAtOnce();
    void refusedOffsetIsTold_data();
    void refusedOffsetIsTold();
    void oneShowsEntry();
    void laterStartFollowsTheZone();

private:
    void openWindow();
    QStringList rows(const QString &sql);
    // "date|times" of every row the schedule shows for `show`, sorted.
    QStringList shownTimes(const QString &show);
    QMenu *airTimeMenuOf();

    // Declared before window: members are destroyed in reverse order, so the window is gone before
    // the folder its store lies in.
    std::unique_ptr<temporaryHome> home;
    // Null until openWindow(). rows(), shownTimes() and airTimeMenuOf() read through it, so a test
    // opens the window before it calls them.
    std::unique_ptr<kestro> window;
    // "title|text" of every message the user was shown.
    QStringList told;
};

// Each test starts in Berlin with an empty home and no messages. The zone is set before a window
// can exist, so a start reads the fixture's times on the clock they were stored on.
void tst_airTimeMenu::init()
{
    useZone("Europe/Berlin");
    home = std::make_unique<temporaryHome>();
    told.clear();
    // Messages are collected as text, which lets a test compare the title, the wording and the
    // number of messages at once.
    askUser::setMessageHandler([this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
        told << title + u"|"_s + text;
    });
}

void tst_airTimeMenu::cleanup()
{
    // The order matters: the window goes first, then work it left in the thread pool is waited
    // for, and the home follows once nothing can still be using the store inside it.
    window.reset();
    QThreadPool::globalInstance()->waitForDone();
    home.reset();
    // The handler captured this object and must not outlast it.
    askUser::setMessageHandler(nullptr);
    qunsetenv("TZ");
    tzset();
}

void tst_airTimeMenu::openWindow()
{
    window = std::make_unique<startedWindow>(QStringList { u"-quiet"_s });
    window->parts().actionAll->setChecked(true);
    // The start works on the stored times in the background. Waiting for it here means a test that
    // opens a window reads rows that are settled, not half done.
    QTRY_VERIFY(!window->storedTimeKeeper()->busy());
}

QStringList tst_airTimeMenu::rows(const QString &sql)
{
    // The window's own connection is shared with its background work, so its lock is handed over
    // together with the database.
    return storeRows(window->updater()->dbLock, window->updater()->database(), sql);
}

// Cells are recognised by their content, not by column: the date is the first cell with "2011",
// the times the first with a colon. Alpha's first episode gives "Mon, Jan 03 2011|20:00-21:00". A
// row outside 2011 would have an empty date part.
QStringList tst_airTimeMenu::shownTimes(const QString &show)
{
    QStringList times;
    const QAbstractItemModel *m = window->parts().episodes->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 6; ++c)
            cells << m->index(r, c).data().toString();
        if (cells.contains(show))
            times << cells.filter(u"2011"_s).value(0) + u"|"_s + cells.filter(u":"_s).value(0);
    }
    // This is text order, by weekday name first. It makes the lists comparable whatever order the
    // view has; it is not the order of airing.
    times.sort();
    return times;
}

// Both titles are compared with the ampersands that mark their shortcut keys, so a changed
// shortcut gives null here just as a missing menu does.
QMenu *tst_airTimeMenu::airTimeMenuOf()
{
    for (QAction *top : window->menuBar()->actions()) {
        if (top->text() != u"&Subscriptions"_s)
            continue;
        for (QAction *entry : top->menu()->actions()) {
            if (entry->text() == u"Adjust Air &Time"_s)
                return entry->menu();
        }
    }
    return nullptr;
}

// The limit is on the total, 48 * 60 = 2880 minutes either way, not on one of the boxes: 48 hours
// and 1 minute is 2881 and refused, though both boxes accept their number. The direction supplies
// the sign.
void tst_airTimeMenu::dialogRefusesBeyondTwoDays_data()
{
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("earlier");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("none") << 0 << 0 << false << 0 << true;
    QTest::newRow("half an hour earlier") << 0 << 30 << true << -30 << true;
    QTest::newRow("two days later") << 48 << 0 << false << 2880 << true;
    QTest::newRow("two days earlier") << 48 << 0 << true << -2880 << true;
    QTest::newRow("a minute past two days") << 48 << 1 << false << 2881 << false;
    QTest::newRow("a minute before minus two days") << 48 << 1 << true << -2881 << false;
}

void tst_airTimeMenu::dialogRefusesBeyondTwoDays()
{
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(bool, earlier);
    QFETCH(int, chosen);
    QFETCH(bool, allowed);
    QWidget parent;
    // The parent owns the dialog, so it is freed however the test ends. The 90 minutes must arrive
    // split as 1 hour and 30 minutes, and the markup in the name must stay plain text.
    auto *dialog = new offsetedit(u"<b>Lost</b>"_s, 90, &parent);
    QSignalSpy told(dialog, &offsetedit::chosen);
    // The name is shown as the text it is.
    auto *label = dialog->findChild<QLabel *>(u"label"_s);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), u"Move the air times of '<b>Lost</b>' by:"_s);
    QCOMPARE(spin(dialog, "hours")->value(), 1);
    QCOMPARE(spin(dialog, "minutes")->value(), 30);

    spin(dialog, "hours")->setValue(hours);
    spin(dialog, "minutes")->setValue(minutes);
    dialog->findChild<QComboBox *>(u"direction"_s)->setCurrentIndex(earlier ? 1 : 0);
    // The sign applies to the sum of both boxes: 0 hours and 30 minutes earlier is -30.
    QCOMPARE(dialog->chosenMinutes(), chosen);
    QCOMPARE(okButton(dialog)->isEnabled(), allowed);
    // The dialog is not shown in this test, so isVisible() would be false for the label in both
    // cases. isVisibleTo() tells whether it would appear with the dialog.
    QCOMPARE(dialog->findChild<QLabel *>(u"limit"_s)->isVisibleTo(dialog), !allowed);
    // Enter does what OK does, and only when OK can.
    QTest::keyClick(dialog, Qt::Key_Return);
    QCOMPARE(told.count(), allowed ? 1 : 0);
    if (allowed)
        QCOMPARE(told.first(), QVariantList({ u"<b>Lost</b>"_s, chosen }));
}

// Goes through the dialog with keys alone: 2 hours and 15 minutes are 135, and choosing the
// earlier direction makes them -135.
void tst_airTimeMenu::dialogByKeyboard()
{
    QWidget parent;
    parent.show();
    auto *dialog = new offsetedit(u"Lost"_s, 0, &parent);
    QSignalSpy told(dialog, &offsetedit::chosen);
    dialog->activateWindow();
    // A widget has the application's focus only inside the active window, so the focus checks
    // below mean nothing before this.
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QCOMPARE(QApplication::focusWidget(), spin(dialog, "hours"));
    // Selecting the old number first lets the typed digit replace it; otherwise the digit would
    // join the 0 already there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), u"2"_s);
    QTest::keyClick(dialog, Qt::Key_M, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), spin(dialog, "minutes"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), u"15"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog->findChild<QComboBox *>(u"direction"_s));
    // Moves the direction box from its first entry to its second, which is the earlier one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // The key goes to the direction box, not to the dialog, and still has to accept the dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(told.count(), 1);
    QCOMPARE(told.first(), QVariantList({ u"Lost"_s, -135 }));
    QVERIFY(!dialog->isVisible());
}

void tst_airTimeMenu::menuListsShowsWithTheirOffsets()
{
    fillStore(fixture);
    // A check that fails inside fillStore() returns from that helper alone, so the test has to ask
    // and stop by itself.
    if (QTest::currentTestFailed())
        return;
    openWindow();
    QVERIFY(window->storedTimeKeeper()->applyOffset(u"Beta"_s, 90));
    {
        // The subscription is added behind the window's back, so the menu can know of it only by
        // reading the store as it opens. The block gives the lock back before that.
        QMutexLocker lock(&window->updater()->dbLock);
        subscriptionTable::addSubscription(window->updater()->database(), u"R&D"_s);
    }
    QMenu *menu = airTimeMenuOf();
    QVERIFY(menu);
    // Opening twice shows that the entries are replaced and not added to the former ones.
    for (int opening = 0; opening < 2; ++opening) {
        emit menu->aboutToShow();
        QStringList texts;
        for (const QAction *entry : menu->actions())
            texts << entry->text() + u"="_s + entry->data().toString();
        // In a menu text a single ampersand marks a shortcut, so "R&D" is written "R&&D" there,
        // while the action's data keeps the name as stored. Beta's 90 minutes read as +1:30.
        QCOMPARE(texts, QStringList({ u"Alpha…=Alpha"_s, u"Beta (+1:30)…=Beta"_s, u"R&&D…=R&D"_s }));
    }
}

void tst_airTimeMenu::offsetMovesTheScheduleAtOnce()
{
    fillStore(fixture);
    if (QTest::currentTestFailed())
        return;
    openWindow();
    // Attached after the start, so signals from the start are not counted.
    QSignalSpy changed(&window->core().events(), &storeEvents::episodesChanged);
    QCOMPARE(
        shownTimes(u"Alpha"_s), QStringList({ u"Mon, Jan 03 2011|20:00-21:00"_s, u"Mon, Jan 10 2011|23:30-00:30"_s }));

    QMenu *menu = airTimeMenuOf();
    // Emitting the signal fills the menu without showing it. Alpha sorts first, so its entry is at
    // index 0.
    emit menu->aboutToShow();
    menu->actions().value(0)->trigger();
    auto *dialog = window->findChild<offsetedit *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->showName, u"Alpha"_s);
    spin(dialog, "hours")->setValue(1);
    okButton(dialog)->click();

    // Compared straight after the click with no waiting, so the store, the signal and the schedule
    // have to be up to date before click() returns.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(
        shownTimes(u"Alpha"_s), QStringList({ u"Mon, Jan 03 2011|21:00-22:00"_s, u"Tue, Jan 11 2011|00:30-01:30"_s }));
    // Alpha's 23:30 plus an hour passes midnight and takes the date along, from January 10 to 11.
    // Beta's row, the last, stays as it was.
    QCOMPARE(rows(u"select date, airFrom, airTo from episode order by rowid"_s),
        QStringList({ u"2011-01-03|21:00:00|22:00:00"_s, u"2011-01-11|00:30:00|01:30:00"_s,
            u"2011-01-04|21:00:00|22:00:00"_s }));
}

void tst_airTimeMenu::offsetMovesTheTrayTipAtOnce()
{
    fillStore(fixture);
    const char *const tomorrow[] = {
        "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
        "(2, '01x02', 'Soon', '', date('now', 'localtime', '+1 day'), '20:00:00', '21:00:00', 3, 'true')",
    };
    // The date is worked out by SQLite in local time when the row is inserted, since the tooltip's
    // wording depends on today. Show 2 is Beta.
    fillStore(tomorrow);
    if (QTest::currentTestFailed())
        return;
    openWindow();
    const QSystemTrayIcon *icon = window->parts().tray->trayIcon;
    // The line of when, before the count of what is to watch.
    const auto when = [icon] { return icon->toolTip().section(u'\n', 3, 3); };
    QVERIFY2(when() == u"Tomorrow at 20:00"_s, qPrintable(icon->toolTip()));

    // A day later: the tooltip must not wait for the next minute tick.
    QVERIFY(window->storedTimeKeeper()->applyOffset(u"Beta"_s, 24 * 60));
    QVERIFY2(when().endsWith(u" at 20:00"_s), qPrintable(icon->toolTip()));
    QVERIFY2(!icon->toolTip().contains(u"Tomorrow"_s), qPrintable(icon->toolTip()));
}

void tst_airTimeMenu::refusedOffsetIsTold_data()
{
    // Supplies the column the test fetches as how, one row for each way the store can refuse a
    // write.
    refusalRows();
}

void tst_airTimeMenu::refusedOffsetIsTold()
{
    QFETCH(refusal, how);
    fillStore(fixture);
    if (QTest::currentTestFailed())
        return;
    openWindow();
    QSignalSpy changed(&window->core().events(), &storeEvents::episodesChanged);
    const QStringList before = shownTimes(u"Alpha"_s);
    // The instants are read too, so a refused write that touched them would show even with the
    // local times unchanged.
    const QStringList stored = rows(u"select date, airFrom, airTo, air_utc from episode order by rowid"_s);
    QMenu *menu = airTimeMenuOf();
    // The dialog for an hour later, OK not yet pressed.
    const auto hourLater = [&]() -> std::unique_ptr<offsetedit> {
        emit menu->aboutToShow();
        menu->actions().value(0)->trigger();
        auto *dialog = window->findChild<offsetedit *>();
        // A missing dialog is passed on as null, because QVERIFY returns without a value and
        // cannot be used in a lambda that has a result.
        if (dialog)
            spin(dialog, "hours")->setValue(1);
        // Ownership goes to the caller. The dialog is deleted at the end of the caller's scope, so
        // the next findChild() cannot come upon the former one.
        return std::unique_ptr<offsetedit>(dialog);
    };

    {
        std::unique_ptr<offsetedit> dialog = hourLater();
        QVERIFY(dialog);
        // Begins after the dialog is open, so the refusal meets the saving and not the opening. It
        // ends before the dialog is deleted.
        refusingStore refusing(how, window->updater()->dbLock, window->updater()->database());
        okButton(dialog.get())->click();
        // Told at once, while the other program still holds its lock: the
        // window did not wait for it.
        QVERIFY(refusing.refusing());
    }
    QCOMPARE(
        told, QStringList { u"Adjust Air Time|The air time of \"Alpha\" could not be saved: "_s + refusalReason(how) });
    // A refusal leaves no trace: no signal, the same rows in view and in the store, and no offset
    // in the menu text once it is filled again.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(shownTimes(u"Alpha"_s), before);
    QCOMPARE(rows(u"select date, airFrom, airTo, air_utc from episode order by rowid"_s), stored);
    emit menu->aboutToShow();
    QCOMPARE(menu->actions().value(0)->text(), u"Alpha…"_s);

    // The store takes it once it can.
    std::unique_ptr<offsetedit> again = hourLater();
    QVERIFY(again);
    okButton(again.get())->click();
    // Still the one message from the refusal; the second attempt adds a signal and no message.
    QCOMPARE(told.size(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(
        shownTimes(u"Alpha"_s), QStringList({ u"Mon, Jan 03 2011|21:00-22:00"_s, u"Tue, Jan 11 2011|00:30-01:30"_s }));
}

void tst_airTimeMenu::oneShowsEntry()
{
    fillStore(fixture);
    if (QTest::currentTestFailed())
        return;
    openWindow();
    QObject owner;
    // 204 characters, and no subscription of that name exists. The entry has to shorten the name
    // and still double its ampersand and end in the ellipsis.
    const QString longName = u"R&D "_s + QString(200, u'x');
    QAction *entry = window->airTimeEntries()->actionFor(longName, &owner);
    QVERIFY(entry->text().startsWith(u"Adjust Air Time of R&&D xxx"_s));
    QVERIFY(entry->text().endsWith(u"…"_s));
    QVERIFY(entry->text().size() < 120);

    entry = window->airTimeEntries()->actionFor(u"Beta"_s, &owner);
    QCOMPARE(entry->text(), u"Adjust Air Time of Beta…"_s);
    entry->trigger();
    auto *dialog = window->findChild<offsetedit *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->showName, u"Beta"_s);
}

// Two windows in turn open the same store, the second in another zone. This checks that a start
// moves the rows to the new clock and keeps a show's offset on top.
void tst_airTimeMenu::laterStartFollowsTheZone()
{
    fillStore(fixture);
    if (QTest::currentTestFailed())
        return;
    openWindow();
    // The first start of a program that keeps instants gives the rows theirs.
    QCOMPARE(rows(u"select count(*) from episode where air_utc is null"_s), QStringList { u"0"_s });
    QVERIFY(window->storedTimeKeeper()->applyOffset(u"Beta"_s, 30));
    // The first window and its background work have to be finished before the zone changes, as TZ
    // holds for the whole process.
    window.reset();
    QThreadPool::globalInstance()->waitForDone();

    useZone("America/New_York");
    openWindow();
    QCOMPARE(rows(u"select value from settings where name = 'local_zone'"_s), QStringList { u"America/New_York"_s });
    // Berlin is six hours ahead of New York in January: 20:00 becomes 14:00 and 23:30 becomes
    // 17:30 on the same day. Beta's 21:00 becomes 15:00, and its 30 minutes make it 15:30.
    QTRY_COMPARE(
        shownTimes(u"Alpha"_s), QStringList({ u"Mon, Jan 03 2011|14:00-15:00"_s, u"Mon, Jan 10 2011|17:30-18:30"_s }));
    QCOMPARE(shownTimes(u"Beta"_s), QStringList { u"Tue, Jan 04 2011|15:30-16:30"_s });

    // And back, at the next minute's look.
    useZone("Europe/Berlin");
    // Called directly in place of waiting for the timer. The window stays open, so this is the
    // path for a zone that changes while the program runs.
    window->timerMinute();
    QTRY_COMPARE(
        shownTimes(u"Alpha"_s), QStringList({ u"Mon, Jan 03 2011|20:00-21:00"_s, u"Mon, Jan 10 2011|23:30-00:30"_s }));
    QCOMPARE(shownTimes(u"Beta"_s), QStringList { u"Tue, Jan 04 2011|21:30-22:30"_s });
}

// Windows, menus and the tray icon need a full QApplication, which this main function creates.
QTEST_MAIN(tst_airTimeMenu)
#include "tst_airTimeMenu.moc"
