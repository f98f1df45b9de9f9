// SPDX-License-Identifier: GPL-3.0-or-later
// Marking episodes watched in the window: the row menu's entries and Space
// in every mode, "up to here" and a season never marking what has not aired,
// Hide watched, Up Next's rows and counts, the tray's "To watch:" section and
// its tooltip count, and a mark the store refuses told.
#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSystemTrayIcon>
#include <QtTest>
#include <memory>

#include "app/desktopTray.h"
#include "app/kestro.h"
#include "app/rowMenu.h"
#include "dialogs/askUser.h"
#include "guide/storedTimes.h"
#include "schedule/episodeModel.h"
#include "schedule/filterBox.h"
#include "schedule/myTextBrowser.h"
#include "schedule/navigationBar.h"
#include "schedule/scheduleAccessible.h"
#include "schedule/treeViewEpisodes.h"
#include "startedWindow.h"
#include "storeFixture.h"
#include "storeRefusal.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

namespace {

// Alpha on NBC: season 1 aired, season 2's first aired and its second to
// come. Beta on Fox: one aired episode.
const char *const twoShows[] = {
    "insert into subscription (name, lastCached) values ('Alpha', '2100-01-01T00:00:00'), "
    "('Beta', '2100-01-01T00:00:00')",
    "insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York'), "
    "('Fox', 'us', 'America/New_York')",
    "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60), (2, 2, '21:00', 60)",
    "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
    "(1, '01x01', 'Pilot', '', '2010-09-06', '20:00:00', '21:00:00', 3, 'true'), "
    "(1, '01x02', 'Second', '', '2010-09-13', '20:00:00', '21:00:00', 3, 'true'), "
    "(1, '02x01', 'Return', '', '2010-10-04', '20:00:00', '21:00:00', 3, 'true'), "
    "(1, '02x02', 'Later', '', '2100-01-04', '20:00:00', '21:00:00', 3, 'true'), "
    "(2, '01x01', 'Start', '', '2010-09-07', '21:00:00', '22:00:00', 3, 'true')",
};

// The match is on the whole text, so callers pass the mnemonic ampersand too and, where the entry
// shows a shortcut, the tab and its name, as in "Mark &Watched\tSpace". The first match wins, and
// null means the menu has no such entry.
QAction *entry(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

// Each test fills the store, calls start() to open a window on it, acts through the window's own
// parts, and then compares both the stored marks and the rows shown. The order matters: rows added
// to the store after start() are not part of what the window loaded.
class tst_marking : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each test function and each of its data rows, so
    // every row gets its own home, window and message list.
    void init();
    void cleanup();

    void markedInEveryMode_data();
    void markedInEveryMode();
    void spaceWithinASearchIsTheSearch();
    void reachNeverMarksUnaired_data();
    void reachNeverMarksUnaired();
    void hideWatched();
    void upNextRowsAndCounts();
    void trayToWatch();
    void trayTipCountsWaiting();
    void refusedMarkIsTold_data();
    void refusedMarkIsTold();

private:
    // May be called more than once in a test: each call drops the present window and opens a new
    // one on the same store, which is how hideWatched() tests a restart.
    void start();
    void exec(const QString &statement);
    QStringList marks();
    // The rows shown, as "show cell|no|watched".
    QStringList shownRows() const;
    QModelIndex rowOf(const QString &show, const QString &number) const;
    // Marks `show`'s `number` through its row's menu entry `text`.
    void chooseInMenu(const QString &show, const QString &number, const QString &text);
    void mode(int number);

    // Declared before the window because members are destroyed in reverse order, so the window
    // goes first even if cleanup() did not run.
    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<kestro> window;
    QStringList messages;
};

void tst_marking::init()
{
    messages.clear();
    desktopTray::presentForTests = true;
    // Each message is recorded as "title: text", the form refusedMarkIsTold() compares. The
    // handler captures this object, so cleanup() has to take it away again.
    askUser::setMessageHandler([this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
        messages << title + u": "_s + text;
    });
    home = std::make_unique<temporaryHome>();
}

void tst_marking::cleanup()
{
    // The window goes before the home it was started in, and while the handler is still set, so a
    // message raised during its destruction still has somewhere to go.
    window.reset();
    home.reset();
    askUser::setMessageHandler(nullptr);
    desktopTray::presentForTests.reset();
}

void tst_marking::start()
{
    // Without this reset the assignment below would construct the new window while the old one was
    // still alive, and two windows would share one store for a moment.
    window.reset();
    window = std::make_unique<startedWindow>(QStringList { u"-quiet"_s });
    // The start gives the fixture's rows their instants off this thread.
    QTRY_VERIFY(!window->storedTimeKeeper()->busy());
}

void tst_marking::exec(const QString &statement)
{
    // The window's threads share this connection, so the lock is held for the whole statement. The
    // query is declared after the lock and is therefore destroyed before the lock is released.
    QMutexLocker lock(&window->updater()->dbLock);
    QSqlQuery q(window->updater()->database());
    QVERIFY2(q.exec(statement), qPrintable(statement));
}

QStringList tst_marking::marks()
{
    // Ordered by show and then number, so the result does not depend on the order in which marks
    // were made. The numbers are zero padded, so sorting them as text also sorts them by season
    // and episode.
    return storeRows(window->updater()->dbLock, window->updater()->database(),
        u"select su.name || ' ' || m.no from mark as m, subscription as su where m.subscription_id = su.rowid "
        "order by su.name, m.no"_s);
}

QStringList tst_marking::shownRows() const
{
    const QAbstractItemModel *rows = window->parts().episodes->model();
    QStringList shown;
    for (int r = 0; r < rows->rowCount(); ++r) {
        // The show's text is the displayed one, which in Up Next carries the count: "Alpha (3 to
        // watch)|01x01". In the other modes it is the bare name, with "|watched" at the end for a
        // marked row, as in "Alpha|01x02|watched".
        const QModelIndex show = rows->index(r, episodeModel::showColumn);
        shown << show.data().toString() + u'|' + show.siblingAtColumn(episodeModel::numberColumn).data().toString()
                + (show.data(episodeModel::watchedRole).toBool() ? u"|watched"_s : QString());
    }
    return shown;
}

QModelIndex tst_marking::rowOf(const QString &show, const QString &number) const
{
    const QAbstractItemModel *rows = window->parts().episodes->model();
    for (int r = 0; r < rows->rowCount(); ++r) {
        const QModelIndex cell = rows->index(r, episodeModel::showColumn);
        // The value role gives the bare name even where the cell's text carries a count, so
        // "Alpha" finds its row in Up Next as well. Both parts are compared because Alpha and Beta
        // each have a 01x01.
        if (cell.data(episodeModel::valueRole).toString() == show
            && cell.siblingAtColumn(episodeModel::numberColumn).data().toString() == number)
            return cell;
    }
    return {};
}

void tst_marking::chooseInMenu(const QString &show, const QString &number, const QString &text)
{
    const QModelIndex row = rowOf(show, number);
    // A failed check in a helper records the failure but returns only from the helper; the calling
    // test goes on to its next line.
    QVERIFY2(row.isValid(), qPrintable(show + u' ' + number));
    // The menu is never popped up. It belongs to this function and is deleted at its end, which
    // also takes it off the window if that is its parent.
    std::unique_ptr<QMenu> menu(window->parts().rowActions->menuFor(row, window.get()));
    QAction *action = entry(menu.get(), text);
    QVERIFY2(action, qPrintable(text));
    action->trigger();
}

void tst_marking::mode(int number)
{
    // Goes through the window's own mode action, so the switch takes the path a user's click
    // takes.
    window->modeAction(number)->trigger();
}

void tst_marking::markedInEveryMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("show"); // the show filter; empty for All
    QTest::addColumn<QString>("number"); // Alpha's row marked
    QTest::addColumn<bool>("byKey"); // Space, else the menu
    // The Aired/Unaired case marks 02x02, which airs in 2100: one episode picked by itself can be
    // marked before it airs, unlike one merely reached by "up to here" or by its season. The
    // Season case needs a show filter, hence the name in its third field.
    const struct
    {
        const char *name;
        int mode;
        const char *show;
        const char *number;
    } modes[] = {
        { "Day", kestro::dayMode, "", "01x01" },
        { "Season", kestro::seasonMode, "Alpha", "02x01" },
        { "All", kestro::allMode, "", "01x02" },
        { "Aired/Unaired", kestro::airedUnairedMode, "", "02x02" },
        { "Up Next", kestro::upNextMode, "", "01x01" },
    };
    for (const auto &m : modes) {
        // Five modes and two ways of marking give ten rows, named such as "Day, menu" and "Day,
        // Space".
        for (const bool byKey : { false, true }) {
            QTest::addRow("%s, %s", m.name, byKey ? "Space" : "menu")
                << m.mode << QString::fromLatin1(m.show) << QString::fromLatin1(m.number) << byKey;
        }
    }
}

