// SPDX-License-Identifier: GPL-3.0-or-later
// My Shows: one row per subscription, sorted by value, filtered by status and
// found by words; what a row offers, by mouse and by keyboard; and the list
// following the store while it is open.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

#include "app/desktopTray.h"
#include "app/kestro.h"
#include "browserStandIn.h"
#include "dialogs/askUser.h"
#include "dialogs/myShows.h"
#include "dialogs/myShowsModel.h"
#include "dialogs/offsetedit.h"
#include "dialogs/tzedit.h"
#include "guide/guideUpdater.h"
#include "guide/storedTimes.h"
#include "startedWindow.h"
#include "store/markTable.h"
#include "store/showTable.h"
#include "store/storeEvents.h"
#include "store/subscriptionTable.h"
#include "storeFixture.h"
#include "testSupport.h"
#include "text/showNames.h"

using namespace Qt::StringLiterals;

namespace {

// Alpha: running, 2 of 3 aired watched, next on Mon 2099-01-05, 90 minutes
// later (21:30, as the start applies the offset); Beta: ended, 10 of 12
// watched, last on Wed 2002-03-20; Gamma Café: no status word the list knows,
// next on Tue 2098-12-30, and one episode whose date is only partly known;
// Delta: subscribed, its show not stored yet. None is due for an update.
const char *const fixture[] = {
    "insert into subscription (rowid, name, lastCached, tvmaze_id, air_offset) values "
    "(1, 'Alpha', '2100-01-01T00:00:00', 101, 90), (2, 'Beta', '2100-01-01T00:00:00', 102, null), "
    "(3, 'Gamma Caf' || char(233), '2100-01-01T00:00:00', null, null), (4, 'Delta', '2100-01-01T00:00:00', null, null)",
    "insert into network (rowid, name, country, timezone) values (1, 'NBC', 'us', 'America/New_York'), "
    "(2, 'BBC One', 'gb', 'Europe/London')",
    "insert into show (rowid, subscription_id, network_id, airtime, runtime, status, image) values "
    "(1, 1, 1, '20:00', 60, 'Running', 'https://static.tvmaze.com/a.jpg'), "
    "(2, 2, 2, '21:00', 30, 'Ended', 'https://static.tvmaze.com/b.jpg'), "
    "(3, 3, 1, '21:00', 60, 'To Be Determined', null)",
    "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
    "(1, '01x01', 'One', '', '2001-01-01', '20:00:00', '21:00:00', 3, 'true'), "
    "(1, '01x02', 'Two', '', '2001-01-08', '20:00:00', '21:00:00', 3, 'true'), "
    "(1, '01x03', 'Three', '', '2001-01-15', '20:00:00', '21:00:00', 3, 'true'), "
    "(1, '02x01', 'Back', '', '2099-01-05', '20:00:00', '21:00:00', 3, 'true'), "
    "(3, '01x01', 'Soon', '', '2098-12-30', '21:00:00', '22:00:00', 3, 'true'), "
    "(3, '01x02', 'Some day', '', '2098-01-01', '00:00:00', '00:00:00', 1, 'false')",
    "with recursive n(i) as (select 0 union all select i + 1 from n where i < 11) "
    "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) "
    "select 2, printf('01x%02d', i + 1), 'Part ' || i, '', date('2002-01-02', '+' || (7 * i) || ' days'), "
    "'21:00:00', '21:30:00', 3, 'true' from n",
    "insert into mark (subscription_id, no, watched_at) values (1, '01x01', '2001-02-01T00:00:00Z'), "
    "(1, '01x02', '2001-02-01T00:00:00Z')",
    "with recursive n(i) as (select 1 union all select i + 1 from n where i < 10) "
    "insert into mark (subscription_id, no, watched_at) select 2, printf('01x%02d', i), '2002-04-01T00:00:00Z' "
    "from n",
    // Worked out again from the marks as the store opens.
    "update episode set watched = null",
};

// The names the list shows, top to bottom.
QStringList shownNames(const myShows *list)
{
    // Rows are counted through the view's own model, so the result has the view's sort order and
    // leaves out what the filters hide. nameRole gives the whole name, where the display text may
    // be cut.
    QStringList names;
    const QAbstractItemModel *model = list->view()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, myShowsModel::nameColumn).data(myShowsModel::nameRole).toString();
    return names;
}

