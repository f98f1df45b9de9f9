// SPDX-License-Identifier: GPL-3.0-or-later
// The schedule's sorting, column layout, padded columns, summary panel and
// double clicks.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QBuffer>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "app/kestro.h"
#include "browserStandIn.h"
#include "guide/guideUpdater.h"
#include "guide/posterStore.h"
#include "guideServer.h"
#include "schedule/datePicker.h"
#include "schedule/filterBox.h"
#include "schedule/firstColDelegate.h"
#include "schedule/lastColDelegate.h"
#include "schedule/myHeaderView.h"
#include "schedule/mySortFilterProxyModel.h"
#include "schedule/myTextBrowser.h"
#include "schedule/summaryPoster.h"
#include "schedule/treeViewEpisodes.h"
#include "startedWindow.h"
#include "store/markTable.h"
#include "store/settingsTable.h"
#include "store/userPreferences.h"
#include "storeFixture.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

namespace {

// The week of 3 January 2011 with ties on every column, so that each sort key
// decides some pair of rows. "abc" against "Abc" checks that text sorts by
// character codes, capitals first.
const char *const fixture[] = {
    "insert into subscription (name, lastCached) values ('Alpha', strftime('%Y-%m-%dT%H:%M:%S', 'now')), "
    "('Beta', strftime('%Y-%m-%dT%H:%M:%S', 'now')), ('abc', strftime('%Y-%m-%dT%H:%M:%S', 'now')), "
    "('Abc', strftime('%Y-%m-%dT%H:%M:%S', 'now'))",
    "insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York'), "
    "('BBC One', 'uk', 'Europe/London')",
    "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60), "
    "(2, 2, '21:00', 30), (3, 1, '20:00', 60), (4, 2, '20:00', 60)",
    "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
    "(1, '09x01', 'Pilot', 'It starts.\nThen more.', '2011-01-03', '20:00:00', '21:00:00', 3, 'true'), "
    "(1, '09x02', 'Second', '', '2011-01-05', '20:00:00', '21:00:00', 3, 'true'), "
    "(1, '09x03', 'Third', '', '2011-01-05', '21:00:00', '22:00:00', 3, 'true'), "
    "(2, '01x01', 'Tea', 'A cup.', '2011-01-04', '21:00:00', '21:30:00', 3, 'true'), "
    "(2, '01x02', 'Scones', '', '2011-01-05', '20:00:00', '21:00:00', 3, 'false'), "
    "(3, '01x01', 'lower', '', '2011-01-05', '20:00:00', '21:00:00', 3, 'true'), "
    "(4, '01x01', 'Upper', '', '2011-01-05', '20:00:00', '21:00:00', 3, 'true'), "
    "(4, '01x02', 'Later', '', '2011-01-10', '20:00:00', '21:00:00', 3, 'true')",
    // These came from the guide site, which the summary panel credits.
    "update settings set value = 'site' where name = 'guide_source'",
};

// One step of an order worked out by the test itself. Lists of these run primary key first, while
// the view's sortOrder text keeps the primary key last: "3:D,1:A" means {1, true} and then {3,
// false}.
struct sortKey
{
    // Logical column as the model counts it, whatever place the header shows it in: 0 Network, 1
    // Show, 2 No., 3 Title, 4 Airdate, 5 Airtime. Column 6, the summary, is hidden and takes no
    // part.
    int column;
    bool ascending;
};

} // namespace

// Drives a whole window over a store filled from the fixture. Rows are checked by sorting the
// source model a second time in the test and comparing that with what the proxy shows, so expected
// lists need no upkeep when the fixture changes. Tests work through the same entry points as the
// program: header clicks, menu actions, navigation refreshes and signals.
class tst_schedule : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init and cleanup around each test function and, for those with a _data function,
    // around each data row. A test may therefore leave its sort order, column moves or store edits
    // behind.
    void init();
    void cleanup();

    void headerClickSequence();
    void appliedOrder_data();
    void appliedOrder();
    void singleEntryNeverApplied_data();
    void singleEntryNeverApplied();
    void resetSortOrder();
    void geometryFillsViewport_data();
    void geometryFillsViewport();
    void dragKeepsShares_data();
    void dragKeepsShares();
    void resetColumnSizes();
    void columnOrderRestored_data();
    void columnOrderRestored();
    void columnOrderMalformed_data();
    void columnOrderMalformed();
    void columnOrderNeedsRows();
    void paddingFollowsMoves();
    void contextMenuEntries();
    void summaryText_data();
    void summaryText();
    void summaryPanelFollowsSelection();
    void posterBesideSummary_data();
    void posterBesideSummary();
    void onlyWebLinksLeaveThePanel_data();
    void onlyWebLinksLeaveThePanel();
    void panelLoadsNothing();
    void linksOpenOutside();
    void doubleClickFilters();
    void doubleClickAirdate_data();
    void doubleClickAirdate();
    void cutCellTip();
    void airtimeSortsByTime_data();
    void airtimeSortsByTime();
    void numberSortsBySeasonAndEpisode_data();
    void numberSortsBySeasonAndEpisode();
    void markShowsOnItsRow();

private:
    void showWeek();
    // The rows as the view shows them, one line per row of the six cells.
    QStringList shownRows() const;
    // The same rows sorted independently by the keys, primary key first.
    QStringList expectedRows(const QList<sortKey> &keys) const;
    // Returns -1 when no row has the text. An index built from that is invalid, so a test which
    // goes on to use the row either checks it first or relies on a text the fixture is sure to
    // show.
    int proxyRowOf(int column, const QString &text) const;
    void clickHeader(int column);
    // Shows `mode` over the week of 7 February 2011 (20 aired episodes a show in
    // Aired/Unaired), sorted by `order`, then sorts by `column` first, by a
    // click on its header or through sortUpdate.
    void sortWeekOfFebruary(int mode, const QString &order, int column, bool clicked);

    // Members are destroyed in the reverse of this order, the same order cleanup uses: the
    // testers, then the window whose models they watch, then the home it was started in. Keep new
    // members in line with that.
    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<kestro> window;
    std::unique_ptr<QAbstractItemModelTester> sourceTester;
    std::unique_ptr<QAbstractItemModelTester> proxyTester;
    // Borrowed from the window, as is the header below. Both point to nothing usable once cleanup
    // has reset the window, until the next init sets them again.
    treeViewEpisodes *view = nullptr;
    myHeaderView *header = nullptr;
};

