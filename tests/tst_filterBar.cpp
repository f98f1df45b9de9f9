// SPDX-License-Identifier: GPL-3.0-or-later
// The filter bar: the network and show boxes, their sorting with "All" first,
// updateCombos and the two link labels.
#include <QAbstractItemModelTester>
#include <QCalendarWidget>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QToolBar>
#include <QtTest>

#include <memory>

#include "app/kestro.h"
#include "guide/guideUpdater.h"
#include "schedule/cmbSortFilterProxyModel.h"
#include "schedule/datePicker.h"
#include "schedule/filterBox.h"
#include "schedule/filterQLabel.h"
#include "schedule/layoutFilter.h"
#include "schedule/treeViewEpisodes.h"
#include "startedWindow.h"
#include "storeFixture.h"
#include "testSupport.h"

namespace {

// "ABC" and "abc news" differ from "All" and each other only in case; "Zed"
// has a show without episodes.
const char *const fixture[] = {
    "insert into subscription (name, lastCached) values ('Lost', strftime('%Y-%m-%dT%H:%M:%S', 'now')), "
    "('lost girl', strftime('%Y-%m-%dT%H:%M:%S', 'now')), ('Castle', strftime('%Y-%m-%dT%H:%M:%S', 'now')), "
    "('Bones', strftime('%Y-%m-%dT%H:%M:%S', 'now'))",
    "insert into network (name, country, timezone) values ('ABC', 'us', 'America/New_York'), "
    "('abc news', 'us', 'America/New_York'), ('Zed', 'uk', 'Europe/London')",
    "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60), "
    "(2, 2, '21:00', 60), (3, 1, '22:00', 60), (4, 3, '20:00', 60)",
    "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
    "(1, '01x01', 'Pilot', '', '2011-01-03', '20:00:00', '21:00:00', 3, 'true'), "
    "(2, '01x01', 'Fae', '', '2011-01-04', '21:00:00', '22:00:00', 3, 'true'), "
    "(3, '01x01', 'Flowers', '', '2011-01-05', '22:00:00', '23:00:00', 3, 'true')",
};

// Collects the box's entries from row 0 down, so a comparison checks the order and the label as
// well as the names.
QStringList entriesOf(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

// Each test runs against a new store and a newly started window, built by init and torn down by
// cleanup. That is why the tests can write ids as plain numbers: the fixture uses subscriptions
// and shows 1 to 4 and networks 1 to 3, so the first rows a test adds are subscription 5, show 5
// and network 4.
class tst_filterBar : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lessThan_data();
    void lessThan();
    void allStaysFirst();
    void entriesNamedAll();
    void choosingNetworkNarrowsShows();
    void updateKeepsSelection();
    void orphanedNetworkLeaves();
    void showLinkWithAllDoesNothing();
    void networkLinkResets();
    void linkLooksLikeLabel();
    void linkHasNoMenu();
    void layoutOfTheBar();
    void calendarWeekStartsMonday();

private:
    void choose(QComboBox *box, const QString &text);
    void exec(const QString &statement);

    // Declared before the window so that it outlives it: members are destroyed in reverse order.
    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<kestro> window;
    std::unique_ptr<QAbstractItemModelTester> networkTester;
    std::unique_ptr<QAbstractItemModelTester> showTester;
};

// Builds the home, fills the store and only then starts the window, so the boxes are filled from
// the fixture from the start.
void tst_filterBar::init()
{
    qputenv("KESTRO_GUIDE_URL", "http://127.0.0.1:9/");
    home = std::make_unique<temporaryHome>();
    fillStore(fixture);
    // A failed check inside fillStore returns from that helper only, so the failure has to be
    // asked for here before a window is started on a half-filled store.
    if (QTest::currentTestFailed())
        return;
    window = std::make_unique<startedWindow>(QStringList { QStringLiteral("-quiet") });
    // Week mode over Monday, January 3 to Sunday, January 9, 2011 takes in all three fixture
    // episodes (January 3, 4 and 5). The row counts in the tests below rest on this range.
    window->parts().actionWeek->setChecked(true);
    window->parts().dateFrom->setDate(QDate(2011, 1, 3));
    window->parts().dateTo->setDate(QDate(2011, 1, 9));
}

// Takes things down in the reverse of init's order: the window must be gone before the home whose
// store it uses.
void tst_filterBar::cleanup()
{
    showTester.reset();
    networkTester.reset();
    window.reset();
    home.reset();
}

// As a user's choice: the box's activated signal, which only the user causes.
void tst_filterBar::choose(QComboBox *box, const QString &text)
{
    // findText gives the first exact match, case included. With several entries of the same text
    // it finds the topmost, so "All" here means the label in row 0. A missing text gives -1, and
    // the check then leaves this helper only, not the calling test.
    const int i = box->findText(text);
    QVERIFY(i >= 0);
    box->setCurrentIndex(i);
    // setCurrentIndex does not emit activated by itself, so without this line the box would change
    // but anything listening for a user's choice would not run.
    emit box->activated(i);
}

// Changes the store behind the window's back, through the updater's own connection and under its
// lock. The lock is released on return, before the caller goes on to updateCombos. The boxes are
// not refreshed here; a test has to ask for that.
void tst_filterBar::exec(const QString &statement)
{
    QMutexLocker lock(&window->updater()->dbLock);
    QSqlQuery q(window->updater()->database());
    QVERIFY2(q.exec(statement), qPrintable(statement));
}

void tst_filterBar::lessThan_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("less");
    // By plain character code "abc" would come after "ABD", since 'a' is 97 and 'A' is 65. This
    // row and its reverse therefore fail if case counts.
    QTest::newRow("case-insensitive") << "abc"
                                      << "ABD" << true;
    QTest::newRow("case-insensitive reversed") << "ABD"
                                               << "abc" << false;
    // Neither name is less than the other, so the comparison must be false rather than fall back
    // on case.
    QTest::newRow("equal but case") << "abc"
                                    << "ABC" << false;
    // The label sorts first by its place: a name that reads like it is a name.
    QTest::newRow("a name All sorts as a name") << "AAA"
                                                << "All" << true;
    QTest::newRow("a name all sorts as a name") << ""
                                                << "all" << true;
    QTest::newRow("All before later names") << "All"
                                            << "Bones" << true;
    // Tells apart two ways of ignoring case. '_' is 95, between 'Z' at 90 and 'z' at 122, so "Zed"
    // comes before "_x" only when letters compare as capitals. Comparing them as small letters
    // would turn the result round.
    QTest::newRow("character codes") << "Zed"
                                     << "_x" << true;
}

