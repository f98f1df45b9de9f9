// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <QSystemTrayIcon>

#include "app/appCore.h"
#include "schedule/navigationBar.h"
#include "schedule/scheduleRows.h"
#include "store/userPreferences.h"

class QAction;
class QLabel;
class QMenu;
class QMessageBox;
class QTimer;
class QToolBar;
class appCore;
class calendarWriter;
class desktopTray;
class emptyScheduleNote;
class minuteClock;
class findBar;
class rowMenu;
class singleInstance;
class myShows;
class myTextBrowser;
class summaryPoster;
class splitterEpisodes;
class treeViewEpisodes;
class guideUpdater;
class airTimeMenu;
class storedTimes;
class subadd;
class subscriptionMenus;
class updateDialogs;

// The widgets and actions the window is built of, owned by the window; the
// navigation bar's controls among them.
struct windowParts : navigationControls
{
    // Tray and menus
    desktopTray *tray = nullptr;
    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *trayMenu = nullptr;
    QMenu *removeMenu = nullptr;
    QMenu *timeZonesMenu = nullptr;
    QMenu *viewMenu = nullptr;
    QAction *updateNowAction = nullptr;
    QAction *exportCalendarAction = nullptr;
    QAction *findAction = nullptr;
    // Subscriptions > My Shows: the list of every subscription, made when first opened.
    QAction *myShowsAction = nullptr;
    myShows *showList = nullptr;

    // The modes, range, counts, hide boxes and filters, bound to one value.
    navigationBar *navigation = nullptr;

    // Schedule and summary
    treeViewEpisodes *episodes = nullptr;
    splitterEpisodes *splitter = nullptr;
    myTextBrowser *summaryPanel = nullptr;
    // Beside the panel: the summarised show's poster.
    summaryPoster *poster = nullptr;
    // What a schedule row offers, and what the empty schedule says.
    rowMenu *rowActions = nullptr;
    emptyScheduleNote *emptyNote = nullptr;
    // Edit > Find: the field over the schedule.
    findBar *find = nullptr;

    // The clock's tool bar; the others are the navigation bar's.
    QToolBar *naviTime = nullptr;
    QLabel *dateTimeLabel = nullptr;
    minuteClock *clock = nullptr;
    QTimer *minuteTimer = nullptr;
};

// The main window, built around the application core: owner of the tray
// icon, the schedule and every dialog. Closing it hides it into the tray; only
// exit() ends the program.
class kestro : public QMainWindow
{
    Q_OBJECT

public:
    // The navigation modes, numbered as stored in the selected_mode setting.
    enum mode
    {
        dayMode = scheduleQuery::dayMode,
        weekMode = scheduleQuery::weekMode,
        monthMode = scheduleQuery::monthMode,
        seasonMode = scheduleQuery::seasonMode,
        allMode = scheduleQuery::allMode,
        airedUnairedMode = scheduleQuery::airedUnairedMode,
        upNextMode = scheduleQuery::upNextMode
    };

    // `core` outlives the window.
    kestro(appCore &core, const QStringList &arguments);
    ~kestro() override;

    // The first three arguments after the program name, read as UTF-8.
    static QStringList argumentList(int argc, const char *const *argv);
    // Whether `arguments` (the first three after the program name) ask for a
    // start hidden in the tray.
    static bool quietRequested(const QStringList &arguments);
    // The window is shown at start unless -quiet was given or the user chose
    // to start minimised.
    bool showAtStart() const;
    // Shows the window as the start asks: shown, or in the tray, or minimised
    // where the desktop has no tray to hide it in.
    void showAsStarted();

    void readPreferences();
    void restoreWindowState();

    // The active navigation mode.
    int currentMode() const { return ui.navigation->navigation().mode; }
    QAction *modeAction(int number) const { return ui.navigation->modeAction(number); }

    // What the schedule shows, as the controls stand now.
    scheduleQuery currentQuery() const { return ui.navigation->query(); }

    QDate weekStart(const QDate &d) const { return ui.navigation->navigation().weekStart(d); }
    // Splits a two-part setting such as fixed_mode ("0,1") or window_size
    // ("800x450") into its two whole numbers; false, leaving both untouched,
    // when a part is missing or not a number.
    static bool splitPair(const QString &text, QChar separator, int &first, int &second);