// The texts of the row of `name`, column by column; empty when it is not listed.
QStringList rowTexts(const myShows *list, const QString &name)
{
    // The row is found by its whole name, but the texts collected are the display texts, so a cut
    // name can still be looked up. The poster column is left out, which leaves the seven texts the
    // data tables list.
    const QAbstractItemModel *model = list->view()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, myShowsModel::nameColumn).data(myShowsModel::nameRole).toString() != name)
            continue;
        QStringList texts;
        for (int column = myShowsModel::nameColumn; column < myShowsModel::columns; ++column)
            texts << model->index(row, column).data().toString();
        return texts;
    }
    // An empty list means the row is not there. The "removed" case of followsTheStore() waits for
    // exactly this.
    return {};
}

// Makes the row of `name` the current and only selected one and gives the view the focus, so that
// key presses and row actions sent afterwards apply to it. The row must be listed under the
// present filters.
void select(myShows *list, const QString &name)
{
    const int row = shownNames(list).indexOf(name);
    // A failure here returns from this helper only. The calling test is marked as failed but runs
    // on with its old selection.
    QVERIFY2(row >= 0, qPrintable(name));
    list->view()->setFocus();
    // The current index and the selection are set in one call. Rows widens the selection from the
    // name cell to the whole row, and ClearAndSelect drops any earlier one.
    list->view()->selectionModel()->setCurrentIndex(list->view()->model()->index(row, myShowsModel::nameColumn),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace

// Runs the real window over a small store and drives the list as a user would. No state is meant
// to pass from one test to the next: home, store and window are made afresh for every data row,
// and handlers set by a test are taken away in cleanup().
class tst_myShows : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test function and, where there is a data
    // table, around each of its rows.
    void init();
    void cleanup();
    void opensFromMenuKeyAndTray();
    void rowsTellEachShow_data();
    void rowsTellEachShow();
    void everyCellAndControlIsNamed();
    void outsideTextIsCutAndPlain();
    void sortsByValue_data();
    void sortsByValue();
    void filtersByStatus_data();
    void filtersByStatus();
    void findsByWords_data();
    void findsByWords();
    void rowActions_data();
    void rowActions();
    void menuByKeyboard();
    void updateJoinsTheCycleUnderWay();
    void followsTheStore_data();
    void followsTheStore();

private:
    // Declared before the window, so that even without cleanup() the window would be destroyed
    // first and its home after it.
    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<startedWindow> window;
    // Takes the place of the web browser for https addresses once rowActions() has registered it.
    // It outlives the single test, unlike the window.
    browser pages;
    // Borrowed from the window's parts, never deleted here. It is valid from init() until
    // cleanup() resets the window.
    myShows *list = nullptr;
};

void tst_myShows::init()
{
    // The order matters: the home comes first, then the rows, and only then the window, whose
    // start works on what the store already holds.
    home = std::make_unique<temporaryHome>();
    fillStore(fixture);
    window = std::make_unique<startedWindow>(QStringList { u"-quiet"_s });
    window->openMyShows();
    list = window->parts().showList;
    // When init() fails, Qt Test skips the test function, so the tests may use `list` without
    // checking it again.
    QVERIFY(list);
    QVERIFY(QTest::qWaitForWindowExposed(list));
    // The start moves Alpha's times by its offset off this thread; the list
    // reads them again once they are stored.
    QTRY_VERIFY(window->storedTimeKeeper()->settled());
}

void tst_myShows::cleanup()
{
    // The handlers are set for the whole program, and the one from rowActions() refers to a local
    // variable of a test that has already returned. They go before the window does, so that
    // nothing asked while it closes can reach that variable.
    askUser::setQuestionHandler({});
    askUser::setMessageHandler({});
    QDesktopServices::unsetUrlHandler(u"https"_s);
    // Taken down in the reverse order of init(): first the borrowed pointer, then the window, then
    // the home it was working in.
    list = nullptr;
    window.reset();
    home.reset();
}

// The key is checked as the shortcut of the menu action. The menu action and the tray entry are
// triggered, each after the list has been closed.
void tst_myShows::opensFromMenuKeyAndTray()
{
    QAction *entry = window->parts().myShowsAction;
    QCOMPARE(entry->text(), u"My &Shows…"_s);
    QCOMPARE(entry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    const QList<QAction *> menus = window->menuBar()->actions();
    // The menu is found by its text, shortcut mark included, and must hold the very action the
    // window lists among its parts, not another with the same text.
    const auto subscriptions = std::find_if(
        menus.cbegin(), menus.cend(), [](const QAction *menu) { return menu->text() == u"&Subscriptions"_s; });
    QVERIFY(subscriptions != menus.cend());
    QVERIFY((*subscriptions)->menu()->actions().contains(entry));

    // One window, brought back by each way in.
    list->close();
    // Comparing the pointers afterwards shows that closing only put the window away. A second
    // window would fail here, and `list` would no longer be the one shown.
    entry->trigger();
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(window->parts().showList, list);
    list->close();
    // populate() is called for a day on which the fixture has no episode. The entry is looked up
    // only after that call, in the menu as it then stands.
    window->parts().tray->populate(QDate(2030, 1, 1));
    QAction *trayEntry = nullptr;
    for (QAction *action : window->parts().trayMenu->actions()) {
        if (action->text() == u"My Shows…"_s)
            trayEntry = action;
    }
    QVERIFY(trayEntry);
    trayEntry->trigger();
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(window->parts().showList, list);
}

void tst_myShows::rowsTellEachShow_data()
{
    // Seven texts are given per show, in the order rowTexts() reads the columns.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("texts"); // name, network, status, airs, watched, offset, zone
    // Alpha's airtime of 20:00 plus 90 minutes gives 21:30, and the same 90 minutes are shown as
    // +1:30. Three episodes lie in the past and two of them are marked; the one in 2099 does not
    // count as aired.
    QTest::newRow("running, with an offset")
        << u"Alpha"_s
        << QStringList { u"Alpha"_s, u"NBC (US)"_s, u"Running"_s, u"Next: Mon, Jan 05 2099 21:30"_s, u"2 of 3"_s,
               u"+1:30"_s, u"America/New York"_s };
    // Twelve weekly episodes from 2002-01-02 end 77 days later, on 2002-03-20. Marks exist for the
    // first ten. An offset that is null in the store shows as an empty cell, not as zero.
    QTest::newRow("ended: its last episode")
        << u"Beta"_s
        << QStringList { u"Beta"_s, u"BBC One (GB)"_s, u"Ended"_s, u"Last: Wed, Mar 20 2002 21:00"_s, u"10 of 12"_s,
               QString(), u"Europe/London"_s };
    // The episode on 2098-01-01 is earlier than the one shown, but its date is only partly known,
    // so it must not be taken as the next. Neither episode has aired, hence 0 of 0.
    QTest::newRow("status as the guide words it")
        << u"Gamma Café"_s
        << QStringList { u"Gamma Café"_s, u"NBC (US)"_s, u"To Be Determined"_s, u"Next: Tue, Dec 30 2098 21:00"_s,
               u"0 of 0"_s, QString(), u"America/New York"_s };
    // With no show row there is nothing to join: network, air date and zone stay empty, and the
    // status column says why. The row itself must still be listed.
    QTest::newRow("never fetched") << u"Delta"_s
                                   << QStringList { u"Delta"_s, QString(), u"Not fetched yet"_s, QString(), u"0 of 0"_s,
                                          QString(), QString() };
}

void tst_myShows::rowsTellEachShow()
{
    QFETCH(QString, name);
    QFETCH(QStringList, texts);
    // One row for each of the four subscriptions, Delta included, which a list built from stored
    // shows alone would lose.
    QCOMPARE(shownNames(list).size(), 4);
    // Retried, because Alpha's moved times reach the list through a second read that may come
    // after init() has returned.
    QTRY_COMPARE(rowTexts(list, name), texts);
}

void tst_myShows::everyCellAndControlIsNamed()
{
    // Each cell needs a text for screen readers even when its display text is empty, as in Delta's
    // network and zone columns. The message names the row and column, since an empty text would
    // tell nothing.
    const QAbstractItemModel *model = list->view()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex cell = model->index(row, column);
            QVERIFY2(!cell.data(Qt::AccessibleTextRole).toString().isEmpty(),
                qPrintable(u"row %1 column %2"_s.arg(row).arg(column)));
        }
    }
    select(list, u"Alpha"_s);
    const QModelIndex alpha = list->view()->currentIndex();
    // Alpha has an image address in the store, yet the cell reads as having no poster. An address
    // alone is not announced as a picture.
    QCOMPARE(alpha.siblingAtColumn(myShowsModel::posterColumn).data(Qt::AccessibleTextRole).toString(),
        u"No poster of Alpha"_s);
    // Spells out the "2 of 3" of the display text, which means little when heard without its
    // column.
    QCOMPARE(alpha.siblingAtColumn(myShowsModel::watchedColumn).data(Qt::AccessibleTextRole).toString(),
        u"2 of 3 aired episodes watched"_s);
    // Only controls that the keyboard can reach and that are visible within the list are checked.
    for (QWidget *control : list->findChildren<QWidget *>()) {
        if (!control->isVisibleTo(list) || control->focusPolicy() == Qt::NoFocus)
            continue;
        // A button is announced by its own text, so that stands in for an accessible name. A find
        // field has a text as well, but it is empty at this point, so the field has to carry a
        // name of its own.
        const QString name = control->accessibleName().isEmpty()
            ? static_cast<QString>(control->property("text").toString())
            : control->accessibleName();
        // Widgets sitting directly inside a scroll area, such as its viewport, are excused; the
        // view around them is checked in its own right.
        QVERIFY2(!name.isEmpty() || qobject_cast<QAbstractScrollArea *>(control->parentWidget()),
            control->metaObject()->className());
    }
}