void tst_filterBar::lessThan()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(bool, less);
    // A box's list: its label first, here reading as a translation might,
    // then the two names with right first. Sorted ascending, left leads
    // exactly when left < right; otherwise the stable sort keeps right first.
    const QString label = QStringLiteral("Zzz");
    // Declared before the proxy, so the proxy is destroyed first and never outlives its source.
    // The model owns the items appended to it.
    QStandardItemModel list;
    list.appendRow(new QStandardItem(label));
    list.appendRow(new QStandardItem(right));
    list.appendRow(new QStandardItem(left));
    cmbSortFilterProxyModel proxy;
    proxy.setSourceModel(&list);
    proxy.sort(0);
    // By name "Zzz" would come after both "abc" and "ABD", so finding it on top shows that its
    // source row decides and not its text.
    QCOMPARE(proxy.index(0, 0).data().toString(), label);
    // For "abc" against "ABC" the source order is Zzz, ABC, abc. The two names tie, ABC stays in
    // row 1, and the result is false as the data row expects.
    QCOMPARE(proxy.index(1, 0).data().toString() == left, less);
}

void tst_filterBar::allStaysFirst()
{
    // "Zed" is listed although its only show, Bones, has no episodes: a network needs a show to
    // appear, not something to watch.
    QCOMPARE(entriesOf(window->parts().networkFilter),
        QStringList(
            { QStringLiteral("All"), QStringLiteral("ABC"), QStringLiteral("abc news"), QStringLiteral("Zed") }));
    QCOMPARE(entriesOf(window->parts().showFilter),
        QStringList({ QStringLiteral("All"), QStringLiteral("Bones"), QStringLiteral("Castle"), QStringLiteral("Lost"),
            QStringLiteral("lost girl") }));
    // A network named "AAA" and one named "all" arrive later: still "All" first.
    exec(QStringLiteral("insert into subscription (name) values ('Ants'), ('Alone')"));
    exec(QStringLiteral("insert into network (name, country, timezone) values ('AAA', 'us', 'UTC'), "
                        "('all', 'us', 'UTC')"));
    // Puts Ants on "AAA" and Alone on "all". The shows must be stored before updateCombos runs,
    // because a network left without any is dropped, as orphanedNetworkLeaves checks.
    exec(QStringLiteral(
        "insert into show (subscription_id, network_id, airtime, runtime) values (5, 4, '', 0), (6, 5, '', 0)"));
    window->updateCombos(false);
    QCOMPARE(window->parts().networkFilter->itemText(0), QStringLiteral("All"));
    QCOMPARE(window->parts().networkFilter->itemText(1), QStringLiteral("AAA"));
    // The label, the three fixture networks and the two new ones.
    QCOMPARE(window->parts().networkFilter->count(), 6);
    QCOMPARE(window->parts().showFilter->itemText(0), QStringLiteral("All"));
    QCOMPARE(window->parts().showFilter->itemText(1), QStringLiteral("Alone"));
}

