// SPDX-License-Identifier: GPL-3.0-or-later
// The window by keyboard and for a newcomer: the View menu and the shortcuts,
// the tab order, what the empty schedule says, Update Now with nothing to
// update, and the menu and Delete key of a schedule row.
#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QSqlQuery>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "app/kestro.h"
#include "app/rowMenu.h"
#include "dialogs/askUser.h"
#include "dialogs/offsetedit.h"
#include "dialogs/preferences.h"
#include "dialogs/subadd.h"
#include "dialogs/tzedit.h"
#include "guide/guideUpdater.h"
#include "schedule/datePicker.h"
#include "schedule/emptyScheduleNote.h"
#include "schedule/episodeModel.h"
#include "schedule/filterBox.h"
#include "schedule/filterQLabel.h"
#include "schedule/layoutFilter.h"
#include "schedule/myTextBrowser.h"
#include "schedule/treeViewEpisodes.h"
#include "startedWindow.h"
#include "storeFixture.h"
#include "testSupport.h"
#include "text/showNames.h"

using namespace Qt::StringLiterals;

namespace {

// Alpha on NBC, Beta on Fox, each with an episode long ago; Gamma is
// subscribed but not stored yet.
const char *const twoNetworks[] = {
    "insert into subscription (name, lastCached) values ('Alpha', strftime('%Y-%m-%dT%H:%M:%S', 'now')), "
    "('Beta', strftime('%Y-%m-%dT%H:%M:%S', 'now')), ('Gamma', strftime('%Y-%m-%dT%H:%M:%S', 'now'))",
    "insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York'), "
    "('Fox', 'ca', 'America/Toronto')",
    "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60), (2, 2, '21:00', 60)",
    "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
    "(1, '01x01', 'Pilot', '', '2010-09-06', '20:00:00', '21:00:00', 3, 'true'), "
    "(2, '01x01', 'Start', '', '2010-09-07', '21:00:00', '22:00:00', 3, 'true')",
};

// A mode without a first day to compare.
constexpr int noDay = 9999;

// The menu as it shows: its entries' texts, "-" for a separator.
QStringList entries(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? u"-"_s : action->text());
    return texts;
}

// Compares the whole text, so callers write the "&" of the mnemonic and the closing "…" just as
// the menu has them. Gives the first match in menu order, or null when no entry has that text.
QAction *entry(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Titles are matched with their "&", as in "&Edit". The result is null when no title matches, and
// also when the matching action has no menu of its own.
QMenu *menuOf(const kestro &window, const QString &title)
{
    for (QAction *action : window.menuBar()->actions()) {
        if (action->text() == title)
            return action->menu();
    }
    return nullptr;
}

} // namespace

// Drives a started window through its menus, keys and focus, and checks it through windowParts and
// the database. A test first calls start() for a window in a temporary home, then showActive() if
// it needs real focus or key events. Dialog questions and messages are caught by the handlers from
// init(), which note them in `questions` and `messages` and reply with `answer`. QtTest runs
// init() and cleanup() around each test function and each data row, so no window or store is
// carried from one to the next.
class tst_windowKeys : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menusAndKeys();
    void viewMenuIsTheToolBars();
    void shortcuts_data();
    void shortcuts();
    void keysOpenDialogs();
    void tabOrder();
    void filterLinksByKeyboard();
    void emptyTexts_data();
    void emptyTexts();
    void endedShowsInAiredUnaired();
    void emptySchedule();
    void updateNowWithNothing();
    void seasonSaysWhy();
    void rowMenuEntries();
    void rowMenuActs();
    void rowMenuOpens_data();
    void rowMenuOpens();
    void deleteKeyAsks();

private:
    // With `filled` false the window opens on a home to which the test has added nothing; with
    // true the rows of twoNetworks are stored first.
    void start(bool filled);
    void showActive();
    // The view's row of `show`, or an invalid index.
    QModelIndex rowOf(const QString &show) const;
    // Sorted by name, so that comparisons don't depend on the order of the rows in the view.
    QStringList shownShows() const;
    // Reads the table itself and not the window, so it tells whether a removal really reached the
    // store.
    QStringList subscriptions() const;

    // Declared before `window`, so that even the default destruction, which runs in reverse order,
    // takes the window down before its home.
    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<kestro> window;
    // What askUser was told to ask since init(), one string per question in the form "title:
    // text". `messages` is kept the same way.
    QStringList questions;
    QStringList messages;
    // The reply to the next question. No by default, so a test has to choose Yes before anything
    // that asks is carried out.
    QMessageBox::StandardButton answer = QMessageBox::No;
};

void tst_windowKeys::init()
{
    // The test object outlives the single test, so what the last one noted and answered must be
    // cleared here.
    questions.clear();
    messages.clear();
    answer = QMessageBox::No;
    // The handler reads `answer` when it is called, not when it is set. A test can therefore get
    // No for one question, change the member, and get Yes for the next without setting a new
    // handler.
    askUser::setQuestionHandler([this](QWidget *, const QString &title, const QString &text) {
        questions << title + u": "_s + text;
        return answer;
    });
    askUser::setMessageHandler([this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
        messages << title + u": "_s + text;
    });
}

