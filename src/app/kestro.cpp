// SPDX-License-Identifier: GPL-3.0-or-later
#include "kestro.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/airTimeMenu.h"
#include "app/announcements.h"
#include "app/appCore.h"
#include "app/backupMenus.h"
#include "app/calendarExport.h"
#include "app/desktopTray.h"
#include "app/minuteClock.h"
#include "app/plainTips.h"
#include "app/rowMenu.h"
#include "app/screenFit.h"
#include "app/singleInstance.h"
#include "app/storeMessages.h"
#include "app/subscriptionMenus.h"
#include "app/updateDialogs.h"
#include "calendar/calendarWriter.h"
#include "dialogs/about.h"
#include "dialogs/askUser.h"
#include "dialogs/myShows.h"
#include "dialogs/preferences.h"
#include "dialogs/subadd.h"
#include "guide/guideUpdater.h"
#include "guide/storedTimes.h"
#include "schedule/datePicker.h"
#include "schedule/emptyScheduleNote.h"
#include "schedule/filterBox.h"
#include "schedule/filterQLabel.h"
#include "schedule/findBar.h"
#include "schedule/layoutFilter.h"
#include "schedule/myHeaderView.h"
#include "schedule/myTextBrowser.h"
#include "schedule/splitterEpisodes.h"
#include "schedule/summaryPoster.h"
#include "schedule/treeViewEpisodes.h"
#include "store/settingsTable.h"
#include "store/showTable.h"
#include "store/storeEvents.h"
#include "store/storeHealth.h"
#include "store/storeTransaction.h"
#include "store/storedForms.h"
#include "store/subscriptionTable.h"
#include "text/showNames.h"
#include "tz/localZone.h"

namespace {

const QString quietArgument = QStringLiteral("-quiet");
const char *const restoreBackupText = QT_TRANSLATE_NOOP("kestro", "Restore Backup");
const QString clockFormat = QStringLiteral("ddd, MMM dd yyyy hh:mm");

// The platform's keys for `key`, or `fallback` where the platform has none.
QList<QKeySequence> standardKeys(QKeySequence::StandardKey key, const QKeySequence &fallback)
{
    // All of the platform's bindings are returned, not just the first, since the callers hand the
    // list to setShortcuts.
    const QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    return keys.isEmpty() ? QList<QKeySequence> { fallback } : keys;
}

} // namespace

