// SPDX-License-Identifier: GPL-3.0-or-later
// Navigation modes and the date range: Previous, Next and Reset in every
// mode, the hide boxes, the tool bars and the pickers.
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QToolBar>
#include <QtTest>

#include <memory>

#include "app/kestro.h"
#include "guide/guideUpdater.h"
#include "schedule/datePicker.h"
#include "schedule/filterBox.h"
#include "schedule/myTextBrowser.h"
#include "schedule/treeViewEpisodes.h"
#include "startedWindow.h"
#include "storeFixture.h"
#include "testSupport.h"

namespace {

// Alpha runs seasons 09 and 10; Beta has episodes yesterday and tomorrow.
const char *const fixture[] = {
    "insert into subscription (name, lastCached) values ('Alpha', strftime('%Y-%m-%dT%H:%M:%S', 'now')), "
    "('Beta', strftime('%Y-%m-%dT%H:%M:%S', 'now'))",
    "insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York')",
    "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60), (2, 1, '21:00', 60)",
    "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
    "(1, '09x01', 'Pilot', '', '2010-09-06', '20:00:00', '21:00:00', 3, 'true'), "
    "(1, '09x02', 'Second', '', '2010-09-13', '20:00:00', '21:00:00', 3, 'true'), "
    "(1, '10x01', 'Return', '', '2011-01-03', '20:00:00', '21:00:00', 3, 'true'), "
    "(1, '10x02', 'Again', '', '2011-01-10', '20:00:00', '21:00:00', 3, 'true'), "
    "(2, '01x01', 'Past', '', date('now', 'localtime', '-1 day'), '21:00:00', '22:00:00', 3, 'true'), "
    "(2, '01x02', 'Future', '', date('now', 'localtime', '+1 day'), '21:00:00', '22:00:00', 3, 'true')",
};

// Month and day are passed as people write them, counted from 1, so day(2011, 1, 5) is 5 January
// 2011.
QDate day(int y, int m, int d)
{
    return QDate(y, m, d);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name. init() and cleanup() run around every table row, so a row gets a window
// of its own and the mode, dates and season offset set by one row are not in the next one's
// window. The expected values depend on the fixture above: seasons 09 and 10 for Alpha, and one
// aired and one unaired episode for Beta.
class tst_navigation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void weekStart_data();
    void weekStart();
    void counter_data();
    void counter();
    void resetGoesToToday_data();
    void resetGoesToToday();
    void modeEnablesControls_data();
    void modeEnablesControls();
    void seasonSteps();
    void seasonWithAllShows();
    void hideBoxesNeverBothOn();
    void toolBars();
    void pickersAndBoxesLineUp();
    void splitPair_data();
    void splitPair();

private:
    // Finds Previous, Next or Reset by its "name" property, so that a table row can hold the move
    // as plain text.
    QAction *action(const QString &name) const;
    // Chooses a show the way a user would, with the signal that goes with it.
    void selectShow(const QString &name);

    // The window is declared after the home, so it is destroyed first even when cleanup() has not
    // run. The home must outlive the window that runs in it.
    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<kestro> window;
};

// The order matters: the address is set before a window exists that could use it, and the home is
// made before the store is filled and the window started.
void tst_navigation::init()
{
    // Nothing here may reach a real guide site; automatic updates go nowhere.
    qputenv("KESTRO_GUIDE_URL", "http://127.0.0.1:9/");
    home = std::make_unique<temporaryHome>();
    fillStore(fixture);
    // A failed check inside a helper returns from that helper only, so init() has to look at the
    // result itself. It then leaves the window null instead of starting one on a store that is
    // only partly filled.
    if (QTest::currentTestFailed())
        return;
    window = std::make_unique<startedWindow>(QStringList { QStringLiteral("-quiet") });
}

void tst_navigation::cleanup()
{
    // The reverse of init(): the window goes while its home still exists. reset() on an empty
    // pointer does nothing, so this also holds when init() stopped before making the window.
    window.reset();
    home.reset();
}

QAction *tst_navigation::action(const QString &name) const
{
    // The property is compared as text, so the spelling in a table row has to match it exactly, as
    // "previous" and "next" do in counter_data().
    for (QAction *a : { window->parts().actionPrevious, window->parts().actionNext, window->parts().actionReset }) {
        if (a->property("name").toString() == name)
            return a;
    }
    // No action has that name. counter() uses the result without a check, so a new row may only
    // name a move that exists.
    return nullptr;
}

void tst_navigation::selectShow(const QString &name)
{
    const int i = window->parts().showFilter->findText(name);
    // findText() gives -1 for a name that is not in the list. Index 0 is refused too, so the name
    // has to be found below the first entry.
    QVERIFY(i > 0);
    window->parts().showFilter->setCurrentIndex(i);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user.
    // The signal is sent by hand so that whatever listens to it runs as after a real click.
    emit window->parts().showFilter->activated(i);
}

// firstDay uses Qt's day numbers, 1 for Monday and 7 for Sunday. 5 January 2011 is a Wednesday, so
// its week starts on the 3rd with Monday weeks and on the 2nd with Sunday weeks. A date that is
// itself the first day of a week has to come back unchanged.
void tst_navigation::weekStart_data()
{
    QTest::addColumn<int>("firstDay");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("start");
    QTest::newRow("Wednesday, Monday weeks") << 1 << day(2011, 1, 5) << day(2011, 1, 3);
    QTest::newRow("Wednesday, Sunday weeks") << 7 << day(2011, 1, 5) << day(2011, 1, 2);
    QTest::newRow("Monday, Monday weeks") << 1 << day(2011, 1, 3) << day(2011, 1, 3);
    // The longest way back: Sunday ends a Monday week, so the start is six days earlier, here in
    // the year before.
    QTest::newRow("Sunday, Monday weeks") << 1 << day(2011, 1, 2) << day(2010, 12, 27);
    QTest::newRow("Sunday, Sunday weeks") << 7 << day(2011, 1, 2) << day(2011, 1, 2);
    // The same six days for Sunday weeks, where Saturday is the last day: 1 January 2011 goes back
    // to 26 December 2010.
    QTest::newRow("Saturday, Sunday weeks") << 7 << day(2011, 1, 1) << day(2010, 12, 26);
}

void tst_navigation::weekStart()
{
    QFETCH(int, firstDay);
    QFETCH(QDate, date);
    QFETCH(QDate, start);
    {
        // The current preferences are copied and one field is changed, so the others are applied
        // again as they were. The day number reaches the window as a yes or no: 1 gives Monday
        // weeks, 7 gives Sunday weeks.
        userPreferences changed = window->currentPreferences();
        changed.firstDayIsMonday = firstDay == 1;
        window->applyPreferences(changed);
    }
    QCOMPARE(window->weekStart(date), start);
}

// Each row sets a range, fires one move and names the range that must follow. The rows share one
// rule: a range that is exactly one day, week or month moves by one unit. Any other range is first
// brought to the unit that holds its From date, whichever move was fired.
void tst_navigation::counter_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("firstDay");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("move");
    QTest::addColumn<QDate>("newFrom");
    QTest::addColumn<QDate>("newTo");

