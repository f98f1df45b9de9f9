#include "kestro.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMutexLocker>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/announcements.h"
#include "app/desktopTray.h"
#include "app/menuText.h"
#include "app/singleInstance.h"
#include "app/subscriptionFile.h"
#include "dialogs/about.h"
#include "dialogs/askUser.h"
#include "dialogs/preferences.h"
#include "dialogs/subadd.h"
#include "dialogs/tzedit.h"
#include "guide/guideUpdater.h"
#include "schedule/datePicker.h"
#include "schedule/filterBox.h"
#include "schedule/filterQLabel.h"
#include "schedule/layoutFilter.h"
#include "schedule/myHeaderView.h"
#include "schedule/myTextBrowser.h"
#include "schedule/splitterEpisodes.h"
#include "schedule/treeViewEpisodes.h"
#include "store/storeHealth.h"

namespace {

const QString quietArgument = QStringLiteral("-quiet");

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

} // namespace

kestro::kestro(const QStringList &arguments)
    : arguments(arguments)
{
    setWindowTitle(QStringLiteral("Kestro"));
    // The program lives in the tray: a dialog closing while this window is
    // hidden must not end it. Only exit() does.
    QApplication::setQuitOnLastWindowClosed(false);
    // The tray's menu reads the store, so the data layer comes first.
    data = new guideUpdater(this);
    createTray();
    // The tray's icon is the same set of pictures: read them once.
    setWindowIcon(trayIcon->icon());
    createMenus();

    readPreferences();
    connect(updateNowAction, &QAction::triggered, data, [this] { data->recacheAll(false, true); });
    connect(data, &guideUpdater::cycleClosed, this, [this] {
        updateCombos(false);
        episodes->refresh();
    });

    createFilterBoxes();
    updateCombos(true);
    summaryPanel = new myTextBrowser(this);

    createToolBars();
    createCentralArea();
    connectControls();

    // Switching on the saved mode, counts and hide boxes would each run the
    // schedule's query; it runs once, at the end of restoreWindowState.
    episodes->held = true;
    actionWeek->setChecked(true);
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
        connect(health, &storeHealth::damaged, this, &kestro::showStoreWarning);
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
    return !startMinimize && !quietRequested(arguments);
}

void kestro::createTray()
{
    tray = new desktopTray(data->store, this);
    trayIcon = tray->trayIcon;
    trayMenu = tray->trayMenu;
    connect(trayMenu, &QMenu::aboutToShow, this, &kestro::populateTrayMenu);
    connect(trayIcon, &QSystemTrayIcon::activated, this, &kestro::trayClickedSlot);
    connect(tray, &desktopTray::exitChosen, this, &kestro::exit);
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
    connect(file->addAction(QStringLiteral("E&xit")), &QAction::triggered, this, &kestro::exit);

    QMenu *edit = bar->addMenu(QStringLiteral("&Edit"));
    timeZonesMenu = edit->addMenu(QStringLiteral("&Time Zones"));
    connect(timeZonesMenu, &QMenu::aboutToShow, this, &kestro::menuTzPopulate);
    edit->addSeparator();
    connect(edit->addAction(QStringLiteral("&Preferences")), &QAction::triggered, this, &kestro::slotPreferences);

    QMenu *subscriptions = bar->addMenu(QStringLiteral("&Subscriptions"));
    connect(subscriptions->addAction(QStringLiteral("&Add")), &QAction::triggered, this, &kestro::addSub);
    removeMenu = subscriptions->addMenu(QStringLiteral("&Remove"));
    connect(removeMenu, &QMenu::aboutToShow, this, &kestro::menuRemoveSubPopulate);
    subscriptions->addSeparator();
    connect(subscriptions->addAction(QStringLiteral("&Import")), &QAction::triggered, this, &kestro::restoreSub);
    connect(subscriptions->addAction(QStringLiteral("&Export")), &QAction::triggered, this, &kestro::backupSub);
    subscriptions->addSeparator();
    updateNowAction = subscriptions->addAction(QStringLiteral("&Update Now"));

    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    connect(help->addAction(QStringLiteral("&About")), &QAction::triggered, this, &kestro::showAbout);

    setMenuBar(bar);
}