kestro::kestro(appCore &core, const QStringList &arguments)
    : appData(core)
    , data(&core.updater())
    , calendarKeeper(&core.calendar())
    , times(&core.times())
    , arguments(arguments)
{
    setWindowTitle(QStringLiteral("Kestro"));
    // The program lives in the tray: a dialog closing while this window is
    // hidden must not end it. Only exit() does.
    QApplication::setQuitOnLastWindowClosed(false);
    // This window and every dialog stay within the screen as they show.
    qApp->installEventFilter(new screenFit(this));
    qApp->installEventFilter(new plainTips(this));
    cycleDialogs = new updateDialogs(*data, this);
    // Rows just moved to the computer's clock may be due at once.
    connect(times, &storedTimes::rowsSettled, this, &kestro::announceDue);
    createTray();
    // The tray's icon is the same set of pictures: read them once.
    setWindowIcon(ui.trayIcon->icon());
    createMenus();
    ui.navigation = new navigationBar(data->store, this);

    readPreferences();
    connect(ui.updateNowAction, &QAction::triggered, this, &kestro::updateNow);

    updateCombos(true);
    ui.summaryPanel = new myTextBrowser(this);

    createToolBars();
    ui.navigation->fillViewMenu(ui.viewMenu);
    createCentralArea();
    // The button a tool bar shows for what does not fit has no name of its own.
    for (QToolBar *bar : findChildren<QToolBar *>()) {
        if (auto *more = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
            more->setAccessibleName(tr("More of %1").arg(bar->windowTitle()));
    }
    ui.navigation->drive(ui.episodes);
    connect(ui.episodes, &treeViewEpisodes::summaryChanged, ui.summaryPanel, &QTextEdit::setHtml);
    createRowHelp();
    setTabOrderTopToBottom();
    keepCalendar();
    followStore();

    restoreWindowState();
    timerMinute();
    firstRunCheck();

    if (!appData.storeProblem().isEmpty()) {
        reportStoreProblem(appData.storeProblem());
    } else {
        // A damaged page shows only when read; read the whole file through
        // once the window is up, off this thread. The store's copy, checked
        // as it was taken, tells what this file held at open when it could.
        auto *health = new storeHealth(data->dbLock, this);
        connect(health, &storeHealth::damaged, this, [this](const QStringList &findings) {
            const QString backup = localStore::backupPath();
            showStoreWarning(
                storeMessages::damageWarning(localStore::databasePath(), backup, QFile::exists(backup), findings));
        });
        QTimer::singleShot(
            0, health, [health, fileAtOpen = data->store.backup.openCheck()] { health->start(fileAtOpen); });
    }
}

kestro::~kestro()
{
    // The health check and an import run on the pool, and the health check
    // may wait for the start copy's check: both end before this window's parts go.
    appData.settle();
}

// Skips the program's own name and takes at most three arguments: with argc 6 the list holds
// argv[1] to argv[3], and with argc 1 it is empty.
QStringList kestro::argumentList(int argc, const char *const *argv)
{
    QStringList list;
    for (int i = 1; i < argc && i <= 3; ++i)
        list << QString::fromUtf8(argv[i]);
    return list;
}

// The limit of three is applied again, so a longer list built elsewhere is treated as argumentList
// would treat it. The argument has to match exactly, case included.
bool kestro::quietRequested(const QStringList &arguments)
{
    return arguments.mid(0, 3).contains(quietArgument);
}

bool kestro::showAtStart() const
{
    return !prefs.startMinimize && !quietRequested(arguments);
}

void kestro::createTray()
{
    ui.tray = new desktopTray(data->store, this);
    ui.trayIcon = ui.tray->trayIcon;
    ui.trayMenu = ui.tray->trayMenu;
    connect(ui.trayMenu, &QMenu::aboutToShow, this, &kestro::populateTrayMenu);
    connect(ui.trayIcon, &QSystemTrayIcon::activated, this, &kestro::trayClickedSlot);
    connect(ui.tray, &desktopTray::exitChosen, this, &kestro::exit);
    connect(ui.tray, &desktopTray::overviewChosen, this, &kestro::bringToFront);
    connect(ui.tray, &desktopTray::episodeChosen, this, &kestro::showEpisode);
    connect(ui.tray, &desktopTray::myShowsChosen, this, &kestro::openMyShows);
}

void kestro::keepCalendar()
{
    connect(calendarKeeper, &calendarWriter::writeFailed, this, [this](const QString &path, const QString &reason) {
        showStoreWarning(tr("Kestro could not write the calendar file %1 (%2).\n\nThe file keeps what it "
                            "held before; Kestro writes it again at the next change.")
                             .arg(path, reason));
    });
}

void kestro::followStore()
{
    const storeEvents &events = appData.events();
    // Preferences too come from a store put back, before anything shows it.
    connect(&events, &storeEvents::storeReplaced, this, &kestro::readPreferences);
    ui.navigation->follow(events);
    // After the window's own: the tray's times read the preferences in force.
    ui.tray->follow(events, [this] { return prefs.timeFormat; });
}

// There are three outcomes: shown normally, left hidden with the tray icon as the way back, or
// minimised where no tray exists, since a hidden window could not be reached there.
void kestro::showAsStarted()
{
    if (showAtStart())
        show();
    else if (!desktopTray::available())
        showMinimized();
}

void kestro::createMenus()
{
    auto *bar = new QMenuBar(nullptr);

    QMenu *file = bar->addMenu(tr("&File"));
    ui.exportCalendarAction = file->addAction(tr("Export &Calendar…"));
    connect(ui.exportCalendarAction, &QAction::triggered, this, [this] { calendarExport::run(this, data->dbLock); });
    file->addSeparator();
    auto *backups = new backupMenus(*data, this);
    connect(file->addAction(tr("Export &Backup…")), &QAction::triggered, backups, &backupMenus::exportBackup);
    connect(file->addAction(tr("Import Backu&p…")), &QAction::triggered, backups, &backupMenus::importBackup);
    file->addSeparator();
    QAction *exitAction = file->addAction(tr("E&xit"));
    exitAction->setShortcuts(standardKeys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    connect(exitAction, &QAction::triggered, this, &kestro::exit);

    QMenu *edit = bar->addMenu(tr("&Edit"));
    // Connected once the schedule and its find bar are made.
    ui.findAction = edit->addAction(tr("&Find…"));
    ui.findAction->setShortcuts(standardKeys(QKeySequence::Find, QKeySequence(Qt::CTRL | Qt::Key_F)));
    edit->addSeparator();
    ui.timeZonesMenu = edit->addMenu(tr("&Time Zones"));
    connect(ui.timeZonesMenu, &QMenu::aboutToShow, this, &kestro::menuTzPopulate);
    edit->addSeparator();
    QAction *preferencesAction = edit->addAction(tr("&Preferences…"));
    preferencesAction->setShortcuts(standardKeys(QKeySequence::Preferences, QKeySequence(Qt::CTRL | Qt::Key_Comma)));
    connect(preferencesAction, &QAction::triggered, this, &kestro::slotPreferences);

    // Filled once the tool bars hold its actions.
    ui.viewMenu = bar->addMenu(tr("&View"));

    QMenu *subscriptions = bar->addMenu(tr("&Subscriptions"));
    QAction *addAction = subscriptions->addAction(tr("&Add…"));
    addAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(addAction, &QAction::triggered, this, &kestro::addSub);
    ui.myShowsAction = subscriptions->addAction(tr("My &Shows…"));
    ui.myShowsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(ui.myShowsAction, &QAction::triggered, this, &kestro::openMyShows);
    ui.removeMenu = subscriptions->addMenu(tr("&Remove"));
    connect(ui.removeMenu, &QMenu::aboutToShow, this, &kestro::menuRemoveSubPopulate);
    createAirTimeMenu(subscriptions);
    subscriptions->addSeparator();
    connect(subscriptions->addAction(tr("&Import…")), &QAction::triggered, this, &kestro::restoreSub);
    connect(subscriptions->addAction(tr("&Export…")), &QAction::triggered, this, &kestro::backupSub);
    subscriptions->addSeparator();
    ui.updateNowAction = subscriptions->addAction(tr("&Update Now"));
    ui.updateNowAction->setShortcut(QKeySequence(Qt::Key_F5));

    QMenu *help = bar->addMenu(tr("&Help"));
    connect(help->addAction(tr("&About…")), &QAction::triggered, this, &kestro::showAbout);

    setMenuBar(bar);
    listMenus = new subscriptionMenus(*data, ui.removeMenu, ui.timeZonesMenu, this);
}

void kestro::createAirTimeMenu(QMenu *subscriptions)
{
    QMenu *menu = subscriptions->addMenu(tr("Adjust Air &Time"));
    airTimeChoices = new airTimeMenu(appData.store(), *times, menu, this);
    connect(menu, &QMenu::aboutToShow, airTimeChoices, &airTimeMenu::populate);
}

void kestro::createToolBars()
{
    addToolBarBreak(Qt::BottomToolBarArea);
    addToolBar(Qt::BottomToolBarArea, ui.navigation->createModeBar());
    // The seven modes fill an 800-pixel row: the hide boxes share the clock's.
    addToolBarBreak(Qt::BottomToolBarArea);
    addToolBar(Qt::BottomToolBarArea, ui.navigation->createHideBar());

    ui.naviTime = new QToolBar(tr("Current Date/Time"), this);
    ui.naviTime->setObjectName(QStringLiteral("naviTime"));
    ui.naviTime->layout()->setContentsMargins(5, 5, 5, 5);
    ui.naviTime->layout()->setSpacing(3);
    addToolBar(Qt::BottomToolBarArea, ui.naviTime);
    auto *stretch = new QWidget(ui.naviTime);
    auto *stretchLayout = new QGridLayout(stretch);
    stretchLayout->setContentsMargins(0, 0, 0, 0);
    stretchLayout->setColumnStretch(0, 1);
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ui.dateTimeLabel = new QLabel(ui.naviTime);
    // As wide as the longest day and month names need, so the bar does not
    // change its layout when the date changes.
    ui.dateTimeLabel->setMinimumWidth(ui.dateTimeLabel->fontMetrics().horizontalAdvance(
        datePicker::widestDate(clockFormat, QLocale(), ui.dateTimeLabel->fontMetrics())));
    ui.naviTime->addWidget(stretch);
    ui.naviTime->addWidget(ui.dateTimeLabel);
    ui.naviTime->addWidget(new QWidget(ui.naviTime));
    bottomTimeUpdate();

    // The label shows minutes: it changes as each begins, and not while hidden.
    ui.clock = new minuteClock(
        ui.dateTimeLabel, [this] { bottomTimeUpdate(); }, this);
    ui.minuteTimer = new QTimer(this);
    connect(ui.minuteTimer, &QTimer::timeout, this, &kestro::timerMinute);
    ui.minuteTimer->start(60000);

    addToolBar(Qt::LeftToolBarArea, ui.navigation->createMoveBar());
}

void kestro::createCentralArea()
{
    ui.episodes = new treeViewEpisodes(data->store, this);
    const guidePages::attribution credit = data->source().attribution();
    ui.episodes->setCredit(credit.name, credit.home);
    // The poster sits beside the summary's heading, as tall as the panel.
    auto *summaryArea = new QWidget(this);
    auto *summaryLayout = new QHBoxLayout(summaryArea);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    summaryLayout->setSpacing(4);
    ui.poster = new summaryPoster(summaryArea);
    ui.poster->follow(appData.posters(), data->store);
    connect(ui.episodes, &treeViewEpisodes::summaryShowChanged, ui.poster, &summaryPoster::showFor);
    summaryLayout->addWidget(ui.poster);
    summaryLayout->addWidget(ui.summaryPanel, 1);
    ui.splitter = new splitterEpisodes(ui.episodes, summaryArea, this);

    addToolBar(Qt::TopToolBarArea, ui.navigation->createFilterBar());
    // Every control of the navigation bar is made by now.
    static_cast<navigationControls &>(ui) = ui.navigation->controls();

    auto *central = new QWidget(this);
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    ui.find = new findBar(ui.episodes, central);
    centralLayout->addWidget(ui.find);
    centralLayout->addWidget(ui.splitter);
    setCentralWidget(central);
    connect(ui.findAction, &QAction::triggered, ui.find, &findBar::open);
}

void kestro::firstRunCheck()
{
    int count = 0;
    {
        QMutexLocker lock(&data->dbLock);
        count = subscriptionTable::subscriptionCount(data->database());
    }
    // The add dialog uses the store itself: the lock must be free by now. A
    // store that could not be used shows no subscriptions, yet may hold many.
    if (count == 0 && appData.storeProblem().isEmpty() && !quietRequested(arguments) && !prefs.startMinimize) {
        // Shown once the window is: a Wayland compositor keeps a dialog above
        // its window only when the window was there first.
        subadd *dialog = addDialog();
        QTimer::singleShot(0, dialog, &QWidget::show);
    }
}

void kestro::reportStoreProblem(const QString &problem)
{
    // Tell the user, but never stop the start: the program runs on with an
    // empty store that keeps nothing.
    showStoreWarning(
        tr("%1\n\nKestro will run, but nothing you do will be saved.").arg(problem), data->store.canRestore());
}

QMessageBox *kestro::showStoreWarning(const QString &text, bool restore)
{
    qWarning("%s", qPrintable(text));
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Kestro"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    if (restore) {
        QPushButton *button = box->addButton(tr(restoreBackupText), QMessageBox::AcceptRole);
        connect(button, &QPushButton::clicked, this, &kestro::restoreStore);
    }
    box->show();
    return box;
}

void kestro::restoreStore()
{
    QString keptAs;
    const QString problem = appData.restoreBackup(&keptAs);
    if (!problem.isEmpty()) {
        reportStoreProblem(tr("The backup could not be put back. %1").arg(problem));
        return;
    }
    QString text
        = tr("The backup %1 is back in place as %2.").arg(localStore::backupPath(), localStore::databasePath());
    // Where no store was, nothing was kept.
    if (!keptAs.isEmpty())
        text += tr(" What was there before is kept as %1.").arg(keptAs);
    QMessageBox *box = showStoreWarning(text);
    box->setIcon(QMessageBox::Information);
}

void kestro::followInstance(singleInstance &instance)
{
    connect(&instance, &singleInstance::showRequested, this, &kestro::bringToFront);
}

void kestro::bringToFront()
{
    // Clears just the minimised flag, so a maximised window comes back maximised. show() then
    // covers a window hidden in the tray, raise() one behind others, and activateWindow() asks for
    // the focus.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void kestro::showEpisode(const QString &show, const QString &number, const QDate &date)
{
    bringToFront();
    ui.navigation->showDay(date);
    bool shown = ui.episodes->selectEpisode(show, number, date);
    // A find that hides the episode goes first, then a filter or hide box.
    if (!shown && ui.find->isVisible()) {
        ui.find->close();
        shown = ui.episodes->selectEpisode(show, number, date);
    }
    if (!shown) {
        ui.navigation->showDay(date, true);
        ui.episodes->selectEpisode(show, number, date);
    }
    ui.episodes->setFocus();
}

void kestro::openMyShows()
{
    if (!ui.showList) {
        ui.showList = new myShows(data->store, &appData.posters(), this);
        ui.showList->setTimeFormat(prefs.timeFormat);
        ui.showList->follow(appData.events());
        // An episode that ends moves its show from next to last with the clock.
        new minuteClock(
            ui.showList, [list = ui.showList] { list->readSoon(); }, ui.showList);
        connect(ui.showList, &myShows::showInSchedule, this, [this](const QString &name) {
            ui.navigation->chooseShow(name);
            bringToFront();
        });
        // Their dialogs come over the list, which may be up while the window is in the tray.
        connect(ui.showList, &myShows::airTimeAsked, this,
            [this](const QString &name) { airTimeChoices->adjust(name, ui.showList); });
        connect(ui.showList, &myShows::zoneAsked, this,
            [this](const QString &network) { listMenus->editZoneOf(network, ui.showList); });
        connect(ui.showList, &myShows::removalAsked, this,
            [this](const QString &name) { listMenus->confirmRemovalOf(name, ui.showList); });
        connect(ui.showList, &myShows::updateAsked, this, [this](int subId) {
            if (const storeProblem refusal = data->recacheShow(subId))
                askUser::tell(ui.showList, QMessageBox::Warning, tr("Update Now"),
                    storeMessages::refused(tr("The show could not be updated"), refusal));
        });
    }
    ui.showList->setWindowState(ui.showList->windowState() & ~Qt::WindowMinimized);
    ui.showList->show();
    ui.showList->raise();
    ui.showList->activateWindow();
}

void kestro::readPreferences()
{
    // Read into a local copy so that the lock is free again before applyPreferences passes the
    // values on to the data layer.
    userPreferences stored;
    {
        QMutexLocker lock(&data->dbLock);
        stored = userPreferences::read(data->store);
    }
    applyPreferences(stored);
}

void kestro::applyPreferences(const userPreferences &value)
{
    prefs = value;
    ui.navigation->setPreferences(prefs.firstDayOfWeek(), prefs.timeFormat);
    if (ui.showList)
        ui.showList->setTimeFormat(prefs.timeFormat);
    data->setPreferences({ prefs.autoUpdate, prefs.updateFrequency });
}

void kestro::restoreWindowState()
{
    const localStore &store = data->store;
    QByteArray layout;
    QString sizeText;
    {
        QMutexLocker lock(&data->dbLock);
        ui.episodes->columns()->setColumnFractions(settingsTable::readText(store.database(), setting::columnSize));
        layout = settingsTable::readSetting(store.database(), setting::windowState).toByteArray();
        ui.episodes->sortOrder = settingsTable::readText(store.database(), setting::sortOrder);
        sizeText = settingsTable::readText(store.database(), setting::windowSize);
    }
    // Unreadable bytes change nothing.
    if (!layout.isEmpty())
        restoreState(layout, 0);
    // A size without both numbers keeps the size a first start has.
    int width = 0;
    int height = 0;
    if ((splitPair(sizeText, QLatin1Char('x'), width, height) && width > 0 && height > 0)
        || splitPair(setting::defaults::windowSize, QLatin1Char('x'), width, height))
        resize(width, height);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // A window saved on a larger screen must still fit this one.
        setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size().boundedTo(available.size()), available));
    }

    // The mode is saved with the layout on every close; before the first one
    // the stored mode is only the default. The schedule's query runs here, once.
    ui.navigation->restore(!layout.isEmpty());
    // The column order needs the header's full set of columns, which the
    // first rows bring.
    ui.episodes->applyColumnOrder(QString());
}

