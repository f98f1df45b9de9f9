// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as a user leaves and finds it: size, place, tool bars, mode,
// counts, hide boxes, sort and columns; the tray's overview menu and its
// click; the minute tick's notifications.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStyle>
#include <QTimeZone>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <ctime>
#include <memory>

#include "app/desktopTray.h"
#include "app/kestro.h"
#include "guide/guideUpdater.h"
#include "schedule/datePicker.h"
#include "schedule/filterBox.h"
#include "schedule/myHeaderView.h"
#include "schedule/treeViewEpisodes.h"
#include "startedWindow.h"
#include "storeFixture.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

namespace {

// Drives a whole main window against a store in a temporary home and compares what the window
// shows with what the store holds. A test usually starts a window to get a store, writes rows or
// settings into it by SQL through the updater's connection, and where the window has to read them
// at its start, starts a second window on the same home. The tray menu is filled and the minute
// tick called by hand, so no test waits for a timer to fire. The window must go before its home,
// and the switch that says whether a tray is present must be set before the window starts.
QRect availableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The menu as it shows: separators in a row show as one.
QStringList shownEntries(QMenu *menu)
{
    QStringList entries;
    // Two separators in a row followed by "Exit" give "-", "Exit". One at the very start or end of
    // the menu is kept, so the expected lists have to name it.
    for (QAction *action : menu->actions()) {
        // As shown: a doubled "&" shows as one, a single one marks a shortcut.
        const QString text = action->isSeparator() ? u"-"_s : action->iconText();
        if (text == u"-"_s && !entries.isEmpty() && entries.last() == text)
            continue;
        entries << text;
    }
    return entries;
}

// Gives the local date in the form the date column holds, so text comparison orders days
// correctly; an offset of -1 is yesterday.
QString day(int offset)
{
    return QDate::currentDate().addDays(offset).toString(u"yyyy-MM-dd"_s);
}

} // namespace

// The home and window members are replaced for every test and every table row, as init and cleanup
// run around each of them. Nothing stored by one row reaches the next.
class tst_window : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStart();
    void moveButtonsShowTheirPictures();
    void firstStartShowsWholeCells_data();
    void firstStartShowsWholeCells();
    void fitsTheScreen();
    void stateComesBack();
    void oddStoredValues_data();
    void oddStoredValues();
    void trayOverview_data();
    void trayOverview();
    void trayClick();
    void trayEntryOpensItsEpisode_data();
    void trayEntryOpensItsEpisode();
    void scheduleOverviewShowsTheWindow();
    void notifications();
    void notifyOffMarksNothing();
    void zoneMoveAnnouncesOnTheNewClock();

private:
    void start(const QStringList &arguments = { u"-quiet"_s });
    void exec(const QString &statement);
    // Stores episodes given as "show|no|network|day offset|airFrom".
    void storeEpisodes(const QStringList &episodes);
    QString setting(const QString &name);
    QStringList column(const QString &statement);

    // Declared before the window, so it is also destroyed after it should cleanup not have emptied
    // the two.
    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<kestro> window;
};

void tst_window::init()
{
    home = std::make_unique<temporaryHome>();
    // Takes a tray as present whatever the desktop offers. Tests that want the other case set it
    // to false before they call start().
    desktopTray::presentForTests = true;
}

void tst_window::cleanup()
{
    // The window is closed down while its home still exists; the other order would take the home
    // away from under an open store.
    window.reset();
    home.reset();
    // The switch is shared by the whole program, so it is cleared rather than left for what runs
    // next.
    desktopTray::presentForTests.reset();
}

void tst_window::start(const QStringList &arguments)
{
    // The old window has to go first. In the assignment below, the new window is built before the
    // pointer lets go of the old one, and two windows would be open on the same home.
    window.reset();
    window = std::make_unique<startedWindow>(arguments);
}

void tst_window::exec(const QString &statement)
{
    // The updater's connection is used under the updater's lock, held until the end of this
    // function. A failed statement returns from here and marks the test as failed, but the caller
    // continues.
    QMutexLocker lock(&window->updater()->dbLock);
    QSqlQuery q(window->updater()->database());
    QVERIFY2(q.exec(statement), qPrintable(statement));
}

QStringList tst_window::column(const QString &statement)
{
    // The lock is handed over rather than taken here, together with the connection it guards.
    return storeRows(window->updater()->dbLock, window->updater()->database(), statement);
}

QString tst_window::setting(const QString &name)
{
    // value(0) gives an empty text when the row is missing, where at(0) would need the list to
    // have an entry.
    return column(u"select value from settings where name = '%1'"_s.arg(name)).value(0);
}