// An entry's text cannot tell the label from a real name, so choosing has to go by something other
// than the text. These rows fail if "All" is compared as a string.
void tst_filterBar::entriesNamedAll()
{
    // A network and a show that are really named "All".
    exec(QStringLiteral("insert into subscription (name) values ('All')"));
    exec(QStringLiteral("insert into network (name, country, timezone) values ('All', 'uk', 'Europe/London')"));
    exec(QStringLiteral("insert into show (subscription_id, network_id, airtime, runtime) values (5, 4, '', 0)"));
    exec(QStringLiteral("insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) "
                        "values (5, '01x01', 'Everything', '', '2011-01-06', '20:00:00', '21:00:00', 3, 'true')"));
    window->updateCombos(false);
    // Starts at row 1 to pass over the label. choose cannot be used for this, as its findText
    // would stop at row 0. Gives -1 when there is no such entry, which the callers' checks for a
    // value above 0 reject.
    const auto entryNamedAll = [](const QComboBox *box) {
        for (int i = 1; i < box->count(); ++i) {
            if (box->itemText(i) == QStringLiteral("All"))
                return i;
        }
        return -1;
    };
    QComboBox *networks = window->parts().networkFilter;
    const int network = entryNamedAll(networks);
    QVERIFY(network > 0);
    networks->setCurrentIndex(network);
    emit networks->activated(network);
    // Only that network's show and episode, not every network's.
    QCOMPARE(entriesOf(window->parts().showFilter), QStringList({ QStringLiteral("All"), QStringLiteral("All") }));
    QCOMPARE(window->parts().episodes->model()->rowCount(), 1);
    QCOMPARE(window->parts().episodes->model()->index(0, 3).data().toString(), QStringLiteral("Everything"));
    // A network alone is not enough for Season: the show box still stands on its label.
    QVERIFY(!window->parts().actionSeason->isEnabled());

    // Here the label is meant, and choose finds it first. The four rows are the three fixture
    // episodes and "Everything", dated January 6 and so within the week.
    choose(networks, QStringLiteral("All"));
    QCOMPARE(window->parts().episodes->model()->rowCount(), 4);
    QComboBox *shows = window->parts().showFilter;
    const int show = entryNamedAll(shows);
    QVERIFY(show > 0);
    shows->setCurrentIndex(show);
    emit shows->activated(show);
    QCOMPARE(window->parts().episodes->model()->rowCount(), 1);
    // A show is chosen: Season can browse it.
    QVERIFY(window->parts().actionSeason->isEnabled());
}

void tst_filterBar::choosingNetworkNarrowsShows()
{
    // The source model is reset once for each refresh of the schedule, so the spy counts refreshes
    // even when the rows come out the same.
    QSignalSpy refreshes(window->parts().episodes->sourceModel(), &QAbstractItemModel::modelReset);
    choose(window->parts().showFilter, QStringLiteral("Bones"));
    QCOMPARE(refreshes.count(), 1);
    QCOMPARE(window->parts().episodes->model()->rowCount(), 0);

    // Bones is not on ABC, so a show filter left in place would give no rows. The single further
    // refresh shows that resetting the show box does not cause one of its own.
    choose(window->parts().networkFilter, QStringLiteral("ABC"));
    QCOMPARE(entriesOf(window->parts().showFilter),
        QStringList({ QStringLiteral("All"), QStringLiteral("Castle"), QStringLiteral("Lost") }));
    // The show box was reset to "All" before the schedule refreshed.
    QCOMPARE(window->parts().showFilter->currentIndex(), 0);
    QCOMPARE(refreshes.count(), 2);
    QCOMPARE(window->parts().episodes->model()->rowCount(), 2);

    choose(window->parts().networkFilter, QStringLiteral("All"));
    QCOMPARE(window->parts().showFilter->count(), 5);
    QCOMPARE(window->parts().episodes->model()->rowCount(), 3);
}