    const int d = kestro::dayMode;
    const int w = kestro::weekMode;
    const int m = kestro::monthMode;
    QTest::newRow("day previous") << d << 1 << day(2011, 1, 5) << day(2011, 1, 5) << "previous" << day(2011, 1, 4)
                                  << day(2011, 1, 4);
    QTest::newRow("day next over a year")
        << d << 1 << day(2010, 12, 31) << day(2010, 12, 31) << "next" << day(2011, 1, 1) << day(2011, 1, 1);
    // The range from the 5th to the 9th is not a single day, so Previous only shrinks it to the
    // 5th. Starting from the 5th alone, as in the first row, the same move gives the 4th.
    QTest::newRow("day previous F != T") << d << 1 << day(2011, 1, 5) << day(2011, 1, 9) << "previous"
                                         << day(2011, 1, 5) << day(2011, 1, 5);
    QTest::newRow("day next F != T") << d << 1 << day(2011, 1, 5) << day(2011, 1, 9) << "next" << day(2011, 1, 5)
                                     << day(2011, 1, 5);
    QTest::newRow("week previous, Monday weeks")
        << w << 1 << day(2011, 1, 3) << day(2011, 1, 9) << "previous" << day(2010, 12, 27) << day(2011, 1, 2);
    QTest::newRow("week next, Monday weeks")
        << w << 1 << day(2011, 1, 3) << day(2011, 1, 9) << "next" << day(2011, 1, 10) << day(2011, 1, 16);
    QTest::newRow("week next, Sunday weeks")
        << w << 7 << day(2011, 1, 2) << day(2011, 1, 8) << "next" << day(2011, 1, 9) << day(2011, 1, 15);
    // 5 to 7 January lies within the week of the 3rd, so both Previous and Next, in the row after
    // this one, give 3 to 9 January and not a neighbouring week.
    QTest::newRow("week previous from hand-edited")
        << w << 1 << day(2011, 1, 5) << day(2011, 1, 7) << "previous" << day(2011, 1, 3) << day(2011, 1, 9);
    QTest::newRow("week next from hand-edited")
        << w << 1 << day(2011, 1, 5) << day(2011, 1, 7) << "next" << day(2011, 1, 3) << day(2011, 1, 9);
    // Seven days are not enough to count as a week: they must start on the preferred first day. 3
    // to 9 January is a Monday week, so with Sunday weeks it becomes 2 to 8 January, the week that
    // holds the 3rd.
    QTest::newRow("week from a Monday week, Sunday weeks")
        << w << 7 << day(2011, 1, 3) << day(2011, 1, 9) << "previous" << day(2011, 1, 2) << day(2011, 1, 8);
    QTest::newRow("month next, common year")
        << m << 1 << day(2011, 1, 1) << day(2011, 1, 31) << "next" << day(2011, 2, 1) << day(2011, 2, 28);
    QTest::newRow("month next, leap year")
        << m << 1 << day(2012, 1, 1) << day(2012, 1, 31) << "next" << day(2012, 2, 1) << day(2012, 2, 29);
    // The end of the month has to be worked out anew for each month. Moving 31 March back by a
    // month's length would not give 29 February.
    QTest::newRow("month previous into leap February")
        << m << 1 << day(2012, 3, 1) << day(2012, 3, 31) << "previous" << day(2012, 2, 1) << day(2012, 2, 29);
    QTest::newRow("month previous over a year")
        << m << 1 << day(2011, 1, 1) << day(2011, 1, 31) << "previous" << day(2010, 12, 1) << day(2010, 12, 31);
    // To is already the last day of January, but From is the 10th, so Next completes January first
    // instead of going on to February.
    QTest::newRow("month from hand-edited")
        << m << 1 << day(2011, 1, 10) << day(2011, 1, 31) << "next" << day(2011, 1, 1) << day(2011, 1, 31);
    // The opposite case: From is the first of a month but To lies in the month after. February is
    // kept, since From decides, and To comes back from 31 March to 28 February.
    QTest::newRow("month from a range too long")
        << m << 1 << day(2011, 2, 1) << day(2011, 3, 31) << "previous" << day(2011, 2, 1) << day(2011, 2, 28);
}