void tst_myShows::outsideTextIsCutAndPlain()
{
    {
        // The lock covers the writes only. The braces release it before the signal below makes the
        // list read the store again.
        QMutexLocker lock(&window->updater()->dbLock);
        QSqlDatabase db = window->updater()->database();
        QSqlQuery q(db);
        // SQLite's printf repeats the character 300 times, so with its tag the name is 303
        // characters long. Row 4 is Delta; the network and the show changed next are Beta's.
        QVERIFY(q.exec(u"update subscription set name = '<b>' || printf('%.300c', 'n') where rowid = 4"_s));
        QVERIFY(q.exec(u"update network set name = printf('%.300c', 'w') where rowid = 2"_s));
        QVERIFY(q.exec(u"update show set status = '<i>' || printf('%.300c', 's') where rowid = 2"_s));
    }
    // Writing by plain SQL tells nobody, so a signal has to be sent by hand. Nothing was removed;
    // this one serves to make the list read its rows again.
    emit window->updater()->storeChanges().subscriptionsRemoved();
    const QString name = u"<b>"_s + QString(300, u'n');
    QTRY_VERIFY(shownNames(list).contains(name));
    const QStringList cut = rowTexts(list, name);
    // The ellipsis counts towards the limit: the cut text is exactly lineLength long, not one
    // more. The leading tag stays as ordinary characters instead of being stripped or rendered.
    QCOMPARE(cut.first().size(), showNames::lineLength);
    QVERIFY(cut.first().startsWith(u"<b>nnn"_s) && cut.first().endsWith(u"…"_s));
    const QStringList beta = rowTexts(list, u"Beta"_s);
    // The network's name is cut before the country is added: 79 letters, the ellipsis, then "
    // (GB)". Cutting the joined text instead would lose the country.
    QCOMPARE(beta.at(1), QString(QString(79, u'w') + u"… (GB)"_s));
    QCOMPARE(beta.at(2).size(), showNames::lineLength);
    // The whole name, within its bound, is a tool tip away.
    const QAbstractItemModel *model = list->view()->model();
    // The row is looked up again by the whole name, because the new name may have moved the show
    // to another place in the sort order.
    const QModelIndex cell = model->index(shownNames(list).indexOf(name), myShowsModel::nameColumn);
    QCOMPARE(cell.data(Qt::ToolTipRole).toString().size(), showNames::maxLength);
}