    // Later starts for this home ask `instance` for the window; this window answers.
    void followInstance(singleInstance &instance);

    const windowParts &parts() const { return ui; }
    appCore &core() const { return appData; }
    // The core's parts, as the window uses them.
    guideUpdater *updater() const { return data; }
    updateDialogs *progressDialogs() const { return cycleDialogs; }
    calendarWriter *calendar() const { return calendarKeeper; }
    storedTimes *storedTimeKeeper() const { return times; }
    airTimeMenu *airTimeEntries() const { return airTimeChoices; }
    const userPreferences &currentPreferences() const { return prefs; }
    // Takes `value` as the preferences in force, as readPreferences does with
    // the stored ones.
    void applyPreferences(const userPreferences &value);
    double currentSeasonOffset() const { return ui.navigation->navigation().seasonOffset; }
    void setSeasonOffset(double offset) { ui.navigation->setSeasonOffset(offset); }
    // File > Exit or the tray's Exit was chosen: the next close ends the program.
    bool exiting() const { return exitRequested; }

public slots:
    void bottomTimeUpdate();
    void addSub();
    void menuRemoveSubPopulate();
    void removeSubConfirm();
    void updateCombos(bool changeIndex);
    void updateCombos();
    void menuTzPopulate();
    void menuTzNetworkPopulate();
    void menuTzClicked();
    void updateCounter();
    void updateRangeReset(bool checked);
    void hideAiredSlot(bool toggled);
    void exit();
    void trayClickedSlot(QSystemTrayIcon::ActivationReason reason);
    void populateTrayMenu();
    void timerMinute();
    // Shows what is due now, when notifications are on.
    void announceDue();
    void slotPreferences();
    void backupSub();
    void restoreSub();
    void networkRevert();
    void showRevert();
    void showAbout();
    // Shows the window in front and active, from the tray or minimised alike.
    void bringToFront();
    // Brings the window to the front in Day mode on `date`, with the row of
    // subscription `show`'s episode `number` selected and in view; filters
    // or hide boxes that leave it out are put back so that it shows.
    void showEpisode(const QString &show, const QString &number, const QDate &date);
    // Opens My Shows, or brings it to the front.
    void openMyShows();

signals:
    // exit() was called: the program ends once the window has closed.
    void ending();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createTray();
    void keepCalendar();
    // The filter lists, the schedule and the tray follow the store's events.
    void followStore();
    void saveWindowState();
    void createMenus();
    void createToolBars();
    void createCentralArea();
    // Tab goes through the window from top to bottom, tool bar buttons included.
    void setTabOrderTopToBottom();
    // The row menu, the Delete key and the empty schedule's note.
    void createRowHelp();
    // Marks as the row menu or Space asks; a refusal of the store is told.
    void markEpisode(const markTable::episodeKey &key, appCore::markReach reach, bool watched);
    // Update Now: with nothing subscribed there is nothing to ask about.
    void updateNow();
    void firstRunCheck();
    // The add dialog, its refusals by the store told.
    subadd *addDialog();
    void reportStoreProblem(const QString &problem);
    // The warning box, not modal; `restore` offers to put the backup back.
    QMessageBox *showStoreWarning(const QString &text, bool restore = false);
    // Puts the store's backup in place of the unusable store and shows what it holds.
    void restoreStore();
    // The preferences dialog stored `chosen` and the guide source `source`.
    void preferencesSaved(const userPreferences &chosen, const QString &source);
    // Subscriptions > Adjust Air Time, and the schedule following moved times.
    void createAirTimeMenu(QMenu *subscriptions);

    // Application core
    appCore &appData;
    guideUpdater *data = nullptr;
    updateDialogs *cycleDialogs = nullptr;
    calendarWriter *calendarKeeper = nullptr;
    subscriptionMenus *listMenus = nullptr;
    storedTimes *times = nullptr;
    airTimeMenu *airTimeChoices = nullptr;
    bool exitRequested = false;
    QStringList arguments;

    windowParts ui;

    // Preferences, loaded by readPreferences()
    userPreferences prefs = userPreferences::defaults();
};