void tst_marking::markedInEveryMode()
{
    QFETCH(int, mode);
    QFETCH(QString, show);
    QFETCH(QString, number);
    QFETCH(bool, byKey);
    fillStore(twoShows);
    // A check that fails inside fillStore() would not end this test by itself, so the test asks
    // whether a failure was recorded before it opens a window.
    QVERIFY(!QTest::currentTestFailed());
    start();
    const windowParts &ui = window->parts();
    if (!show.isEmpty())
        ui.navigation->chooseShow(show);
    // Day mode is entered by a date, here the one on which Alpha's 01x01 aired, so that the row to
    // mark is in the list. In this test mode is the fetched number, so the method of that name is
    // called through this.
    if (mode == kestro::dayMode)
        ui.navigation->showDay(QDate(2010, 9, 6));
    else
        this->mode(mode);
    QCOMPARE(window->currentMode(), mode);

    // With Space the text goes unused, since the same key marks and unmarks. The row is looked up
    // afresh on each call because marking can change the list, and an index kept from before might
    // no longer point at the episode.
    const auto mark = [&](const QString &text) {
        if (!byKey)
            return chooseInMenu(u"Alpha"_s, number, text);
        ui.episodes->setCurrentIndex(rowOf(u"Alpha"_s, number));
        QTest::keyClick(ui.episodes, Qt::Key_Space);
    };
    mark(u"Mark &Watched\tSpace"_s);
    QCOMPARE(marks(), QStringList { u"Alpha "_s + number });
    // Marking 01x01 takes Alpha from three to two and makes 01x02, of 13 September, its next.
    // Beta's episode of 7 September is now the older one, so Beta moves to the top.
    if (mode == kestro::upNextMode) {
        // The show moves on to its next episode not watched.
        QCOMPARE(shownRows(), (QStringList { u"Beta (1 to watch)|01x01"_s, u"Alpha (2 to watch)|01x02"_s }));
        if (byKey) {
            // The user stays on the show, at its next episode: Space again marks that one.
            const QModelIndex current = ui.episodes->currentIndex();
            QCOMPARE(
                current.siblingAtColumn(episodeModel::showColumn).data(episodeModel::valueRole).toString(), u"Alpha"_s);
            QCOMPARE(current.siblingAtColumn(episodeModel::numberColumn).data().toString(), u"01x02"_s);
            QTest::keyClick(ui.episodes, Qt::Key_Space);
            QCOMPARE(marks(), (QStringList { u"Alpha 01x01"_s, u"Alpha 01x02"_s }));
        }
        // The marked episode has left the list, so there is no row on which to try unmarking it.
        return;
    }
    QVERIFY(rowOf(u"Alpha"_s, number).data(episodeModel::watchedRole).toBool());

    // The same row, now watched, offers the other way.
    mark(u"Mark U&nwatched\tSpace"_s);
    QCOMPARE(marks(), QStringList());
    QVERIFY(!rowOf(u"Alpha"_s, number).data(episodeModel::watchedRole).toBool());
}