void tst_navigation::counter()
{
    QFETCH(int, mode);
    QFETCH(int, firstDay);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, move);
    QFETCH(QDate, newFrom);
    QFETCH(QDate, newTo);
    {
        userPreferences changed = window->currentPreferences();
        changed.firstDayIsMonday = firstDay == 1;
        window->applyPreferences(changed);
    }
    // The mode comes before the dates, so that the row's own dates are in the pickers when the
    // move is fired, whatever the change of mode did to them.
    window->modeAction(mode)->setChecked(true);
    window->parts().dateFrom->setDate(from);
    window->parts().dateTo->setDate(to);
    action(move)->trigger();
    QCOMPARE(window->parts().dateFrom->date(), newFrom);
    QCOMPARE(window->parts().dateTo->date(), newTo);
}

// firstDay matters to the two week rows only. The day and month rows carry a 1 because each row
// has to fill every column.
void tst_navigation::resetGoesToToday_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("firstDay");
    QTest::newRow("day") << int(kestro::dayMode) << 1;
    QTest::newRow("week, Monday weeks") << int(kestro::weekMode) << 1;
    QTest::newRow("week, Sunday weeks") << int(kestro::weekMode) << 7;
    QTest::newRow("month") << int(kestro::monthMode) << 1;
}

void tst_navigation::resetGoesToToday()
{
    QFETCH(int, mode);
    QFETCH(int, firstDay);
    {
        userPreferences changed = window->currentPreferences();
        changed.firstDayIsMonday = firstDay == 1;
        window->applyPreferences(changed);
    }
    window->modeAction(mode)->setChecked(true);
    // A range of about a month, years in the past and across two months, fits none of the modes.
    // The expected dates can therefore only come from Reset.
    window->parts().dateFrom->setDate(day(2001, 3, 7));
    window->parts().dateTo->setDate(day(2001, 4, 9));
    window->parts().actionReset->trigger();
    const QDate today = QDate::currentDate();
    const QDate from = window->parts().dateFrom->date();
    const QDate to = window->parts().dateTo->date();
    switch (mode) {
    case kestro::dayMode:
        QCOMPARE(from, today);
        QCOMPARE(to, today);
        break;
    case kestro::weekMode:
        // Three checks settle the week without repeating its calculation: it starts on the right
        // day, it holds today, and it ends six days after its start. Only one week meets all
        // three.
        QCOMPARE(from.dayOfWeek(), firstDay);
        QVERIFY(from <= today && today <= to);
        QCOMPARE(to, from.addDays(6));
        break;
    // Month is the only mode in the table besides day and week, so it takes the default branch.
    // The last day comes from daysInMonth(), which knows leap years.
    default:
        QCOMPARE(from, QDate(today.year(), today.month(), 1));
        QCOMPARE(to, QDate(today.year(), today.month(), today.daysInMonth()));
    }
}