void tst_window::moveButtonsShowTheirPictures()
{
    start();
    const QList<QAction *> moves = window->findChild<QToolBar *>(u"toolbarNavi"_s)->actions();
    // Also keeps files.at(k) below within its three names, which stand in the order of the tool
    // bar's actions.
    QCOMPARE(moves.size(), 3);
    const QStringList files { u":/icons/33.ico"_s, u":/icons/34.ico"_s, u":/icons/43.ico"_s };
    for (int k = 0; k < moves.size(); ++k) {
        // As the image reader's ico plugin reads the same file.
        const QImage expected = QImageReader(files.at(k), "ico").read();
        // A picture that could not be read is caught here, so a null image is never what the icon
        // is compared with.
        QVERIFY(!expected.isNull());
        // The pixmap is asked for at the picture's own size, so that nothing is scaled, and
        // converted to its format, because QImage counts images of different formats as unequal.
        QCOMPARE(moves.at(k)->icon().pixmap(expected.size()).toImage().convertToFormat(expected.format()), expected);
    }
}

void tst_window::firstStart()
{
    start();
    QCOMPARE(window->size(), QSize(800, 450));
    // Centred in the area left free by panels. On an area of 1920 by 1040 starting at 0,0 the
    // window would stand at x = (1920 - 800) / 2 = 560 and y = (1040 - 450) / 2 = 295.
    QCOMPARE(
        window->geometry(), QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(800, 450), availableArea()));
    QCOMPARE(window->toolBarArea(window->findChild<QToolBar *>(u"naviOptions"_s)), Qt::BottomToolBarArea);
    QCOMPARE(window->toolBarArea(window->findChild<QToolBar *>(u"naviHide"_s)), Qt::BottomToolBarArea);
    QCOMPARE(window->toolBarArea(window->findChild<QToolBar *>(u"naviTime"_s)), Qt::BottomToolBarArea);
    QCOMPARE(window->toolBarArea(window->findChild<QToolBar *>(u"toolbarNavi"_s)), Qt::LeftToolBarArea);
    QCOMPARE(window->toolBarArea(window->findChild<QToolBar *>(u"toolbarFilter"_s)), Qt::TopToolBarArea);
    QCOMPARE(window->currentMode(), int(kestro::weekMode));
    // Mode, counts and hide boxes are restored with the query held back: it runs once.
    QCOMPARE(window->parts().episodes->queryCount, 1);
}

void tst_window::firstStartShowsWholeCells_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("24-hour") << "hh:mm";
    QTest::newRow("12-hour") << "h:mm AP";
    QTest::newRow("12-hour small") << "h:mm ap";
}

void tst_window::firstStartShowsWholeCells()
{
    QFETCH(QString, format);
    start();
    // Changed in the store of this first window; the second start below is what reads the format.
    exec(u"update settings set value = '%1' where name = 'time_format'"_s.arg(format));
    exec(u"insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York')"_s);
    exec(u"insert into subscription (name, lastCached) values ('Alpha', '2100-01-01')"_s);
    // The ids 1, 1 hold because the store is new and each table has just received its first row.
    exec(u"insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60)"_s);
    // A long day and month name, the widest 12-hour times, two-digit numbers.
    exec(u"insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
         "(1, '12x22', 'Late', '', '2026-09-30', '22:00:00', '23:00:00', 3, 'true'), "
         "(1, '08x08', 'Early', '', '2026-09-30', '07:00:00', '07:45:00', 3, 'true'), "
         "(1, '10x10', 'Noon', '', '2026-09-30', '10:58:00', '11:58:00', 3, 'true')"_s);
    // Enough rows for a scroll bar, which takes its width from the columns.
    for (int i = 0; i < 3; ++i)
        exec(u"insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) "
             "select show_id, no, name, summary, date, airFrom, airTo, mask, converted from episode"_s);
    start();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The rows lie on a fixed Wednesday, so the range is set to that week, Monday to Sunday,
    // whatever today is.
    window->parts().dateFrom->setDate(QDate(2026, 9, 28));
    window->parts().dateTo->setDate(QDate(2026, 10, 4));
    // Lets pending layout and resize events run, so the sizes below are the final ones.
    QCoreApplication::processEvents();
    QCOMPARE(window->size(), QSize(800, 450));

    QLabel *clock = window->parts().dateTimeLabel;
    QVERIFY(clock->isVisible());
    // The sample is a long date and time in the label's own font, so the check does not depend on
    // how wide today's text happens to be.
    QVERIFY(clock->width() >= clock->fontMetrics().horizontalAdvance(u"Wed, Sep 30 2026 23:58"_s));
    // The label's right edge in window coordinates: a label can be wide enough and still run past
    // the window's side.
    QVERIFY(clock->mapTo(window.get(), QPoint(clock->width(), 0)).x() <= window->width());
    for (QToolBar *bar : window->findChildren<QToolBar *>()) {
        // Qt's own button for actions that do not fit on a tool bar. Visible, it means that
        // something on the bar is hidden; the bar may also have none yet.
        const auto *more = bar->findChild<QToolButton *>(u"qt_toolbar_ext_button"_s);
        QVERIFY2(!more || !more->isVisible(), qPrintable(bar->objectName()));
    }

    treeViewEpisodes *view = window->parts().episodes;
    // Three rows doubled three times: 3, 6, 12, 24.
    QCOMPARE(view->model()->rowCount(), 24);
    QVERIFY(view->verticalScrollBar()->isVisible());
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        for (int column : { 2, 4, 5 }) {
            const QModelIndex cell = view->model()->index(r, column);
            const int needed = view->fontMetrics().horizontalAdvance(cell.data().toString());
            const int width = view->columns()->sectionSize(column);
            // The text must be narrower than its column, and the view must agree that the cell is
            // not cut; a cell that is whole then has no tip to offer.
            QVERIFY2(needed < width && !view->cellCut(cell),
                qPrintable(u"%1 needs %2 of %3"_s.arg(cell.data().toString()).arg(needed).arg(width)));
            QVERIFY(view->cellTip(cell).isEmpty());
        }
    }
}