void tst_windowKeys::cleanup()
{
    // The window goes first: it was started on the store in `home`, so the home must still be
    // there while it shuts down.
    window.reset();
    home.reset();
    // Both handlers capture `this`, so they must not stay set beyond the test object.
    askUser::setQuestionHandler(nullptr);
    askUser::setMessageHandler(nullptr);
}

void tst_windowKeys::start(bool filled)
{
    // The order matters: the home must exist before the store is filled, and the store must be
    // filled before the window starts, so that the window finds the rows from its first look.
    home = std::make_unique<temporaryHome>();
    if (filled) {
        fillStore(twoNetworks);
        // A failed check inside fillStore() returns from that function only, so the failure has to
        // be asked for here. On this path `window` stays null.
        if (QTest::currentTestFailed())
            return;
    }
    window = std::make_unique<startedWindow>(QStringList { u"-quiet"_s });
}

// Focus and shortcuts work in the active window, and activation comes from the window system some
// time after the request, hence the wait. As a QVERIFY it ends this helper, not the test that
// called it.
void tst_windowKeys::showActive()
{
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

QModelIndex tst_windowKeys::rowOf(const QString &show) const
{
    // Looks at the view's own model, so hidden or filtered episodes are not found. The text must
    // be equal: a row showing "Beta (ended)" is no match for "Beta". With several episodes of a
    // show the first row wins.
    const QAbstractItemModel *rows = window->parts().episodes->model();
    for (int r = 0; r < rows->rowCount(); ++r) {
        if (rows->index(r, episodeModel::showColumn).data().toString() == show)
            return rows->index(r, episodeModel::titleColumn);
    }
    return {};
}

QStringList tst_windowKeys::shownShows() const
{
    QStringList shows;
    const QAbstractItemModel *rows = window->parts().episodes->model();
    for (int r = 0; r < rows->rowCount(); ++r)
        shows << rows->index(r, episodeModel::showColumn).data().toString();
    // Without this a change of the sort order in the schedule would fail tests that ask only which
    // shows are there.
    shows.sort();
    return shows;
}

QStringList tst_windowKeys::subscriptions() const
{
    // The updater's lock goes along with its database, as the connection is shared with the
    // window's own code.
    return storeRows(
        window->updater()->dbLock, window->updater()->database(), u"select name from subscription order by name"_s);
}

void tst_windowKeys::menusAndKeys()
{
    start(false);
    QStringList titles;
    // Collected in menu bar order, so the comparison below also fixes the order of the menus.
    for (const QAction *menu : window->menuBar()->actions())
        titles << menu->text();
    QCOMPARE(titles, (QStringList { u"&File"_s, u"&Edit"_s, u"&View"_s, u"&Subscriptions"_s, u"&Help"_s }));

    // An entry that opens a dialog says so with "…".
    QCOMPARE(entries(menuOf(*window, u"&Edit"_s)),
        (QStringList { u"&Find…"_s, u"-"_s, u"&Time Zones"_s, u"-"_s, u"&Preferences…"_s }));
    QCOMPARE(entries(menuOf(*window, u"&Subscriptions"_s)),
        (QStringList { u"&Add…"_s, u"My &Shows…"_s, u"&Remove"_s, u"Adjust Air &Time"_s, u"-"_s, u"&Import…"_s,
            u"&Export…"_s, u"-"_s, u"&Update Now"_s }));
    QCOMPARE(entries(menuOf(*window, u"&Help"_s)), QStringList { u"&About…"_s });

    const struct
    {
        const char *menu;
        const char *entry;
        QKeySequence key;
    } keys[] = {
        { "&File", "E&xit", QKeySequence(u"Ctrl+Q"_s) },
        { "&Edit", "&Find…", QKeySequence(u"Ctrl+F"_s) },
        // The platform has no Preferences key here: Ctrl+, as elsewhere.
        { "&Edit", "&Preferences…", QKeySequence(u"Ctrl+,"_s) },
        { "&Subscriptions", "&Add…", QKeySequence(u"Ctrl+N"_s) },
        { "&Subscriptions", "My &Shows…", QKeySequence(u"Ctrl+L"_s) },
        { "&Subscriptions", "&Update Now", QKeySequence(u"F5"_s) },
    };
    // The table holds plain char strings, and "…" takes three bytes in UTF-8, so they must be read
    // with fromUtf8 to equal the menu's texts.
    for (const auto &k : keys) {
        const QAction *action = entry(menuOf(*window, QString::fromUtf8(k.menu)), QString::fromUtf8(k.entry));
        QVERIFY2(action, k.entry);
        // Checked apart from the key itself because QVERIFY2 names the entry on failure, while
        // QCOMPARE would print just the two key sequences.
        QVERIFY2(!action->shortcut().isEmpty(), k.entry);
        QCOMPARE(action->shortcut(), k.key);
    }
    QCOMPARE(window->parts().naviHide->windowTitle(), u"Hide Aired/Unaired"_s);
    QCOMPARE(window->parts().naviHide->objectName(), u"naviHide"_s);
}

void tst_windowKeys::viewMenuIsTheToolBars()
{
    start(false);
    const windowParts &ui = window->parts();
    QCOMPARE(entries(ui.viewMenu),
        (QStringList { u"&Day"_s, u"&Week"_s, u"&Month"_s, u"&Season"_s, u"&All"_s, u"Aired/&Unaired"_s, u"Up N&ext"_s,
            u"-"_s, u"&Previous"_s, u"&Next"_s, u"&Reset"_s }));
    // The very actions of the tool bars, so the checked mode is one state.
    QList<QAction *> expected = ui.modeGroup->actions();
    // The null stands for the separator between the modes and the navigation. Seven modes, the
    // separator and three navigation actions make the eleven entries.
    expected << nullptr << ui.toolbarNavi->actions();
    QList<QAction *> shown = ui.viewMenu->actions();
    // The separator belongs to the menu and its pointer is not known here. It follows the seven
    // modes at 0 to 6, so it sits at 7; blanking it lets the two lists be compared pointer by
    // pointer.
    shown[7] = nullptr;
    QCOMPARE(shown, expected);
    // The tool bars still show their own texts.
    QCOMPARE(qobject_cast<QToolButton *>(ui.naviOptions->widgetForAction(ui.actionAiredUnaired))->text(),
        u"Aired/Unaired:"_s);
    QCOMPARE(ui.actionReset->iconText(), u"Reset"_s);

    // Triggered once, the shared action must show as checked and the window must have changed its
    // mode.
    ui.actionMonth->trigger();
    QVERIFY(ui.actionMonth->isChecked());
    QCOMPARE(window->currentMode(), int(kestro::monthMode));
}

// `start` and `mode` are mode numbers: 0 Day, 1 Week, 2 Month, 3 Season, 4 All, 5 Aired/Unaired.
// The first string of `keys` may name a control to focus instead of a key.
void tst_windowKeys::shortcuts_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("mode");
    // The first day shown, in days from the start of today's period; none for
    // modes without one.
    QTest::addColumn<int>("from");

    // Each key starts from another mode, two periods on from today's.
    const int none = noDay;
    // Started from Month two periods ahead, Day must come back to today: choosing another mode
    // drops the steps taken, so `from` is 0 and not an offset.
    QTest::newRow("Ctrl+1 Day") << 2 << QStringList { u"Ctrl+1"_s } << 0 << 0;
    QTest::newRow("Ctrl+2 Week") << 0 << QStringList { u"Ctrl+2"_s } << 1 << 0;
    QTest::newRow("Ctrl+3 Month") << 1 << QStringList { u"Ctrl+3"_s } << 2 << 0;
    QTest::newRow("Ctrl+4 Season") << 1 << QStringList { u"Ctrl+4"_s } << 3 << none;
    QTest::newRow("Ctrl+5 All") << 1 << QStringList { u"Ctrl+5"_s } << 4 << none;
    QTest::newRow("Ctrl+6 Aired/Unaired") << 1 << QStringList { u"Ctrl+6"_s } << 5 << none;
    // Two steps on from this week is day 14; one week back leaves 7.
    QTest::newRow("Alt+Left a week back") << 1 << QStringList { u"Alt+Left"_s } << 1 << 7;
    // From day 14 one more week gives 21.
    QTest::newRow("Alt+Right a week on") << 1 << QStringList { u"Alt+Right"_s } << 1 << 21;
    // A step is one day here, so two steps and one more make 3.
    QTest::newRow("Alt+Right in Day mode") << 0 << QStringList { u"Alt+Right"_s } << 0 << 3;
    // From day 14 back to 0, with the mode left as it was.
    QTest::newRow("Ctrl+T back to this week") << 1 << QStringList { u"Ctrl+T"_s } << 1 << 0;
    QTest::newRow("Ctrl+T back to this month") << 2 << QStringList { u"Ctrl+T"_s } << 2 << 0;
    // Keys the focused control might take for itself.
    QTest::newRow("Alt+Left in the summary") << 1 << QStringList { u"summary"_s, u"Alt+Left"_s } << 1 << 7;
    // "picker" puts the focus in the From date and is then dropped from the list. The result must
    // be the same 14 + 7 = 21 as with the focus in the schedule.
    QTest::newRow("Alt+Right in a date picker") << 1 << QStringList { u"picker"_s, u"Alt+Right"_s } << 1 << 21;
    QTest::newRow("Ctrl+1 in a date picker") << 1 << QStringList { u"picker"_s, u"Ctrl+1"_s } << 0 << 0;
    // "count" is the spin box for aired episodes, where a digit would otherwise be input; with
    // Ctrl it must change the mode.
    QTest::newRow("Ctrl+5 in a count") << 1 << QStringList { u"count"_s, u"Ctrl+5"_s } << 4 << noDay;
}

