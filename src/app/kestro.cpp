// SPDX-License-Identifier: GPL-3.0-or-later
#include "kestro.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/airTimeMenu.h"
#include "app/announcements.h"
#include "app/calendarExport.h"
#include "app/desktopTray.h"
#include "app/rowMenu.h"
#include "app/screenFit.h"
#include "app/singleInstance.h"
#include "app/subscriptionMenus.h"
#include "app/updateDialogs.h"
#include "dialogs/about.h"
#include "dialogs/askUser.h"
#include "dialogs/preferences.h"
#include "dialogs/subadd.h"
#include "guide/guideUpdater.h"
#include "guide/storedTimes.h"
#include "schedule/datePicker.h"
#include "schedule/dateRanges.h"
#include "schedule/emptyScheduleNote.h"
#include "schedule/filterBox.h"
#include "schedule/filterQLabel.h"
#include "schedule/layoutFilter.h"
#include "schedule/myHeaderView.h"
#include "schedule/myTextBrowser.h"
#include "schedule/splitterEpisodes.h"
#include "schedule/treeViewEpisodes.h"
#include "store/calendarWriter.h"
#include "store/storeHealth.h"
#include "store/storedForms.h"

namespace {

const QString quietArgument = QStringLiteral("-quiet");
const QString restoreBackupText = QStringLiteral("Restore Backup");
const QString clockFormat = QStringLiteral("ddd, MMM dd yyyy hh:mm");

// An empty widget that pads the ends of a tool bar.
QWidget *spacer(QWidget *parent)
{
    return new QWidget(parent);
}

void setToolBarLayout(QToolBar *bar, int margins, int spacing)
{
    bar->layout()->setContentsMargins(margins, margins, margins, margins);
    bar->layout()->setSpacing(spacing);
}

// The platform's keys for `key`, or `fallback` where the platform has none.
QList<QKeySequence> standardKeys(QKeySequence::StandardKey key, const QKeySequence &fallback)
{
    const QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    return keys.isEmpty() ? QList<QKeySequence> { fallback } : keys;
}

const QString seasonTip = QStringLiteral("<b>Season</b><p>Browse episodes by TV season.");

} // namespace

kestro::kestro(const QStringList &arguments)
    : arguments(arguments)
{
    setWindowTitle(QStringLiteral("Kestro"));
    // The program lives in the tray: a dialog closing while this window is
    // hidden must not end it. Only exit() does.
    QApplication::setQuitOnLastWindowClosed(false);
    // This window and every dialog stay within the screen as they show.
    qApp->installEventFilter(new screenFit(this));
    // The tray's menu reads the store, so the data layer comes first.
    data = new guideUpdater(this);
    times = new storedTimes(data->store, data->shuttingDown, this);
    cycleDialogs = new updateDialogs(*data, this);
    createTray();
    // The tray's icon is the same set of pictures: read them once.
    setWindowIcon(ui.trayIcon->icon());
    createMenus();

    readPreferences();
    connect(ui.updateNowAction, &QAction::triggered, this, &kestro::updateNow);
    connect(data, &guideUpdater::cycleClosed, this, [this] {
        updateCombos(false);
        ui.episodes->refresh();
        ui.tray->refresh(QDateTime::currentDateTime(), prefs.timeFormat);
    });

    createFilterBoxes();
    updateCombos(true);
    ui.summaryPanel = new myTextBrowser(this);

    createToolBars();
    createViewMenu();
    createCentralArea();
    // The button a tool bar shows for what does not fit has no name of its own.
    for (QToolBar *bar : findChildren<QToolBar *>()) {
        if (auto *more = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
            more->setAccessibleName(QStringLiteral("More of ") + bar->windowTitle());
    }
    connectControls();
    createRowHelp();
    setTabOrderTopToBottom();
    keepCalendar();

    // Switching on the saved mode, counts and hide boxes would each run the
    // schedule's query; it runs once, at the end of restoreWindowState.
    ui.episodes->held = true;
    ui.actionWeek->setChecked(true);
    restoreWindowState();
    timerMinute();
    firstRunCheck();

    if (!data->storeProblem().isEmpty()) {
        reportStoreProblem(data->storeProblem());
    } else {
        // A damaged page shows only when read; read the whole file through
        // once the window is up, off this thread. The store's copy, checked
        // as it was taken, tells what this file held at open when it could.
        auto *health = new storeHealth(data->dbLock, this);
        connect(health, &storeHealth::damaged, this, [this](const QString &warning) { showStoreWarning(warning); });
        QTimer::singleShot(0, health, [health, fileAtOpen = data->store.openCheck()] { health->start(fileAtOpen); });
    }
}

kestro::~kestro()
{
    // The health check may wait for the start copy's check, which waits out
    // the start: it begins now rather than hold up the end.
    data->store.settleBackup();
    // Parse tasks reach back into the data layer; let them finish while it exists.
    QThreadPool::globalInstance()->waitForDone();
}

QStringList kestro::argumentList(int argc, const char *const *argv)
{
    QStringList list;
    for (int i = 1; i < argc && i <= 3; ++i)
        list << QString::fromUtf8(argv[i]);
    return list;
}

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
}