void tst_window::fitsTheScreen()
{
    // Also run with QT_SCALE_FACTOR=2, which halves the screen the window sees.
    // Long names in the filter boxes do not widen the window.
    start();
    exec(u"insert into network (name, country, timezone) values "
         "('The Extraordinarily Long Network Name of a Cable Channel', 'us', 'America/New_York')"_s);
    exec(u"insert into subscription (name, lastCached) values "
         "('The Extraordinarily Long-Running Adventures of the Harbour Watch Night Shift', '2100-01-01')"_s);
    exec(u"insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60)"_s);
    start();
    // The count shows that the long name has reached the box, without which the size checks below
    // would prove nothing.
    QCOMPARE(window->parts().showFilter->count(), 2);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    const QRect screen = availableArea();
    // frameGeometry includes the title bar and borders, which must stay on the screen too.
    QVERIFY2(screen.contains(window->frameGeometry()),
        qPrintable(u"%1x%2 at %3,%4"_s.arg(window->width()).arg(window->height()).arg(window->x()).arg(window->y())));
    // Halving odd sizes rounds, so the two centres may lie up to two pixels apart, sideways and
    // downwards added together.
    QVERIFY((window->frameGeometry().center() - screen.center()).manhattanLength() <= 2);

    // Returns with the dialog open, so the test can go on to look for it among the window's
    // children.
    window->slotPreferences();
    auto *dialog = window->findChild<QDialog *>();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY2(screen.contains(dialog->frameGeometry()),
        qPrintable(u"%1x%2 at %3,%4"_s.arg(dialog->width()).arg(dialog->height()).arg(dialog->x()).arg(dialog->y())));
    // What does not fit scrolls above the buttons; the buttons themselves
    // stay on the screen.
    const auto *buttons = dialog->findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    for (QAbstractButton *button : buttons->buttons()) {
        if (!button->isVisible())
            continue;
        // Moved to screen coordinates, as a button's own geometry is relative to its parent and
        // cannot be compared with the screen.
        const QRect shown(button->mapToGlobal(QPoint(0, 0)), button->size());
        QVERIFY2(screen.contains(shown), qPrintable(button->text()));
    }
}

