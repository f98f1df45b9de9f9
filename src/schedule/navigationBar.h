// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include "schedule/scheduleNavigation.h"
#include "schedule/scheduleRows.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QMainWindow;
class QMenu;
class QSpinBox;
class QToolBar;
class comboBoxNetwork;
class comboBoxShow;
class datePicker;
class filterBox;
class layoutFilter;
class localStore;
class storeEvents;
class treeViewEpisodes;

// The controls the navigation bar is made of, children of the window.
struct navigationControls
{
    QActionGroup *modeGroup = nullptr;
    QAction *actionDay = nullptr;
    QAction *actionWeek = nullptr;
    QAction *actionMonth = nullptr;
    QAction *actionSeason = nullptr;
    QAction *actionAll = nullptr;
    QAction *actionAiredUnaired = nullptr;
    QAction *actionUpNext = nullptr;
    QAction *actionPrevious = nullptr;
    QAction *actionNext = nullptr;
    QAction *actionReset = nullptr;
    QSpinBox *airedCount = nullptr;
    QSpinBox *unairedCount = nullptr;
    QCheckBox *hideAired = nullptr;
    QCheckBox *hideUnaired = nullptr;
    QCheckBox *hideWatched = nullptr;
    datePicker *dateFrom = nullptr;
    datePicker *dateTo = nullptr;
    comboBoxNetwork *networkFilter = nullptr;
    comboBoxShow *showFilter = nullptr;
    layoutFilter *filterLayout = nullptr;

    QToolBar *naviOptions = nullptr;
    QToolBar *naviHide = nullptr;
    QToolBar *toolbarNavi = nullptr;
    QToolBar *toolbarFilter = nullptr;
};

// The schedule's navigation on screen: the Navigation Mode, Hide, Navigation
// and Filter tool bars, the View menu's modes and moves, and the filter boxes,
// all bound to one scheduleNavigation. What is done in them changes the value;
// the bar then hands the schedule its query and takes back what it found.
class navigationBar : public QObject
{
    Q_OBJECT

public:
    // Makes the range pickers and the filter boxes, children of `window`.
    // Statements run on `store`'s connection under its dbLock.
    navigationBar(localStore &store, QMainWindow *window);

    // Each makes one tool bar, a child of the window, for the window to
    // place. Made in this order, the window's list of tool bars keeps its order.
    QToolBar *createModeBar(); // "Navigation Mode": the modes and the two counts
    QToolBar *createHideBar(); // "Hide Aired/Unaired", and Hide watched
    QToolBar *createMoveBar(); // "Navigation": Previous, Next and Reset
    QToolBar *createFilterBar(); // "Filter": the boxes and the pickers
    // The View menu: the tool bars' own mode and move actions, with their keys.
    void fillViewMenu(QMenu *menu);
    // `view` runs every query from now on; the bar follows what it finds and
    // the filters and days chosen in it by a double-click.
    void drive(treeViewEpisodes *view);
    // Reads the stored navigation and runs the start's one query. The stored
    // mode counts only when `modeSaved`: the window saved its layout with it.
    void restore(bool modeSaved);
    // Follows what the store says changed: the filter lists first, then the
    // schedule, whose query reads their choice. A show that went while chosen
    // falls back to All; one still chosen keeps what it showed. Whoever re-reads
    // the preferences of a store put back connects before this.
    void follow(const storeEvents &events);

    const navigationControls &controls() const { return ui; }
    const scheduleNavigation &navigation() const { return state; }
    // What the schedule shows as the navigation stands, read now.
    scheduleQuery query() const;
    QAction *modeAction(int mode) const;
    void setSeasonOffset(double offset) { state.seasonOffset = offset; }
    // The preferences the navigation follows; the next query shows them.
    void setPreferences(int firstDayOfWeek, const QString &timeFormat);

    // As a choice made in the box: a network narrows the show list, and
    // either starts on the latest season.
    void chooseNetwork(const QString &name);
    void chooseShow(const QString &name);
    // Day mode on `day`, as a double-click on its date asks. `everything`
    // also puts both filters back to All and unticks the hide boxes, so that
    // every episode of the day is there.
    void showDay(const QDate &day, bool everything = false);

public slots:
    // Runs the schedule's query as the navigation stands.
    void refresh();
    // Sweeps orphans from the store and brings both filter lists up to date;
    // `changeIndex` resets the show filter.
    void updateCombos(bool changeIndex);
    // A mode action was switched on (`checked`): the mode starts afresh.
    void updateRangeReset(bool checked);
    // Previous, Next or Reset, as the action `trigger`'s "name" says; any
    // other caller moves on, as Next does.
    void updateCounter(const QObject *trigger);
    // Hide aired or Hide unaired (`box`) was ticked or unticked.
    void hideAiredSlot(bool toggled, const QObject *box);
    // Hide watched was ticked or unticked.
    void hideWatchedSlot(bool toggled);
    void networkRevert();
    void showRevert();

signals:
    // The schedule is to show what `query` gives.
    void queryReady(const scheduleQuery &query);

private:
    // Shows the value in the controls, starting no query.
    void showState();
    // Switches to `mode` from its start and shows it.
    void startMode(int mode);
    // Takes what the schedule's query found.
    void showFound(const navigationFound &found);
    // Reads the filters as the boxes now stand.
    void followFilters();
    void move(rangeMove step);
    // Selects `name` in `box` and refreshes, unless it is the selection already.
    void chooseEntry(filterBox *box, const QString &name);
    // The same, as the user's choice in the box, with all that follows.
    void chooseAsUser(filterBox *box, const QString &name);

    localStore &store;
    QMainWindow *window;
    navigationControls ui;
    scheduleNavigation state;
    QString timeFormat = setting::defaults::timeFormat;
};