// Builds everything from the bottom up: the environment, the home, the store's rows, the window
// and then the shown week. The store is filled before the window starts, so the window finds the
// rows in place. The guide address set here comes back in the summary tests as the target of the
// credit link.
void tst_schedule::init()
{
    // Also where automatic updates would go: nowhere real.
    qputenv("KESTRO_GUIDE_URL", "http://127.0.0.1:8/guide/");
    home = std::make_unique<temporaryHome>();
    fillStore(fixture);
    // A failed check inside a helper returns from the helper alone. Without this test init would
    // go on and start a window on a half-filled store.
    if (QTest::currentTestFailed())
        return;
    window = std::make_unique<startedWindow>(QStringList { QStringLiteral("-quiet") });
    view = window->parts().episodes;
    header = view->columns();
    // The testers listen to model signals for the length of the test and report through QtTest. A
    // wrong reset, insert or index in either the source or the proxy fails whichever test caused
    // it, even one that checks something else.
    sourceTester = std::make_unique<QAbstractItemModelTester>(
        view->sourceModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxyTester = std::make_unique<QAbstractItemModelTester>(
        view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A known size to begin with, as the column tests work in shares of the viewport's width.
    window->resize(900, 500);
    window->show();
    // Clicks and cell rectangles depend on a laid-out window, so nothing goes on until it is
    // exposed.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    showWeek();
}

// Takes things down in the reverse of init's order. The testers go before the window because they
// hold on to its models. Resetting a pointer init never filled does nothing, so this also suits an
// init that stopped early.
void tst_schedule::cleanup()
{
    proxyTester.reset();
    sourceTester.reset();
    window.reset();
    home.reset();
    qunsetenv("KESTRO_GUIDE_URL");
}

// Shows 3 to 9 January 2011, which holds seven of the fixture's eight episodes; "Later" on 10
// January stays out. A failed count here returns to the caller but still marks the test as failed.
void tst_schedule::showWeek()
{
    window->parts().actionWeek->setChecked(true);
    window->parts().dateFrom->setDate(QDate(2011, 1, 3));
    window->parts().dateTo->setDate(QDate(2011, 1, 9));
    window->parts().navigation->refresh();
    QCOMPARE(view->model()->rowCount(), 7);
}

// Reads through the proxy, so the rows come in sorted order. Cells are taken by logical column, so
// moved columns do not change the result.
QStringList tst_schedule::shownRows() const
{
    QStringList rows;
    const QAbstractItemModel *m = view->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 6; ++c)
            cells << m->index(r, c).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Reads the source model and not the proxy, so the result does not depend on the sorting under
// test. Texts are joined just as in shownRows, which lets a plain list comparison tell whether the
// two orders agree.
QStringList tst_schedule::expectedRows(const QList<sortKey> &keys) const
{
    struct row
    {
        QStringList cells;
        QDate date;
        // The place in the source model, used to settle ties as a stable sort would.
        int sourceRow;
    };
    QList<row> rows;
    const QAbstractItemModel *m = view->sourceModel();
    for (int r = 0; r < m->rowCount(); ++r) {
        row entry;
        for (int c = 0; c < 6; ++c)
            entry.cells << m->index(r, c).data().toString();
        // The date itself comes from this role. The shown text starts with the weekday, so "Fri,
        // Jan 07 2011" would sort before "Mon, Jan 03 2011".
        entry.date = m->index(r, 4).data(Qt::UserRole + 1).toDate();
        entry.sourceRow = r;
        rows << entry;
    }
    // The first key on which two rows differ decides. A later key is looked at only when the
    // earlier ones are equal.
    std::sort(rows.begin(), rows.end(), [&keys](const row &a, const row &b) {
        for (const sortKey &key : keys) {
            int order = 0;
            // Comparing texts is enough for the other columns with this fixture: numbers such as
            // 09x01 are of one width and times are on the 24-hour clock. Where text order and true
            // order part, airtimeSortsByTime and numberSortsBySeasonAndEpisode write out the
            // expected order by hand.
            if (key.column == 4)
                order = a.date < b.date ? -1 : (b.date < a.date ? 1 : 0);
            else
                order = QString::compare(a.cells[key.column], b.cells[key.column], Qt::CaseSensitive);
            if (order != 0)
                return key.ascending ? order < 0 : order > 0;
        }
        // Rows equal on all keys keep their source order, also under descending keys. Orders with
        // few keys depend on this: sorted by Show alone, the three Alpha episodes tie. As source
        // rows differ, the comparison stays a strict order, which std::sort requires.
        return a.sourceRow < b.sourceRow;
    });
    QStringList texts;
    for (const row &r : rows)
        texts << r.cells.join(QLatin1Char('|'));
    return texts;
}

// Finds the topmost row whose cell has exactly this text, in the order now shown. Call it again
// after a sort or refresh, since the number it gave may then belong to another row.
int tst_schedule::proxyRowOf(int column, const QString &text) const
{
    const QAbstractItemModel *m = view->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        if (m->index(r, column).data().toString() == text)
            return r;
    }
    return -1;
}

// Sends a mouse click through the header's viewport, so the header's own click handling runs. The
// middle of the section keeps clear of the edges, where a press would start a resize, and the
// position is looked up so that it holds for moved columns too.
void tst_schedule::clickHeader(int column)
{
    const QPoint centre(
        header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

// The order is set before the refresh, which applies it, and the column is sorted after. Callers
// give that column's entry as D and last: a click turns it over to A, the same outcome as
// sortUpdate with ascending order, so both ways can share one expected result.
void tst_schedule::sortWeekOfFebruary(int mode, const QString &order, int column, bool clicked)
{
    window->parts().airedCount->setValue(20);
    window->parts().unairedCount->setValue(0);
    window->modeAction(mode)->setChecked(true);
    window->parts().dateFrom->setDate(QDate(2011, 2, 7));
    window->parts().dateTo->setDate(QDate(2011, 2, 13));
    view->sortOrder = order;
    window->parts().navigation->refresh();
    if (clicked)
        clickHeader(column);
    else
        view->sortUpdate(column, Qt::AscendingOrder);
}

// Follows the order text through three clicks. A click moves the column's entry to the end, which
// makes it primary, and turns its direction over; the other entries keep their order among
// themselves.
void tst_schedule::headerClickSequence()
{
    const QList<sortKey> airdateFirst
        = { { 4, true }, { 5, true }, { 0, true }, { 1, true }, { 2, true }, { 3, true } };
    QCOMPARE(shownRows(), expectedRows(airdateFirst));

    // From the default "3:A,2:A,1:A,0:A,5:A,4:A" the entry 1:A leaves third place and comes back
    // at the end as 1:D. The former primary key, 4:A, becomes the second.
    clickHeader(1);
    QCOMPARE(view->sortOrder, QStringLiteral("3:A,2:A,0:A,5:A,4:A,1:D"));
    QCOMPARE(
        shownRows(), expectedRows({ { 1, false }, { 4, true }, { 5, true }, { 0, true }, { 2, true }, { 3, true } }));
    QCOMPARE(header->sortIndicatorSection(), 1);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // The entry is already last, so this click changes its direction and nothing else.
    clickHeader(1);
    QCOMPARE(view->sortOrder, QStringLiteral("3:A,2:A,0:A,5:A,4:A,1:A"));
    QCOMPARE(
        shownRows(), expectedRows({ { 1, true }, { 4, true }, { 5, true }, { 0, true }, { 2, true }, { 3, true } }));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // Another column takes over as primary; Show stays next in line.
    clickHeader(5);
    QCOMPARE(view->sortOrder, QStringLiteral("3:A,2:A,0:A,4:A,1:A,5:D"));
    QCOMPARE(
        shownRows(), expectedRows({ { 5, false }, { 1, true }, { 4, true }, { 0, true }, { 2, true }, { 3, true } }));
    QCOMPARE(header->sortIndicatorSection(), 5);

    // A refresh re-applies the clicked order.
    window->parts().navigation->refresh();
    QCOMPARE(
        shownRows(), expectedRows({ { 5, false }, { 1, true }, { 4, true }, { 0, true }, { 2, true }, { 3, true } }));
}

// The order column is in the view's form, primary last; expectedKeys is in the test's form,
// primary first. The row with the dummy has 9:A beside its one usable entry because an order of a
// single entry is not applied at all, as singleEntryNeverApplied checks.
void tst_schedule::appliedOrder_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("expectedKeys"); // primary first, as "column:A|D"
    QTest::newRow("default") << "3:A,2:A,1:A,0:A,5:A,4:A"
                             << "4:A,5:A,0:A,1:A,2:A,3:A";
    QTest::newRow("show then title") << "3:D,1:A"
                                     << "1:A,3:D";
    // Case-sensitive: "Abc" and "Alpha" before "Beta" before "abc".
    QTest::newRow("show only with a dummy") << "9:A,1:A"
                                            << "1:A";
    // Six entries, one of them usable: x is no number, the third is empty, 2 has no direction, and
    // 7 and -1 name no sortable column. That leaves 3:D, and the rest must not stop it from being
    // applied.
    QTest::newRow("malformed entries passed over") << "x:A,3:D,,2,7:A,-1:A"
                                                   << "3:D";
    // The direction is matched against a capital A exactly, so the small a counts as descending as
    // well. Entry 0:Z stands last and is therefore the primary key.
    QTest::newRow("anything but A is descending") << "4:a,0:Z"
                                                  << "0:D,4:D";
}

// Sets the order text directly and lets a refresh apply it, the way a stored order would arrive.
// Rows that tie on the usable keys are expected in source order.
void tst_schedule::appliedOrder()
{
    QFETCH(QString, order);
    QFETCH(QString, expectedKeys);
    QList<sortKey> keys;
    // "3:D" becomes { 3, false }: the part before the colon is the column, and a final A means
    // ascending.
    for (const QString &k : expectedKeys.split(QLatin1Char(',')))
        keys << sortKey { k.section(QLatin1Char(':'), 0, 0).toInt(), k.endsWith(QLatin1Char('A')) };
    view->sortOrder = order;
    window->parts().navigation->refresh();
    QCOMPARE(shownRows(), expectedRows(keys));
    // A click with such an order neither loops nor loses the entries.
    clickHeader(3);
    QCOMPARE(view->model()->rowCount(), 7);
    // Splitting keeps empty parts, so the malformed order counts six entries before the click and
    // must count six after it. This holds whether or not the order has an entry for the clicked
    // Title column.
    QCOMPARE(view->sortOrder.split(QLatin1Char(',')).size(), order.split(QLatin1Char(',')).size());
}

void tst_schedule::singleEntryNeverApplied_data()
{
    QTest::addColumn<QString>("order");
    QTest::newRow("one entry") << "4:D";
    QTest::newRow("empty") << "";
}

// An order with fewer than two entries leaves the rows unsorted, and a header click leaves such an
// order text as it is.
void tst_schedule::singleEntryNeverApplied()
{
    QFETCH(QString, order);
    view->sortOrder = order;
    window->parts().navigation->refresh();
    // The rows stay in the order the query returned them.
    const QAbstractProxyModel *proxy = view->proxy();
    // Unsorted means that proxy row r stands for source row r, for every row.
    for (int r = 0; r < proxy->rowCount(); ++r)
        QCOMPARE(proxy->mapToSource(proxy->index(r, 0)).row(), r);
    clickHeader(2);
    QCOMPARE(view->sortOrder, order);
}

// Two clicks on different columns carry the order away from the default. The reset must bring back
// the text, the rows and the sort indicator together.
void tst_schedule::resetSortOrder()
{
    clickHeader(0);
    clickHeader(3);
    QVERIFY(view->sortOrder != QStringLiteral("3:A,2:A,1:A,0:A,5:A,4:A"));
    // The menu is handed to the caller, who deletes it. Entries are picked by position here and in
    // the other reset tests; contextMenuEntries holds those positions in place.
    std::unique_ptr<QMenu> menu(view->contextMenu());
    menu->actions().at(0)->trigger();
    QCOMPARE(view->sortOrder, QStringLiteral("3:A,2:A,1:A,0:A,5:A,4:A"));
    QCOMPARE(
        shownRows(), expectedRows({ { 4, true }, { 5, true }, { 0, true }, { 1, true }, { 2, true }, { 3, true } }));
    QCOMPARE(header->sortIndicatorSection(), 4);
}

// Shares for the seven columns, the hidden summary column last with 0. Cut to whole pixels, the
// default shares of a 641 pixel viewport give 102 + 102 + 44 + 217 + 96 + 76 = 637, so four pixels
// have to go to some column. Shares that do not add up to 1, too few of them and unreadable ones
// must fill the viewport as well.
void tst_schedule::geometryFillsViewport_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<QString>("sizes");
    QTest::newRow("default 900") << 900 << "0.16,0.16,0.07,0.34,0.15,0.12,0";
    QTest::newRow("default 641") << 641 << "0.16,0.16,0.07,0.34,0.15,0.12,0";
    QTest::newRow("default 1277") << 1277 << "0.16,0.16,0.07,0.34,0.15,0.12,0";
    QTest::newRow("fifths") << 1000 << "0.2,0.2,0.2,0.2,0.1,0.1,0";
    QTest::newRow("short of one") << 700 << "0.1,0.1,0.1,0.1,0.1,0.1,0";
    QTest::newRow("garbage") << 800 << "x,,0.2";
    QTest::newRow("not shares") << 800 << "nan,inf,-0.5,0.34";
}

// Whatever the shares were, the visible sections have to add up to the viewport's width exactly,
// with neither a gap at the right nor a column pushed out of sight.
void tst_schedule::geometryFillsViewport()
{
    QFETCH(int, windowWidth);
    QFETCH(QString, sizes);
    header->setColumnFractions(sizes);
    window->resize(windowWidth, 500);
    // Lets the resize reach the view before the header works out its sections; the second call
    // below does the same for what the update itself has posted.
    QCoreApplication::processEvents();
    header->updateGeometries();
    QCoreApplication::processEvents();
    int sum = 0;
    for (int i = 0; i < header->count(); ++i) {
        if (!view->isColumnHidden(i))
            sum += header->sectionSize(i);
    }
    QCOMPARE(sum, view->viewport()->width()); // DBG

    // With the default shares Title (0.34) must stay the widest and No. (0.07) the narrowest.
    // Handing out the left-over pixels may not upset that.
    if (sizes.startsWith(QLatin1String("0.16"))) {
        for (int i : { 0, 1, 2, 4, 5 }) {
            QVERIFY(header->sectionSize(3) > header->sectionSize(i));
            if (i != 2)
                QVERIFY(header->sectionSize(2) < header->sectionSize(i));
        }
    }
}

// newShare is a part of the viewport's width. The rows cover a small change, a column that would
// take up everything, one wider than the view, one of no width, and a narrowing.
void tst_schedule::dragKeepsShares_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<double>("newShare");
    QTest::newRow("Title a little wider") << 3 << 0.40;
    QTest::newRow("Title all the width") << 3 << 1.0;
    QTest::newRow("Network beyond the width") << 0 << 1.5;
    QTest::newRow("No. to nothing") << 2 << 0.0;
    QTest::newRow("Airtime narrower") << 5 << 0.05;
}