void kestro::keepCalendar()
{
    calendarKeeper = new calendarWriter(data->dbLock, this);
    connect(data, &guideUpdater::episodesStored, calendarKeeper, &calendarWriter::storeTimesChanged);
    connect(listMenus, &subscriptionMenus::subscriptionRemoved, calendarKeeper, &calendarWriter::storeTimesChanged);
    connect(listMenus, &subscriptionMenus::networkZoneChanged, calendarKeeper, &calendarWriter::storeTimesChanged);
    connect(times, &storedTimes::storedTimesChanged, calendarKeeper, &calendarWriter::storeTimesChanged);
    connect(calendarKeeper, &calendarWriter::writeFailed, this, [this](const QString &path, const QString &reason) {
        showStoreWarning(QStringLiteral("Kestro could not write the calendar file %1 (%2).\n\nThe file keeps what it "
                                        "held before; Kestro writes it again at the next change.")
                             .arg(path, reason));
    });
    // A store that could not be opened has nothing to give the calendar.
    if (data->storeProblem().isEmpty())
        calendarKeeper->writeIfOutdated();
}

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

    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    ui.exportCalendarAction = file->addAction(QStringLiteral("Export &Calendar…"));
    connect(ui.exportCalendarAction, &QAction::triggered, this, [this] { calendarExport::run(this, data->dbLock); });
    file->addSeparator();
    QAction *exitAction = file->addAction(QStringLiteral("E&xit"));
    exitAction->setShortcuts(standardKeys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    connect(exitAction, &QAction::triggered, this, &kestro::exit);

    QMenu *edit = bar->addMenu(QStringLiteral("&Edit"));
    ui.timeZonesMenu = edit->addMenu(QStringLiteral("&Time Zones"));
    connect(ui.timeZonesMenu, &QMenu::aboutToShow, this, &kestro::menuTzPopulate);
    edit->addSeparator();
    QAction *preferencesAction = edit->addAction(QStringLiteral("&Preferences…"));
    preferencesAction->setShortcuts(standardKeys(QKeySequence::Preferences, QKeySequence(Qt::CTRL | Qt::Key_Comma)));
    connect(preferencesAction, &QAction::triggered, this, &kestro::slotPreferences);

    // Filled once the tool bars hold its actions.
    ui.viewMenu = bar->addMenu(QStringLiteral("&View"));

    QMenu *subscriptions = bar->addMenu(QStringLiteral("&Subscriptions"));
    QAction *addAction = subscriptions->addAction(QStringLiteral("&Add…"));
    addAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(addAction, &QAction::triggered, this, &kestro::addSub);
    ui.removeMenu = subscriptions->addMenu(QStringLiteral("&Remove"));
    connect(ui.removeMenu, &QMenu::aboutToShow, this, &kestro::menuRemoveSubPopulate);
    createAirTimeMenu(subscriptions);
    subscriptions->addSeparator();
    connect(subscriptions->addAction(QStringLiteral("&Import…")), &QAction::triggered, this, &kestro::restoreSub);
    connect(subscriptions->addAction(QStringLiteral("&Export…")), &QAction::triggered, this, &kestro::backupSub);
    subscriptions->addSeparator();
    ui.updateNowAction = subscriptions->addAction(QStringLiteral("&Update Now"));
    ui.updateNowAction->setShortcut(QKeySequence(Qt::Key_F5));

    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    connect(help->addAction(QStringLiteral("&About…")), &QAction::triggered, this, &kestro::showAbout);

    setMenuBar(bar);
    listMenus = new subscriptionMenus(*data, ui.removeMenu, ui.timeZonesMenu, this);
    connect(listMenus, &subscriptionMenus::subscriptionRemoved, this, &kestro::subscriptionRemoved);
}