void kestro::createFilterBoxes()
{
    dateFrom = new datePicker(this);
    dateTo = new datePicker(this);
    networkFilter = new comboBoxNetwork(dateFrom, this);
    showFilter = new comboBoxShow(dateFrom, this);
}

void kestro::createToolBars()
{
    naviOptions = new QToolBar(QStringLiteral("Navigation Mode"), this);
    naviOptions->setObjectName(QStringLiteral("naviOptions"));
    naviOptions->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    setToolBarLayout(naviOptions, 5, 5);
    addToolBarBreak(Qt::BottomToolBarArea);
    addToolBar(Qt::BottomToolBarArea, naviOptions);

    modeGroup = new QActionGroup(this);
    modeGroup->setExclusive(true);
    const struct
    {
        QAction **action;
        const char *text;
        const char *tip;
    } modes[] = {
        { &actionDay, "Day", "<b>Day</b><p>Browse episodes by day." },
        { &actionWeek, "Week", "<b>Week</b><p>Browse episodes by week." },
        { &actionMonth, "Month", "<b>Month</b><p>Browse episodes by month." },
        { &actionSeason, "Season", "<b>Season</b><p>Browse episodes by TV season." },
        { &actionAll, "All", "<b>All</b><p>Browse all episodes." },
        { &actionAiredUnaired, "Aired/Unaired:",
            "<b>Aired/Unaired</b><p>Browse the specified number of aired and unaired episodes for each TV show." },
    };
    naviOptions->addWidget(spacer(naviOptions));
    for (const auto &m : modes) {
        *m.action = new QAction(QLatin1String(m.text), modeGroup);
        (*m.action)->setCheckable(true);
        (*m.action)->setToolTip(QLatin1String(m.tip));
        naviOptions->addAction(*m.action);
    }
    airedCount = new QSpinBox(naviOptions);
    airedCount->setRange(0, 999);
    airedCount->setValue(0);
    unairedCount = new QSpinBox(naviOptions);
    unairedCount->setRange(0, 999);
    unairedCount->setValue(1);
    naviOptions->addWidget(airedCount);
    naviOptions->addWidget(unairedCount);
    naviOptions->addWidget(spacer(naviOptions));

    naviHide = new QToolBar(QStringLiteral("Hide Aired/Unaierd"), this);
    naviHide->setObjectName(QStringLiteral("naviHide"));
    setToolBarLayout(naviHide, 5, 3);
    addToolBar(Qt::BottomToolBarArea, naviHide);
    hideAired = new QCheckBox(QStringLiteral("Hide aired"), naviHide);
    hideUnaired = new QCheckBox(QStringLiteral("Hide unaired"), naviHide);
    naviHide->addWidget(spacer(naviHide));
    naviHide->addWidget(hideAired);
    naviHide->addWidget(hideUnaired);
    naviHide->addWidget(spacer(naviHide));

    naviTime = new QToolBar(QStringLiteral("Current Date/Time"), this);
    naviTime->setObjectName(QStringLiteral("naviTime"));
    setToolBarLayout(naviTime, 5, 3);
    addToolBar(Qt::BottomToolBarArea, naviTime);
    auto *stretch = new QWidget(naviTime);
    auto *stretchLayout = new QGridLayout(stretch);
    stretchLayout->setContentsMargins(0, 0, 0, 0);
    stretchLayout->setColumnStretch(0, 1);
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    dateTimeLabel = new QLabel(naviTime);
    naviTime->addWidget(stretch);
    naviTime->addWidget(dateTimeLabel);
    naviTime->addWidget(spacer(naviTime));
    bottomTimeUpdate();

    clockTimer = new QTimer(this);
    connect(clockTimer, &QTimer::timeout, this, &kestro::bottomTimeUpdate);
    clockTimer->start(1000);
    minuteTimer = new QTimer(this);
    connect(minuteTimer, &QTimer::timeout, this, &kestro::timerMinute);
    minuteTimer->start(60000);

    toolbarNavi = new QToolBar(QStringLiteral("Navigation"), this);
    toolbarNavi->setObjectName(QStringLiteral("toolbarNavi"));
    addToolBar(Qt::LeftToolBarArea, toolbarNavi);
    const struct
    {
        QAction **action;
        const char *text;
        const char *icon;
        const char *name;
    } moves[] = {
        { &actionPrevious, "Previous", ":/icons/33.ico", "previous" },
        { &actionNext, "Next", ":/icons/34.ico", "next" },
        { &actionReset, "Reset", ":/icons/43.ico", "reset" },
    };
    for (const auto &m : moves) {
        *m.action = toolbarNavi->addAction(QIcon(QLatin1String(m.icon)), QLatin1String(m.text));
        (*m.action)->setProperty("name", QLatin1String(m.name));
    }
}