void tst_windowKeys::shortcuts()
{
    QFETCH(int, start);
    QFETCH(QStringList, keys);
    QFETCH(int, mode);
    QFETCH(int, from);

    // The fetched column `start` hides the method of that name, so `this->` is needed to reach it.
    this->start(true);
    showActive();
    const windowParts &ui = window->parts();
    // Season needs a show.
    const int alpha = ui.showFilter->findText(u"Alpha"_s);
    // setCurrentIndex() from code does not emit activated(), which Qt keeps for a choice by the
    // user. It is emitted by hand so that the window reacts as to a real choice.
    ui.showFilter->setCurrentIndex(alpha);
    emit ui.showFilter->activated(alpha);
    window->modeAction(start)->trigger();
    // Two steps away from today, so that a key which goes back to today's period can be told from
    // one that does nothing.
    ui.actionNext->trigger();
    ui.actionNext->trigger();
    // Stepping must not change the mode, or the comparison after the keys would prove nothing.
    QCOMPARE(window->currentMode(), start);
    // Keys act wherever the focus is in the window.
    QWidget *focus = ui.episodes;
    if (keys.first() == u"summary"_s)
        focus = ui.summaryPanel;
    else if (keys.first() == u"picker"_s)
        focus = ui.dateFrom;
    else if (keys.first() == u"count"_s)
        focus = ui.airedCount;
    // A focus other than the schedule means the first string was a control's name and not a key,
    // so it must not be typed.
    if (focus != ui.episodes)
        keys.removeFirst();
    focus->setFocus();
    // Makes sure that the control really took the focus; otherwise the keys would go elsewhere and
    // the row would test the wrong thing.
    QCOMPARE(QApplication::focusWidget(), focus);
    // The focus widget is asked for again before each key, as a key may move the focus.
    for (const QString &key : keys)
        QTest::keySequence(QApplication::focusWidget(), QKeySequence(key));
    QCOMPARE(window->currentMode(), mode);
    // Season, All and Aired/Unaired have no first day, so the mode is all there is to compare.
    if (from == noDay)
        return;
    const QDate today = QDate::currentDate();
    // Day starts today, Week at the window's own weekStart(), and Month on the first. Rows for
    // Month use 0 only, since months differ in length and a fixed number of days could not express
    // a step.
    const QDate periodStart = mode == kestro::dayMode ? today
        : mode == kestro::weekMode                    ? window->weekStart(today)
                                                      : QDate(today.year(), today.month(), 1);
    QCOMPARE(ui.dateFrom->date(), periodStart.addDays(from));
}