// "moves" stands for Previous, Next and Reset together, "pickers" for the two date fields. Season
// is the row where they differ: it can be stepped through, but its dates follow from the episodes
// and are not typed in.
void tst_navigation::modeEnablesControls_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("moves");
    QTest::addColumn<bool>("pickers");
    QTest::newRow("day") << int(kestro::dayMode) << true << true;
    QTest::newRow("week") << int(kestro::weekMode) << true << true;
    QTest::newRow("month") << int(kestro::monthMode) << true << true;
    QTest::newRow("season") << int(kestro::seasonMode) << true << false;
    QTest::newRow("all") << int(kestro::allMode) << false << false;
    QTest::newRow("aired/unaired") << int(kestro::airedUnairedMode) << false << false;
}

void tst_navigation::modeEnablesControls()
{
    QFETCH(int, mode);
    QFETCH(bool, moves);
    QFETCH(bool, pickers);
    // Season is enabled by hand because no show is chosen here, and seasonWithAllShows() finds the
    // action disabled in that state.
    window->parts().actionSeason->setEnabled(true);
    // Come from another mode, so that the chosen one is switched on afresh.
    window->modeAction(mode == kestro::dayMode ? kestro::weekMode : kestro::dayMode)->setChecked(true);
    // An offset left over from before must not survive the change of mode, so a value other than 0
    // is set here and 0 is expected after the switch.
    window->setSeasonOffset(-3);
    window->modeAction(mode)->setChecked(true);
    QCOMPARE(window->currentMode(), mode);
    QCOMPARE(window->currentSeasonOffset(), 0.0);
    for (QAction *a : { window->parts().actionPrevious, window->parts().actionNext, window->parts().actionReset })
        QCOMPARE(a->isEnabled(), moves);
    QCOMPARE(window->parts().dateFrom->isEnabled(), pickers);
    QCOMPARE(window->parts().dateTo->isEnabled(), pickers);
    if (!moves) {
        // Triggered anyway (the actions are disabled on screen): nothing moves.
        const QDate from = window->parts().dateFrom->date();
        const QDate to = window->parts().dateTo->date();
        window->parts().actionNext->activate(QAction::Trigger);
        // Called directly as well, so the rule is checked in the window's own code and does not
        // rest on the action being disabled.
        window->updateCounter();
        QCOMPARE(window->parts().dateFrom->date(), from);
        QCOMPARE(window->parts().dateTo->date(), to);
    }
}