void kestro::createAirTimeMenu(QMenu *subscriptions)
{
    QMenu *menu = subscriptions->addMenu(QStringLiteral("Adjust Air &Time"));
    airTimeChoices = new airTimeMenu(*data, *times, menu, this);
    connect(menu, &QMenu::aboutToShow, airTimeChoices, &airTimeMenu::populate);
    // The schedule holds rows and the tray's tooltip names the next episode:
    // both follow at once rather than at the next minute tick.
    connect(times, &storedTimes::storedTimesChanged, this, [this] {
        ui.episodes->refresh();
        ui.tray->refresh(QDateTime::currentDateTime(), prefs.timeFormat);
    });
}

void kestro::createFilterBoxes()
{
    ui.dateFrom = new datePicker(this);
    ui.dateTo = new datePicker(this);
    ui.networkFilter = new comboBoxNetwork(ui.dateFrom, this);
    ui.showFilter = new comboBoxShow(ui.dateFrom, this);
}

void kestro::createToolBars()
{
    ui.naviOptions = new QToolBar(QStringLiteral("Navigation Mode"), this);
    ui.naviOptions->setObjectName(QStringLiteral("naviOptions"));
    ui.naviOptions->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    setToolBarLayout(ui.naviOptions, 5, 5);
    addToolBarBreak(Qt::BottomToolBarArea);
    addToolBar(Qt::BottomToolBarArea, ui.naviOptions);

    ui.modeGroup = new QActionGroup(this);
    ui.modeGroup->setExclusive(true);
    const struct
    {
        QAction **action;
        const char *text;
        const char *tip;
    } modes[] = {
        { &ui.actionDay, "Day", "<b>Day</b><p>Browse episodes by day." },
        { &ui.actionWeek, "Week", "<b>Week</b><p>Browse episodes by week." },
        { &ui.actionMonth, "Month", "<b>Month</b><p>Browse episodes by month." },
        { &ui.actionSeason, "Season", "<b>Season</b><p>Browse episodes by TV season." },
        { &ui.actionAll, "All", "<b>All</b><p>Browse all episodes." },
        { &ui.actionAiredUnaired, "Aired/Unaired:",
            "<b>Aired/Unaired</b><p>Browse the specified number of aired and unaired episodes for each TV show." },
    };
    ui.naviOptions->addWidget(spacer(ui.naviOptions));
    for (const auto &m : modes) {
        *m.action = new QAction(QLatin1String(m.text), ui.modeGroup);
        (*m.action)->setCheckable(true);
        (*m.action)->setToolTip(QLatin1String(m.tip));
        ui.naviOptions->addAction(*m.action);
    }
    ui.airedCount = new QSpinBox(ui.naviOptions);
    ui.airedCount->setRange(0, 999);
    ui.airedCount->setValue(0);
    ui.unairedCount = new QSpinBox(ui.naviOptions);
    ui.unairedCount->setRange(0, 999);
    ui.unairedCount->setValue(1);
    ui.airedCount->setAccessibleName(QStringLiteral("Aired episodes per show"));
    ui.unairedCount->setAccessibleName(QStringLiteral("Unaired episodes per show"));
    ui.naviOptions->addWidget(ui.airedCount);
    ui.naviOptions->addWidget(ui.unairedCount);
    ui.naviOptions->addWidget(spacer(ui.naviOptions));

    ui.naviHide = new QToolBar(QStringLiteral("Hide Aired/Unaired"), this);
    ui.naviHide->setObjectName(QStringLiteral("naviHide"));
    setToolBarLayout(ui.naviHide, 5, 3);
    addToolBar(Qt::BottomToolBarArea, ui.naviHide);
    ui.hideAired = new QCheckBox(QStringLiteral("Hide aired"), ui.naviHide);
    ui.hideUnaired = new QCheckBox(QStringLiteral("Hide unaired"), ui.naviHide);
    ui.naviHide->addWidget(spacer(ui.naviHide));
    ui.naviHide->addWidget(ui.hideAired);
    ui.naviHide->addWidget(ui.hideUnaired);
    ui.naviHide->addWidget(spacer(ui.naviHide));

    ui.naviTime = new QToolBar(QStringLiteral("Current Date/Time"), this);
    ui.naviTime->setObjectName(QStringLiteral("naviTime"));
    setToolBarLayout(ui.naviTime, 5, 3);
    // The modes and hide boxes fill an 800-pixel row: the clock gets a row of
    // its own rather than hide behind the row's overflow button.
    addToolBarBreak(Qt::BottomToolBarArea);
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
    ui.naviTime->addWidget(spacer(ui.naviTime));
    bottomTimeUpdate();

    ui.clockTimer = new QTimer(this);
    connect(ui.clockTimer, &QTimer::timeout, this, &kestro::bottomTimeUpdate);
    ui.clockTimer->start(1000);
    ui.minuteTimer = new QTimer(this);
    connect(ui.minuteTimer, &QTimer::timeout, this, &kestro::timerMinute);
    ui.minuteTimer->start(60000);

    ui.toolbarNavi = new QToolBar(QStringLiteral("Navigation"), this);
    ui.toolbarNavi->setObjectName(QStringLiteral("toolbarNavi"));
    addToolBar(Qt::LeftToolBarArea, ui.toolbarNavi);
    const struct
    {
        QAction **action;
        const char *text;
        const char *icon;
        const char *name;
    } moves[] = {
        { &ui.actionPrevious, "Previous", ":/icons/33.ico", "previous" },
        { &ui.actionNext, "Next", ":/icons/34.ico", "next" },
        { &ui.actionReset, "Reset", ":/icons/43.ico", "reset" },
    };
    for (const auto &m : moves) {
        *m.action = ui.toolbarNavi->addAction(QIcon(QLatin1String(m.icon)), QLatin1String(m.text));
        (*m.action)->setProperty("name", QLatin1String(m.name));
    }
}