void tst_windowKeys::keysOpenDialogs()
{
    start(true);
    showActive();
    // Each key is sent to the window itself, and the number of dialogs found below it must be
    // exactly one.
    QTest::keySequence(window.get(), QKeySequence(u"Ctrl+N"_s));
    QCOMPARE(window->findChildren<subadd *>().size(), 1);
    window->findChild<subadd *>()->close();
    // The dialog took the activation with it, and the window's shortcuts need an active window, so
    // it is activated again and waited for before the next key.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keySequence(window.get(), QKeySequence(u"Ctrl+,"_s));
    QCOMPARE(window->findChildren<preferences *>().size(), 1);
    window->findChild<preferences *>()->close();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Every subscription was stored just now: Update Now asks first.
    QTest::keySequence(window.get(), QKeySequence(u"F5"_s));
    // The question gets No from the handler, as `answer` was not changed.
    QCOMPARE(questions.size(), 1);
    // Checked just before Ctrl+Q, so that the true after it can come from that key alone.
    QVERIFY(!window->exiting());
    QTest::keySequence(window.get(), QKeySequence(u"Ctrl+Q"_s));
    QVERIFY(window->exiting());
}

void tst_windowKeys::tabOrder()
{
    start(true);
    showActive();
    const windowParts &ui = window->parts();
    // Previous, Next and Reset need a mode with periods; Week is on.
    const auto button = [](QToolBar *bar, QAction *action) { return bar->widgetForAction(action); };
    // First the filters and dates, then the navigation, the schedule and its summary; the modes
    // and the hide options are added below. Tool bar actions take no focus themselves, so their
    // buttons stand in for them.
    QList<QWidget *> expected { ui.networkFilter, ui.showFilter, ui.dateFrom, ui.dateTo,
        button(ui.toolbarNavi, ui.actionPrevious), button(ui.toolbarNavi, ui.actionNext),
        button(ui.toolbarNavi, ui.actionReset), ui.episodes, ui.summaryPanel };
    for (QAction *mode : ui.modeGroup->actions())
        expected << button(ui.naviOptions, mode);
    expected << ui.airedCount << ui.unairedCount << ui.hideAired << ui.hideUnaired << ui.hideWatched;
    // Season waits for a show; a disabled button is passed over.
    QVERIFY(!ui.actionSeason->isEnabled());
    // Built with all modes first and then cut, so the list still follows the mode group if a mode
    // is added.
    expected.removeOne(button(ui.naviOptions, ui.actionSeason));

    // What Tab reaches, in its order, once round from the network filter.
    QList<QWidget *> reached;
    // The focus chain is a ring through all widgets of the window, also those that Tab skips, so
    // the walk ends when it is back at its start.
    QWidget *w = ui.networkFilter;
    do {
        // The conditions under which Tab stops at a widget: its policy allows it, it is visible
        // and enabled, it doesn't pass its focus to another, and it belongs to this window and not
        // to a popup or dialog.
        const bool takesTab = (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !w->focusProxy()
            && w->window() == window.get();
        QWidget *owner = w;
        // A box's line edit or a spin box's field stands for its box.
        while (owner && !expected.contains(owner))
            owner = owner->parentWidget();
        // A box and the field inside it may both take Tab but have one owner, which is noted once,
        // at its first place in the ring.
        if (takesTab && owner && !reached.contains(owner))
            reached << owner;
        w = w->nextInFocusChain();
    } while (w != ui.networkFilter);
    QCOMPARE(reached, expected);

    // And Tab itself moves from the schedule to the summary, and on to the modes.
    ui.episodes->setFocus();
    QTest::keyClick(ui.episodes, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), ui.summaryPanel);
    // A text browser uses Tab to go from link to link before it lets the focus leave. Emptied, it
    // has no link to stop at.
    ui.summaryPanel->setHtml(QString());
    QTest::keyClick(ui.summaryPanel, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button(ui.naviOptions, ui.actionDay));
    // Space presses the focused button. The window was in Week mode until now, so Day shows that
    // the button works by keyboard alone.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(window->currentMode(), int(kestro::dayMode));
}