void tst_marking::spaceWithinASearchIsTheSearch()
{
    fillStore(twoShows);
    QVERIFY(!QTest::currentTestFailed());
    start();
    const windowParts &ui = window->parts();
    mode(kestro::allMode);
    // The search starts from Beta's row, so typing "al" has another show to move to.
    ui.episodes->setFocus();
    ui.episodes->setCurrentIndex(rowOf(u"Beta"_s, u"01x01"_s));
    // "al " goes to the view's search by letters, space and all.
    QTest::keyClicks(ui.episodes, u"al"_s);
    QTest::keyClick(ui.episodes, Qt::Key_Space);
    QCOMPARE(marks(), QStringList());
    // Once the search is over, Space marks the current row.
    QTest::qWait(rowMenu::searchInterval() + 50);
    // Read only after the wait, because the letters typed may have moved the current row. The mark
    // is then checked against whichever show is current, not against a fixed one.
    const QString current = ui.episodes->currentIndex().siblingAtColumn(episodeModel::showColumn).data().toString();
    QTest::keyClick(ui.episodes, Qt::Key_Space);
    QCOMPARE(marks().size(), 1);
    QVERIFY2(marks().first().startsWith(current), qPrintable(marks().join(u',') + u" / "_s + current));
}

void tst_marking::reachNeverMarksUnaired_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("marked");
    // These two entries show no shortcut, so their text ends without the tab and key name that the
    // single-episode entry has.
    const QString upToHere = u"Mark Watched &Up to Here"_s;
    const QString season = u"Mark &Season Watched"_s;
    // From 02x02, "up to here" takes the three aired episodes before it and skips 02x02 itself.
    // The season entry on the same row takes 02x01 alone, and on 01x01 it takes both of season 1
    // but leaves 02x01, although that has aired.
    QTest::newRow("up to an unaired episode")
        << u"02x02"_s << upToHere << QStringList { u"Alpha 01x01"_s, u"Alpha 01x02"_s, u"Alpha 02x01"_s };
    QTest::newRow("up to an aired one") << u"01x02"_s << upToHere << QStringList { u"Alpha 01x01"_s, u"Alpha 01x02"_s };
    QTest::newRow("up to the first") << u"01x01"_s << upToHere << QStringList { u"Alpha 01x01"_s };
    QTest::newRow("a season still airing") << u"02x02"_s << season << QStringList { u"Alpha 02x01"_s };
    QTest::newRow("a season aired") << u"01x01"_s << season << QStringList { u"Alpha 01x01"_s, u"Alpha 01x02"_s };
}