void kestro::createCentralArea()
{
    episodes = new treeViewEpisodes(data->store, this);
    const guidePages::attribution credit = data->source().attribution();
    episodes->setCredit(credit.name, credit.home);
    splitter = new splitterEpisodes(episodes, summaryPanel, this);

    toolbarFilter = new QToolBar(QStringLiteral("Filter"), this);
    toolbarFilter->setObjectName(QStringLiteral("toolbarFilter"));
    toolbarFilter->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    auto *filterWidget = new QWidget(toolbarFilter);
    filterLayout = new layoutFilter(filterWidget, networkFilter, showFilter, dateFrom, dateTo);
    connect(filterLayout->networkLink, &QLabel::linkActivated, this, &kestro::networkRevert);
    connect(filterLayout->showLink, &QLabel::linkActivated, this, &kestro::showRevert);
    toolbarFilter->addWidget(filterWidget);
    addToolBar(Qt::TopToolBarArea, toolbarFilter);

    auto *central = new QWidget(this);
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->addWidget(splitter);
    setCentralWidget(central);
}

void kestro::connectControls()
{
    for (QAction *move : { actionPrevious, actionNext, actionReset })
        connect(move, &QAction::triggered, this, &kestro::updateCounter);
    for (QAction *m : modeGroup->actions())
        connect(m, &QAction::toggled, this, &kestro::updateRangeReset);
    connect(networkFilter, &QComboBox::activated, this, qOverload<>(&kestro::updateCombos));
    // Another network or show starts on its latest season.
    const auto refreshFromLatestSeason = [this] {
        seasonOffset = 0;
        episodes->refresh();
    };
    connect(networkFilter, &QComboBox::activated, this, refreshFromLatestSeason);
    connect(showFilter, &QComboBox::activated, this, refreshFromLatestSeason);
    connect(dateFrom, &QDateEdit::dateChanged, episodes, &treeViewEpisodes::refresh);
    connect(dateTo, &QDateEdit::dateChanged, episodes, &treeViewEpisodes::refresh);
    connect(hideAired, &QCheckBox::toggled, this, &kestro::hideAiredSlot);
    connect(hideUnaired, &QCheckBox::toggled, this, &kestro::hideAiredSlot);
    connect(airedCount, &QSpinBox::valueChanged, episodes, &treeViewEpisodes::refresh);
    connect(unairedCount, &QSpinBox::valueChanged, episodes, &treeViewEpisodes::refresh);

    episodes->currentQuery = [this] { return currentQuery(); };
    connect(episodes, &treeViewEpisodes::rangeFound, this, &kestro::showRange);
    connect(episodes, &treeViewEpisodes::seasonOffsetFound, this, [this](double offset) { seasonOffset = offset; });
    connect(episodes, &treeViewEpisodes::seasonAvailable, actionSeason, &QAction::setEnabled);
    connect(episodes, &treeViewEpisodes::summaryChanged, summaryPanel, &QTextEdit::setHtml);
    connect(episodes, &treeViewEpisodes::networkChosen, this,
        [this](const QString &name) { chooseEntry(networkFilter, name); });
    connect(
        episodes, &treeViewEpisodes::showChosen, this, [this](const QString &name) { chooseEntry(showFilter, name); });
    connect(episodes, &treeViewEpisodes::dayChosen, this, &kestro::showDay);
}