void tst_windowKeys::filterLinksByKeyboard()
{
    start(true);
    showActive();
    const windowParts &ui = window->parts();
    // The episodes are from 2010, so the default Week mode would have no row to ask for a menu.
    ui.actionAll->trigger();
    // The caller owns the menu. It is freed at the end of the test, before cleanup() takes the
    // window away.
    std::unique_ptr<QMenu> menu(ui.rowActions->menuFor(rowOf(u"Beta"_s), window.get()));
    // Network first, then show, so both filters are on and both reset links have something to
    // undo.
    entry(menu.get(), u"Show Only Fox"_s)->trigger();
    entry(menu.get(), u"Show Only Beta"_s)->trigger();
    QCOMPARE(shownShows(), QStringList { u"Beta"_s });

    // Each reset link comes just before its box, and Enter follows it.
    const struct
    {
        QWidget *box;
        QLabel *link;
        QString shown;
    } filters[] = { { ui.showFilter, ui.filterLayout->showLink, u"Fox"_s },
        { ui.networkFilter, ui.filterLayout->networkLink, u"All"_s } };
    // The order counts: resetting the show leaves the network on Fox, and the second round sets
    // that to All as well. `shown` holds the network's text expected after each round.
    for (const auto &filter : filters) {
        filter.box->setFocus();
        // Going back one stop from the box must land on its link, which proves that the link
        // directly precedes it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), filter.link);
        QTest::keyClick(filter.link, Qt::Key_Return);
        QCOMPARE(static_cast<QComboBox *>(filter.box)->currentText(), u"All"_s);
        QCOMPARE(ui.networkFilter->currentText(), filter.shown);
        // Following the link must leave the way on intact: one Tab leads into the box. The focus
        // may be on a field inside it, so an ancestor counts as well.
        QTest::keyClick(filter.link, Qt::Key_Tab);
        QVERIFY(filter.box->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == filter.box);
    }
    QCOMPARE(shownShows(), (QStringList { u"Alpha"_s, u"Beta"_s }));
}

void tst_windowKeys::emptyTexts_data()
{
    QTest::addColumn<bool>("subscribed");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("show");
    QTest::addColumn<bool>("hideAired");
    QTest::addColumn<QString>("text");

    const QString add = u"No shows yet.\nAdd one with Subscriptions > Add… (Ctrl+N)."_s;
    const QString period = u"No episodes in this period."_s;
    // Without subscriptions the advice to add a show wins over the text of the mode, as this row
    // and the next show for Week and All.
    QTest::newRow("nothing subscribed") << false << 1 << QString() << false << add;
    QTest::newRow("nothing subscribed, All") << false << 4 << QString() << false << add;
    QTest::newRow("Day") << true << 0 << QString() << false << period;
    QTest::newRow("Week") << true << 1 << QString() << false << period;
    QTest::newRow("Month of a show") << true << 2 << u"Alpha"_s << false << period;
    // The note on hidden episodes is a second line after the period's text, not a replacement for
    // it.
    QTest::newRow("Week, aired hidden") << true << 1 << QString() << true << period + u"\nAired episodes are hidden."_s;
    QTest::newRow("Season of every show")
        << true << 3 << QString() << false << u"Choose a show in the Show filter to browse it by season."_s;
    // The same mode as the row before, but with a show chosen there is nothing left to ask for, so
    // the text speaks of the season.
    QTest::newRow("Season of a show") << true << 3 << u"Alpha"_s << false << u"No episodes in this season."_s;
    QTest::newRow("All") << true << 4 << QString() << false << u"No episodes to show."_s;
    QTest::newRow("Aired/Unaired") << true << 5 << QString() << false << u"No episodes to show."_s;
}

void tst_windowKeys::emptyTexts()
{
    QFETCH(bool, subscribed);
    QFETCH(int, mode);
    QFETCH(QString, show);
    QFETCH(bool, hideAired);
    QFETCH(QString, text);

    // The text depends on the query and on whether anything is subscribed, so it can be checked
    // without a window or a store.
    scheduleQuery query;
    query.mode = mode;
    query.show = filterOn(show);
    query.hideAired = hideAired;
    QCOMPARE(emptyScheduleNote::textFor(subscribed, query), text);
}