void kestro::createCentralArea()
{
    ui.episodes = new treeViewEpisodes(data->store, this);
    const guidePages::attribution credit = data->source().attribution();
    ui.episodes->setCredit(credit.name, credit.home);
    ui.splitter = new splitterEpisodes(ui.episodes, ui.summaryPanel, this);

    ui.toolbarFilter = new QToolBar(QStringLiteral("Filter"), this);
    ui.toolbarFilter->setObjectName(QStringLiteral("toolbarFilter"));
    ui.toolbarFilter->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    auto *filterWidget = new QWidget(ui.toolbarFilter);
    ui.filterLayout = new layoutFilter(filterWidget, ui.networkFilter, ui.showFilter, ui.dateFrom, ui.dateTo);
    connect(ui.filterLayout->networkLink, &QLabel::linkActivated, this, &kestro::networkRevert);
    connect(ui.filterLayout->showLink, &QLabel::linkActivated, this, &kestro::showRevert);
    ui.toolbarFilter->addWidget(filterWidget);
    addToolBar(Qt::TopToolBarArea, ui.toolbarFilter);

    auto *central = new QWidget(this);
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->addWidget(ui.splitter);
    setCentralWidget(central);
}

void kestro::connectControls()
{
    for (QAction *move : { ui.actionPrevious, ui.actionNext, ui.actionReset })
        connect(move, &QAction::triggered, this, &kestro::updateCounter);
    for (QAction *m : ui.modeGroup->actions())
        connect(m, &QAction::toggled, this, &kestro::updateRangeReset);
    connect(ui.networkFilter, &QComboBox::activated, this, qOverload<>(&kestro::updateCombos));
    // Another network or show starts on its latest season.
    const auto refreshFromLatestSeason = [this] {
        seasonOffset = 0;
        ui.episodes->refresh();
    };
    connect(ui.networkFilter, &QComboBox::activated, this, refreshFromLatestSeason);
    connect(ui.showFilter, &QComboBox::activated, this, refreshFromLatestSeason);
    connect(ui.dateFrom, &QDateEdit::dateChanged, ui.episodes, &treeViewEpisodes::refresh);
    connect(ui.dateTo, &QDateEdit::dateChanged, ui.episodes, &treeViewEpisodes::refresh);
    connect(ui.hideAired, &QCheckBox::toggled, this, &kestro::hideAiredSlot);
    connect(ui.hideUnaired, &QCheckBox::toggled, this, &kestro::hideAiredSlot);
    connect(ui.airedCount, &QSpinBox::valueChanged, ui.episodes, &treeViewEpisodes::refresh);
    connect(ui.unairedCount, &QSpinBox::valueChanged, ui.episodes, &treeViewEpisodes::refresh);

    ui.episodes->currentQuery = [this] { return currentQuery(); };
    connect(ui.episodes, &treeViewEpisodes::rangeFound, this, &kestro::showRange);
    connect(ui.episodes, &treeViewEpisodes::seasonOffsetFound, this, [this](double offset) { seasonOffset = offset; });
    connect(ui.episodes, &treeViewEpisodes::seasonAvailable, ui.actionSeason, &QAction::setEnabled);
    connect(ui.episodes, &treeViewEpisodes::summaryChanged, ui.summaryPanel, &QTextEdit::setHtml);
    connect(ui.episodes, &treeViewEpisodes::networkChosen, this,
        [this](const QString &name) { chooseEntry(ui.networkFilter, name); });
    connect(ui.episodes, &treeViewEpisodes::showChosen, this,
        [this](const QString &name) { chooseEntry(ui.showFilter, name); });
    connect(ui.episodes, &treeViewEpisodes::dayChosen, this, &kestro::showDay);
}