void tst_myShows::sortsByValue_data()
{
    // By poster, the two shows without an image address come before the two that have one.
    QTest::addColumn<int>("column");
    // Delta has neither network nor zone and comes first in those columns, but it comes last by
    // air date, where a show without a date follows all dated ones.
    QTest::addColumn<QStringList>("ascending");
    // Equal values keep the order by name.
    QTest::newRow("poster") << int(myShowsModel::posterColumn)
                            << QStringList { u"Delta"_s, u"Gamma Café"_s, u"Alpha"_s, u"Beta"_s };
    QTest::newRow("name") << int(myShowsModel::nameColumn)
                          << QStringList { u"Alpha"_s, u"Beta"_s, u"Delta"_s, u"Gamma Café"_s };
    // Delta has no network, BBC One comes before NBC, and the two NBC shows tie, which puts Alpha
    // ahead of Gamma Café.
    QTest::newRow("network") << int(myShowsModel::networkColumn)
                             << QStringList { u"Delta"_s, u"Beta"_s, u"Alpha"_s, u"Gamma Café"_s };
    QTest::newRow("status: running, ended, the rest")
        << int(myShowsModel::statusColumn) << QStringList { u"Alpha"_s, u"Beta"_s, u"Delta"_s, u"Gamma Café"_s };
    // By text, Mon 2099 would come before Tue 2098.
    QTest::newRow("next or last, by date")
        << int(myShowsModel::airsColumn) << QStringList { u"Beta"_s, u"Gamma Café"_s, u"Alpha"_s, u"Delta"_s };
    // By text, "10 of 12" would come before "2 of 3".
    QTest::newRow("watched, by count") << int(myShowsModel::watchedColumn)
                                       << QStringList { u"Delta"_s, u"Gamma Café"_s, u"Alpha"_s, u"Beta"_s };
    // Three shows have no offset and tie, so they stand by name ahead of Alpha with its 90
    // minutes.
    QTest::newRow("offset") << int(myShowsModel::offsetColumn)
                            << QStringList { u"Beta"_s, u"Delta"_s, u"Gamma Café"_s, u"Alpha"_s };
    QTest::newRow("zone") << int(myShowsModel::zoneColumn)
                          << QStringList { u"Delta"_s, u"Alpha"_s, u"Gamma Café"_s, u"Beta"_s };
}