// An ended show stays in Aired/Unaired with its last episode; the shows left
// out are named in the empty schedule, with why.
void tst_windowKeys::endedShowsInAiredUnaired()
{
    start(true);
    showActive();
    const windowParts &ui = window->parts();
    // Writes past the window, under the updater's lock, which is let go when the lambda returns.
    // The 2 is Beta's id, as the second row inserted by the fixture.
    const auto setBetaStatus = [this](const QString &status) {
        QMutexLocker lock(&window->updater()->dbLock);
        QSqlQuery q(window->updater()->database());
        q.prepare(u"update show set status = ? where subscription_id = 2"_s);
        q.addBindValue(status);
        QVERIFY(q.exec());
    };
    setBetaStatus(u"Ended"_s);
    // Triggered after the status is written, since the rows are read when the mode changes.
    ui.actionAiredUnaired->trigger();
    QCOMPARE(shownShows(), QStringList { u"Beta (ended)"_s });
    // A cut Show cell keeps "(ended)" in sight; its tip has the whole text.
    const QModelIndex betaShow = ui.episodes->model()->index(0, episodeModel::showColumn);
    // Room for "Be (ended)" is less than "Beta (ended)" needs, so the cell is cut whatever the
    // font.
    ui.episodes->header()->resizeSection(
        episodeModel::showColumn, ui.episodes->fontMetrics().horizontalAdvance(u"Be (ended)"_s));
    QVERIFY(ui.episodes->cellCut(betaShow));
    QCOMPARE(ui.episodes->cellTip(betaShow), u"Beta (ended)"_s);
    // Taken by row number, because rowOf() compares the whole text and "Beta" is not equal to
    // "Beta (ended)".
    const QModelIndex beta = ui.episodes->model()->index(0, episodeModel::titleColumn);
    QCOMPARE(beta.data().toString(), u"Start"_s);
    // Below the rows, the shows left out.
    QVERIFY(ui.emptyNote->isVisible());
    QCOMPARE(ui.emptyNote->text(), u"Left out, with nothing to come: Alpha.\nLeft out, without episodes: Gamma."_s);
    // With rows present the note must start under the last one and not cover it. With a single row
    // that is the bottom of Beta's.
    QVERIFY(ui.emptyNote->geometry().top() > ui.episodes->visualRect(beta).bottom());
    // The name still names the show wherever it is used as one.
    std::unique_ptr<QMenu> menu(ui.rowActions->menuFor(beta, window.get()));
    QVERIFY(entry(menu.get(), u"Remove Beta…"_s));
    QVERIFY(entry(menu.get(), u"Show Only Beta"_s));
    // A click on the show cell filters by that show. The filter must hold the plain name, without
    // the "(ended)" that the cell displays.
    ui.episodes->indexClicked(beta.siblingAtColumn(episodeModel::showColumn));
    QCOMPARE(ui.showFilter->chosen(), std::optional<QString>(u"Beta"_s));

    // No longer ended and without a future episode, Beta now joins Alpha among the shows left out.
    setBetaStatus(QString());
    ui.actionAll->trigger();
    // The click above left the filter on Beta. It is put back to the first entry, with activated()
    // emitted by hand, so that the other shows are considered again.
    ui.showFilter->setCurrentIndex(0);
    emit ui.showFilter->activated(0);
    ui.actionAiredUnaired->trigger();
    QCOMPARE(ui.episodes->model()->rowCount(), 0);
    QVERIFY(ui.emptyNote->isVisible());
    // With no rows the text of the mode comes first, and the lines on the shows left out follow
    // it.
    QCOMPARE(ui.emptyNote->text(),
        u"No episodes to show.\nLeft out, with nothing to come: Alpha, Beta.\nLeft out, without episodes: Gamma."_s);
}

void tst_windowKeys::emptySchedule()
{
    {
        // The first of two windows in this test, on an empty store. The block keeps `note` from
        // being used after its window is gone.
        start(false);
        showActive();
        const emptyScheduleNote *note = window->parts().emptyNote;
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), u"No shows yet.\nAdd one with Subscriptions > Add… (Ctrl+N)."_s);
        // Plain text keeps the ">" in the menu path and any markup in a show's name from being
        // read as HTML.
        QCOMPARE(note->textFormat(), Qt::PlainText);
        // A screen reader hears it.
        QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(const_cast<emptyScheduleNote *>(note));
        QVERIFY(heard);
        QCOMPARE(heard->text(QAccessible::Name), note->text());
        // Done by hand because QtTest calls these two only between tests: the old window and home
        // must go before start() makes new ones.
        cleanup();
        init();
    }
    start(true);
    showActive();
    const windowParts &ui = window->parts();
    // Week mode: the fixture's episodes are long past.
    QCOMPARE(ui.episodes->model()->rowCount(), 0);
    QVERIFY(ui.emptyNote->isVisible());
    QCOMPARE(ui.emptyNote->text(), u"No episodes in this period."_s);
    // Without rows the note fills the whole area of the schedule.
    QCOMPARE(ui.emptyNote->geometry(), ui.episodes->viewport()->rect());
    ui.actionAll->trigger();
    QCOMPARE(ui.episodes->model()->rowCount(), 2);
    QVERIFY(!ui.emptyNote->isVisible());
    // Back to Week: the note must return after rows have been shown, not just appear at the start.
    ui.actionWeek->trigger();
    QVERIFY(ui.emptyNote->isVisible());
}