// Resizes one section as a drag would and looks at the shares of all visible columns. These must
// still add up to 1, with the other columns making room or taking up what was freed.
void tst_schedule::dragKeepsShares()
{
    QFETCH(int, column);
    QFETCH(double, newShare);
    const int width = view->viewport()->width();
    QVERIFY(width > 0);
    // Taken before the drag, to tell afterwards in which direction the share ought to have moved.
    const double before = header->columnFraction(column);
    header->resizeSection(column, int(newShare * width));
    double sum = 0;
    for (int i = 0; i < header->count(); ++i) {
        if (view->isColumnHidden(i))
            continue;
        // The dragged column takes what it was given (a mouse cannot make it
        // narrower than the header's minimum); the others keep a floor.
        if (i != column)
            QVERIFY2(header->columnFraction(i) >= 0.001 - 1e-12, qPrintable(header->columnSizesText()));
        sum += header->columnFraction(i);
    }
    QVERIFY2(qAbs(sum - 1.0) < 0.0001, qPrintable(header->columnSizesText()));
    // The dragged column moved the way it was dragged.
    if (newShare > before)
        QVERIFY(header->columnFraction(column) > before);
    else
        QVERIFY(header->columnFraction(column) < before);
    // The others kept their proportions to each other where none hit the floor.
    if (column == 3 && newShare < 0.5) {
        // The others shrink by one common factor. With Title going from 0.27 to about 0.40, they
        // share 0.60 instead of 0.73, so Network goes from 0.13 to about 0.107 and Airdate from
        // 0.18 to about 0.148; the ratio stays 0.13 / 0.18. At larger shares the floor may hold a
        // column up and break the ratio.
        QVERIFY(qAbs(header->columnFraction(0) / header->columnFraction(4) - 0.13 / 0.18) < 1e-3);
    }
}