void kestro::firstRunCheck()
{
    int count = 0;
    {
        QMutexLocker lock(&data->dbLock);
        count = localStore::subscriptionCount(data->database());
    }
    // The add dialog uses the store itself: the lock must be free by now. A
    // store that could not be used shows no subscriptions, yet may hold many.
    if (count == 0 && data->storeProblem().isEmpty() && !quietRequested(arguments) && !prefs.startMinimize) {
        // Shown once the window is: a Wayland compositor keeps a dialog above
        // its window only when the window was there first.
        auto *dialog = new subadd(data, this);
        QTimer::singleShot(0, dialog, &QWidget::show);
    }
}

void kestro::reportStoreProblem(const QString &problem)
{
    // Tell the user, but never stop the start: the program runs on with an
    // empty store that keeps nothing.
    showStoreWarning(
        problem + QStringLiteral("\n\nKestro will run, but nothing you do will be saved."), data->store.canRestore());
}

QMessageBox *kestro::showStoreWarning(const QString &text, bool restore)
{
    qWarning("%s", qPrintable(text));
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Kestro"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    if (restore) {
        QPushButton *button = box->addButton(restoreBackupText, QMessageBox::AcceptRole);
        connect(button, &QPushButton::clicked, this, &kestro::restoreStore);
    }
    box->show();
    return box;
}

void kestro::restoreStore()
{
    QString keptAs;
    const QString problem = data->restoreStore(&keptAs);
    if (!problem.isEmpty()) {
        reportStoreProblem(QStringLiteral("The backup could not be put back. ") + problem);
        return;
    }
    readPreferences();
    updateCombos(true);
    ui.episodes->refresh();
    QMessageBox *box
        = showStoreWarning(QStringLiteral("The backup %1 is back in place as %2. What was there before is kept as %3.")
                               .arg(localStore::backupPath(), localStore::databasePath(), keptAs));
    box->setIcon(QMessageBox::Information);
}

void kestro::followInstance(singleInstance &instance)
{
    connect(&instance, &singleInstance::showRequested, this, &kestro::bringToFront);
}

void kestro::bringToFront()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void kestro::readPreferences()
{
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
    firstDayOfWeek = prefs.firstDayOfWeek();
    data->setPreferences({ prefs.autoUpdate, prefs.updateFrequency });
}