void tst_windowKeys::updateNowWithNothing()
{
    start(false);
    // Set up before the action, so that a cycle started at once would be counted.
    QSignalSpy cycles(window->updater(), &guideUpdater::cycleStarted);
    window->parts().updateNowAction->trigger();
    // With nothing subscribed there is no question to ask: one message is all the user gets, and
    // no cycle starts.
    QCOMPARE(questions, QStringList());
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith(u"Update Now: There is nothing to update"_s), qPrintable(messages.first()));
    QCOMPARE(cycles.count(), 0);
}

void tst_windowKeys::seasonSaysWhy()
{
    start(true);
    const windowParts &ui = window->parts();
    QVERIFY(!ui.actionSeason->isEnabled());
    QVERIFY2(ui.actionSeason->toolTip().contains(u"Choose a show"_s), qPrintable(ui.actionSeason->toolTip()));
    const int alpha = ui.showFilter->findText(u"Alpha"_s);
    // Chosen as by a user, with activated() emitted by hand; this is what enables Season and
    // changes its tip from the reason to the description.
    ui.showFilter->setCurrentIndex(alpha);
    emit ui.showFilter->activated(alpha);
    QVERIFY(ui.actionSeason->isEnabled());
    QCOMPARE(ui.actionSeason->toolTip(), u"<b>Season</b><p>Browse episodes by TV season."_s);
}

void tst_windowKeys::rowMenuEntries()
{
    start(true);
    const windowParts &ui = window->parts();
    ui.actionAll->trigger();
    std::unique_ptr<QMenu> menu(ui.rowActions->menuFor(rowOf(u"Beta"_s), window.get()));
    QVERIFY(menu);
    // The tab in the first entry divides its text from the key, which a menu shows in its right
    // column.
    QCOMPARE(entries(menu.get()),
        (QStringList { u"Mark &Watched\tSpace"_s, u"Mark Watched &Up to Here"_s, u"Mark &Season Watched"_s, u"-"_s,
            u"Show Only Beta"_s, u"Show Only Fox"_s, u"-"_s, u"Time Zone of Fox…"_s, u"Adjust Air Time of Beta…"_s,
            u"-"_s, u"Remove Beta…"_s }));
    // A click below the last row gives an invalid index, for which there is no menu at all.
    QVERIFY(!ui.rowActions->menuFor(QModelIndex(), window.get()));

    // A filter that is on already is not offered again.
    entry(menu.get(), u"Show Only Fox"_s)->trigger();
    // The menu is built anew because an entry's state belongs to the filters at the time it was
    // made. The new one is complete before reset() deletes the old.
    menu.reset(ui.rowActions->menuFor(rowOf(u"Beta"_s), window.get()));
    QVERIFY(entry(menu.get(), u"Show Only Beta"_s)->isEnabled());
    QVERIFY(!entry(menu.get(), u"Show Only Fox"_s)->isEnabled());

    // A name from outside is cut to one line, and its "&" is a letter.
    const QString longName = u"R&D "_s + QString(300, u'x');
    {
        // The block ends the lock before refresh() reads the store again.
        QMutexLocker lock(&window->updater()->dbLock);
        QSqlQuery q(window->updater()->database());
        q.prepare(u"update subscription set name = ? where name = 'Beta'"_s);
        q.addBindValue(longName);
        QVERIFY(q.exec());
    }
    ui.navigation->refresh();
    menu.reset(ui.rowActions->menuFor(rowOf(longName), window.get()));
    QVERIFY(menu);
    // Entry 4 follows the three "Mark" entries and a separator, and "Show Only " is 10 characters
    // long, so mid(10) leaves the name.
    const QString shownName = menu->actions().at(4)->text().mid(10);
    // In a menu text a single "&" marks a mnemonic, so it must be doubled to appear as a letter.
    QVERIFY2(shownName.startsWith(u"R&&D xxx"_s), qPrintable(shownName));
    // The one above the limit is for the second "&", which is added to the text but not seen.
    QVERIFY2(shownName.size() <= showNames::lineLength + 1, qPrintable(shownName));
    // The closing "…" says that a question follows and comes on top of the name, which is cut in
    // the same way in both entries.
    QCOMPARE(menu->actions().last()->text(), u"Remove "_s + shownName + u"…"_s);
}