// The reset must restore the default shares and also lay the sections out again, so both the
// fractions and a width in pixels are checked.
void tst_schedule::resetColumnSizes()
{
    header->resizeSection(3, 20);
    QVERIFY(header->columnFraction(3) < 0.1);
    std::unique_ptr<QMenu> menu(view->contextMenu());
    menu->actions().at(2)->trigger();
    const double shares[] = { 0.13, 0.13, 0.08, 0.27, 0.18, 0.21 };
    for (int i = 0; i < 6; ++i)
        QCOMPARE(header->columnFraction(i), shares[i]);
    // The share cut to whole pixels, which means that Title gets none of the pixels left over by
    // rounding.
    QCOMPARE(header->sectionSize(3), int(0.27 * view->viewport()->width()));
}

// The text gives the position of each column in turn, not the column at each position. In
// "1,2,3,0,4,5,6" the fourth entry, Title, has position 0 and so comes first. The rotated and
// shuffled rows would come out wrong if the two readings were mixed up.
void tst_schedule::columnOrderRestored_data()
{
    QTest::addColumn<QString>("order");
    QTest::newRow("identity") << "0,1,2,3,4,5,6";
    QTest::newRow("reversed") << "6,5,4,3,2,1,0";
    QTest::newRow("title first") << "1,2,3,0,4,5,6";
    QTest::newRow("rotated") << "3,4,5,6,0,1,2";
    QTest::newRow("shuffled") << "2,6,0,5,1,4,3";
}

// Takes an order through three ways in: given directly, read back from the settings, and reset
// from the menu.
void tst_schedule::columnOrderRestored()
{
    QFETCH(QString, order);
    // From a scrambled arrangement, not only from the identity.
    header->moveSection(0, 5);
    header->moveSection(3, 1);
    // moveSection works on positions relative to the present arrangement, so restoring from a
    // scrambled header shows that the order is applied as a whole and not on top of what was
    // there.
    view->applyColumnOrder(order);
    QCOMPARE(header->columnOrderText(), order);

    // Saved and read back through the setting, as at the next start.
    {
        // The lock covers the write and is let go at the end of the block, before the view is
        // asked to read the setting.
        QMutexLocker lock(&window->updater()->dbLock);
        settingsTable::writeSetting(window->updater()->store.database(), QStringLiteral("column_order"), order);
    }
    // Puts another arrangement in place first, so that the next call has something to change. An
    // empty order makes the view take the saved column_order.
    view->applyColumnOrder(QStringLiteral("6,5,4,3,2,1,0"));
    view->applyColumnOrder(QString());
    QCOMPARE(header->columnOrderText(), order);

    std::unique_ptr<QMenu> menu(view->contextMenu());
    menu->actions().at(1)->trigger();
    QCOMPARE(header->columnOrderText(), QStringLiteral("0,1,2,3,4,5,6"));
}

// Usable positions are kept, and a column without one gets a free place. In "1,1,0,3,4,5,6" the
// first column takes 1, the second finds it taken and ends up at 2, the place no entry asked for.
// In "9,-1,2,3,4,5,6" the first two columns fall back to the free 0 and 1.
void tst_schedule::columnOrderMalformed_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("expected");
    QTest::newRow("too short") << "1,0"
                               << "1,0,2,3,4,5,6";
    QTest::newRow("duplicates") << "1,1,0,3,4,5,6"
                                << "1,2,0,3,4,5,6";
    QTest::newRow("out of range") << "9,-1,2,3,4,5,6"
                                  << "0,1,2,3,4,5,6";
    QTest::newRow("not numbers") << "a,b,c"
                                 << "0,1,2,3,4,5,6";
    QTest::newRow("too long") << "0,1,2,3,4,5,6,7,8"
                              << "0,1,2,3,4,5,6";
    QTest::newRow("blank") << " "
                           << "0,1,2,3,4,5,6";
}

void tst_schedule::columnOrderMalformed()
{
    QFETCH(QString, order);
    QFETCH(QString, expected);
    view->applyColumnOrder(order);
    QCOMPARE(header->columnOrderText(), expected);
    // Still a usable view: every column somewhere, the padding in place.
    QStringList positions = header->columnOrderText().split(QLatin1Char(','));
    // Positions are single digits, so sorting them as text sorts them as numbers. The result is 0
    // to 6 once each only if no position is doubled or lost.
    std::sort(positions.begin(), positions.end());
    QCOMPARE(positions.join(QLatin1Char(',')), QStringLiteral("0,1,2,3,4,5,6"));
    QCOMPARE(view->itemDelegateForColumn(header->firstVisibleColumn()), view->firstDelegate());
}

// With no rows shown, a valid order is passed over and the header keeps its arrangement. Code that
// restores the columns therefore has to do so after rows are there.
void tst_schedule::columnOrderNeedsRows()
{
    window->parts().dateFrom->setDate(QDate(2001, 1, 1));
    window->parts().dateTo->setDate(QDate(2001, 1, 1));
    window->parts().navigation->refresh();
    QCOMPARE(view->model()->rowCount(), 0);
    view->applyColumnOrder(QStringLiteral("6,5,4,3,2,1,0"));
    QCOMPARE(header->columnOrderText(), QStringLiteral("0,1,2,3,4,5,6"));
}

// The two padding delegates belong to places, not to columns: one to the first visible column and
// one to the last visible. When a column moves, the one it displaces has to give its delegate up.
void tst_schedule::paddingFollowsMoves()
{
    QCOMPARE(view->itemDelegateForColumn(0), view->firstDelegate());
    QCOMPARE(view->itemDelegateForColumn(5), view->lastDelegate());
    // moveSection takes visual positions, hence the lookup of where the column is now. Title goes
    // to the front and Network becomes second, a middle column with neither delegate.
    header->moveSection(header->visualIndex(3), 0);
    QCOMPARE(view->itemDelegateForColumn(3), view->firstDelegate());
    QVERIFY(view->itemDelegateForColumn(0) != view->firstDelegate());
    QVERIFY(view->itemDelegateForColumn(0) != view->lastDelegate());
    QCOMPARE(view->itemDelegateForColumn(5), view->lastDelegate());
    // The hidden summary column, moved last, never takes the padding.
    header->moveSection(header->visualIndex(6), 6);
    // Position 5 is the last visible one, as the hidden summary column holds position 6. Network
    // ends up there and must get the last delegate.
    header->moveSection(header->visualIndex(0), 5);
    QCOMPARE(view->itemDelegateForColumn(0), view->lastDelegate());
    QVERIFY(view->itemDelegateForColumn(6) == nullptr);

    // The padding shows: the first column's text is drawn two spaces in.
    QStyleOptionViewItem option;
    // One option and one cell serve both pictures, so a difference between them can come only from
    // the delegate.
    option.initFrom(view);
    option.rect = QRect(0, 0, 400, 20);
    option.widget = view;
    const QModelIndex cell = view->model()->index(0, 3);
    QImage padded(400, 20, QImage::Format_ARGB32);
    QImage plain(400, 20, QImage::Format_ARGB32);
    padded.fill(Qt::white);
    plain.fill(Qt::white);
    {
        // The block ends the painter before the image is compared.
        QPainter painter(&padded);
        view->firstDelegate()->paint(&painter, option, cell);
    }
    {
        QPainter painter(&plain);
        // The plain Qt delegate is the measure: the same cell without padding.
        QStyledItemDelegate().paint(&painter, option, cell);
    }
    QVERIFY(padded != plain);
}