// The season shown is the latest one plus the offset, which is 0 or less. Alpha's latest is 10, so
// offset 0 shows season 10 and offset -1 shows season 9.
void tst_navigation::seasonSteps()
{
    window->updateCombos(true);
    selectShow(QStringLiteral("Alpha"));
    window->parts().actionSeason->setChecked(true);
    QCOMPARE(window->parts().episodes->currentSeason, 10);
    // In this mode the pickers show the first and last episode dates of the season: 10x01 on 3
    // January and 10x02 on 10 January.
    QCOMPARE(window->parts().dateFrom->date(), day(2011, 1, 3));
    QCOMPARE(window->parts().dateTo->date(), day(2011, 1, 10));
    QCOMPARE(window->parts().episodes->model()->rowCount(), 2);

    window->parts().actionPrevious->trigger();
    QCOMPARE(window->parts().episodes->currentSeason, 9);
    QCOMPARE(window->parts().dateFrom->date(), day(2010, 9, 6));
    QCOMPARE(window->parts().episodes->model()->rowCount(), 2);

    // Next beyond the latest season shows the latest one again.
    window->parts().actionNext->trigger();
    // The first Next brings the offset from -1 back to 0. This second one must leave it at 0, as
    // there is no season 11.
    window->parts().actionNext->trigger();
    QCOMPARE(window->parts().episodes->currentSeason, 10);
    QCOMPARE(window->currentSeasonOffset(), 0.0);

    // Previous beyond season 1 stays at season 1, which has no episodes here:
    // the pickers keep their dates.
    for (int i = 0; i < 12; ++i)
        window->parts().actionPrevious->trigger();
    QCOMPARE(window->parts().episodes->currentSeason, 1);
    // Nine of the twelve presses lead from season 10 to season 1, since 10 - 9 = 1. The other
    // three must not be counted, or Next would need as many extra presses before anything moved.
    QCOMPARE(window->currentSeasonOffset(), -9.0);
    QCOMPARE(window->parts().episodes->model()->rowCount(), 0);

    // Reset in season mode goes back to offset 0, the latest season, and not to today's date.
    window->parts().actionReset->trigger();
    QCOMPARE(window->parts().episodes->currentSeason, 10);
}

// Season mode without a single show has nothing to list. The test switches it on all the same and
// checks that the window ends up empty but usable.
void tst_navigation::seasonWithAllShows()
{
    window->parts().actionSeason->setEnabled(true);
    window->parts().actionSeason->setChecked(true);
    QCOMPARE(window->parts().showFilter->currentText(), QStringLiteral("All"));
    // The action is disabled again once the mode is on, while Previous stays enabled. Pressing it
    // must therefore do no harm and leave the list empty.
    QVERIFY(!window->parts().actionSeason->isEnabled());
    QCOMPARE(window->parts().episodes->model()->rowCount(), 0);
    QVERIFY(window->parts().actionPrevious->isEnabled());
    window->parts().actionPrevious->trigger();
    QCOMPARE(window->parts().episodes->model()->rowCount(), 0);
    QCOMPARE(window->parts().summaryPanel->toPlainText(), QStringLiteral("No summary available."));
}