void tst_marking::reachNeverMarksUnaired()
{
    QFETCH(QString, number);
    // Inside this test the fetched string hides the function entry(). chooseInMenu() has its own
    // scope and still calls the function.
    QFETCH(QString, entry);
    QFETCH(QStringList, marked);
    fillStore(twoShows);
    QVERIFY(!QTest::currentTestFailed());
    start();
    mode(kestro::allMode);
    chooseInMenu(u"Alpha"_s, number, entry);
    QCOMPARE(marks(), marked);
    // The store was checked just above; now the rows must agree with it. A row such as
    // "Alpha|01x01|watched" is cut into its first two fields and joined as "Alpha 01x01", the form
    // marks() uses.
    QStringList watched;
    for (const QString &row : shownRows()) {
        if (row.endsWith(u"|watched"_s))
            watched << row.section(u'|', 0, 0) + u' ' + row.section(u'|', 1, 1);
    }
    // The rows come in order of airing and marks() in order of name, so both are brought to the
    // same order before they are compared.
    watched.sort();
    QCOMPARE(watched, marked);
}

void tst_marking::hideWatched()
{
    fillStore(twoShows);
    QVERIFY(!QTest::currentTestFailed());
    start();
    const windowParts &ui = window->parts();
    QVERIFY(!ui.hideWatched->isChecked());
    QCOMPARE(ui.hideWatched->text(), u"Hide watched"_s);
    mode(kestro::allMode);
    chooseInMenu(u"Alpha"_s, u"01x02"_s, u"Mark Watched &Up to Here"_s);
    // With the filter still off, the two episodes just marked stay in the list, so all five rows
    // remain.
    QCOMPARE(ui.episodes->model()->rowCount(), 5);

    ui.hideWatched->setChecked(true);
    // Five rows less Alpha's two watched ones leave three, in order of airing: 7 September, 4
    // October, and the one of 2100.
    QCOMPARE(shownRows(), (QStringList { u"Beta|01x01"_s, u"Alpha|02x01"_s, u"Alpha|02x02"_s }));
    // Beside Hide aired, not instead of it.
    ui.hideAired->setChecked(true);
    QVERIFY(ui.hideWatched->isChecked());
    QCOMPARE(shownRows(), QStringList { u"Alpha|02x02"_s });
    ui.hideAired->setChecked(false);
    // In Aired/Unaired too, on the rows it chose.
    ui.airedCount->setValue(2);
    mode(kestro::airedUnairedMode);
    QCOMPARE(shownRows(), (QStringList { u"Beta|01x01"_s, u"Alpha|02x01"_s, u"Alpha|02x02"_s }));
    // With the filter off, the mode's own choice shows: the count of two applies to each show,
    // giving Alpha's 01x02 and 02x01, Beta's single aired episode and the unaired 02x02. Hiding
    // watched rows had removed 01x02 from these and brought nothing in to replace it.
    ui.hideWatched->setChecked(false);
    QCOMPARE(
        shownRows(), (QStringList { u"Beta|01x01"_s, u"Alpha|01x02|watched"_s, u"Alpha|02x01"_s, u"Alpha|02x02"_s }));

    // Kept with the window's state, and back at the next start.
    ui.hideWatched->setChecked(true);
    // Closing is what this test relies on to have the setting written. The window object itself
    // lives on until start() replaces it, so its database can still be read in the next step.
    window->close();
    QCOMPARE(storeRows(window->updater()->dbLock, window->updater()->database(),
                 u"select value from settings where name = 'hide_watched'"_s),
        QStringList { u"true"_s });
    start();
    QVERIFY(window->parts().hideWatched->isChecked());
    QCOMPARE(shownRows(), (QStringList { u"Beta|01x01"_s, u"Alpha|02x01"_s, u"Alpha|02x02"_s }));
}