void kestro::saveWindowState()
{
    myHeaderView *header = ui.episodes->columns();
    const QString sizes = header->columnSizesText();
    const QString order = header->columnOrderText();
    const QStringList names = scheduleNavigation::settingNames()
        + QStringList { setting::sortOrder, setting::windowState, setting::windowSize };
    const QVariantList values = ui.navigation->navigation().settingValues()
        + QVariantList { ui.episodes->sortOrder, saveState(0),
              QStringLiteral("%1x%2").arg(this->width()).arg(this->height()) };
    storeProblem refusal;
    {
        QMutexLocker lock(&data->dbLock);
        QSqlDatabase db = data->store.database();
        // The window has gone by now; another program's lock is not waited
        // out for it, and the next close saves the layout again.
        refusal = storeTransaction::runBriefly(db, [&] {
            return settingsTable::writeSetting(db, setting::columnSize, sizes)
                && settingsTable::writeSetting(db, setting::columnOrder, order)
                // One batch with the navigation's own rows.
                && settingsTable::writeSettings(db, names, values);
        });
    }
    if (refusal)
        qWarning("%s", qPrintable(storeMessages::refused(tr("The window's layout could not be saved"), refusal)));
}

bool kestro::splitPair(const QString &text, QChar separator, int &first, int &second)
{
    return storedForms::splitPair(text, separator, first, second);
}