void tst_window::stateComesBack()
{
    start();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // From here on the window is taken away from its first-start state, piece by piece, so that a
    // value which is not restored shows up as the default.
    QToolBar *navigation = window->findChild<QToolBar *>(u"toolbarNavi"_s);
    window->addToolBar(Qt::BottomToolBarArea, navigation);
    window->modeAction(kestro::monthMode)->setChecked(true);
    window->parts().airedCount->setValue(2);
    window->parts().unairedCount->setValue(3);
    window->parts().hideAired->setChecked(true);
    window->parts().episodes->sortUpdate(3, Qt::DescendingOrder);
    const QString sortOrder = window->parts().episodes->sortOrder;
    // The stored order is still the first start's. Were the new one equal to it, the comparison
    // after the restart would pass without anything having been restored.
    QVERIFY(sortOrder != setting(u"sort_order"_s));
    // A quarter is exact in binary, so it can be compared without a tolerance and is stored as
    // plain "0.25".
    window->parts().episodes->columns()->setColumnFraction(3, 0.25);
    // Within the offscreen screen, wider than the tool bars need (a tool bar on
    // the right would add its width to the filter bar's, which follows the dates
    // the pickers show).
    const QSize size(qMin(availableArea().width(), 900) - 4, 500);
    // Differs from the 800 by 450 of a first start: an area 800 wide gives 800 - 4 = 796, and one
    // of 900 or more gives 896.
    window->resize(size);
    // The window turns the close down and lives on, yet its state is stored by then, which the
    // settings read below rely on.
    QVERIFY(!window->close());

    QCOMPARE(setting(u"selected_mode"_s), u"2"_s);
    // The aired count comes first, then the unaired one.
    QCOMPARE(setting(u"fixed_mode"_s), u"2,3"_s);
    QCOMPARE(setting(u"hide_aired"_s), u"true"_s);
    QCOMPARE(setting(u"hide_unaired"_s), u"false"_s);
    QCOMPARE(setting(u"window_size"_s), u"%1x%2"_s.arg(size.width()).arg(size.height()));
    // Sections count from 0, so this is the fourth fraction, the one of column 3 set above.
    QCOMPARE(setting(u"column_size"_s).section(u","_s, 3, 3), u"0.25"_s);

    start();
    QCOMPARE(window->toolBarArea(window->findChild<QToolBar *>(u"toolbarNavi"_s)), Qt::BottomToolBarArea);
    QCOMPARE(window->currentMode(), int(kestro::monthMode));
    QCOMPARE(window->parts().airedCount->value(), 2);
    QCOMPARE(window->parts().unairedCount->value(), 3);
    QVERIFY(window->parts().hideAired->isChecked());
    QVERIFY(!window->parts().hideUnaired->isChecked());
    QCOMPARE(window->parts().episodes->sortOrder, sortOrder);
    QCOMPARE(window->parts().episodes->columns()->columnFraction(3), 0.25);
    QCOMPARE(window->size(), size);
    // Restoring the mode, counts, hide box, sort and columns together still costs a single query.
    QCOMPARE(window->parts().episodes->queryCount, 1);
}

void tst_window::oddStoredValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("unaired");
    const QSize standard(800, 450);
    const QSize screen = availableArea().size();
    // Both 9 and -1 lie outside the modes, one on each side, and leave the window in mode 1, the
    // week.
    QTest::newRow("mode 9 keeps Week") << "selected_mode"
                                       << "9" << standard << 1 << 1;
    QTest::newRow("mode -1 keeps Week") << "selected_mode"
                                        << "-1" << standard << 1 << 1;
    QTest::newRow("size without height") << "window_size"
                                         << "1000" << standard << 1 << 1;
    QTest::newRow("size not a number") << "window_size"
                                       << "wide x tall" << standard << 1 << 1;
    // A size that can be read but is too large is cut down to the screen, while one that cannot be
    // read gives way to 800 by 450.
    QTest::newRow("size beyond the screen") << "window_size"
                                            << "9000x9000" << screen << 1 << 1;
    QTest::newRow("counts without the second") << "fixed_mode"
                                               << "5" << standard << 1 << 1;
    QTest::newRow("counts not numbers") << "fixed_mode"
                                        << "a,b" << standard << 1 << 1;
    // The unaired count is the second number, so "4,7" gives 7. A single "5" or letters leave it
    // at 1.
    QTest::newRow("counts") << "fixed_mode"
                            << "4,7" << standard << 1 << 7;
    QTest::newRow("layout that is no layout") << "window_state"
                                              << "garbage" << standard << 1 << 1;
}

void tst_window::oddStoredValues()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QSize, size);
    QFETCH(int, mode);
    QFETCH(int, unaired);
    start();
    // Saved as a close would, so the stored mode counts.
    QVERIFY(!window->close());
    // Written after the close, which stores the window's own values and would otherwise replace
    // this one.
    exec(u"update settings set value = '%1' where name = '%2'"_s.arg(value, name));
    start();
    QCOMPARE(window->size(), size);
    QCOMPARE(window->currentMode(), mode);
    QCOMPARE(window->parts().unairedCount->value(), unaired);
    // Checked for every row: the stored layout that cannot be read, like the other odd values,
    // leaves this bar where a first start puts it.
    QCOMPARE(window->toolBarArea(window->findChild<QToolBar *>(u"toolbarNavi"_s)), Qt::LeftToolBarArea);
}