void tst_marking::upNextRowsAndCounts()
{
    fillStore(twoShows);
    QVERIFY(!QTest::currentTestFailed());
    start();
    const windowParts &ui = window->parts();
    QCOMPARE(ui.actionUpNext->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_7));
    QVERIFY(ui.viewMenu->actions().contains(ui.actionUpNext));
    QVERIFY(ui.modeGroup->actions().contains(ui.actionUpNext));
    mode(kestro::upNextMode);
    QVERIFY(!ui.actionNext->isEnabled());
    // The oldest aired episode not watched; the count is the cell's own text,
    // read out with the name.
    QCOMPARE(shownRows(), (QStringList { u"Alpha (3 to watch)|01x01"_s, u"Beta (1 to watch)|01x01"_s }));
    // The row carries the details of the episode to watch next, not only the show's name and
    // count.
    QCOMPARE(rowOf(u"Alpha"_s, u"01x01"_s).siblingAtColumn(episodeModel::titleColumn).data().toString(), u"Pilot"_s);
    // Whole in the summary, where a narrow Show cell cuts it.
    QVERIFY2(ui.summaryPanel->toPlainText().contains(u"3 aired episodes of Alpha are left to watch."_s),
        qPrintable(ui.summaryPanel->toPlainText()));
    // The Show cell draws the name alone; cut, its tip and what is heard
    // still hold the count.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    treeViewEpisodes *view = ui.episodes;
    const QModelIndex alpha = rowOf(u"Alpha"_s, u"01x01"_s);
    // The column is made only as wide as "Al", so the name cannot fit and the cell counts as cut.
    view->header()->resizeSection(episodeModel::showColumn, view->fontMetrics().horizontalAdvance(u"Al"_s));
    QVERIFY(view->cellCut(alpha));
    QCOMPARE(view->cellTip(alpha), u"Alpha (3 to watch)"_s);
    // The view is asked through its accessible interface, as a screen reader would ask it.
    // childIndex() turns the model index into the number of the matching child.
    QAccessibleInterface *cell
        = QAccessible::queryAccessibleInterface(view)->child(scheduleAccessible::childIndex(view, alpha));
    QVERIFY(cell);
    QCOMPARE(cell->text(QAccessible::Name), u"Alpha (3 to watch)"_s);
    QVERIFY2(cell->text(QAccessible::Description).startsWith(u"Alpha (3 to watch)"_s),
        qPrintable(cell->text(QAccessible::Description)));

    chooseInMenu(u"Alpha"_s, u"01x01"_s, u"Mark Watched &Up to Here"_s);
    // On the first episode "up to here" reaches only that episode, so Alpha goes from three to two
    // and falls behind Beta, whose episode aired earlier than 01x02.
    QCOMPARE(shownRows(), (QStringList { u"Beta (1 to watch)|01x01"_s, u"Alpha (2 to watch)|01x02"_s }));
    // Marked out of order: the oldest still waiting comes first.
    QVERIFY(
        !window->core().markWatched({ u"Alpha"_s, 0, std::nullopt, u"02x01"_s }, appCore::markReach::episode, true));
    // Marking 02x01 lowers the count from two to one, but 01x02 is still unwatched and stays as
    // Alpha's row. The result of markWatched() tests false when the mark was made, hence the
    // negation in these checks.
    QCOMPARE(shownRows(), (QStringList { u"Beta (1 to watch)|01x01"_s, u"Alpha (1 to watch)|01x02"_s }));
    // Only the filters' shows.
    ui.navigation->chooseNetwork(u"Fox"_s);
    QCOMPARE(shownRows(), QStringList { u"Beta (1 to watch)|01x01"_s });
    // The network filter has to go before the next step, or Alpha would have no row to choose
    // from.
    ui.navigation->networkRevert();
    // Every aired episode watched: the show leaves, and an empty list says why.
    chooseInMenu(u"Beta"_s, u"01x01"_s, u"Mark &Watched\tSpace"_s);
    chooseInMenu(u"Alpha"_s, u"01x02"_s, u"Mark &Watched\tSpace"_s);
    QCOMPARE(shownRows(), QStringList());
    QCOMPARE(ui.episodes->model()->rowCount(), 0);
}