void kestro::firstRunCheck()
{
    int count = 0;
    {
        QMutexLocker lock(&data->dbLock);
        count = localStore::subscriptionCount(data->database());
    }
    // The add dialog uses the store itself: the lock must be free by now.
    if (count == 0 && !quietRequested(arguments) && !startMinimize)
        addSub();
}

void kestro::reportStoreProblem(const QString &problem)
{
    // Tell the user, but never stop the start: the program runs on with an
    // empty store that keeps nothing.
    showStoreWarning(problem + QStringLiteral("\n\nKestro will run, but nothing you do will be saved."));
}

void kestro::showStoreWarning(const QString &text)
{
    qWarning("%s", qPrintable(text));
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Kestro"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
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
    {
        QMutexLocker lock(&data->dbLock);
        const localStore &s = data->store;
        autoUpdate = s.readBool(setting::autoUpdate);
        updateFrequency = s.readInt(setting::updateFrequency);
        notifyEnable = s.readBool(setting::notifyEnable);
        notifyDelay = s.readInt(setting::notifyDelay);
        notifyBefore = s.readBool(setting::notifyBefore);
        startLogin = s.readBool(setting::startLogin);
        startMinimize = s.readBool(setting::startMinimize);
        firstDayIsMonday = s.readBool(setting::firstDayIsMonday);
        timeFormat = s.readText(setting::timeFormat);
    }
    firstDayOfWeek = firstDayIsMonday ? 1 : 7;
    data->setPreferences({ autoUpdate, updateFrequency });
}