void tst_myShows::sortsByValue()
{
    // Each column is sorted up and then down on the same view, so the second order also has to
    // replace the first.
    QFETCH(int, column);
    QFETCH(QStringList, ascending);
    // As a click on the header sorts.
    list->view()->sortByColumn(column, Qt::AscendingOrder);
    QCOMPARE(shownNames(list), ascending);
    list->view()->sortByColumn(column, Qt::DescendingOrder);
    const QStringList descending = shownNames(list);
    // Only these two columns hold four different values, so only there is the descending order the
    // exact reverse. In the others ties are ordered by name: by watched count, for example, Delta
    // and Gamma Café both stand at 0 of 0.
    if (column == myShowsModel::nameColumn || column == myShowsModel::airsColumn)
        QCOMPARE(descending, QStringList(ascending.crbegin(), ascending.crend()));
}

void tst_myShows::filtersByStatus_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("All") << u"All"_s << QStringList { u"Alpha"_s, u"Beta"_s, u"Delta"_s, u"Gamma Café"_s };
    QTest::newRow("Running") << u"Running"_s << QStringList { u"Alpha"_s };
    QTest::newRow("Ended") << u"Ended"_s << QStringList { u"Beta"_s };
    // "Other" gathers what is neither running nor ended, so that each show can be found under one
    // of the three entries besides "All".
    QTest::newRow("Other: undecided and not fetched") << u"Other"_s << QStringList { u"Delta"_s, u"Gamma Café"_s };
}

void tst_myShows::filtersByStatus()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, names);
    QComboBox *box = list->statusFilter();
    QCOMPARE(box->count(), 4);
    // findText() gives -1 for a text that is not in the box, which would clear the choice instead
    // of filtering, so the entries must match the box exactly.
    box->setCurrentIndex(box->findText(entry));
    QCOMPARE(shownNames(list), names);
}

void tst_myShows::findsByWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("names");
    // Matching starts anywhere from three letters or fewer, without asking for a whole word; "alp"
    // already finds Alpha.
    QTest::newRow("part of a name") << u"alp"_s << u"All"_s << QStringList { u"Alpha"_s };
    // Upper case and the plain E must both match the "é" of Café, so case and accents are levelled
    // before comparing.
    QTest::newRow("any case, no accent") << u"CAFE"_s << u"All"_s << QStringList { u"Gamma Café"_s };
    QTest::newRow("a network") << u"nbc"_s << u"All"_s << QStringList { u"Alpha"_s, u"Gamma Café"_s };
    // "one" is found in the network BBC One and "beta" in the name. The words may thus match in
    // different columns and in another order than the row shows them.
    QTest::newRow("every word, anywhere") << u"one beta"_s << u"All"_s << QStringList { u"Beta"_s };
    // "nbc" alone finds Alpha and Gamma Café; the status then takes Alpha away. A row has to pass
    // both filters.
    QTest::newRow("within the status") << u"nbc"_s << u"Other"_s << QStringList { u"Gamma Café"_s };
    QTest::newRow("nothing") << u"zzz"_s << u"All"_s << QStringList {};
    // Two spaces hold no word to look for, so they must act like an empty field and not as text to
    // be matched.
    QTest::newRow("blank finds all") << u"  "_s << u"All"_s
                                     << QStringList { u"Alpha"_s, u"Beta"_s, u"Delta"_s, u"Gamma Café"_s };
}

void tst_myShows::findsByWords()
{
    QFETCH(QString, text);
    QFETCH(QString, status);
    QFETCH(QStringList, names);
    // The status is set first and the words are typed after it, so typing must narrow the status
    // filter and not replace it.
    list->statusFilter()->setCurrentIndex(list->statusFilter()->findText(status));
    // Typed key by key, so the filter is applied to every stage of the text and has to end up
    // right for the last one.
    QTest::keyClicks(list->findField(), text);
    QCOMPARE(shownNames(list), names);
}