void kestro::restoreWindowState()
{
    localStore &store = data->store;
    {
        QMutexLocker lock(&data->dbLock);
        ui.episodes->columns()->setColumnFractions(store.readText(setting::columnSize));
    }
    // The lock is free before a box is ticked: ticking refreshes the schedule.
    for (QCheckBox *box : { ui.hideAired, ui.hideUnaired }) {
        bool ticked = false;
        {
            QMutexLocker lock(&data->dbLock);
            ticked = store.readBool(box == ui.hideAired ? setting::hideAired : setting::hideUnaired);
        }
        if (ticked)
            box->setChecked(true);
    }
    int mode = 0;
    QByteArray layout;
    {
        QMutexLocker lock(&data->dbLock);
        mode = store.readInt(setting::selectedMode);
        layout = store.readSetting(setting::windowState).toByteArray();
    }
    // Any other number leaves Week on. The mode is saved with the layout on
    // every close; before the first one the stored 0 is only the default, and
    // a first start opens on the current week.
    if (!layout.isEmpty() && mode >= dayMode && mode <= airedUnairedMode)
        modeAction(mode)->setChecked(true);
    QString fixed;
    {
        QMutexLocker lock(&data->dbLock);
        fixed = store.readText(setting::fixedMode);
    }
    int aired = 0;
    int unaired = 0;
    // A value without its second count keeps both counts as they are.
    if (splitPair(fixed, QLatin1Char(','), aired, unaired)) {
        ui.airedCount->setValue(aired);
        ui.unairedCount->setValue(unaired);
    }

    QString sizeText;
    {
        QMutexLocker lock(&data->dbLock);
        ui.episodes->sortOrder = store.readText(setting::sortOrder);
        sizeText = store.readText(setting::windowSize);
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

    ui.episodes->held = false;
    ui.episodes->refresh();
    // The column order needs the header's full set of columns, which the
    // first rows bring.
    ui.episodes->applyColumnOrder(QString());
}

void kestro::saveWindowState()
{
    myHeaderView *header = ui.episodes->columns();
    const QString sizes = header->columnSizesText();
    const QString order = header->columnOrderText();
    const int mode = qMax(0, currentMode());
    QMutexLocker lock(&data->dbLock);
    const localStore &store = data->store;
    store.writeSetting(setting::columnSize, sizes);
    store.writeSetting(setting::columnOrder, order);
    store.writeSettings({ setting::selectedMode, setting::fixedMode, setting::hideAired, setting::hideUnaired,
                            setting::sortOrder, setting::windowState, setting::windowSize },
        { mode, QStringLiteral("%1,%2").arg(ui.airedCount->value()).arg(ui.unairedCount->value()),
            ui.hideAired->isChecked(), ui.hideUnaired->isChecked(), ui.episodes->sortOrder, saveState(0),
            QStringLiteral("%1x%2").arg(this->width()).arg(this->height()) });
}

int kestro::currentMode() const
{
    const QList<QAction *> modes = ui.modeGroup->actions();
    for (int i = 0; i < modes.size(); ++i) {
        if (modes[i]->isChecked())
            return i;
    }
    return -1;
}

QAction *kestro::modeAction(int number) const
{
    return ui.modeGroup->actions().value(number, nullptr);
}

scheduleQuery kestro::currentQuery() const
{
    scheduleQuery query;
    query.mode = currentMode();
    query.network = ui.networkFilter->chosen();
    query.show = ui.showFilter->chosen();
    query.from = ui.dateFrom->date();
    query.to = ui.dateTo->date();
    query.airedCount = ui.airedCount->value();
    query.unairedCount = ui.unairedCount->value();
    query.hideAired = ui.hideAired->isChecked();
    query.hideUnaired = ui.hideUnaired->isChecked();
    query.seasonOffset = seasonOffset;
    query.timeFormat = prefs.timeFormat;
    return query;
}

QDate kestro::weekStart(const QDate &d) const
{
    return scheduleRows::weekStart(d, firstDayOfWeek);
}

bool kestro::splitPair(const QString &text, QChar separator, int &first, int &second)
{
    return storedForms::splitPair(text, separator, first, second);
}

void kestro::bottomTimeUpdate()
{
    ui.dateTimeLabel->setText(QLocale().toString(QDateTime::currentDateTime(), clockFormat));
}

void kestro::updateCombos()
{
    updateCombos(true);
}

void kestro::updateCombos(bool changeIndex)
{
    const std::optional<QString> network = ui.networkFilter->chosen();
    QStringList newNetworks;
    QStringList newShows;
    {
        QMutexLocker lock(&data->dbLock);
        const QSqlDatabase db = data->database();
        data->store.sweepOrphans();
        newNetworks = localStore::networkNames(db);
        newShows = network ? localStore::showNames(db, *network) : localStore::showNames(db);
    }
    ui.networkFilter->showEntries(newNetworks);
    ui.showFilter->showEntries(newShows);
    ui.showFilter->sortEntries();
    ui.networkFilter->sortEntries();
    if (changeIndex)
        ui.showFilter->setCurrentIndex(0);
}

void kestro::updateRangeReset(bool checked)
{
    if (!checked)
        return;
    const int mode = currentMode();
    const bool moves = mode == dayMode || mode == weekMode || mode == monthMode || mode == seasonMode;
    for (QAction *move : { ui.actionPrevious, ui.actionNext, ui.actionReset })
        move->setEnabled(moves);
    const bool pickers = mode == dayMode || mode == weekMode || mode == monthMode;
    ui.dateFrom->setEnabled(pickers);
    ui.dateTo->setEnabled(pickers);
    seasonOffset = 0;

    const dateRange range = scheduleRows::resetRange(mode, QDate::currentDate(), firstDayOfWeek);
    // One refresh for the new range, not one per picker.
    if (range.from.isValid())
        showRange(range.from, range.to);
    ui.episodes->refresh();
}

void kestro::updateCounter()
{
    const QString name = sender() ? sender()->property("name").toString() : QString();
    const int mode = currentMode();
    if (mode == seasonMode) {
        if (name == QLatin1String("previous"))
            seasonOffset -= 1;
        else if (name == QLatin1String("next"))
            seasonOffset += 1;
        else if (name == QLatin1String("reset"))
            seasonOffset = 0;
        ui.episodes->refresh();
        return;
    }

    // Any caller other than Previous and Reset moves on, as Next does.
    rangeMove move = rangeMove::next;
    if (name == QLatin1String("previous"))
        move = rangeMove::previous;
    else if (name == QLatin1String("reset"))
        move = rangeMove::reset;
    const dateRange range = scheduleRows::movedRange(
        mode, move, { ui.dateFrom->date(), ui.dateTo->date() }, QDate::currentDate(), firstDayOfWeek);
    if (!range.from.isValid())
        return;
    ui.dateFrom->setDate(range.from);
    ui.dateTo->setDate(range.to);
}

void kestro::hideAiredSlot(bool toggled)
{
    if (toggled) {
        QCheckBox *other = sender() == ui.hideAired ? ui.hideUnaired : ui.hideAired;
        {
            const QSignalBlocker block(other);
            other->setChecked(false);
        }
        ui.episodes->refresh();
        return;
    }
    if (ui.hideAired->isChecked() || ui.hideUnaired->isChecked())
        return;
    ui.episodes->refresh();
}

void kestro::exit()
{
    exitRequested = true;
    close();
}

void kestro::closeEvent(QCloseEvent *event)
{
    if (exitRequested) {
        event->accept();
        ui.trayIcon->hide();
    } else {
        event->ignore();
    }
    // Without a tray to come back from, a closed window only goes down.
    if (exitRequested || desktopTray::available())
        hide();
    else
        showMinimized();
    saveWindowState();
    if (exitRequested) {
        // Quitting on the last closed window is off (a dialog closing while the
        // window sits in the tray must not end the program), so end it here.
        data->beginShutdown();
        QCoreApplication::exit(0);
    }
}

void kestro::trayClickedSlot(QSystemTrayIcon::ActivationReason reason)
{
    ui.tray->clicked(reason);
}

void kestro::populateTrayMenu()
{
    ui.tray->populate(QDate::currentDate());
}

void kestro::timerMinute()
{
    // The computer may have changed zone since the last tick.
    times->follow();
    if (prefs.notifyEnable) {
        announcements::message message;
        {
            QMutexLocker lock(&data->dbLock);
            message = ticks.announce(data->database(), QDateTime::currentDateTime(), prefs.notifyDelay,
                prefs.notifyBefore, prefs.timeFormat);
        }
        if (!message.lines.isEmpty())
            ui.tray->notify(QStringLiteral("Kestro"), message.lines.join(QLatin1Char('\n')));
    } else {
        ticks.forget();
    }
    // The tray's overview and its next episode move on with the clock.
    ui.tray->refresh(QDateTime::currentDateTime(), prefs.timeFormat);
    if (prefs.autoUpdate)
        data->recacheAll(true, true);
}

void kestro::addSub()
{
    (new subadd(data, this))->show();
}

void kestro::menuRemoveSubPopulate()
{
    listMenus->populateRemoveMenu();
}

void kestro::removeSubConfirm()
{
    listMenus->confirmRemoval(qobject_cast<QAction *>(sender()));
}

void kestro::menuTzPopulate()
{
    listMenus->populateTimeZonesMenu();
}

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
    auto *dialog = new preferences(data->store, data->sourceName(), this);
    connect(dialog, &preferences::saved, this, &kestro::preferencesSaved);
    // "Keep a calendar file" may have been switched on.
    connect(dialog, &preferences::saved, calendarKeeper, &calendarWriter::storeTimesChanged);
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
        ui.episodes->refresh();
}