void tst_filterBar::updateKeepsSelection()
{
    choose(window->parts().showFilter, QStringLiteral("Lost"));
    exec(QStringLiteral("insert into subscription (name) values ('Alias')"));
    exec(QStringLiteral("insert into show (subscription_id, network_id, airtime, runtime) values (5, 1, '', 0)"));
    window->updateCombos(false);
    // Alias pushes Lost from row 3 to row 4, and row 3 now holds Castle. A selection kept by row
    // number would have changed shows.
    QCOMPARE(window->parts().showFilter->currentText(), QStringLiteral("Lost"));
    QCOMPARE(window->parts().showFilter->itemText(1), QStringLiteral("Alias"));
    // With true the same call drops the selection and goes back to the label.
    window->updateCombos(true);
    QCOMPARE(window->parts().showFilter->currentIndex(), 0);
}

// Bones was the only show on Zed. Once its subscription is deleted the network must go from the
// box and from the store, while the chosen ABC stays selected in the shorter list.
void tst_filterBar::orphanedNetworkLeaves()
{
    choose(window->parts().networkFilter, QStringLiteral("ABC"));
    exec(QStringLiteral("delete from subscription where name = 'Bones'"));
    window->updateCombos(false);
    QCOMPARE(window->parts().networkFilter->findText(QStringLiteral("Zed")), -1);
    QCOMPARE(window->parts().networkFilter->currentText(), QStringLiteral("ABC"));
    // Taken only after updateCombos has returned, so the test does not hold the lock while the
    // window works.
    QMutexLocker lock(&window->updater()->dbLock);
    QSqlQuery q(window->updater()->database());
    QVERIFY(q.exec(QStringLiteral("select count(*) from network where name = 'Zed'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

void tst_filterBar::showLinkWithAllDoesNothing()
{
    QSignalSpy refreshes(window->parts().episodes->sourceModel(), &QAbstractItemModel::modelReset);
    // The box already stands on its label, so there is nothing to reset and the schedule must not
    // be reloaded.
    emit window->parts().filterLayout->showLink->linkActivated(QStringLiteral("#"));
    QCOMPARE(refreshes.count(), 0);

    choose(window->parts().showFilter, QStringLiteral("Castle"));
    QCOMPARE(refreshes.count(), 1);
    QCOMPARE(window->parts().episodes->model()->rowCount(), 1);
    // A real click on the link.
    window->show();
    // The click below needs a window that is laid out and on screen. It lands in the middle of the
    // label, which has to be over the link's text for linkActivated to be emitted.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    filterQLabel *link = window->parts().filterLayout->showLink;
    QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, link->rect().center());
    QCOMPARE(window->parts().showFilter->currentIndex(), 0);
    QCOMPARE(refreshes.count(), 2);
    QCOMPARE(window->parts().episodes->model()->rowCount(), 3);
}

void tst_filterBar::networkLinkResets()
{
    QSignalSpy refreshes(window->parts().episodes->sourceModel(), &QAbstractItemModel::modelReset);
    emit window->parts().filterLayout->networkLink->linkActivated(QStringLiteral("#"));
    QCOMPARE(refreshes.count(), 0);
    choose(window->parts().networkFilter, QStringLiteral("abc news"));
    QCOMPARE(window->parts().episodes->model()->rowCount(), 1);
    // Choosing the network has refreshed the schedule already, so the link's own refresh is
    // counted from here.
    const int before = refreshes.count();
    emit window->parts().filterLayout->networkLink->linkActivated(QStringLiteral("#"));
    QCOMPARE(window->parts().networkFilter->currentIndex(), 0);
    QCOMPARE(refreshes.count(), before + 1);
    QCOMPARE(window->parts().episodes->model()->rowCount(), 3);
    // The show list is not rebuilt by the link.
    QCOMPARE(window->parts().showFilter->count(), 2);
}

// A rich text link is normally drawn underlined in the link colour. The expected markup takes its
// colour from an ordinary label's palette instead, so the test holds under any theme.
void tst_filterBar::linkLooksLikeLabel()
{
    const QLabel plain;
    const QString colour = plain.palette().color(plain.palette().currentColorGroup(), QPalette::Text).name();
    QCOMPARE(window->parts().filterLayout->networkLink->text(),
        QStringLiteral("<a href='#' style='text-decoration: none; color: %1'>Network:</a>").arg(colour));
    QCOMPARE(window->parts().filterLayout->showLink->text(),
        QStringLiteral("<a href='#' style='text-decoration: none; color: %1'>Show:</a>").arg(colour));
}

void tst_filterBar::linkHasNoMenu()
{
    filterQLabel *link = window->parts().filterLayout->networkLink;
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), link->mapToGlobal(QPoint(2, 2)));
    // Events are created accepted. Clearing that first makes isAccepted below tell what the
    // delivery did. An event left ignored would go on to the parent widgets, where a QMainWindow
    // offers its own menu of toolbars.
    event.ignore();
    QCoreApplication::sendEvent(link, &event);
    QVERIFY(event.isAccepted());
    QVERIFY(!QApplication::activePopupWidget());
}

void tst_filterBar::layoutOfTheBar()
{
    layoutFilter *grid = window->parts().filterLayout;
    QCOMPARE(grid->contentsMargins(), QMargins(5, 5, 5, 5));
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->columnCount(), 7);
    const QList<QWidget *> widgets = { grid->networkLink, window->parts().networkFilter, grid->showLink,
        window->parts().showFilter, nullptr, window->parts().dateFrom, window->parts().dateTo };
    // The two boxes, in columns 1 and 3, share the spare width equally; the links, the label and
    // the date fields do not stretch.
    const int stretches[] = { 0, 4, 0, 4, 0, 0, 0 };
    for (int column = 0; column < 7; ++column) {
        QWidget *cell = grid->itemAtPosition(0, column)->widget();
        // The null entry stands for column 4, whose label has no pointer in parts and is known by
        // its text.
        if (widgets[column])
            QCOMPARE(cell, widgets[column]);
        else
            QCOMPARE(qobject_cast<QLabel *>(cell)->text(), QStringLiteral("Date Range:"));
        QCOMPARE(grid->columnStretch(column), stretches[column]);
    }
    // QMainWindow's saveState and restoreState know a toolbar by its object name, so a new name
    // would lose a saved position.
    QCOMPARE(window->parts().toolbarFilter->objectName(), QStringLiteral("toolbarFilter"));
    QCOMPARE(window->parts().toolbarFilter->windowTitle(), QStringLiteral("Filter"));
    QCOMPARE(window->toolBarArea(window->parts().toolbarFilter), Qt::TopToolBarArea);
    QCOMPARE(window->parts().toolbarFilter->allowedAreas(), Qt::TopToolBarArea | Qt::BottomToolBarArea);
}

void tst_filterBar::calendarWeekStartsMonday()
{
    // A locale whose weeks start on Sunday, so only the picker's own choice gives Monday.
    const auto restore = qScopeGuard([previous = QLocale()] { QLocale::setDefault(previous); });
    // Set before the picker is built, since widgets take up the default locale when created. The
    // guard above puts the old one back even if a check below returns early.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    datePicker picker;
    picker.resize(240, picker.sizeHint().height());
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    // A press on the arrow at the right end opens the calendar.
    QTest::mousePress(&picker, Qt::LeftButton, {}, QPoint(picker.width() - 4, picker.height() / 2));
    // The calendar opens in a popup window of its own but is still a descendant of the picker, so
    // findChild reaches it.
    auto *calendar = picker.findChild<QCalendarWidget *>();
    QVERIFY(calendar);
    QTRY_VERIFY(calendar->isVisible());
    QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
    // window() is the popup here, not the picker. It is closed before the picker goes out of
    // scope.
    calendar->window()->hide();
}

QTEST_MAIN(tst_filterBar)
#include "tst_filterBar.moc"