// Six actions, each tried two ways, give twelve rows. Each show is picked for what its action
// needs: Beta has a TVmaze number and a network of its own.
void tst_myShows::rowActions_data()
{
    QTest::addColumn<QString>("action"); // its text
    QTest::addColumn<QKeySequence>("key"); // pressed on the list; empty: the action chosen
    QTest::addColumn<QString>("show");
    for (const char *way : { "menu", "key" }) {
        // The view compares the characters. A plain == on two `const char *` would compare
        // addresses.
        const bool byKey = QByteArrayView(way) == "key";
        // For the "menu" way the key is dropped, and the empty sequence tells rowActions() to
        // trigger the action itself. The texts hold "…", so they are read as UTF-8.
        auto row = [&](const char *action, QKeySequence key, const char *show) {
            QTest::addRow("%s %s", action, way)
                << QString::fromUtf8(action) << (byKey ? key : QKeySequence()) << QString::fromUtf8(show);
        };
        row("Show in &Schedule", QKeySequence(Qt::Key_Return), "Beta");
        row("Adjust &Air Time…", QKeySequence(Qt::ALT | Qt::Key_A), "Alpha");
        row("Time &Zone…", QKeySequence(Qt::ALT | Qt::Key_Z), "Beta");
        row("&Update Now", QKeySequence(Qt::Key_F5), "Alpha");
        row("Open TVmaze &Page", QKeySequence(Qt::ALT | Qt::Key_P), "Beta");
        row("&Remove…", QKeySequence(Qt::Key_Delete), "Alpha");
    }
}

// Sets up listeners for everything an action could set off, carries out one action, checks its own
// effect, and finally checks that the other listeners heard nothing.
void tst_myShows::rowActions()
{
    QFETCH(QString, action);
    QFETCH(QKeySequence, key);
    QFETCH(QString, show);
    QDesktopServices::setUrlHandler(u"https"_s, &pages, "open");
    // `pages` is a member of the test object and keeps what earlier rows opened, so it is emptied
    // before each run.
    pages.opened.clear();
    QStringList asked;
    askUser::setQuestionHandler([this, &asked](QWidget *parent, const QString &, const QString &text) {
        // Over the list, which may be up while the window is in the tray.
        if (parent == list)
            asked << text;
        // Answering yes lets the removal go through. A question put over any other window is not
        // recorded, so the check on `asked` would then fail.
        return QMessageBox::Yes;
    });
    // The spy has to exist before the action, since a cycle may start within the trigger or the
    // key press.
    QSignalSpy cycles(window->updater(), &guideUpdater::cycleStarted);
    // Qt delivers shortcuts only in the active window, so without this wait the key rows could
    // press into nothing.
    list->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(list));
    select(list, show);

    if (key.isEmpty()) {
        const QList<QAction *> actions = list->rowActions();
        // Actions are matched by their full text, "&" included, and the result is checked before
        // it is dereferenced.
        const auto chosen = std::find_if(
            actions.cbegin(), actions.cend(), [&action](const QAction *a) { return a->text() == action; });
        QVERIFY(chosen != actions.cend());
        (*chosen)->trigger();
    } else {
        // A button's mnemonic clicks it a moment later, as it shows the press.
        QTest::keyClick(list->view(), key[0].key(), key[0].keyboardModifiers());
    }
    QCoreApplication::processEvents();

    if (action == u"Show in &Schedule"_s) {
        QCOMPARE(window->currentQuery().show, show);
        QVERIFY(window->isVisible());
    } else if (action == u"Adjust &Air Time…"_s) {
        offsetedit *dialog = nullptr;
        // The assignment sits inside the retried condition, so the search is repeated until the
        // dialog exists. findChild() looks through all levels, which is how it gets from the
        // window to a dialog whose parent is the list.
        QTRY_VERIFY((dialog = window->findChild<offsetedit *>()));
        QCOMPARE(dialog->showName, show);
        QCOMPARE(dialog->parentWidget(), list);
        dialog->reject();
    } else if (action == u"Time &Zone…"_s) {
        tzedit *dialog = nullptr;
        QTRY_VERIFY((dialog = window->findChild<tzedit *>()));
        // The zone belongs to the network, not to the show: for Beta the dialog must name BBC One.
        QCOMPARE(dialog->networkName, u"BBC One"_s);
        QCOMPARE(dialog->parentWidget(), list);
        dialog->reject();
    } else if (action == u"&Update Now"_s) {
        // Exactly one cycle, already started once the pending events have run.
        QCOMPARE(cycles.size(), 1);
        QMutexLocker lock(&window->updater()->dbLock);
        // The fixture's date in 2100 means not due. The early date in its place is what marks the
        // show as due for an update.
        QCOMPARE(queryRows(window->updater()->database(),
                     u"select lastCached from subscription where name = '%1'"_s.arg(show)),
            QStringList { u"1900-01-01"_s });
    } else if (action == u"Open TVmaze &Page"_s) {
        // 102 is Beta's tvmaze_id in the fixture, not its row number, which is 2.
        QTRY_COMPARE(pages.opened, QList<QUrl> { QUrl(u"https://www.tvmaze.com/shows/102"_s) });
    } else if (action == u"&Remove…"_s) {
        // Asked once, over the list, and with the name in the text. The row then has to go by
        // itself while the other three stay.
        QCOMPARE(asked, QStringList { u"Remove \"%1\"?"_s.arg(show) });
        QTRY_VERIFY(!shownNames(list).contains(show));
        QCOMPARE(shownNames(list).size(), 3);
    } else {
        // An action text in the data table that fits no branch would otherwise pass with nothing
        // checked.
        QFAIL("no such action");
    }
    // Nothing else was done on the way.
    if (action != u"&Remove…"_s)
        QVERIFY(asked.isEmpty());
    if (action != u"&Update Now"_s)
        QCOMPARE(cycles.size(), 0);
    if (action != u"Open TVmaze &Page"_s)
        QVERIFY(pages.opened.isEmpty());
}