void tst_window::trayOverview_data()
{
    QTest::addColumn<QStringList>("episodes"); // "show|no|network|day offset|airFrom"
    QTest::addColumn<int>("todayOffset"); // the menu opened this many days later
    QTest::addColumn<QStringList>("entries");
    // The window is never shown in this test, so the entry says "Show" and not "Hide".
    const QStringList end { u"-"_s, u"My Shows…"_s, u"Show Kestro"_s, u"Exit"_s };
    QTest::newRow("no episodes") << QStringList() << 0 << QStringList { u"Schedule Overview"_s } + end;
    // Beta starts at 20:00 and is listed after Alpha at 21:00, so the menu has to sort by time to
    // put it first.
    const QStringList evening { u"Alpha|01x01|NBC|0|21:00:00"_s, u"Beta|02x07|CBS|0|20:00:00"_s,
        u"Alpha|01x02|NBC|1|21:00:00"_s };
    QTest::newRow("today and tomorrow") << evening << 0
                                        << QStringList { u"Schedule Overview"_s, u"-"_s, u"Today:"_s, u"Beta [02x07]"_s,
                                               u"Alpha [01x01]"_s, u"-"_s, u"Tomorrow:"_s, u"Alpha [01x02]"_s }
            + end;
    // The same rows with the menu opened one day later: offset 0 moves under "Yesterday:" and
    // offset 1 under "Today:".
    QTest::newRow("after midnight") << evening << 1
                                    << QStringList { u"Schedule Overview"_s, u"-"_s, u"Yesterday:"_s, u"Beta [02x07]"_s,
                                           u"Alpha [01x01]"_s, u"-"_s, u"Today:"_s, u"Alpha [01x02]"_s }
            + end;
    // Same start: network, then show, then number.
    QTest::newRow("a name with &") << QStringList {
        u"Law & Order|01x01|NBC|0|20:00:00"_s
    } << 0 << QStringList { u"Schedule Overview"_s, u"-"_s, u"Today:"_s, u"Law & Order [01x01]"_s } + end;
    // All four start at 20:00. Gamma leads because ABC comes before NBC; within NBC, Alpha comes
    // before Beta, and 01x09 before 01x10.
    QTest::newRow("ties") << QStringList { u"Beta|01x02|NBC|0|20:00:00"_s, u"Alpha|01x09|NBC|0|20:00:00"_s,
        u"Alpha|01x10|NBC|0|20:00:00"_s, u"Gamma|01x01|ABC|0|20:00:00"_s }
                          << 0
                          << QStringList { u"Schedule Overview"_s, u"-"_s, u"Today:"_s, u"Gamma [01x01]"_s,
                                 u"Alpha [01x09]"_s, u"Alpha [01x10]"_s, u"Beta [01x02]"_s }
            + end;
}

void tst_window::trayOverview()
{
    QFETCH(QStringList, episodes);
    QFETCH(int, todayOffset);
    QFETCH(QStringList, entries);
    start();
    storeEpisodes(episodes);
    // Before any of them aired: nothing is yet to watch.
    window->parts().tray->populate(
        QDate::currentDate().addDays(todayOffset), QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0)));
    // Compares the whole menu, so an extra heading or a wrong separator fails just as a missing
    // episode does.
    QCOMPARE(shownEntries(window->parts().trayMenu), entries);
}

void tst_window::storeEpisodes(const QStringList &episodes)
{
    // Both hashes give the id of a name already stored. Ids are counted here, not read back: the
    // first insert gets 0 + 1 = 1, the next 2. This holds as long as the tables were empty before
    // the call and it is made once per store.
    QHash<QString, int> shows;
    QHash<QString, int> networks;
    for (const QString &episode : episodes) {
        const QStringList f = episode.split(u'|');
        if (!networks.contains(f[2])) {
            exec(u"insert into network (name, country, timezone) values ('%1', 'us', 'America/New_York')"_s.arg(f[2]));
            networks.insert(f[2], networks.size() + 1);
        }
        // A show is stored with the network of its first episode in the list. Naming another
        // network for it later adds that network but leaves the show where it is.
        if (!shows.contains(f[0])) {
            exec(u"insert into subscription (name, lastCached) values ('%1', '2100-01-01')"_s.arg(f[0]));
            shows.insert(f[0], shows.size() + 1);
            // Subscriptions and shows are inserted in step, so one number serves as the id of
            // both.
            exec(u"insert into show (subscription_id, network_id, airtime, runtime) values (%1, %2, '20:00', 60)"_s
                     .arg(shows[f[0]])
                     .arg(networks[f[2]]));
        }
        // The texts go into the statement as they are, so a name must not contain a single quote.
        // The "&" of "Law & Order" needs no care here.
        exec(u"insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
             "(%1, '%2', 'x', '', '%3', '%4', '23:00:00', 3, 'true')"_s.arg(shows[f[0]])
                 .arg(f[1], day(f[3].toInt()), f[4]));
    }
}