// Holds the order of the entries as well as their texts, because the reset tests trigger them by
// index.
void tst_schedule::contextMenuEntries()
{
    std::unique_ptr<QMenu> menu(view->contextMenu());
    QStringList texts;
    QStringList names;
    for (QAction *action : menu->actions()) {
        texts << action->text();
        names << action->property("name").toString();
    }
    QCOMPARE(texts,
        QStringList({ QStringLiteral("Reset Sort Order"), QStringLiteral("Reset Column Order"),
            QStringLiteral("Reset Column Sizes") }));
    QCOMPARE(
        names, QStringList({ QStringLiteral("resetSort"), QStringLiteral("resetOrder"), QStringLiteral("resetSize") }));
    QCOMPARE(header->contextMenuPolicy(), Qt::CustomContextMenu);
    // The sections are made to fill the viewport exactly, so there is nothing to scroll to
    // sideways.
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// Expected markup, character for character. Every summary that has text is followed by the credit
// and the disclaimer; a missing one gets neither.
void tst_schedule::summaryText_data()
{
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("html");
    const auto line = [](const char *direction, const QString &html, int above = 0) {
        // One paragraph of the panel. The html goes in last, so that a percent sign followed by a
        // digit inside it is not taken for a place still to be filled. The margin above is 12
        // where a new part begins and 0 between lines of the same summary.
        return QStringLiteral("<p dir=\"%1\" style=\"margin-top:%2px; margin-bottom:0px\">%3</p>")
            .arg(QLatin1String(direction))
            .arg(above)
            .arg(html);
    };
    // The link carries the whole guide address but shows the host alone. It matches the address
    // init puts into the environment.
    const QString block = line("ltr",
                              QStringLiteral("&copy; <a href=\"http://127.0.0.1:8/guide/\">127.0.0.1</a>")
                                  + QString(47, QLatin1Char(' ')),
                              12)
        + line("ltr",
            QStringLiteral(
                "<b>Disclaimer:</b> Kestro and/or its authors do not provide, own the rights to, accept responsibility "
                "or liability for any content you choose to use or display within this software unless otherwise "
                "stated. Kestro's functionality is limited to retrieving and presenting HTML web pages from the World "
                "Wide Web at your request. To use this software, you must accept responsibility for ensuring you are "
                "permitted to access the web servers you both instruct and use Kestro to interact with and accept "
                "liability for any consequences of failing to do so.</b>"),
            12);
    // With neither heading nor summary, the sentence stands alone, without a paragraph around it.
    QTest::newRow("empty") << QString() << QString() << "No summary available.";
    QTest::newRow("text") << QString() << "A cup." << line("ltr", QStringLiteral("A cup.")) + block;
    // The new line at the end leaves an empty third line, which is kept as a paragraph with a line
    // break in it. Lines are split at the new line character alone, so a carriage return stays in
    // the text, as the next row shows.
    QTest::newRow("new lines") << QString() << "One\nTwo\n"
                               << line("ltr", QStringLiteral("One")) + line("ltr", QStringLiteral("Two"))
            + line("ltr", QStringLiteral("<br />")) + block;
    QTest::newRow("carriage returns kept")
        << QString() << "One\r\nTwo"
        << line("ltr", QStringLiteral("One\r")) + line("ltr", QStringLiteral("Two")) + block;
    // Page text is text: no image, no link, no markup of its own.
    QTest::newRow("image of a local file")
        << QString() << "<img src='file:///etc/hostname'>"
        << line("ltr", QStringLiteral("&lt;img src='file:///etc/hostname'&gt;")) + block;
    QTest::newRow("link to a local file")
        << QString() << "<a href=\"file:///etc/passwd\">click for details</a>"
        << line("ltr", QStringLiteral("&lt;a href=&quot;file:///etc/passwd&quot;&gt;click for details&lt;/a&gt;"))
            + block;
    QTest::newRow("link text that lies")
        << QString() << "<a href=\"http://evil.example/\">www.tvrage.com</a>"
        << line("ltr", QStringLiteral("&lt;a href=&quot;http://evil.example/&quot;&gt;www.tvrage.com&lt;/a&gt;"))
            + block;
    // The heading names the episode, as text too.
    QTest::newRow("heading") << "Law & <i>Order</i> 01x02: Tea"
                             << "A cup."
                             << line("ltr", QStringLiteral("<b>Law &amp; &lt;i&gt;Order&lt;/i&gt; 01x02: Tea</b>"))
            + line("ltr", QStringLiteral("A cup."), 12) + block;
    // Once there is a heading, the sentence becomes a paragraph of its own, 12 below the heading
    // like a summary would be.
    QTest::newRow("heading without a summary") << "Alpha 09x02: Second" << QString()
                                               << line("ltr", QStringLiteral("<b>Alpha 09x02: Second</b>"))
            + line("ltr", QStringLiteral("No summary available."), 12);
    // Each line reads in the direction of its own script; the heading and the
    // credit stay as they are.
    QTest::newRow("Arabic line") << "Alpha 09x02: Second"
                                 << QStringLiteral(
                                        "\u0645\u0633\u0644\u0633\u0644 \u062c\u062f\u064a\u062f.\nIn English (1).")
                                 << line("ltr", QStringLiteral("<b>Alpha 09x02: Second</b>"))
            + line("rtl", QStringLiteral("\u0645\u0633\u0644\u0633\u0644 \u062c\u062f\u064a\u062f."), 12)
            + line("ltr", QStringLiteral("In English (1).")) + block;
}

// Calls the builder directly, without a selection. Note that the summary is its first argument and
// the heading its second, the other way round from the data columns.
void tst_schedule::summaryText()
{
    QFETCH(QString, heading);
    QFETCH(QString, summary);
    QFETCH(QString, html);
    QCOMPARE(view->summaryHtml(summary, heading), html);
}

// Checks the panel as shown, from the selected row to the text document. The first lines are read
// without selecting anything: after the refresh in init, the top row's episode is already in the
// panel.
void tst_schedule::summaryPanelFollowsSelection()
{
    myTextBrowser *panel = window->parts().summaryPanel;
    // Row 0 is Pilot, whose summary has a line break, under the line naming it.
    QCOMPARE(panel->toPlainText().section(QLatin1Char('\n'), 0, 2),
        QStringLiteral("Alpha 09x01: Pilot \u2014 Mon, Jan 03 2011, 20:00-21:00, NBC\nIt starts.\nThen more."));
    QVERIFY(panel->toPlainText().contains(QStringLiteral("Disclaimer:")));
    // Which column of the row is current makes no difference: Title is used here and Network for
    // Tea.
    view->setCurrentIndex(view->model()->index(proxyRowOf(3, QStringLiteral("Second")), 3));
    // The whole text is compared, which also shows that an episode without a summary brings no
    // credit and no disclaimer.
    QCOMPARE(panel->toPlainText(),
        QStringLiteral("Alpha 09x02: Second \u2014 Wed, Jan 05 2011, 20:00-21:00, NBC\nNo summary available."));
    view->setCurrentIndex(view->model()->index(proxyRowOf(3, QStringLiteral("Tea")), 0));
    QVERIFY(panel->toPlainText().section(QLatin1Char('\n'), 1).startsWith(QStringLiteral("A cup.\n")));
    // The link is the guide's home page and never opens inside the panel.
    QVERIFY(panel->toHtml().contains(QStringLiteral("http://127.0.0.1:8/guide/")));
    // With both off, the text browser opens nothing by itself and just tells of the click;
    // linksOpenOutside follows what happens then.
    QVERIFY(!panel->openLinks());
    QVERIFY(!panel->openExternalLinks());

    // An Arabic summary reads from the right; the heading and the credit do not.
    {
        // The lock is held for the edit only. The block lets it go before the refresh reads the
        // store again.
        QMutexLocker lock(&window->updater()->dbLock);
        QSqlQuery q(window->updater()->database());
        QVERIFY(q.exec(QStringLiteral("update episode set summary = '\u0645\u0633\u0644\u0633\u0644 "
                                      "\u062c\u062f\u064a\u062f.' where name = 'Tea'")));
    }
    window->parts().navigation->refresh();
    view->setCurrentIndex(view->model()->index(proxyRowOf(3, QStringLiteral("Tea")), 0));
    // One text block for each paragraph: heading, summary line, credit. The direction is read from
    // the document, so this covers what the panel made of the dir attributes and not just the
    // markup.
    QTextBlock block = panel->document()->firstBlock();
    QVERIFY(block.text().startsWith(QStringLiteral("Beta 01x01: Tea")));
    QCOMPARE(block.textDirection(), Qt::LeftToRight);
    block = block.next();
    QCOMPARE(block.text(), QStringLiteral("\u0645\u0633\u0644\u0633\u0644 \u062c\u062f\u064a\u062f."));
    QCOMPARE(block.textDirection(), Qt::RightToLeft);
    block = block.next();
    QVERIFY(block.text().startsWith(QStringLiteral("\u00a9 127.0.0.1")));
    QCOMPARE(block.textDirection(), Qt::LeftToRight);
}

// Of the five addresses, one leads to a picture. The others must end with the placeholder: no
// address, a host other than the one set as image host, a body that is no image, and a path the
// server was given nothing for.
void tst_schedule::posterBesideSummary_data()
{
    QTest::addColumn<QString>("image"); // the show's address; "@" stands for the image host
    QTest::addColumn<bool>("shown"); // the poster, or else the placeholder

    QTest::newRow("a poster") << u"@/p.png"_s << true;
    QTest::newRow("none given") << QString() << false;
    QTest::newRow("on another host") << u"https://elsewhere.example/p.png"_s << false;
    QTest::newRow("broken") << u"@/broken.png"_s << false;
    QTest::newRow("missing") << u"@/gone.png"_s << false;
}

// Runs a local server as the image host and follows one show's poster through a change of show, a
// change of episode and an empty week.
void tst_schedule::posterBesideSummary()
{
    QFETCH(QString, image);
    QFETCH(bool, shown);
    guideServer server;
    qputenv("KESTRO_IMAGE_URL", server.base().toUtf8());
    // A valid PNG made in memory, served below under /p.png.
    QImage picture(210, 295, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    server.json(u"/p.png"_s, bytes);
    server.json(u"/broken.png"_s, "<html>no image</html>");
    {
        QMutexLocker lock(&window->updater()->dbLock);
        QSqlQuery q(window->updater()->database());
        q.prepare(u"update show set image = ? where subscription_id = 1"_s);
        // Works on image in place: from here on it holds the full address, which the waiting()
        // check further down needs. "@/" is replaced as a whole, so the server's base address
        // supplies the slash. A null string becomes a null value in the store.
        q.addBindValue(image.isNull() ? QVariant() : QVariant(image.replace(u"@/"_s, server.base())));
        QVERIFY(q.exec());
    }
    summaryPoster *poster = window->parts().poster;
    // Beta first, so Alpha's row is a change of show.
    view->setCurrentIndex(view->model()->index(proxyRowOf(3, u"Tea"_s), 0));
    QVERIFY(poster->isVisible());
    QCOMPARE(poster->shownShow(), u"Beta"_s);
    view->setCurrentIndex(view->model()->index(proxyRowOf(3, u"Pilot"_s), 0));
    QCOMPARE(poster->shownShow(), u"Alpha"_s);
    // Waits until the fetch is over, whether it worked or failed. Without this, a placeholder
    // shown while loading could pass for the final state.
    QTRY_VERIFY(!window->core().posters().waiting(image));
    QCOMPARE(!poster->poster().isNull(), shown);
    // The credit goes with the image, and nothing else tells of a failure.
    QCOMPARE(poster->credit()->isVisible(), shown);
    QVERIFY(poster->credit()->text().contains(u"https://www.tvmaze.com/"_s));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // Another episode of the show: the poster stays, and is not fetched again.
    view->setCurrentIndex(view->model()->index(proxyRowOf(3, u"Second"_s), 0));
    QCOMPARE(!poster->poster().isNull(), shown);
    // At most one request in the whole test. A second one would mean that changing to another
    // episode of the same show fetched the poster again.
    QVERIFY(server.requests.size() <= 1);
    // No episode, no poster.
    window->parts().dateFrom->setDate(QDate(2011, 3, 7));
    window->parts().dateTo->setDate(QDate(2011, 3, 13));
    window->parts().navigation->refresh();
    QCOMPARE(view->model()->rowCount(), 0);
    QVERIFY(!poster->isVisible());
    qunsetenv("KESTRO_IMAGE_URL");
}

void tst_schedule::linksOpenOutside()
{
    browser system;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &system, "open");
    const QString before = window->parts().summaryPanel->toHtml();
    emit window->parts().summaryPanel->anchorClicked(QUrl(QStringLiteral("http://127.0.0.1:8/guide/")));
    // The handler is taken off before the checks. A failing check returns at once, and
    // QDesktopServices would otherwise keep a pointer to a local object that is gone.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QCOMPARE(system.opened, QList<QUrl>({ QUrl(QStringLiteral("http://127.0.0.1:8/guide/")) }));
    // The same content and an empty source mean the panel has not followed the link itself.
    QCOMPARE(window->parts().summaryPanel->toHtml(), before);
    QVERIFY(window->parts().summaryPanel->source().isEmpty());
}

void tst_schedule::onlyWebLinksLeaveThePanel_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opens");
    QTest::newRow("http") << "http"
                          << "http://127.0.0.1:8/guide/" << true;
    QTest::newRow("https") << "https"
                           << "https://127.0.0.1:8/guide/" << true;
    QTest::newRow("local file") << "file"
                                << "file:///etc/passwd" << false;
    QTest::newRow("mail") << "mailto"
                          << "mailto:someone@example.com" << false;
    // A relative address has no scheme to judge by and must stay unopened.
    QTest::newRow("no scheme") << "http"
                               << "details.html" << false;
}