void kestro::bottomTimeUpdate()
{
    ui.dateTimeLabel->setText(QLocale().toString(localZone::computer().now(), clockFormat));
}

// The form without an argument exists for the network box's signal, where a new network also sends
// the show filter back to its first entry.
void kestro::updateCombos()
{
    updateCombos(true);
}

void kestro::updateCombos(bool changeIndex)
{
    ui.navigation->updateCombos(changeIndex);
}

void kestro::updateRangeReset(bool checked)
{
    ui.navigation->updateRangeReset(checked);
}

void kestro::updateCounter()
{
    ui.navigation->updateCounter(sender());
}

void kestro::hideAiredSlot(bool toggled)
{
    ui.navigation->hideAiredSlot(toggled, sender());
}

void kestro::exit()
{
    exitRequested = true;
    emit ending();
    close();
}

void kestro::closeEvent(QCloseEvent *event)
{
    if (exitRequested) {
        event->accept();
        ui.trayIcon->hide();
    } else {
        // The ignored event stops Qt from closing the window; the code below hides or minimises it
        // instead.
        event->ignore();
    }
    // Without a tray to come back from, a closed window only goes down.
    if (exitRequested || desktopTray::available())
        hide();
    else
        showMinimized();
    // Runs on each close, including one that merely sends the window to the tray, and before the
    // data layer begins its shutdown.
    saveWindowState();
    if (exitRequested) {
        // Quitting on the last closed window is off (a dialog closing while the
        // window sits in the tray must not end the program), so end it here.
        data->beginShutdown();
        // Ends the event loop once this handler has returned, so the rest of the close still
        // completes.
        QCoreApplication::exit(0);
    }
}