void tst_windowKeys::rowMenuActs()
{
    start(true);
    const windowParts &ui = window->parts();
    ui.actionAll->trigger();
    QCOMPARE(shownShows(), (QStringList { u"Alpha"_s, u"Beta"_s }));

    std::unique_ptr<QMenu> menu(ui.rowActions->menuFor(rowOf(u"Beta"_s), window.get()));
    // Of the show list this leaves two entries, All and Beta, as Alpha is on NBC. The same menu is
    // used for the rest of the test, although the schedule is read anew beneath it.
    entry(menu.get(), u"Show Only Fox"_s)->trigger();
    QCOMPARE(ui.networkFilter->currentText(), u"Fox"_s);
    // As when chosen in the box: the show list narrows to the network's shows.
    QCOMPARE(ui.showFilter->count(), 2);
    QCOMPARE(shownShows(), QStringList { u"Beta"_s });

    entry(menu.get(), u"Show Only Beta"_s)->trigger();
    QCOMPARE(ui.showFilter->currentText(), u"Beta"_s);
    QCOMPARE(shownShows(), QStringList { u"Beta"_s });

    entry(menu.get(), u"Time Zone of Fox…"_s)->trigger();
    const QList<tzedit *> zoneDialogs = window->findChildren<tzedit *>();
    QCOMPARE(zoneDialogs.size(), 1);
    QCOMPARE(zoneDialogs.first()->networkName, u"Fox"_s);
    // Country, zone and name come from the fixture, so Toronto shows that the dialog was opened
    // for Fox and not for NBC.
    QCOMPARE(zoneDialogs.first()->currentZone, u"America/Toronto"_s);
    zoneDialogs.first()->close();

    entry(menu.get(), u"Adjust Air Time of Beta…"_s)->trigger();
    const QList<offsetedit *> offsetDialogs = window->findChildren<offsetedit *>();
    QCOMPARE(offsetDialogs.size(), 1);
    QCOMPARE(offsetDialogs.first()->showName, u"Beta"_s);
    offsetDialogs.first()->close();

    // Removal asks first; No keeps the show.
    entry(menu.get(), u"Remove Beta…"_s)->trigger();
    QCOMPARE(questions, QStringList { u"Remove Subscription: Remove \"Beta\"?"_s });
    QCOMPARE(subscriptions(), (QStringList { u"Alpha"_s, u"Beta"_s, u"Gamma"_s }));
    // The handler returns the member's present value, so the same entry now goes through with the
    // removal.
    answer = QMessageBox::Yes;
    entry(menu.get(), u"Remove Beta…"_s)->trigger();
    QCOMPARE(subscriptions(), (QStringList { u"Alpha"_s, u"Gamma"_s }));
    // The filter was on Beta, which no longer exists, so it must fall back to All instead of
    // leaving an empty schedule.
    QCOMPARE(ui.showFilter->currentText(), u"All"_s);
}

void tst_windowKeys::rowMenuOpens_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("right-click") << u"mouse"_s;
    QTest::newRow("Menu key") << u"keyboard"_s;
    QTest::newRow("Shift+F10") << u"shift+f10"_s;
}

void tst_windowKeys::rowMenuOpens()
{
    QFETCH(QString, how);

    start(true);
    showActive();
    const windowParts &ui = window->parts();
    ui.actionAll->trigger();
    const QModelIndex beta = rowOf(u"Beta"_s);
    const QModelIndex alpha = rowOf(u"Alpha"_s);
    QVERIFY(beta.isValid() && alpha.isValid());
    ui.episodes->setFocus();
    // The current row is Alpha while the mouse points at Beta, so the two ways to ask must lead to
    // different menus.
    ui.episodes->setCurrentIndex(alpha);
    if (how == u"mouse"_s) {
        const QPoint at = ui.episodes->visualRect(beta).center();
        // visualRect() is in viewport coordinates, so the event goes to the viewport with that
        // position and carries the screen position as well.
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, ui.episodes->viewport()->mapToGlobal(at));
        QApplication::sendEvent(ui.episodes->viewport(), &click);
        QVERIFY(click.isAccepted());
    } else if (how == u"keyboard"_s) {
        // A keyboard event has no useful position and goes to the view, where the focus is; the
        // row has to come from the current index.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
        QApplication::sendEvent(ui.episodes, &key);
    } else {
        QTest::keyClick(ui.episodes, Qt::Key_F10, Qt::ShiftModifier);
    }
    // The menu must be open while control is back here. A menu run with exec() would hold the
    // event call until it was closed.
    QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    // The mouse asks about the row under it; the keyboard about the current row.
    QCOMPARE(
        entries(menu).filter(u"Show Only"_s).first(), how == u"mouse"_s ? u"Show Only Beta"_s : u"Show Only Alpha"_s);
    menu->close();
    // Waits until the popup is gone, so that the next data row cannot find this one's menu.
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void tst_windowKeys::deleteKeyAsks()
{
    start(true);
    showActive();
    const windowParts &ui = window->parts();
    ui.actionAll->trigger();
    ui.episodes->setFocus();
    ui.episodes->setCurrentIndex(rowOf(u"Alpha"_s));
    // The handler answers No, so the question is asked but the subscriptions stay as they were.
    QTest::keyClick(ui.episodes, Qt::Key_Delete);
    QCOMPARE(questions, QStringList { u"Remove Subscription: Remove \"Alpha\"?"_s });
    QCOMPARE(subscriptions(), (QStringList { u"Alpha"_s, u"Beta"_s, u"Gamma"_s }));

    answer = QMessageBox::Yes;
    // Alpha must still be the current row after the No, since nothing selects it again.
    QTest::keyClick(ui.episodes, Qt::Key_Delete);
    QCOMPARE(subscriptions(), (QStringList { u"Beta"_s, u"Gamma"_s }));
    // Gamma is still subscribed but has no stored episode, so Beta alone is left in the view.
    QCOMPARE(shownShows(), QStringList { u"Beta"_s });
}

// Makes a main() with a QApplication, which the widgets need, and runs the private slots as tests.
QTEST_MAIN(tst_windowKeys)
#include "tst_windowKeys.moc"