void tst_window::trayEntryOpensItsEpisode_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("offset"); // the entry's day, from today
    QTest::addColumn<QString>("before"); // what the user had set: "show:NAME", "hide unaired", "hide aired"

    QTest::newRow("yesterday's, from the week") << u"Beta [02x07]"_s << -1 << QString();
    QTest::newRow("tomorrow's, the last of many") << u"Zeta [01x30]"_s << 1 << QString();
    QTest::newRow("another show chosen") << u"Alpha [01x01]"_s << 0 << u"show:Beta"_s;
    // This row and the next set the same box with different outcomes: it is cleared when it would
    // hide the chosen episode, and left alone when the choice is one that has aired.
    QTest::newRow("its kind hidden") << u"Zeta [01x30]"_s << 1 << u"hide unaired"_s;
    QTest::newRow("another kind hidden") << u"Beta [02x07]"_s << -1 << u"hide unaired"_s;
}

void tst_window::trayEntryOpensItsEpisode()
{
    QFETCH(QString, entry);
    QFETCH(int, offset);
    QFETCH(QString, before);

    start();
    // Enough rows on tomorrow's day that the last is out of a small window's view.
    QStringList episodes { u"Beta|02x07|CBS|-1|20:00:00"_s, u"Alpha|01x01|NBC|0|00:00:00"_s,
        u"Beta|02x08|CBS|0|20:00:00"_s };
    // Writes 01x01 at 21:01 up to 01x30 at 21:30, so Zeta's number 30 is also the last by time.
    for (int number = 1; number <= 30; ++number)
        episodes << u"Zeta|01x%1|NBC|1|21:%2:00"_s.arg(number, 2, 10, QChar(u'0')).arg(number, 2, 10, QChar(u'0'));
    storeEpisodes(episodes);
    // The shows were stored after the window had started, so the filter boxes are refreshed before
    // a show is chosen in them.
    window->updateCombos(false);
    window->resize(700, 400);
    if (before.startsWith(u"show:"_s))
        window->parts().navigation->chooseShow(before.mid(5));
    else if (before == u"hide unaired"_s)
        window->parts().hideUnaired->setChecked(true);
    QVERIFY(window->parts().actionWeek->isChecked() || window->parts().actionDay->isChecked());
    // Still hidden, so it is the menu entry that brings the window up below.
    QVERIFY(!window->isVisible());

    window->parts().tray->populate(QDate::currentDate());
    QAction *chosen = nullptr;
    // Found by the text as it shows, so the test does not depend on the entry's place in the menu.
    for (QAction *action : window->parts().trayMenu->actions()) {
        if (action->iconText() == entry)
            chosen = action;
    }
    QVERIFY(chosen);
    chosen->trigger();

    QVERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QDate date = QDate::currentDate().addDays(offset);
    // The choice switches to the single day: both date pickers then stand on the episode's date.
    QVERIFY(window->parts().actionDay->isChecked());
    QCOMPARE(window->parts().dateFrom->date(), date);
    QCOMPARE(window->parts().dateTo->date(), date);
    treeViewEpisodes *view = window->parts().episodes;
    const QModelIndex current = view->currentIndex();
    QVERIFY(current.isValid());
    // "Beta [02x07]" splits into "Beta", the part before the first space, and "02x07", the part
    // after "[" without its last character. The show names used here are therefore single words.
    const QString show = entry.section(u' ', 0, 0);
    const QString number = entry.section(u'[', 1).chopped(1);
    QCOMPARE(current.siblingAtColumn(episodeModel::showColumn).data().toString(), show);
    QCOMPARE(current.siblingAtColumn(episodeModel::numberColumn).data().toString(), number);
    // Qt keeps the current cell and the selection apart, so the one selected row is checked to be
    // the current one as well.
    QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(view->selectionModel()->selectedRows().first().row(), current.row());
    // The whole cell has to lie inside the visible part; a row half below the edge would not do.
    QVERIFY(view->viewport()->rect().contains(view->visualRect(current)));
    // Tomorrow's rows do not all fit: the one chosen was scrolled to.
    if (offset == 1)
        QVERIFY(view->verticalScrollBar()->value() > 0);
    QVERIFY(view->hasFocus() || QApplication::focusWidget() == view);
    // What kept it out is put back; what did not stays.
    if (before.startsWith(u"show:"_s))
        QCOMPARE(window->parts().showFilter->currentIndex(), 0);
    // With unaired hidden, tomorrow's episode needs the box cleared and yesterday's does not, so
    // it stays checked just for an offset below 0.
    QCOMPARE(window->parts().hideUnaired->isChecked(), before == u"hide unaired"_s && offset < 0);
}