void kestro::trayClickedSlot(QSystemTrayIcon::ActivationReason reason)
{
    ui.tray->clicked(reason);
}

void kestro::populateTrayMenu()
{
    ui.tray->populate(localZone::computer().today());
}

void kestro::timerMinute()
{
    // The computer may have changed zone since the last tick.
    times->follow();
    announceDue();
    // The tray's overview and its next episode, and the schedule's cues,
    // move on with the clock.
    const QDateTime now = localZone::computer().now();
    ui.tray->refresh(now, prefs.timeFormat);
    ui.episodes->sourceModel()->setNow(now);
    if (prefs.autoUpdate)
        data->recacheAll(true, true);
}

void kestro::announceDue()
{
    if (!prefs.notifyEnable) {
        appData.forgetAnnounced();
        return;
    }
    const announcements::message message
        = appData.announceDue(QDateTime::currentDateTimeUtc(), prefs.notifyDelay, prefs.notifyBefore, prefs.timeFormat);
    if (!message.lines.isEmpty())
        ui.tray->notify(QStringLiteral("Kestro"), message.lines.join(QLatin1Char('\n')));
}

void kestro::addSub()
{
    addDialog()->show();
}

subadd *kestro::addDialog()
{
    auto *dialog = new subadd(data, this);
    connect(dialog, &subadd::refused, this, [dialog](const QString &name, const storeProblem &problem) {
        askUser::tell(dialog, QMessageBox::Warning, dialog->windowTitle(),
            storeMessages::refused(
                tr("\"%1\" could not be added").arg(showNames::shown(name, showNames::lineLength)), problem));
    });
    return dialog;
}