// The count is read after the handler is off, for the same reason as in linksOpenOutside.
void tst_schedule::onlyWebLinksLeaveThePanel()
{
    QFETCH(QString, scheme);
    QFETCH(QString, url);
    QFETCH(bool, opens);
    browser system;
    QDesktopServices::setUrlHandler(scheme, &system, "open");
    emit window->parts().summaryPanel->anchorClicked(QUrl(url));
    QDesktopServices::unsetUrlHandler(scheme);
    QCOMPARE(system.opened.size(), opens ? 1 : 0);
}

void tst_schedule::panelLoadsNothing()
{
    // Whatever markup reaches the panel, it fetches no file and no image.
    QTemporaryDir dir;
    // The picture exists and is valid, so an empty answer below can only come from the panel
    // declining to load it.
    QFile picture(dir.filePath(QStringLiteral("p.png")));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    QImage(4, 4, QImage::Format_RGB32).save(&picture, "PNG");
    // Closing writes the data out, so that the file is complete before the panel is pointed at it.
    picture.close();
    const QUrl local = QUrl::fromLocalFile(picture.fileName());
    window->parts().summaryPanel->setHtml(QStringLiteral("<img src=\"%1\">").arg(local.toString()));
    // Asks the document for the image the way drawing it would. The answer could carry raw bytes
    // or a finished image, so both are checked.
    const QVariant loaded = window->parts().summaryPanel->document()->resource(QTextDocument::ImageResource, local);
    QVERIFY(loaded.toByteArray().isEmpty());
    QVERIFY(loaded.value<QImage>().isNull());
}

// A double click on a Network or Show cell sets the matching filter box. Model resets are counted
// as a measure of how often the rows were read again.
void tst_schedule::doubleClickFilters()
{
    // Fills the filter boxes first, since a filter can be chosen only from the entries in its box.
    window->updateCombos(true);
    QSignalSpy resets(view->sourceModel(), &QAbstractItemModel::modelReset);
    const int bbc = proxyRowOf(0, QStringLiteral("BBC One"));
    QVERIFY(bbc >= 0);
    view->indexClicked(view->model()->index(bbc, 0));
    QCOMPARE(window->parts().networkFilter->currentText(), QStringLiteral("BBC One"));
    // One reset for one click. The three rows are the BBC One episodes of that week: Tea, Scones
    // and Upper.
    QCOMPARE(resets.count(), 1);
    QCOMPARE(view->model()->rowCount(), 3);
    // Already the filter: no second refresh.
    view->indexClicked(view->model()->index(0, 0));
    QCOMPARE(resets.count(), 1);

    // No updateCombos: the show box still lists every show.
    QCOMPARE(window->parts().showFilter->count(), 5);
    view->indexClicked(view->model()->index(proxyRowOf(1, QStringLiteral("Abc")), 1));
    QCOMPARE(window->parts().showFilter->currentText(), QStringLiteral("Abc"));
    // Both filters now hold together: Abc is on BBC One, and Upper is its one episode in the week.
    QCOMPARE(view->model()->rowCount(), 1);
    QCOMPARE(resets.count(), 2);

    // Title and No. cells do nothing.
    view->indexClicked(view->model()->index(0, 3));
    view->indexClicked(view->model()->index(0, 2));
    QCOMPARE(resets.count(), 2);
}