void tst_window::scheduleOverviewShowsTheWindow()
{
    start();
    // Remembered because this entry, unlike an episode's, must leave the mode as it was.
    const int mode = window->currentMode();
    window->parts().tray->populate(QDate::currentDate());
    QAction *overview = window->parts().trayMenu->actions().first();
    QCOMPARE(overview->text(), u"Schedule Overview"_s);
    overview->trigger();
    QVERIFY(window->isVisible());
    QVERIFY(!window->isMinimized());
    QCOMPARE(window->currentMode(), mode);
}

void tst_window::trayClick()
{
    start();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The entry's wording follows the window's state at the moment the menu is filled, so the menu
    // is filled anew after a change.
    window->populateTrayMenu();
    QVERIFY(shownEntries(window->parts().trayMenu).contains(u"Hide Kestro"_s));
    // A minimised window counts as shown: the click hides it...
    window->showMinimized();
    window->trayClickedSlot(QSystemTrayIcon::Trigger);
    QVERIFY(!window->isVisible());
    // ...and the next brings it back, neither minimised nor maximised.
    window->trayClickedSlot(QSystemTrayIcon::Trigger);
    QVERIFY(window->isVisible());
    QVERIFY(!window->isMinimized());
    QVERIFY(!window->isMaximized());
    // Only the plain click counts.
    window->trayClickedSlot(QSystemTrayIcon::DoubleClick);
    window->trayClickedSlot(QSystemTrayIcon::MiddleClick);
    QVERIFY(window->isVisible());
    window->hide();
    window->populateTrayMenu();
    // Second from the end, just before "Exit"; the number of entries above it does not matter.
    QAction *showEntry = window->parts().trayMenu->actions().at(window->parts().trayMenu->actions().size() - 2);
    QCOMPARE(showEntry->text(), u"Show Kestro"_s);
    showEntry->trigger();
    QVERIFY(window->isVisible());
}

void tst_window::notifications()
{
    // Set before the start. Without a tray the notice takes the service route, which is checked
    // below.
    desktopTray::presentForTests = false;
    start();
    // Five minutes ahead is inside the default notify_delay of 10. The date is taken from this
    // moment too, as it may already be tomorrow's.
    const QDateTime soon = QDateTime::currentDateTime().addSecs(5 * 60);
    const QString date = soon.date().toString(u"yyyy-MM-dd"_s);
    const QString from = soon.time().toString(u"hh:mm:ss"_s);
    exec(u"insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York'), "
         "('ABC', 'us', 'America/New_York')"_s);
    exec(u"insert into subscription (name, lastCached) values ('Alpha', '2100-01-01'), ('Beta', '2100-01-01')"_s);
    exec(u"insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60), "
         "(2, 2, '20:00', 60)"_s);
    // Alpha's second episode goes in before its first, and Beta last, so the notice cannot simply
    // repeat the order of the rows.
    exec(u"insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
         "(1, '01x02', 'a', '', '%1', '%2', '23:59:00', 3, 'true'), "
         "(1, '01x01', 'b', '', '%1', '%2', '23:59:00', 3, 'true'), "
         "(2, '05x05', 'c', '', '%1', '%2', '23:59:00', 3, 'true'), "
         "(2, '05x06', 'd', '', '%1', '%2', '23:59:00', 3, 'false')"_s.arg(date, from));
    const QString at = soon.time().toString(u"hh:mm"_s);
    window->timerMinute();
    // Three episodes are due in this tick and share a single notice, one line each.
    QCOMPARE(window->parts().tray->notificationCount, 1);
    QCOMPARE(window->parts().tray->lastRoute, desktopTray::route::service);
    QCOMPARE(window->parts().tray->lastText,
        u"Beta [05x05] airs on ABC at %1\nAlpha [01x01] airs on NBC at %1\nAlpha [01x02] airs on NBC at %1"_s.arg(at));
    // Marked, so announced once; the unconverted one never.
    QCOMPARE(column(u"select announced from episode order by rowid"_s),
        (QStringList { u"true"_s, u"true"_s, u"true"_s, u"false"_s }));
    // The same episodes are still within the time limit, so their marks are what keeps this tick
    // quiet.
    window->timerMinute();
    QCOMPARE(window->parts().tray->notificationCount, 1);
}