void kestro::restoreWindowState()
{
    localStore &store = data->store;
    {
        QMutexLocker lock(&data->dbLock);
        episodes->columns()->setColumnFractions(store.readText(setting::columnSize));
    }
    // The lock is free before a box is ticked: ticking refreshes the schedule.
    for (QCheckBox *box : { hideAired, hideUnaired }) {
        bool ticked = false;
        {
            QMutexLocker lock(&data->dbLock);
            ticked = store.readBool(box == hideAired ? setting::hideAired : setting::hideUnaired);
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
        airedCount->setValue(aired);
        unairedCount->setValue(unaired);
    }

    QString sizeText;
    {
        QMutexLocker lock(&data->dbLock);
        episodes->sortOrder = store.readText(setting::sortOrder);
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

    episodes->held = false;
    episodes->refresh();
    // The column order needs the header's full set of columns, which the
    // first rows bring.
    episodes->applyColumnOrder(QString());
}

void kestro::saveWindowState()
{
    myHeaderView *header = episodes->columns();
    const QString sizes = header->columnSizesText();
    const QString order = header->columnOrderText();
    const int mode = qMax(0, currentMode());
    QMutexLocker lock(&data->dbLock);
    const localStore &store = data->store;
    store.writeSetting(setting::columnSize, sizes);
    store.writeSetting(setting::columnOrder, order);
    store.writeSettings({ setting::selectedMode, setting::fixedMode, setting::hideAired, setting::hideUnaired,
                            setting::sortOrder, setting::windowState, setting::windowSize },
        { mode, QStringLiteral("%1,%2").arg(airedCount->value()).arg(unairedCount->value()), hideAired->isChecked(),
            hideUnaired->isChecked(), episodes->sortOrder, saveState(0),
            QStringLiteral("%1x%2").arg(this->width()).arg(this->height()) });
}

int kestro::currentMode() const
{
    const QList<QAction *> modes = modeGroup->actions();
    for (int i = 0; i < modes.size(); ++i) {
        if (modes[i]->isChecked())
            return i;
    }
    return -1;
}

QAction *kestro::modeAction(int number) const
{
    return modeGroup->actions().value(number, nullptr);
}

scheduleQuery kestro::currentQuery() const
{
    scheduleQuery query;
    query.mode = currentMode();
    query.network = networkFilter->currentText();
    query.show = showFilter->currentText();
    query.from = dateFrom->date();
    query.to = dateTo->date();
    query.airedCount = airedCount->value();
    query.unairedCount = unairedCount->value();
    query.hideAired = hideAired->isChecked();
    query.hideUnaired = hideUnaired->isChecked();
    query.seasonOffset = seasonOffset;
    query.timeFormat = timeFormat;
    return query;
}

QDate kestro::weekStart(const QDate &d) const
{
    return scheduleRows::weekStart(d, firstDayOfWeek);
}

bool kestro::splitPair(const QString &text, QChar separator, int &first, int &second)
{
    const QStringList parts = text.split(separator);
    if (parts.size() < 2)
        return false;
    bool firstOk = false;
    bool secondOk = false;
    const int a = parts[0].trimmed().toInt(&firstOk);
    const int b = parts[1].trimmed().toInt(&secondOk);
    if (!firstOk || !secondOk)
        return false;
    first = a;
    second = b;
    return true;
}

void kestro::bottomTimeUpdate()
{
    dateTimeLabel->setText(QLocale().toString(QDateTime::currentDateTime(), QStringLiteral("ddd, MMM dd yyyy hh:mm")));
}

void kestro::updateCombos()
{
    updateCombos(true);
}

void kestro::updateCombos(bool changeIndex)
{
    const QStringList oldNetworks = networkFilter->entries();
    const QStringList oldShows = showFilter->entries();

    const QString network = networkFilter->currentText();
    QStringList newNetworks;
    QStringList newShows;
    {
        QMutexLocker lock(&data->dbLock);
        const QSqlDatabase db = data->database();
        data->store.sweepOrphans();
        newNetworks = localStore::networkNames(db);
        newShows = network != allEntries ? localStore::showNames(db, network) : localStore::showNames(db);
    }

    // Entries that stay keep their place, so a selection that is still valid
    // survives the update.
    const auto update = [](filterBox *box, const QStringList &oldEntries, const QStringList &newEntries) {
        QStringList gone;
        for (const QString &entry : oldEntries) {
            if (!newEntries.contains(entry))
                gone << entry;
        }
        box->removeEntries(gone);
        QStringList added;
        for (const QString &entry : newEntries) {
            if (!oldEntries.contains(entry))
                added << entry;
        }
        box->insertEntries(added);
    };
    update(networkFilter, oldNetworks, newNetworks);
    update(showFilter, oldShows, newShows);
    showFilter->sortEntries();
    networkFilter->sortEntries();
    if (changeIndex)
        showFilter->setCurrentIndex(0);
}

void kestro::updateRangeReset(bool checked)
{
    if (!checked)
        return;
    const int mode = currentMode();
    const bool moves = mode == dayMode || mode == weekMode || mode == monthMode || mode == seasonMode;
    for (QAction *move : { actionPrevious, actionNext, actionReset })
        move->setEnabled(moves);
    const bool pickers = mode == dayMode || mode == weekMode || mode == monthMode;
    dateFrom->setEnabled(pickers);
    dateTo->setEnabled(pickers);
    seasonOffset = 0;

    const dateRange range = scheduleRows::resetRange(mode, QDate::currentDate(), firstDayOfWeek);
    // One refresh for the new range, not one per picker.
    if (range.from.isValid())
        showRange(range.from, range.to);
    episodes->refresh();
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
        episodes->refresh();
        return;
    }

    // Any caller other than Previous and Reset moves on, as Next does.
    rangeMove move = rangeMove::next;
    if (name == QLatin1String("previous"))
        move = rangeMove::previous;
    else if (name == QLatin1String("reset"))
        move = rangeMove::reset;
    const dateRange range = scheduleRows::movedRange(
        mode, move, { dateFrom->date(), dateTo->date() }, QDate::currentDate(), firstDayOfWeek);
    if (!range.from.isValid())
        return;
    dateFrom->setDate(range.from);
    dateTo->setDate(range.to);
}

void kestro::hideAiredSlot(bool toggled)
{
    if (toggled) {
        QCheckBox *other = sender() == hideAired ? hideUnaired : hideAired;
        {
            const QSignalBlocker block(other);
            other->setChecked(false);
        }
        episodes->refresh();
        return;
    }
    if (hideAired->isChecked() || hideUnaired->isChecked())
        return;
    episodes->refresh();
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
        trayIcon->hide();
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
    tray->clicked(reason);
}

void kestro::populateTrayMenu()
{
    tray->populate(QDate::currentDate());
}

void kestro::timerMinute()
{
    if (notifyEnable) {
        const announcements::span span
            = announcements::tickSpan(QDateTime::currentDateTime(), notifyDelay, notifyBefore);
        announcements::message message;
        {
            QMutexLocker lock(&data->dbLock);
            const QSqlDatabase db = data->database();
            message = announcements::compose(
                localStore::dueEpisodes(db, notifyBefore, span.from, span.to), notifyBefore, timeFormat);
            // Marked whether or not the desktop can show it: once is enough.
            localStore::markAnnounced(db, message.rowIds);
        }
        if (!message.lines.isEmpty())
            tray->notify(QStringLiteral("Kestro"), message.lines.join(QLatin1Char('\n')));
    }
    if (autoUpdate)
        data->recacheAll(true, true);
}

void kestro::addSub()
{
    (new subadd(data, this))->show();
}

void kestro::menuRemoveSubPopulate()
{
    // Entries of the previous build go; the menu's own action stays.
    removeMenu->clear();
    // Entries are told apart by their data, not their text: "All" may also be
    // a subscription's name, and a name's "&" is doubled in the text.
    QAction *all = removeMenu->addAction(QStringLiteral("All"));
    connect(all, &QAction::triggered, this, &kestro::removeSubConfirm);
    removeMenu->addSeparator();

    QStringList names;
    {
        QMutexLocker lock(&data->dbLock);
        names = localStore::subscriptionNames(data->database());
    }
    QList<QAction *> entries;
    entries.reserve(names.size());
    for (const QString &name : std::as_const(names)) {
        auto *entry = new QAction(menuText(name), removeMenu);
        entry->setData(name);
        connect(entry, &QAction::triggered, this, &kestro::removeSubConfirm);
        entries << entry;
    }
    removeMenu->addActions(entries);
}

void kestro::removeSubConfirm()
{
    auto *entry = qobject_cast<QAction *>(sender());
    if (!entry)
        return;
    entry->deleteLater();

    if (!entry->data().isValid()) {
        if (askUser::question(
                this, QStringLiteral("Clear Subscriptions"), QStringLiteral("Remove <u>All</u> subscriptions?"))
            != QMessageBox::Yes)
            return;
        data->abortAll();
        {
            QMutexLocker lock(&data->dbLock);
            localStore::removeAllSubscriptions(data->database());
        }
        updateCombos(true);
        episodes->refresh();
        return;
    }

    const QString name = entry->data().toString();
    QString text = QStringLiteral("Remove \"") + name + QStringLiteral("\"?");
    // A name that looks like markup is shown as the text it is.
    if (Qt::mightBeRichText(text))
        text = Qt::convertFromPlainText(text);
    if (askUser::question(this, QStringLiteral("Remove Subscription"), text) != QMessageBox::Yes)
        return;
    {
        QMutexLocker lock(&data->dbLock);
        localStore::removeSubscription(data->database(), name);
    }
    updateCombos(showFilter->currentText() == name);
    if (showFilter->currentText() == allEntries)
        episodes->refresh();
}

void kestro::menuTzPopulate()
{
    for (QAction *entry : timeZonesMenu->actions()) {
        if (entry->menu())
            entry->menu()->deleteLater();
    }
    timeZonesMenu->clear();
    QStringList countries;
    {
        QMutexLocker lock(&data->dbLock);
        countries = localStore::networkCountries(data->database());
    }
    for (const QString &country : countries) {
        QMenu *countryMenu = timeZonesMenu->addMenu(country);
        connect(countryMenu, &QMenu::aboutToShow, this, &kestro::menuTzNetworkPopulate);
    }
}

void kestro::menuTzNetworkPopulate()
{
    auto *countryMenu = qobject_cast<QMenu *>(sender());
    if (!countryMenu)
        return;
    for (QAction *entry : countryMenu->actions()) {
        countryMenu->removeAction(entry);
        entry->deleteLater();
    }
    QVector<localStore::networkZone> networks;
    {
        QMutexLocker lock(&data->dbLock);
        networks = localStore::countryNetworks(data->database(), countryMenu->title());
    }
    for (const localStore::networkZone &network : qAsConst(networks)) {
        const QString zone = tzedit::displayForm(network.zone);
        QAction *entry
            = countryMenu->addAction(menuText(network.name + QStringLiteral(" (") + zone + QStringLiteral(")")));
        entry->setProperty("network", network.name);
        entry->setProperty("country", countryMenu->title());
        entry->setProperty("timezone", zone);
        connect(entry, &QAction::triggered, this, &kestro::menuTzClicked);
    }
}

void kestro::menuTzClicked()
{
    const QObject *entry = sender();
    if (!entry)
        return;
    new tzedit(entry->property("network").toString(), entry->property("country").toString(),
        entry->property("timezone").toString(), this);
}

void kestro::slotPreferences()
{
    (new preferences(this))->show();
}

void kestro::backupSub()
{
    const QString path = askUser::saveFileName(this, tr("Export Subscriptions File"),
        subscriptionFile::defaultExportPath(QDir::homePath(), QDate::currentDate()), tr("Text Files (*.txt)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QStringList names;
    {
        QMutexLocker lock(&data->dbLock);
        names = localStore::subscriptionNames(data->database());
    }
    file.write(subscriptionFile::exportText(names).toUtf8());
}

void kestro::restoreSub()
{
    const QString path = askUser::openFileName(this, tr("Import (merge) Subscriptions File"),
        subscriptionFile::importFolder(QDir::homePath()), tr("Text Files (*.txt)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QStringList names = subscriptionFile::readNames(file);
    if (!names.isEmpty()) {
        QMutexLocker lock(&data->dbLock);
        localStore::mergeSubscriptions(data->database(), names);
    }
    data->recacheAll(false, false);
}

void kestro::showAbout()
{
    (new about(this))->show();
}

void kestro::networkRevert()
{
    if (networkFilter->currentIndex() == 0)
        return;
    networkFilter->setCurrentIndex(0);
    episodes->refresh();
}

void kestro::showRevert()
{
    if (showFilter->currentIndex() == 0)
        return;
    showFilter->setCurrentIndex(0);
    episodes->refresh();
}

void kestro::showRange(const QDate &from, const QDate &to)
{
    const QSignalBlocker blockFrom(dateFrom);
    const QSignalBlocker blockTo(dateTo);
    if (from.isValid())
        dateFrom->setDate(from);
    if (to.isValid())
        dateTo->setDate(to);
}

void kestro::chooseEntry(QComboBox *box, const QString &name)
{
    const int entry = box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (entry == -1 || entry == box->currentIndex())
        return;
    box->setCurrentIndex(entry);
    episodes->refresh();
}

void kestro::showDay(const QDate &day)
{
    actionDay->setChecked(true);
    dateFrom->setDate(day);
    dateTo->setDate(day);
}