void tst_myShows::menuByKeyboard()
{
    // Delta is chosen because it has no show row, which is the case where some actions have
    // nothing to work on.
    select(list, u"Delta"_s);
    QTest::keyClick(list->view(), Qt::Key_F10, Qt::ShiftModifier);
    QMenu *menu = nullptr;
    // The test goes on while the menu is open, so the key press must return without waiting for a
    // choice.
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QStringList entries;
    QStringList enabled;
    for (QAction *entry : menu->actions()) {
        if (entry->isSeparator())
            continue;
        // Entries that do not apply are greyed out, not left out, so all six are expected here and
        // only four as enabled. The air time offset is kept with the subscription, so it can be
        // set before the show is fetched.
        entries << entry->text();
        if (entry->isEnabled())
            enabled << entry->text();
    }
    QCOMPARE(entries,
        QStringList({ u"Show in &Schedule"_s, u"Adjust &Air Time…"_s, u"Time &Zone…"_s, u"&Update Now"_s,
            u"Open TVmaze &Page"_s, u"&Remove…"_s }));
    // Not fetched yet: no network to give a zone, no page at TVmaze.
    QCOMPARE(enabled, QStringList({ u"Show in &Schedule"_s, u"Adjust &Air Time…"_s, u"&Update Now"_s, u"&Remove…"_s }));
    menu->close();

    // No row, no menu.
    list->findField()->setText(u"zzz"_s);
    // Delta was selected until the filter hid it. A hidden row must not keep its menu, or an
    // action could reach a show that is not on screen.
    QVERIFY(!list->menuForSelected(list));
}

void tst_myShows::updateJoinsTheCycleUnderWay()
{
    // Delta's cycle is under way until its request has been answered.
    guideUpdater *updater = window->updater();
    {
        QMutexLocker lock(&updater->dbLock);
        // 4 is Delta's row number. The other subscriptions are dated 2100, so Delta is the only
        // one due and the cycle holds nothing else.
        QVERIFY(subscriptionTable::markStale(updater->database(), 4));
    }
    updater->recacheAll(false, false);
    QVERIFY(updater->cycleInProgress());
    QStringList joined;
    // Connected after Delta's cycle has begun, so that only what is added from here on is
    // collected.
    connect(updater, &guideUpdater::cycleJoined, this,
        [&joined](const QDateTime &, const QVector<subscriptionTable::subscriptionRef> &shows) {
            for (const subscriptionTable::subscriptionRef &show : shows)
                joined << show.name;
        });
    // Made after the first cycle started, so any count above zero would mean that F5 opened a
    // second one.
    QSignalSpy started(updater, &guideUpdater::cycleStarted);
    select(list, u"Alpha"_s);
    QTest::keyClick(list->view(), Qt::Key_F5);
    QCOMPARE(started.size(), 0);
    QCOMPARE(joined, QStringList { u"Alpha"_s });
    // Asked for again while its chain runs: nothing more.
    QTest::keyClick(list->view(), Qt::Key_F5);
    QCOMPARE(joined, QStringList { u"Alpha"_s });
    // Whatever is still under way is stopped here, before cleanup() takes the window down.
    updater->abortAll();
}