void tst_window::notifyOffMarksNothing()
{
    start();
    const QDateTime soon = QDateTime::currentDateTime().addSecs(5 * 60);
    exec(u"insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York')"_s);
    exec(u"insert into subscription (name, lastCached) values ('Alpha', '2100-01-01')"_s);
    exec(u"insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60)"_s);
    exec(u"insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
         "(1, '01x01', 'a', '', '%1', '%2', '23:59:00', 3, 'true')"_s.arg(
             soon.date().toString(u"yyyy-MM-dd"_s), soon.time().toString(u"hh:mm:ss"_s)));
    {
        // Changes a copy of the window's current preferences, so that the other eight keep their
        // values when it is applied.
        userPreferences changed = window->currentPreferences();
        changed.notifyEnable = false;
        window->applyPreferences(changed);
    }
    // The episode is five minutes away and would be announced with the defaults, so the silence
    // comes from the preference.
    window->timerMinute();
    QCOMPARE(window->parts().tray->notificationCount, 0);
    QCOMPARE(column(u"select announced from episode"_s), QStringList { u"false"_s });
}

// The computer travels from New York to Berlin between two ticks: the rows
// are still on New York's clock when the tick sees Berlin's.
void tst_window::zoneMoveAnnouncesOnTheNewClock()
{
    // qgetenv gives an empty text both for an empty TZ and for none at all, so whether it was set
    // is kept separately for putting it back.
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    const QByteArray oldTz = qgetenv("TZ");
    // Setting the variable is not enough: tzset makes the C library read it again, so that local
    // time follows.
    const auto useZone = [](const char *zone) {
        qputenv("TZ", zone);
        tzset();
    };
    useZone("America/New_York");
    desktopTray::presentForTests = false;
    start();
    // Waits for the work begun at the start to finish, so that the rows below are not stored in
    // the middle of it.
    QTRY_VERIFY(!window->storedTimeKeeper()->busy());
    exec(u"insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York')"_s);
    exec(u"insert into subscription (name, lastCached) values ('Alpha', '2100-01-01')"_s);
    exec(u"insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60)"_s);
    // Held in UTC, so the moment stays the same when the local zone changes; local times are
    // worked out from it with named zones.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Stores an episode both as New York's wall clock and as seconds since the epoch. The second
    // does not depend on a zone, so the row can be put on another clock later.
    const auto store = [&](const QString &no, qint64 inSeconds) {
        const QDateTime at = now.addSecs(inSeconds);
        const QDateTime shown = at.toTimeZone(QTimeZone("America/New_York"));
        exec(u"insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted, air_utc) values "
             "(1, '%1', 'x', '', '%2', '%3', '%4', 3, 'true', %5)"_s.arg(no, shown.date().toString(u"yyyy-MM-dd"_s),
                 shown.time().toString(u"hh:mm:ss"_s), shown.time().addSecs(1800).toString(u"hh:mm:ss"_s),
                 QString::number(at.toSecsSinceEpoch())));
    };
    // One, two and three hours from now: no notice for them yet.
    store(u"01x01"_s, 3600);
    store(u"01x02"_s, 2 * 3600);
    store(u"01x03"_s, 3 * 3600);
    window->timerMinute();
    QCOMPARE(window->parts().tray->notificationCount, 0);
    // Stored after that tick: it starts in five minutes.
    store(u"01x04"_s, 5 * 60);

    // Berlin is usually six hours ahead. With 12:00 in New York, the last episode stands in its
    // row as 12:05 while the clock now says 18:00, so the old row would look hours past instead of
    // five minutes ahead.
    useZone("Europe/Berlin");
    window->timerMinute();
    // Nothing until the rows are on Berlin's clock, and then only what is due.
    QCOMPARE(window->parts().tray->notificationCount, 0);
    // The rows are moved after the tick has returned, so the test keeps the event loop running
    // until the notice arrives.
    QTRY_COMPARE(window->parts().tray->notificationCount, 1);
    // Worked out from the fixed moment and not from the row, so a wrongly moved time cannot
    // confirm itself.
    const QString at = now.addSecs(5 * 60).toTimeZone(QTimeZone("Europe/Berlin")).time().toString(u"hh:mm"_s);
    QCOMPARE(window->parts().tray->lastText, u"Alpha [01x04] airs on NBC at %1"_s.arg(at));
    // The three later episodes stay unmarked and can still be announced when their time comes.
    QCOMPARE(column(u"select no || ' ' || announced from episode order by rowid"_s),
        QStringList({ u"01x01 false"_s, u"01x02 false"_s, u"01x03 false"_s, u"01x04 true"_s }));
    window->timerMinute();
    QCOMPARE(window->parts().tray->notificationCount, 1);

    // The window goes before the zone is put back, so it does not see a third clock.
    window.reset();
    if (hadTz)
        qputenv("TZ", oldTz);
    else
        qunsetenv("TZ");
    // Makes the restored zone count for the rest of the program.
    tzset();
}

// Widgets need a QApplication, which this main creates before it runs the tests.
QTEST_MAIN(tst_window)
#include "tst_window.moc"