// The texts an Airdate cell shows for a known date, a known month and nothing known. An invalid
// day means that the double click must change nothing.
void tst_schedule::doubleClickAirdate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("day");
    QTest::newRow("full date") << "Mon, Jan 03 2011" << QDate(2011, 1, 3);
    QTest::newRow("month only") << "XXX, Jan XX 2011" << QDate();
    QTest::newRow("nothing known") << "XXX, XXX XX XXXX" << QDate();
}

void tst_schedule::doubleClickAirdate()
{
    QFETCH(QString, text);
    QFETCH(QDate, day);
    // Put the text into a shown Airdate cell by editing the store's row.
    {
        QMutexLocker lock(&window->updater()->dbLock);
        QSqlQuery q(window->updater()->database());
        // The longer prefix is tested first, because "XXX, XXX XX XXXX" also begins with "XXX".
        // Mask 3 shows the full date, 2 the month and year, 0 nothing.
        const int mask
            = text.startsWith(QLatin1String("XXX, XXX")) ? 0 : (text.startsWith(QLatin1String("XXX")) ? 2 : 3);
        QVERIFY(q.exec(QStringLiteral("update episode set mask = %1 where name = 'Pilot'").arg(mask)));
    }
    window->parts().actionSeason->setEnabled(true);
    // Changing to All also reads the edited row in; the test calls no refresh of its own.
    window->parts().actionAll->setChecked(true);
    const int row = proxyRowOf(3, QStringLiteral("Pilot"));
    QVERIFY(row >= 0);
    const QModelIndex cell = view->model()->index(row, 4);
    QCOMPARE(cell.data().toString(), text);
    view->indexClicked(cell);
    if (day.isValid()) {
        // A full date leads to Day mode with both ends of the range on that day, where Pilot is
        // the only episode.
        QVERIFY(window->parts().actionDay->isChecked());
        QCOMPARE(window->parts().dateFrom->date(), day);
        QCOMPARE(window->parts().dateTo->date(), day);
        QCOMPARE(view->model()->index(0, 3).data().toString(), QStringLiteral("Pilot"));
    } else {
        // An incomplete date names no day to go to, so the mode stays as it was.
        QVERIFY(window->parts().actionAll->isChecked());
    }
}

// A tip appears only for a cell whose text is cut off, and it must show markup in a title as plain
// characters.
void tst_schedule::cutCellTip()
{
    // A title that looks like markup, in a column too narrow for it.
    {
        QMutexLocker lock(&window->updater()->dbLock);
        QSqlQuery q(window->updater()->database());
        QVERIFY(q.exec(QStringLiteral("update episode set name = '<b>Pilot</b> &amp; more' where name = 'Pilot'")));
    }
    window->parts().navigation->refresh();
    // A fiftieth of the width, far too little for this title. The update then gives the sections
    // their new sizes.
    header->setColumnFraction(3, 0.02);
    header->updateGeometries();
    const QModelIndex title = view->model()->index(proxyRowOf(3, QStringLiteral("<b>Pilot</b> &amp; more")), 3);
    QVERIFY(view->cellCut(title));
    QCOMPARE(view->cellTip(title), QStringLiteral("<b>Pilot</b> &amp; more"));
    const QPoint at = view->visualRect(title).center();
    // The event goes to the viewport, where item views receive their tool tip requests, with the
    // position in both local and global coordinates.
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    // What the tip shows is the text itself, not the markup it looks like.
    QTextDocument shown;
    // The tip's text is read as rich text here, as the tool tip would read it. Had the title been
    // passed on raw, its tags would vanish and &amp;amp; would shrink to a single character.
    shown.setHtml(QToolTip::text());
    QCOMPARE(shown.toPlainText(), QStringLiteral("<b>Pilot</b> &amp; more"));

    // A cell shown whole has no tip.
    const QModelIndex network = view->model()->index(title.row(), 0);
    QVERIFY(!view->cellCut(network));
    QVERIFY(view->cellTip(network).isEmpty());
    const QPoint whole = view->visualRect(network).center();
    QHelpEvent none(QEvent::ToolTip, whole, view->viewport()->mapToGlobal(whole));
    QCoreApplication::sendEvent(view->viewport(), &none);
    // Waited for, since a tool tip may take a moment to go away.
    QTRY_VERIFY(!QToolTip::isVisible());
}

// The cases cross time formats with the two modes and the two ways of sorting. In the last format
// the quoted h is a literal letter after the hour.
void tst_schedule::airtimeSortsByTime_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("clicked");
    const int week = kestro::weekMode;
    const int airedUnaired = kestro::airedUnairedMode;
    QTest::newRow("24-hour, week") << "hh:mm" << week << false;
    QTest::newRow("12-hour, week") << "h:mm AP" << week << false;
    QTest::newRow("12-hour small, week") << "h:mm ap" << week << false;
    QTest::newRow("12-hour, header click") << "h:mm AP" << week << true;
    QTest::newRow("12-hour, aired and unaired") << "h:mm AP" << airedUnaired << false;
    QTest::newRow("hour first, aired and unaired, click") << "h 'h' mm AP" << airedUnaired << true;
}

// Sorting by Airtime has to follow the time of day whatever the format makes of the texts.
void tst_schedule::airtimeSortsByTime()
{
    QFETCH(QString, format);
    QFETCH(int, mode);
    QFETCH(bool, clicked);
    // One day, times whose 12-hour texts sort otherwise than the times.
    {
        QMutexLocker lock(&window->updater()->dbLock);
        QSqlQuery q(window->updater()->database());
        QVERIFY(q.exec(QStringLiteral(
            "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
            "(1, '10x01', 'Late', '', '2011-02-08', '22:00:00', '23:00:00', 3, 'true'), "
            "(1, '10x02', 'Morning', '', '2011-02-08', '07:00:00', '07:30:00', 3, 'true'), "
            "(1, '10x03', 'Noon', '', '2011-02-08', '12:30:00', '13:00:00', 3, 'true'), "
            "(1, '10x04', 'Ten', '', '2011-02-08', '10:00:00', '11:00:00', 3, 'true'), "
            "(1, '10x05', 'Midnight', '', '2011-02-08', '00:15:00', '01:00:00', 3, 'true'), "
            "(1, '10x06', 'Evening', '', '2011-02-08', '19:00:00', '19:30:00', 3, 'false'), "
            "(1, '10x07', 'Evening too', '', '2011-02-08', '19:00:00', '19:30:00', 3, 'true')")));
    }
    // Changes the format alone and leaves the other preferences as they are.
    userPreferences chosen = window->currentPreferences();
    chosen.timeFormat = format;
    window->applyPreferences(chosen);
    // Airtime decides, then Title.
    sortWeekOfFebruary(mode, QStringLiteral("3:A,5:D"), 5, clicked);
    QCOMPARE(view->sortOrder, QStringLiteral("3:A,5:A"));
    // Evening too and Evening have the same times and differ in the converted column; the one
    // stored as 'false' is expected second. Title cannot be what decides between them, as it would
    // put Evening first.
    const QStringList byTime { QStringLiteral("Midnight"), QStringLiteral("Morning"), QStringLiteral("Ten"),
        QStringLiteral("Noon"), QStringLiteral("Evening too"), QStringLiteral("Evening"), QStringLiteral("Late") };
    QStringList shown;
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        const QString title = view->model()->index(r, 3).data().toString();
        // Other episodes may be among the rows, above all in Aired/Unaired, so the list is
        // narrowed to the seven added here.
        if (byTime.contains(title))
            shown << title;
    }
    QCOMPARE(shown, byTime);
    // The texts themselves would have sorted otherwise.
    const int late = proxyRowOf(3, QStringLiteral("Late"));
    const int morning = proxyRowOf(3, QStringLiteral("Morning"));
    if (format != QLatin1String("hh:mm")) {
        // On the 12-hour clock 22:00 starts with "10" and 07:00 with "7", so as text the late one
        // comes first. This proves that the data can tell the two ways of sorting apart.
        QVERIFY(view->model()->index(late, 5).data().toString() < view->model()->index(morning, 5).data().toString());
    }

    clickHeader(5);
    // Turning Airtime over must give the exact reverse, Evening and Evening too included. A pair
    // left to Title would keep its order here, because Title stays ascending.
    std::reverse(shown.begin(), shown.end());
    QStringList reversed;
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        const QString title = view->model()->index(r, 3).data().toString();
        if (byTime.contains(title))
            reversed << title;
    }
    QCOMPARE(reversed, shown);
}