void tst_marking::trayToWatch()
{
    fillStore(twoShows);
    QVERIFY(!QTest::currentTestFailed());
    start();
    // Twelve more shows, each with an aired episode a day after the one before.
    for (int i = 1; i <= 12; ++i) {
        // The number is padded to two digits, giving "Show 01" to "Show 12". The fixture already
        // holds subscriptions 1 and 2, so show i gets id i + 2, which the next two statements rely
        // on.
        exec(u"insert into subscription (name, lastCached) values ('Show %1', '2100-01-01T00:00:00')"_s.arg(
            i, 2, 10, QChar(u'0')));
        exec(u"insert into show (subscription_id, network_id, airtime, runtime) values (%1, 1, '20:00', 60)"_s.arg(
            i + 2));
        // The first arg() fills both places marked %1. Show 3, for example, gets 01x01 on 3
        // January 2011 and 01x02 on 3 February. These rows go straight into the store, so the tray
        // learns of them only when it is filled again below.
        exec(u"insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
             "(%1, '01x01', 'One', '', '%2', '20:00:00', '21:00:00', 3, 'true'), "
             "(%1, '01x02', 'Two', '', '%3', '20:00:00', '21:00:00', 3, 'true')"_s.arg(i + 2)
                 .arg(QDate(2011, 1, i).toString(Qt::ISODate), QDate(2011, 2, i).toString(Qt::ISODate)));
    }
    // Show 12's first is watched: its oldest waiting is of February.
    QVERIFY(
        !window->core().markWatched({ u"Show 12"_s, 0, std::nullopt, u"01x01"_s }, appCore::markReach::episode, true));
    desktopTray *tray = window->parts().tray;
    // The date and time are given, not taken from the clock. By noon on 1 January 2020 every
    // episode here has aired but Alpha's 02x02.
    tray->populate(QDate(2020, 1, 1), QDateTime(QDate(2020, 1, 1), QTime(12, 0)));
    QStringList entries;
    QAction *first = nullptr;
    bool under = false;
    // The section runs from the entry after its heading to the next separator, or to the end of
    // the menu if none follows. The first entry is kept to be triggered later.
    for (QAction *action : tray->trayMenu->actions()) {
        if (action->text() == u"To watch:"_s)
            under = true;
        else if (under && action->isSeparator())
            break;
        else if (under) {
            entries << action->text();
            first = first ? first : action;
        }
    }
    // The order is the reverse of Up Next's: the show whose oldest waiting episode is the latest
    // comes first. That is Show 12 with 12 February, then Show 11 with 11 January, down to Show
    // 03. Show 02, Show 01, Beta and Alpha fall beyond the limit of ten.
    QCOMPARE(entries,
        (QStringList { u"Show 12 [01x02] (1 to watch)"_s, u"Show 11 [01x01] (2 to watch)"_s,
            u"Show 10 [01x01] (2 to watch)"_s, u"Show 09 [01x01] (2 to watch)"_s, u"Show 08 [01x01] (2 to watch)"_s,
            u"Show 07 [01x01] (2 to watch)"_s, u"Show 06 [01x01] (2 to watch)"_s, u"Show 05 [01x01] (2 to watch)"_s,
            u"Show 04 [01x01] (2 to watch)"_s, u"Show 03 [01x01] (2 to watch)"_s }));
    QCOMPARE(int(entries.size()), desktopTray::mostToWatch);

    // An entry opens its episode, as the overview's do.
    first->trigger();
    // The test never shows the window itself, and it triggers the entry before the tray is filled
    // a second time, which may replace the menu's actions.
    QVERIFY(window->isVisible());
    QCOMPARE(window->currentMode(), int(kestro::dayMode));
    const QModelIndex current = window->parts().episodes->currentIndex();
    QCOMPARE(current.siblingAtColumn(episodeModel::showColumn).data().toString(), u"Show 12"_s);
    QCOMPARE(current.siblingAtColumn(episodeModel::numberColumn).data().toString(), u"01x02"_s);

    // Nothing waiting, no section.
    exec(u"insert or ignore into mark (subscription_id, no, watched_at) select show.subscription_id, e.no, "
         "'2020-01-01T00:00:00Z' from episode as e, show where e.show_id = show.rowid"_s);
    // These statements bypass the window's own marking, so the test sets both the mark table and
    // the episode's own watched column. The insert above skips Show 12's 01x01, which already has
    // its mark.
    exec(u"update episode set watched = 'true'"_s);
    tray->populate(QDate(2020, 1, 1), QDateTime(QDate(2020, 1, 1), QTime(12, 0)));
    for (const QAction *action : tray->trayMenu->actions())
        QVERIFY2(action->text() != u"To watch:"_s, "a section with nothing in it");
}