void tst_navigation::hideBoxesNeverBothOn()
{
    window->parts().actionAll->setChecked(true);
    // All mode lists the whole fixture, four episodes of Alpha and two of Beta. The counts below
    // are measured against these six.
    QCOMPARE(window->parts().episodes->model()->rowCount(), 6);
    // The spy watches the source model and not the sorted view on top of it, so one reset stands
    // for one refresh of the list.
    QSignalSpy refreshes(window->parts().episodes->sourceModel(), &QAbstractItemModel::modelReset);

    window->parts().hideAired->setChecked(true);
    QCOMPARE(refreshes.count(), 1);
    // Only Beta's episode of tomorrow has not aired, so one of the six is left.
    QCOMPARE(window->parts().episodes->model()->rowCount(), 1);
    QCOMPARE(window->parts().episodes->model()->index(0, 3).data().toString(), QStringLiteral("Future"));

    // One refresh, with only the new box on.
    window->parts().hideUnaired->setChecked(true);
    QVERIFY(!window->parts().hideAired->isChecked());
    // Switching the other box off is part of the same change. If it set off a refresh of its own,
    // the count would be 3 here.
    QCOMPARE(refreshes.count(), 2);
    // The four old episodes of Alpha and Beta's episode of yesterday.
    QCOMPARE(window->parts().episodes->model()->rowCount(), 5);

    window->parts().hideAired->setChecked(true);
    QVERIFY(!window->parts().hideUnaired->isChecked());
    QCOMPARE(refreshes.count(), 3);

    // Switching a box off by hand must not switch the other one on: both end up off and the six
    // episodes are back.
    window->parts().hideAired->setChecked(false);
    QCOMPARE(refreshes.count(), 4);
    QCOMPARE(window->parts().episodes->model()->rowCount(), 6);
    QVERIFY(!window->parts().hideAired->isChecked() && !window->parts().hideUnaired->isChecked());
}

void tst_navigation::toolBars()
{
    struct bar
    {
        QToolBar *toolBar;
        const char *title;
        // QMainWindow's saveState() and restoreState() tell tool bars apart by their object names,
        // so a renamed bar would no longer match a layout saved earlier.
        const char *name;
        Qt::ToolBarArea area;
        // -1 here means that the bar's layout is not checked, as for toolbarNavi.
        int margin;
        int spacing;
    };
    const bar bars[] = {
        { window->parts().naviOptions, "Navigation Mode", "naviOptions", Qt::BottomToolBarArea, 5, 5 },
        { window->parts().naviHide, "Hide Aired/Unaired", "naviHide", Qt::BottomToolBarArea, 5, 3 },
        { window->parts().toolbarNavi, "Navigation", "toolbarNavi", Qt::LeftToolBarArea, -1, -1 },
    };
    for (const bar &b : bars) {
        QCOMPARE(b.toolBar->windowTitle(), QLatin1String(b.title));
        QCOMPARE(b.toolBar->objectName(), QLatin1String(b.name));
        QCOMPARE(window->toolBarArea(b.toolBar), b.area);
        if (b.margin != -1) {
            QCOMPARE(b.toolBar->layout()->contentsMargins(), QMargins(5, 5, 5, 5));
            QCOMPARE(b.toolBar->layout()->spacing(), b.spacing);
        }
    }
    // The mode bar is wide, and may be docked at the top or bottom but not at the sides.
    QCOMPARE(window->parts().naviOptions->allowedAreas(), Qt::TopToolBarArea | Qt::BottomToolBarArea);

    const QStringList texts = { QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month"),
        QStringLiteral("Season"), QStringLiteral("All"), QStringLiteral("Aired/Unaired:") };
    // The index is the mode's number as modeAction() takes it, so the order of the texts has to
    // follow the order of the modes.
    for (int i = 0; i < texts.size(); ++i) {
        QAction *mode = window->modeAction(i);
        QCOMPARE(mode->iconText(), texts[i]);
        QVERIFY(mode->isCheckable());
        QVERIFY(mode->toolTip().startsWith(QStringLiteral("<b>")));
        QVERIFY(window->parts().naviOptions->actions().contains(mode));
    }
    QCOMPARE(window->modeAction(5)->toolTip(),
        QStringLiteral("<b>Aired/Unaired</b><p>Browse the specified number of aired and unaired episodes for "
                       "each TV show."));
    // Being exclusive, the group switches the old mode off when a new one is checked. The other
    // tests rely on this, as they only ever check the mode they want.
    QVERIFY(window->parts().modeGroup->isExclusive());
    QCOMPARE(window->parts().airedCount->minimum(), 0);
    QCOMPARE(window->parts().airedCount->maximum(), 999);
    QCOMPARE(window->parts().airedCount->value(), 0);
    QCOMPARE(window->parts().unairedCount->value(), 1);
    QCOMPARE(window->parts().hideAired->text(), QStringLiteral("Hide aired"));
    QCOMPARE(window->parts().hideUnaired->text(), QStringLiteral("Hide unaired"));
    QCOMPARE(window->parts().toolbarNavi->actions().size(), 3);
    QCOMPARE(window->parts().actionPrevious->iconText(), QStringLiteral("Previous"));
    QVERIFY(!window->parts().actionPrevious->icon().isNull());
}