void kestro::subscriptionRemoved(const QString &name)
{
    if (name.isEmpty()) {
        updateCombos(true);
        ui.episodes->refresh();
        return;
    }
    updateCombos(ui.showFilter->chosen() == name);
    if (!ui.showFilter->chosen())
        ui.episodes->refresh();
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
    if (ui.networkFilter->currentIndex() == 0)
        return;
    ui.networkFilter->setCurrentIndex(0);
    ui.episodes->refresh();
}

void kestro::showRevert()
{
    if (ui.showFilter->currentIndex() == 0)
        return;
    ui.showFilter->setCurrentIndex(0);
    ui.episodes->refresh();
}

void kestro::showRange(const QDate &from, const QDate &to)
{
    const QSignalBlocker blockFrom(ui.dateFrom);
    const QSignalBlocker blockTo(ui.dateTo);
    if (from.isValid())
        ui.dateFrom->setDate(from);
    if (to.isValid())
        ui.dateTo->setDate(to);
}

void kestro::chooseEntry(filterBox *box, const QString &name)
{
    const int entry = box->entryIndex(name);
    if (entry == -1 || entry == box->currentIndex())
        return;
    box->setCurrentIndex(entry);
    ui.episodes->refresh();
}

void kestro::showDay(const QDate &day)
{
    ui.actionDay->setChecked(true);
    ui.dateFrom->setDate(day);
    ui.dateTo->setDate(day);
}