void tst_marking::trayTipCountsWaiting()
{
    fillStore(twoShows);
    QVERIFY(!QTest::currentTestFailed());
    start();
    const QSystemTrayIcon *icon = window->parts().trayIcon;
    // Alpha's three aired, Beta's one.
    QVERIFY2(icon->toolTip().endsWith(u"\n4 episodes to watch"_s), qPrintable(icon->toolTip()));
    // Alpha's 01x01 and 01x02 are marked together, taking the four waiting down to two.
    QVERIFY(
        !window->core().markWatched({ u"Alpha"_s, 0, std::nullopt, u"01x02"_s }, appCore::markReach::upToHere, true));
    // Told by the marks themselves, not at the next minute.
    QVERIFY2(icon->toolTip().endsWith(u"\n2 episodes to watch"_s), qPrintable(icon->toolTip()));
    QVERIFY(!window->core().markWatched({ u"Beta"_s, 0, std::nullopt, u"01x01"_s }, appCore::markReach::episode, true));
    QVERIFY2(icon->toolTip().endsWith(u"\n1 episode to watch"_s), qPrintable(icon->toolTip()));
    QVERIFY(
        !window->core().markWatched({ u"Alpha"_s, 0, std::nullopt, u"02x02"_s }, appCore::markReach::upToHere, true));
    // Reaching up to 02x02 marks 02x01, the last one waiting, and at zero the line disappears
    // instead of reading "0 episodes". The unaired 02x02 is still named as the next episode.
    QVERIFY2(!icon->toolTip().contains(u"to watch"_s), qPrintable(icon->toolTip()));
    QVERIFY2(icon->toolTip().startsWith(u"Kestro: next episode\nAlpha [02x02]"_s), qPrintable(icon->toolTip()));
}