void kestro::menuRemoveSubPopulate()
{
    listMenus->populateRemoveMenu();
}

// Works only as the slot of an action's signal: the action that was triggered tells which
// subscription is meant. Called directly, or by another kind of sender, it passes a null pointer
// on.
void kestro::removeSubConfirm()
{
    listMenus->confirmRemoval(qobject_cast<QAction *>(sender()));
}

void kestro::menuTzPopulate()
{
    listMenus->populateTimeZonesMenu();
}

// The submenu about to open is found through sender(), so one slot serves all of them; it has to
// be connected to the menus themselves.
void kestro::menuTzNetworkPopulate()
{
    listMenus->populateCountryMenu(qobject_cast<QMenu *>(sender()));
}

void kestro::menuTzClicked()
{
    listMenus->editNetworkZone(sender());
}

void kestro::slotPreferences()
{
    auto *dialog = new preferences(data->store, appData.events(), data->sourceName(), this);
    connect(dialog, &preferences::saved, this, &kestro::preferencesSaved);
    connect(dialog, &preferences::refused, this, [dialog](const storeProblem &problem) {
        askUser::tell(dialog, QMessageBox::Warning, tr("Preferences"),
            storeMessages::refused(tr("The preferences could not be saved"), problem));
    });
    dialog->show();
}