void tst_myShows::followsTheStore_data()
{
    // A keyword that followsTheStore() turns into one write to the store and the signal that goes
    // with it.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("show");
    QTest::addColumn<QStringList>("texts"); // empty: no longer listed
    // Echo is only subscribed, so its row reads like Delta's.
    QTest::newRow("added") << u"add"_s << u"Echo"_s
                           << QStringList { u"Echo"_s, QString(), u"Not fetched yet"_s, QString(), u"0 of 0"_s,
                                  QString(), QString() };
    QTest::newRow("removed") << u"remove"_s << u"Beta"_s << QStringList {};
    // With the episode of 2099 gone, the column falls back from the next episode to the last,
    // 01x03. Its time is 21:30 because the offset had already been applied to it.
    QTest::newRow("updated: ended now") << u"update"_s << u"Alpha"_s
                                        << QStringList { u"Alpha"_s, u"NBC (US)"_s, u"Ended"_s,
                                               u"Last: Mon, Jan 15 2001 21:30"_s, u"2 of 3"_s, u"+1:30"_s,
                                               u"America/New York"_s };
    QTest::newRow("marked") << u"marks"_s << u"Alpha"_s
                            << QStringList { u"Alpha"_s, u"NBC (US)"_s, u"Running"_s, u"Next: Mon, Jan 05 2099 21:30"_s,
                                   u"3 of 3"_s, u"+1:30"_s, u"America/New York"_s };
    // Only the zone differs from Beta's row before. The time stays at 21:00: the new zone does not
    // move the stored episodes here.
    QTest::newRow("network's zone") << u"zone"_s << u"Beta"_s
                                    << QStringList { u"Beta"_s, u"BBC One (GB)"_s, u"Ended"_s,
                                           u"Last: Wed, Mar 20 2002 21:00"_s, u"10 of 12"_s, QString(),
                                           u"Europe/Dublin"_s };
}

void tst_myShows::followsTheStore()
{
    QFETCH(QString, change);
    QFETCH(QString, show);
    QFETCH(QStringList, texts);
    // Gamma Café is touched by none of the changes, but its row moves: it stands fourth, fifth
    // once Echo is added, and third once Beta is removed. The choice must therefore follow the
    // show and not the row number.
    select(list, u"Gamma Café"_s);
    guideUpdater *updater = window->updater();
    storeEvents &events = updater->storeChanges();
    {
        // Held for the writes and released at the closing brace, before the signal is sent.
        QMutexLocker lock(&updater->dbLock);
        QSqlDatabase db = updater->database();
        if (change == u"add"_s) {
            QVERIFY(subscriptionTable::addSubscription(db, show));
        } else if (change == u"remove"_s) {
            QVERIFY(subscriptionTable::removeSubscription(db, show));
        } else if (change == u"update"_s) {
            // Show 1 is Alpha's. The status alone would leave its 2099 episode as the next one, so
            // that is deleted as well.
            showTable::recordStatus(db, 1, u"Ended"_s);
            QSqlQuery(db).exec(u"delete from episode where show_id = 1 and date > '2050-01-01'"_s);
        } else if (change == u"marks"_s) {
            // 01x03 is the one aired episode of Alpha without a mark, so this takes the count from
            // 2 to 3 of 3.
            QVERIFY(!markTable::setWatched(db, { { show, 0, std::nullopt, u"01x03"_s } }, true,
                QDateTime(QDate(2001, 3, 1), QTime(0, 0), Qt::UTC)));
        } else if (change == u"zone"_s) {
            // The zone is set by the network's name. Only Beta is on BBC One, so the other rows
            // keep theirs.
            QVERIFY(showTable::assignNetworkZone(db, u"BBC One"_s, u"Europe/Dublin"_s));
        }
    }
    // The writes above went straight to the tables, so the test announces them itself, after they
    // are done. Each kind of change has its own signal, and the list has to answer all of them.
    // The 1 stands for Alpha, whose subscription and show share that number.
    if (change == u"add"_s)
        emit events.subscriptionsAdded();
    else if (change == u"remove"_s)
        emit events.subscriptionsRemoved();
    else if (change == u"update"_s)
        emit events.episodesChanged(1);
    else if (change == u"marks"_s)
        emit events.marksChanged(1);
    else
        emit events.networksChanged();

    // Retried, since the list may read the store some time after the signal. For the removed show
    // both sides are empty lists.
    QTRY_COMPARE(rowTexts(list, show), texts);
    // The chosen row stays chosen.
    QCOMPARE(list->view()->currentIndex().data(myShowsModel::nameRole).toString(), u"Gamma Café"_s);
}

QTEST_MAIN(tst_myShows)
#include "tst_myShows.moc"