void tst_marking::refusedMarkIsTold_data()
{
    // Has to supply the column "how", which the test fetches as a refusal.
    refusalRows();
}

void tst_marking::refusedMarkIsTold()
{
    QFETCH(refusal, how);
    fillStore(twoShows);
    QVERIFY(!QTest::currentTestFailed());
    start();
    const windowParts &ui = window->parts();
    mode(kestro::allMode);
    // Taken before the attempts and compared at the end, so a row painted as watched despite the
    // refusal would be caught.
    const QStringList before = shownRows();
    {
        // The block ends the refusal before the store is read again. It stays null for the full
        // disk, which is imitated by a trigger instead; that trigger outlives the block but stops
        // only inserts into mark, not the reads that follow.
        std::unique_ptr<refusingStore> refusing;
        if (how == refusal::fullDisk) {
            // As a full disk refuses the marks' own table.
            exec(u"create trigger refuse_mark before insert on mark begin select raise(abort, '%1'); end"_s.arg(
                fullDiskWords));
        } else {
            refusing = std::make_unique<refusingStore>(how, window->updater()->dbLock, window->updater()->database());
        }
        ui.episodes->setCurrentIndex(rowOf(u"Alpha"_s, u"01x02"_s));
        QTest::keyClick(ui.episodes, Qt::Key_Space);
        // Told while the other program still holds its lock: the window did not wait for it.
        QVERIFY(!refusing || refusing->refusing());
        chooseInMenu(u"Alpha"_s, u"02x02"_s, u"Mark Watched &Up to Here"_s);
    }
    const QString reason = refusalReason(how);
    // One message for each attempt, in order. Each names the row it was made on, even 02x02, which
    // would not have been marked itself, and the second also speaks of the episodes before it.
    QCOMPARE(messages,
        (QStringList { u"Mark Watched: \"Alpha [01x02]\" could not be marked watched: "_s + reason,
            u"Mark Watched: \"Alpha [02x02]\" and the episodes before it could not be marked watched: "_s + reason }));
    QCOMPARE(marks(), QStringList());
    QCOMPARE(shownRows(), before);
}

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(tst_marking)
#include "tst_marking.moc"