void kestro::createViewMenu()
{
    // The tool bars' own actions, so a mode or a move chosen either way is one state.
    const struct
    {
        QAction *action;
        const char *text;
        QKeyCombination key;
    } entries[] = {
        { ui.actionDay, "&Day", Qt::CTRL | Qt::Key_1 },
        { ui.actionWeek, "&Week", Qt::CTRL | Qt::Key_2 },
        { ui.actionMonth, "&Month", Qt::CTRL | Qt::Key_3 },
        { ui.actionSeason, "&Season", Qt::CTRL | Qt::Key_4 },
        { ui.actionAll, "&All", Qt::CTRL | Qt::Key_5 },
        { ui.actionAiredUnaired, "Aired/&Unaired", Qt::CTRL | Qt::Key_6 },
        { nullptr, nullptr, {} },
        { ui.actionPrevious, "&Previous", Qt::ALT | Qt::Key_Left },
        { ui.actionNext, "&Next", Qt::ALT | Qt::Key_Right },
        { ui.actionReset, "&Reset", Qt::CTRL | Qt::Key_T },
    };
    for (const auto &entry : entries) {
        if (!entry.action) {
            ui.viewMenu->addSeparator();
            continue;
        }
        // The tool bars keep their texts; the menu shows its own, with a mnemonic.
        const QString toolText = entry.action->text();
        const QString tip = entry.action->toolTip();
        entry.action->setText(QLatin1String(entry.text));
        entry.action->setIconText(toolText);
        entry.action->setToolTip(tip);
        entry.action->setShortcut(QKeySequence(entry.key));
        ui.viewMenu->addAction(entry.action);
    }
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
        + moves + QList<QWidget *> { ui.episodes, ui.summaryPanel } + modes
        + QList<QWidget *> { ui.airedCount, ui.unairedCount, ui.hideAired, ui.hideUnaired };
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void kestro::createRowHelp()
{
    ui.rowActions = new rowMenu(ui.episodes);
    ui.rowActions->offerAirTimes(airTimeChoices);
    connect(ui.rowActions, &rowMenu::showOnlyShow, this,
        [this](const QString &show) { chooseAsUser(ui.showFilter, show); });
    connect(ui.rowActions, &rowMenu::showOnlyNetwork, this,
        [this](const QString &network) { chooseAsUser(ui.networkFilter, network); });
    connect(ui.rowActions, &rowMenu::zoneAsked, listMenus, &subscriptionMenus::editZoneOf);
    connect(ui.rowActions, &rowMenu::removalAsked, listMenus, &subscriptionMenus::confirmRemovalOf);

    ui.emptyNote = new emptyScheduleNote(ui.episodes);
    ui.emptyNote->anySubscription = [this] {
        QMutexLocker lock(&data->dbLock);
        return localStore::subscriptionCount(data->database()) > 0;
    };

    // Season needs one show: the disabled button says so.
    connect(ui.episodes, &treeViewEpisodes::seasonAvailable, this, [this](bool available) {
        ui.actionSeason->setToolTip(
            available ? seasonTip : seasonTip + QStringLiteral("<p>Choose a show in the Show filter first."));
    });
}

void kestro::updateNow()
{
    int count = 0;
    {
        QMutexLocker lock(&data->dbLock);
        count = localStore::subscriptionCount(data->database());
    }
    if (count == 0) {
        askUser::tell(this, QMessageBox::Information, QStringLiteral("Update Now"),
            QStringLiteral("There is nothing to update: no show is subscribed yet.\nAdd one with Subscriptions > "
                           "Add\u2026 (Ctrl+N)."));
        return;
    }
    data->recacheAll(false, true);
}

void kestro::chooseAsUser(filterBox *box, const QString &name)
{
    const int entry = box->entryIndex(name);
    if (entry == -1 || entry == box->currentIndex())
        return;
    box->setCurrentIndex(entry);
    // The same as a choice in the box: a network narrows the show list, and
    // either starts on the latest season.
    emit box->activated(entry);
}