void tst_navigation::pickersAndBoxesLineUp()
{
    QVERIFY(window->parts().dateFrom->calendarPopup());
    QVERIFY(window->parts().dateFrom->displayFormat().startsWith(QStringLiteral("ddd ")));
    // As wide as the widest date the format shows, whatever date it shows now.
    datePicker *picker = window->parts().dateFrom;
    // Taken before any date is changed, so the loop below can show that the size does not depend
    // on the date.
    const QSize least = picker->minimumSizeHint();
    QComboBox probe;
    probe.setEditable(true);
    // An editable combo box holding the longest text serves as the measure. 30 September 2026 is a
    // Wednesday, and the text uses the picker's own locale and format.
    probe.addItem(picker->locale().toString(QDate(2026, 9, 30), picker->displayFormat()));
    QVERIFY(least.width() >= probe.minimumSizeHint().width());
    // The loop variable hides the day() helper inside this block, so the dates are written out as
    // QDate.
    for (const QDate &day : { QDate(2026, 5, 1), QDate(2026, 9, 30), QDate(2026, 12, 31) }) {
        picker->setDate(day);
        QCOMPARE(picker->minimumSizeHint(), least);
    }
    // The boxes line up with the pickers and take no more than they do.
    for (const QComboBox *box : { static_cast<QComboBox *>(window->parts().networkFilter),
             static_cast<QComboBox *>(window->parts().showFilter) }) {
        // The height has to be equal for the rows to line up, while the width only has an upper
        // limit.
        QCOMPARE(box->minimumSizeHint().height(), least.height());
        QVERIFY(box->minimumSizeHint().width() <= least.width());
    }
}

// The rows that fail expect -1 twice, the values splitPair() passes in. A failed call must
// therefore leave both results untouched.
void tst_navigation::splitPair_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("counts") << "0,1"
                            << "," << true << 0 << 1;
    QTest::newRow("size") << "800x450"
                          << "x" << true << 800 << 450;
    // Parts after the second are ignored and do not make the text invalid: "3,4,5" gives 3 and 4.
    QTest::newRow("extra part") << "3,4,5"
                                << "," << true << 3 << 4;
    QTest::newRow("one part") << "5"
                              << "," << false << -1 << -1;
    // The first part is a good number here, yet it must not be stored, because the second is
    // empty.
    QTest::newRow("empty second") << "5,"
                                  << "," << false << -1 << -1;
    QTest::newRow("empty") << ""
                           << "x" << false << -1 << -1;
    // The mirror case: "2" could be read, but "a" cannot, so neither result is set.
    QTest::newRow("not numbers") << "ax2"
                                 << "x" << false << -1 << -1;
}

void tst_navigation::splitPair()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(bool, ok);
    QFETCH(int, first);
    QFETCH(int, second);
    // -1 appears in no row that succeeds, so it shows whether a result was written.
    int a = -1;
    int b = -1;
    // The table holds the separator as a string and splitPair() takes a single character, so a row
    // must not leave it empty.
    QCOMPARE(kestro::splitPair(text, separator.at(0), a, b), ok);
    QCOMPARE(a, first);
    QCOMPARE(b, second);
}

// The tests open real widgets, so they need the full application object that QTEST_MAIN makes. The
// moc file is included below because the class with Q_OBJECT is declared in this source file and
// not in a header.
QTEST_MAIN(tst_navigation)
#include "tst_navigation.moc"