void kestro::preferencesSaved(const userPreferences &chosen, const QString &source)
{
    bool refresh = chosen.firstDayIsMonday != prefs.firstDayIsMonday || chosen.timeFormat != prefs.timeFormat;
    readPreferences();
    if (source != data->sourceName()) {
        data->switchSource(source);
        const guidePages::attribution credit = data->source().attribution();
        ui.episodes->setCredit(credit.name, credit.home);
        refresh = true;
    }
    if (refresh)
        ui.navigation->refresh();
}

void kestro::backupSub()
{
    listMenus->exportSubscriptions();
}

void kestro::restoreSub()
{
    listMenus->importSubscriptions();
}

void kestro::showAbout()
{
    (new about(this))->show();
}

void kestro::networkRevert()
{
    ui.navigation->networkRevert();
}

void kestro::showRevert()
{
    ui.navigation->showRevert();
}

void kestro::setTabOrderTopToBottom()
{
    // A tool bar's buttons take no focus of their own.
    QList<QWidget *> buttons;
    for (QToolBar *bar : { ui.toolbarNavi, ui.naviOptions }) {
        for (QAction *action : bar->actions()) {
            QWidget *button = bar->widgetForAction(action);
            if (qobject_cast<QToolButton *>(button)) {
                button->setFocusPolicy(Qt::TabFocus);
                buttons << button;
            }
        }
    }
    const QList<QWidget *> moves = buttons.mid(0, ui.toolbarNavi->actions().size());
    const QList<QWidget *> modes = buttons.mid(moves.size());
    const QList<QWidget *> order = QList<QWidget *> { ui.filterLayout->networkLink, ui.networkFilter,
        ui.filterLayout->showLink, ui.showFilter, ui.dateFrom, ui.dateTo }
        + moves + QList<QWidget *> { ui.find->field(), ui.episodes, ui.summaryPanel } + modes
        + QList<QWidget *> { ui.airedCount, ui.unairedCount, ui.hideAired, ui.hideUnaired, ui.hideWatched };
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void kestro::createRowHelp()
{
    ui.rowActions = new rowMenu(ui.episodes);
    ui.rowActions->offerAirTimes(airTimeChoices);
    connect(ui.rowActions, &rowMenu::showOnlyShow, ui.navigation, &navigationBar::chooseShow);
    connect(ui.rowActions, &rowMenu::showOnlyNetwork, ui.navigation, &navigationBar::chooseNetwork);
    connect(ui.rowActions, &rowMenu::zoneAsked, listMenus,
        [this](const QString &network) { listMenus->editZoneOf(network); });
    connect(ui.rowActions, &rowMenu::removalAsked, listMenus,
        [this](const QString &name) { listMenus->confirmRemovalOf(name); });
    connect(ui.rowActions, &rowMenu::markAsked, this, &kestro::markEpisode);

    ui.emptyNote = new emptyScheduleNote(ui.episodes);
    ui.emptyNote->anySubscription = [this] {
        QMutexLocker lock(&data->dbLock);
        return subscriptionTable::subscriptionCount(data->database()) > 0;
    };
}

void kestro::markEpisode(const markTable::episodeKey &key, appCore::markReach reach, bool watched)
{
    const storeProblem refusal = appData.markWatched(key, reach, watched);
    if (refusal)
        askUser::tell(this, QMessageBox::Warning, tr("Mark Watched"),
            storeMessages::refused(rowMenu::markRefused(key, reach, watched), refusal));
}

void kestro::updateNow()
{
    int count = 0;
    {
        QMutexLocker lock(&data->dbLock);
        count = subscriptionTable::subscriptionCount(data->database());
    }
    if (count == 0) {
        askUser::tell(this, QMessageBox::Information, tr("Update Now"),
            tr("There is nothing to update: no show is subscribed yet.\nAdd one with Subscriptions > "
               "Add… (Ctrl+N)."));
        return;
    }
    data->recacheAll(false, true);
}