// Filler rows make the model large, to cover sorting by number with thousands of different texts
// in the column.
void tst_schedule::numberSortsBySeasonAndEpisode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("clicked");
    QTest::addColumn<int>("filler"); // more numbers of another show, so many that titles would not be ranked
    const int week = kestro::weekMode;
    const int all = kestro::allMode;
    QTest::newRow("week") << week << false << 0;
    QTest::newRow("week, header click") << week << true << 0;
    QTest::newRow("aired and unaired") << int(kestro::airedUnairedMode) << false << 0;
    QTest::newRow("all") << all << true << 0;
    QTest::newRow("week, thousands of numbers") << week << false << 5000;
    QTest::newRow("all, thousands of numbers") << all << false << 5000;
}

// Sorting by No. has to follow season and episode as numbers, in ascending and descending order,
// with and without a large number of other rows.
void tst_schedule::numberSortsBySeasonAndEpisode()
{
    QFETCH(int, mode);
    QFETCH(bool, clicked);
    QFETCH(int, filler);
    // Numbers as the guides write them, in the order they should sort: by
    // season, then episode, a season's specials after its episodes, other
    // texts last.
    const QStringList byNumber { QStringLiteral("00x03"), QStringLiteral("01x09"), QStringLiteral("1x10"),
        QStringLiteral("01x99"), QStringLiteral("01x100"), QStringLiteral("01xS01"), QStringLiteral("01xS02"),
        QStringLiteral("01xS10"), QStringLiteral("02x01"), QStringLiteral("9x05"), QStringLiteral("10x01"),
        QStringLiteral("10x1a"), QStringLiteral("N/A") };
    // Indexes into byNumber, each of 0 to 12 once, in a mixed order. The rows are stored in this
    // sequence, so the right order cannot come from the store by chance.
    const QList<int> stored { 4, 12, 1, 7, 10, 3, 0, 8, 5, 2, 11, 6, 9 };
    {
        QMutexLocker lock(&window->updater()->dbLock);
        QSqlDatabase db = window->updater()->database();
        // One transaction for the lot, which keeps thousands of inserts quick.
        QVERIFY(db.transaction());
        QSqlQuery q(db);
        QVERIFY(q.prepare(QStringLiteral(
            "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
            "(?, ?, ?, '', '2011-02-08', '20:00:00', '21:00:00', 3, 'true')")));
        // The prepared query is used again for each row: after exec, binding starts over at the
        // first placeholder.
        for (const int i : stored) {
            q.addBindValue(1);
            q.addBindValue(byNumber[i]);
            q.addBindValue(QString(QStringLiteral("Order ") + byNumber[i]));
            QVERIFY(q.exec());
        }
        for (int i = 0; i < filler; ++i) {
            q.addBindValue(2);
            // Seasons 20 to 116, with the episode going up by one after each 97 rows: 0 gives
            // 20x01, 97 gives 20x02 and 4999 gives 72x52. No number comes twice, and rows next to
            // each other in the store belong to different seasons, so they have to be sorted.
            q.addBindValue(QStringLiteral("%1x%2").arg(i % 97 + 20).arg(i / 97 + 1, 2, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("Filler %1").arg(i));
            QVERIFY(q.exec());
        }
        QVERIFY(db.commit());
    }
    // No. decides, then Show.
    sortWeekOfFebruary(mode, QStringLiteral("1:A,2:D"), 2, clicked);
    QCOMPARE(view->sortOrder, QStringLiteral("1:A,2:A"));
    // Picks the rows under test by their title, since filler and, depending on the mode, fixture
    // rows are shown as well.
    const auto shownNumbers = [this] {
        QStringList shown;
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            if (view->model()->index(r, 3).data().toString().startsWith(QLatin1String("Order ")))
                shown << view->model()->index(r, 2).data().toString();
        }
        return shown;
    };
    QCOMPARE(shownNumbers(), byNumber);
    // Every filler row after the one before it, by season then episode.
    const QAbstractItemModel *m = view->model();
    // Compares neighbours and passes over pairs where either is not a filler row. Without filler
    // there is nothing to compare.
    for (int r = 1; r < m->rowCount(); ++r) {
        if (!m->index(r, 3).data().toString().startsWith(QLatin1String("Filler"))
            || !m->index(r - 1, 3).data().toString().startsWith(QLatin1String("Filler")))
            continue;
        const QStringList a = m->index(r - 1, 2).data().toString().split(QLatin1Char('x'));
        const QStringList b = m->index(r, 2).data().toString().split(QLatin1Char('x'));
        // A pair compares the season first and then the episode. Strictly less is right here, as
        // the filler numbers are all different.
        QVERIFY2(std::pair(a[0].toInt(), a[1].toInt()) < std::pair(b[0].toInt(), b[1].toInt()),
            qPrintable(a.join(QLatin1Char('x')) + QStringLiteral(" before ") + b.join(QLatin1Char('x'))));
    }

    clickHeader(2);
    QStringList reversed = byNumber;
    std::reverse(reversed.begin(), reversed.end());
    // Descending is the full reverse, so the texts that are no numbers now come first.
    QCOMPARE(shownNumbers(), reversed);
}

// A mark written and told reaches its row under watchedRole, on every cell,
// whatever row the sort put it on.
void tst_schedule::markShowsOnItsRow()
{
    const QAbstractItemModel *m = view->model();
    // A row of the view. It has to be mapped to the source before its data is looked up, because
    // sorting gives the two models different row numbers.
    const int marked = 3;
    const QModelIndex source = view->proxy()->mapToSource(m->index(marked, 0));
    const markTable::episodeKey key = scheduleRows::episodeKeyOf(view->sourceModel()->row(source.row()));
    guideUpdater *store = window->updater();
    {
        QMutexLocker lock(&store->dbLock);
        // A true result would stand for failure, so the check is for false. The lock covers the
        // write and is released before the signal goes out.
        QVERIFY(!markTable::setWatched(store->database(), { key }, true, QDateTime::currentDateTimeUtc()));
    }
    // Remembered before the click, as the title is what finds the episode again on its new row.
    const QString title = m->index(marked, episodeModel::titleColumn).data().toString();
    emit window->core().events().marksChanged(0);
    // Sorts again after the mark was told, so the mark has to follow the episode and not stay with
    // the row number.
    clickHeader(episodeModel::titleColumn);
    const int shown = proxyRowOf(episodeModel::titleColumn, title);
    for (int r = 0; r < m->rowCount(); ++r) {
        // Goes through the visible cells of all rows: the marked episode must show the mark in
        // each of them, and no other row may show it.
        for (int c = 0; c < episodeModel::summaryColumn; ++c)
            QCOMPARE(m->index(r, c).data(episodeModel::watchedRole).toBool(), r == shown);
    }
}

// Creates a full application object, which the widgets here need.
QTEST_MAIN(tst_schedule)
#include "tst_schedule.moc"
