// SPDX-License-Identifier: GPL-3.0-or-later
#include "navigationBar.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMutexLocker>
#include <QPixmap>
#include <QSpinBox>
#include <QToolBar>
#include <QtEndian>

#include "schedule/datePicker.h"
#include "schedule/filterBox.h"
#include "schedule/filterQLabel.h"
#include "schedule/layoutFilter.h"
#include "schedule/treeViewEpisodes.h"
#include "store/localStore.h"
#include "store/showTable.h"
#include "store/storeEvents.h"
#include "tz/localZone.h"

namespace {

// Each of the tool bar's .ico files holds one PNG picture. Read as a PNG, it
// needs neither the ico reader nor a look through every image plugin.
QIcon icoPicture(const QString &path)
{
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // The directory's 6 bytes, then its first entry: the picture's length at
    // 8 and its place at 12 of the entry.
    if (bytes.size() >= 22) {
        // Counted from the start of the file the two fields lie at 6 + 8 = 14 and 6 + 12 = 18. The
        // 22 bytes asked for above are the directory's 6 and one entry of 16, so both reads stay
        // inside the file.
        const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + 14);
        const quint32 at = qFromLittleEndian<quint32>(bytes.constData() + 18);
        QImage picture;
        // The end is added up in 64 bits, as two large 32-bit values could wrap round to a small
        // sum. The check must come before sliced(), which requires a range that lies within the
        // bytes.
        if (quint64(at) + length <= quint64(bytes.size())
            && picture.loadFromData(QByteArrayView(bytes).sliced(at, length), "PNG"))
            return QIcon(QPixmap::fromImage(picture));
    }
    // Reached when the file does not open, is too short, names a place outside itself or holds no
    // readable PNG: Qt then loads the icon from the path in its usual way.
    return QIcon(path);
}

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

QSpinBox *countBox(QToolBar *bar, int value, const QString &name)
{
    auto *box = new QSpinBox(bar);
    // The range goes in before the value: a spin box cuts a value to the range it has at that
    // moment, which is 0 to 99 until another is set.
    box->setRange(scheduleNavigation::leastCount, scheduleNavigation::mostCount);
    box->setValue(value);
    box->setAccessibleName(name);
    return box;
}

} // namespace

// Makes only the filter boxes and pickers. The mode, move and hide bars must be created before
// restore(), startMode() or showDay() is called, because showState() writes to widgets of all
// three.
navigationBar::navigationBar(localStore &store, QMainWindow *window)
    : QObject(window)
    , store(store)
    , window(window)
{
    // The pickers come first, as both filter boxes take the first day's picker when they are
    // built.
    ui.dateFrom = new datePicker(window);
    ui.dateTo = new datePicker(window);
    ui.networkFilter = new comboBoxNetwork(ui.dateFrom, window);
    ui.showFilter = new comboBoxShow(ui.dateFrom, window);

    // The boxes and pickers may be changed by program too: the value follows
    // them, and only a date or a choice made in a box runs the query.
    connect(ui.networkFilter, &QComboBox::currentIndexChanged, this, &navigationBar::followFilters);
    connect(ui.showFilter, &QComboBox::currentIndexChanged, this, &navigationBar::followFilters);
    // A choice by the user changes the index first and emits activated after it, so
    // followFilters() has already stored the new network when updateCombos() reads the shows for
    // it.
    connect(ui.networkFilter, &QComboBox::activated, this, [this] {
        updateCombos(true);
        // Another network or show starts on its latest season.
        state.seasonOffset = 0;
        refresh();
    });
    connect(ui.showFilter, &QComboBox::activated, this, [this] {
        state.seasonOffset = 0;
        refresh();
    });
    // showState() and showFound() block the pickers' signals while they set them, so the days they
    // write do not come back here as further queries.
    connect(ui.dateFrom, &QDateEdit::dateChanged, this, [this](const QDate &date) {
        state.from = date;
        refresh();
    });
    connect(ui.dateTo, &QDateEdit::dateChanged, this, [this](const QDate &date) {
        state.to = date;
        refresh();
    });
}

// An action's place in modeGroup is its mode number, from Day at 0 to Up Next at 6. modeAction()
// and updateRangeReset() convert between the two by that place, so a mode added or moved here must
// keep in step with the numbers of scheduleNavigation.
QToolBar *navigationBar::createModeBar()
{
    ui.naviOptions = new QToolBar(tr("Navigation Mode"), window);
    ui.naviOptions->setObjectName(QStringLiteral("naviOptions"));
    ui.naviOptions->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    setToolBarLayout(ui.naviOptions, 5, 5);

    ui.modeGroup = new QActionGroup(window);
    ui.modeGroup->setExclusive(true);
    const struct
    {
        QAction **action;
        const char *text;
        const char *tip;
    } modes[] = {
        { &ui.actionDay, QT_TR_NOOP("Day"), QT_TR_NOOP("<b>Day</b><p>Browse episodes by day.") },
        { &ui.actionWeek, QT_TR_NOOP("Week"), QT_TR_NOOP("<b>Week</b><p>Browse episodes by week.") },
        { &ui.actionMonth, QT_TR_NOOP("Month"), QT_TR_NOOP("<b>Month</b><p>Browse episodes by month.") },
        { &ui.actionSeason, QT_TR_NOOP("Season"), QT_TR_NOOP("<b>Season</b><p>Browse episodes by TV season.") },
        { &ui.actionAll, QT_TR_NOOP("All"), QT_TR_NOOP("<b>All</b><p>Browse all episodes.") },
        { &ui.actionAiredUnaired, QT_TR_NOOP("Aired/Unaired:"),
            QT_TR_NOOP("<b>Aired/Unaired</b><p>Browse the specified number of aired and unaired episodes for each "
                       "TV show.") },
    };
    ui.naviOptions->addWidget(spacer(ui.naviOptions));
    int number = 0;
    for (const auto &m : modes) {
        QAction *action = new QAction(tr(m.text), ui.modeGroup);
        *m.action = action;
        action->setCheckable(true);
        action->setToolTip(tr(m.tip));
        ui.naviOptions->addAction(action);
        // The bar switches on the mode it already holds when it shows it.
        connect(action, &QAction::toggled, this, [this, number](bool checked) {
            // A change of mode toggles two actions, and the one that goes off arrives with checked
            // false, so only the one that goes on starts a mode. The number is captured by value:
            // each handler keeps the place its own action had in the loop.
            if (checked && number != state.mode)
                startMode(number);
        });
        ++number;
    }
    ui.airedCount = countBox(ui.naviOptions, state.airedCount, tr("Aired episodes per show"));
    ui.unairedCount = countBox(ui.naviOptions, state.unairedCount, tr("Unaired episodes per show"));
    for (QSpinBox *count : { ui.airedCount, ui.unairedCount }) {
        ui.naviOptions->addWidget(count);
        // Connected after countBox() has set the value, so building the bar sends no query. Both
        // boxes are read whichever one changed, as setCounts() takes the pair.
        connect(count, &QSpinBox::valueChanged, this, [this] {
            state.setCounts(ui.airedCount->value(), ui.unairedCount->value());
            refresh();
        });
    }
    // After the counts, which belong to Aired/Unaired; last in the group, as
    // its number comes last.
    ui.actionUpNext = new QAction(tr("Up Next"), ui.modeGroup);
    ui.actionUpNext->setCheckable(true);
    ui.actionUpNext->setToolTip(
        tr("<b>Up Next</b><p>Browse the oldest aired episode not yet watched of each TV show, with how many "
           "aired episodes of the show are left to watch."));
    ui.naviOptions->addAction(ui.actionUpNext);
    // The same guard as for the other modes: startMode() stores the mode before showState() ticks
    // the action, so the toggle that follows finds them equal and does not start the mode a second
    // time.
    connect(ui.actionUpNext, &QAction::toggled, this, [this](bool checked) {
        if (checked && state.mode != scheduleNavigation::upNextMode)
            startMode(scheduleNavigation::upNextMode);
    });
    ui.naviOptions->addWidget(spacer(ui.naviOptions));
    return ui.naviOptions;
}

QToolBar *navigationBar::createHideBar()
{
    ui.naviHide = new QToolBar(tr("Hide Aired/Unaired"), window);
    ui.naviHide->setObjectName(QStringLiteral("naviHide"));
    setToolBarLayout(ui.naviHide, 5, 3);
    ui.hideAired = new QCheckBox(tr("Hide aired"), ui.naviHide);
    ui.hideUnaired = new QCheckBox(tr("Hide unaired"), ui.naviHide);
    ui.naviHide->addWidget(spacer(ui.naviHide));
    for (QCheckBox *box : { ui.hideAired, ui.hideUnaired }) {
        ui.naviHide->addWidget(box);
        // One slot serves both boxes and is told which one was toggled, because each of the two
        // affects the other. Hide watched stands apart from them and has its own slot.
        connect(box, &QCheckBox::toggled, this, [this, box](bool toggled) { hideAiredSlot(toggled, box); });
    }
    ui.hideWatched = new QCheckBox(tr("Hide watched"), ui.naviHide);
    ui.naviHide->addWidget(ui.hideWatched);
    connect(ui.hideWatched, &QCheckBox::toggled, this, &navigationBar::hideWatchedSlot);
    ui.naviHide->addWidget(spacer(ui.naviHide));
    return ui.naviHide;
}

QToolBar *navigationBar::createMoveBar()
{
    ui.toolbarNavi = new QToolBar(tr("Navigation"), window);
    ui.toolbarNavi->setObjectName(QStringLiteral("toolbarNavi"));
    const struct
    {
        QAction **action;
        const char *text;
        const char *icon;
        const char *name;
    } moves[] = {
        { &ui.actionPrevious, QT_TR_NOOP("Previous"), ":/icons/33.ico", "previous" },
        { &ui.actionNext, QT_TR_NOOP("Next"), ":/icons/34.ico", "next" },
        { &ui.actionReset, QT_TR_NOOP("Reset"), ":/icons/43.ico", "reset" },
    };
    for (const auto &m : moves) {
        QAction *action = ui.toolbarNavi->addAction(icoPicture(QLatin1String(m.icon)), tr(m.text));
        *m.action = action;
        // updateCounter() tells the buttons apart by this property. The text would not do, as it
        // is translated and fillViewMenu() changes it.
        action->setProperty("name", QLatin1String(m.name));
        connect(action, &QAction::triggered, this, [this, action] { updateCounter(action); });
    }
    return ui.toolbarNavi;
}

QToolBar *navigationBar::createFilterBar()
{
    ui.toolbarFilter = new QToolBar(tr("Filter"), window);
    ui.toolbarFilter->setObjectName(QStringLiteral("toolbarFilter"));
    ui.toolbarFilter->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    auto *filterWidget = new QWidget(ui.toolbarFilter);
    // The boxes and pickers were made as children of the window; adding them to the layout of
    // filterWidget makes them children of that widget, so they move with the tool bar.
    ui.filterLayout = new layoutFilter(filterWidget, ui.networkFilter, ui.showFilter, ui.dateFrom, ui.dateTo);
    connect(ui.filterLayout->networkLink, &QLabel::linkActivated, this, &navigationBar::networkRevert);
    connect(ui.filterLayout->showLink, &QLabel::linkActivated, this, &navigationBar::showRevert);
    ui.toolbarFilter->addWidget(filterWidget);
    return ui.toolbarFilter;
}

// Call it after the mode and move bars are created: the table copies the action pointers as they
// are now, and a null one is taken for a separator.
void navigationBar::fillViewMenu(QMenu *menu)
{
    // The tool bars' own actions, so a mode or a move chosen either way is one state.
    const struct
    {
        QAction *action;
        const char *text;
        QKeyCombination key;
    } entries[] = {
        { ui.actionDay, QT_TR_NOOP("&Day"), Qt::CTRL | Qt::Key_1 },
        { ui.actionWeek, QT_TR_NOOP("&Week"), Qt::CTRL | Qt::Key_2 },
        { ui.actionMonth, QT_TR_NOOP("&Month"), Qt::CTRL | Qt::Key_3 },
        { ui.actionSeason, QT_TR_NOOP("&Season"), Qt::CTRL | Qt::Key_4 },
        { ui.actionAll, QT_TR_NOOP("&All"), Qt::CTRL | Qt::Key_5 },
        { ui.actionAiredUnaired, QT_TR_NOOP("Aired/&Unaired"), Qt::CTRL | Qt::Key_6 },
        { ui.actionUpNext, QT_TR_NOOP("Up N&ext"), Qt::CTRL | Qt::Key_7 },
        { nullptr, nullptr, {} },
        { ui.actionPrevious, QT_TR_NOOP("&Previous"), Qt::ALT | Qt::Key_Left },
        { ui.actionNext, QT_TR_NOOP("&Next"), Qt::ALT | Qt::Key_Right },
        { ui.actionReset, QT_TR_NOOP("&Reset"), Qt::CTRL | Qt::Key_T },
    };
    for (const auto &entry : entries) {
        if (!entry.action) {
            menu->addSeparator();
            continue;
        }
        // The tool bars keep their texts; the menu shows its own, with a mnemonic.
        const QString toolText = entry.action->text();
        // An action without a tool tip of its own, such as the three moves, answers with one made
        // from its text. Reading it before the text changes and setting it afterwards keeps the
        // tip as it was.
        const QString tip = entry.action->toolTip();
        entry.action->setText(tr(entry.text));
        // Tool buttons show the icon text, which would otherwise follow the new text. So the bar
        // keeps "Aired/Unaired:" with its colon, ahead of the counts, while the menu has
        // "Aired/&Unaired" without it.
        entry.action->setIconText(toolText);
        entry.action->setToolTip(tip);
        entry.action->setShortcut(QKeySequence(entry.key));
        menu->addAction(entry.action);
    }
}

// Closes the circle of a query: queryReady hands it to the view, and the view's queried signal
// brings the range found back to showFound(). That one sends no query, so each round ends there.
void navigationBar::drive(treeViewEpisodes *view)
{
    connect(this, &navigationBar::queryReady, view, &treeViewEpisodes::refresh);
    connect(view, &treeViewEpisodes::queried, this, &navigationBar::showFound);
    connect(view, &treeViewEpisodes::networkChosen, this,
        [this](const QString &name) { chooseEntry(ui.networkFilter, name); });
    connect(
        view, &treeViewEpisodes::showChosen, this, [this](const QString &name) { chooseEntry(ui.showFilter, name); });
    connect(view, &treeViewEpisodes::dayChosen, this, [this](const QDate &day) { showDay(day); });
}

void navigationBar::restore(bool modeSaved)
{
    const QDate today = localZone::computer().today();
    // A first start opens on the current week.
    state.setMode(scheduleNavigation::weekMode, today);
    {
        // The lock is held only while the state is read; the widgets are set and the query is sent
        // after it is released.
        QMutexLocker lock(&store.dbLock);
        state.read(store, modeSaved, today);
    }
    showState();
    refresh();
}

scheduleQuery navigationBar::query() const
{
    scheduleQuery query;
    // Assigning through the base class copies the whole navigation part at once, so a field added
    // to the state reaches the query by itself. The time format is kept outside the state and is
    // set separately.
    static_cast<scheduleNavigation &>(query) = state;
    query.timeFormat = timeFormat;
    return query;
}

QAction *navigationBar::modeAction(int mode) const
{
    // A number without an action gives null. showState() uses the answer as it is, so state.mode
    // has to be the place of an action in the group.
    return ui.modeGroup->actions().value(mode, nullptr);
}

// Stores the values and sends nothing: they reach the schedule with the next query.
void navigationBar::setPreferences(int firstDayOfWeek, const QString &format)
{
    state.firstDayOfWeek = firstDayOfWeek;
    timeFormat = format;
}

void navigationBar::chooseNetwork(const QString &name)
{
    chooseAsUser(ui.networkFilter, name);
}

void navigationBar::chooseShow(const QString &name)
{
    chooseAsUser(ui.showFilter, name);
}

void navigationBar::refresh()
{
    // The one place that sends a query. It is built afresh from the state, so whatever a caller
    // changes must be in the state before the call.
    emit queryReady(query());
}

// Fills both filter boxes from the store and brings the state in line with them, but sends no
// query; the callers do that when they are done. With changeIndex the show box also goes back to
// its first entry.
void navigationBar::updateCombos(bool changeIndex)
{
    QStringList networks;
    QStringList shows;
    {
        QMutexLocker lock(&store.dbLock);
        const QSqlDatabase db = store.database();
        // Swept before the names are read, under the same lock, so the lists are taken from the
        // store as the sweep leaves it.
        store.sweepOrphans();
        networks = showTable::networkNames(db);
        shows = state.network ? showTable::subscribedShows(db, *state.network) : showTable::subscribedShows(db);
    }
    ui.networkFilter->showEntries(networks);
    ui.showFilter->showEntries(shows);
    ui.showFilter->sortEntries();
    ui.networkFilter->sortEntries();
    if (changeIndex)
        ui.showFilter->setCurrentIndex(0);
    // currentIndexChanged tells only of a changed index. A refilled box can keep its index while
    // another name now stands there, so the choices are read again in any case.
    followFilters();
}

void navigationBar::updateRangeReset(bool checked)
{
    // Starts the mode that is on over again, which a click on its button cannot do, as a button
    // already ticked does not toggle. Without a ticked mode, or with checked false, nothing
    // happens.
    if (const QAction *on = ui.modeGroup->checkedAction(); checked && on)
        startMode(int(ui.modeGroup->actions().indexOf(on)));
}

void navigationBar::startMode(int mode)
{
    // The state changes first: showState() copies it to the widgets, and the handler of the action
    // it ticks compares its number with state.mode. In the other order that handler would start
    // the mode once more.
    state.setMode(mode, localZone::computer().today());
    showState();
    refresh();
}

void navigationBar::updateCounter(const QObject *trigger)
{
    // Only "previous" and "reset" are looked for; any other name moves on to the next range, and
    // so does a null trigger.
    const QString name = trigger ? trigger->property("name").toString() : QString();
    if (name == QLatin1String("previous"))
        move(rangeMove::previous);
    else if (name == QLatin1String("reset"))
        move(rangeMove::reset);
    else
        move(rangeMove::next);
}

void navigationBar::move(rangeMove step)
{
    // Days that stay as they are show nothing new.
    if (!state.move(step, localZone::computer().today()))
        return;
    showState();
    refresh();
}

void navigationBar::hideAiredSlot(bool toggled, const QObject *box)
{
    if (box == ui.hideAired)
        state.setHideAired(toggled);
    else
        state.setHideUnaired(toggled);
    // Ticking one box unticks the other: one query, with only the new box on.
    showState();
    // A box that goes on sends the query, and so does one that goes off and leaves neither on. One
    // that goes off while the other is on sends nothing, as the box that went on accounts for that
    // change.
    if (toggled || (!state.hideAired && !state.hideUnaired))
        refresh();
}

void navigationBar::hideWatchedSlot(bool toggled)
{
    // No showState() is needed here: this box changes no other, and it already shows what the user
    // chose.
    state.hideWatched = toggled;
    refresh();
}

void navigationBar::networkRevert()
{
    if (ui.networkFilter->currentIndex() == 0)
        return;
    // The new index runs followFilters() before this call returns, so the state holds the new
    // choice when refresh() copies it into the query.
    ui.networkFilter->setCurrentIndex(0);
    refresh();
}

void navigationBar::showRevert()
{
    if (ui.showFilter->currentIndex() == 0)
        return;
    ui.showFilter->setCurrentIndex(0);
    refresh();
}

// Copies the state to the widgets and sends no query. Callers change the state first, call this,
// and then refresh() once, however many fields have changed.
void navigationBar::showState()
{
    for (QAction *move : { ui.actionPrevious, ui.actionNext, ui.actionReset })
        move->setEnabled(state.moves());
    for (datePicker *picker : { ui.dateFrom, ui.dateTo })
        picker->setEnabled(state.picksDays());
    {
        // Unblocked, each setDate() that changes a day would run a query of its own, giving up to
        // two besides the caller's.
        const QSignalBlocker blockFrom(ui.dateFrom);
        const QSignalBlocker blockTo(ui.dateTo);
        // A state without a valid first or last day leaves that picker on the day it shows.
        if (state.from.isValid())
            ui.dateFrom->setDate(state.from);
        if (state.to.isValid())
            ui.dateTo->setDate(state.to);
    }
    // Not blocked: the group unticks the mode that was on.
    modeAction(state.mode)->setChecked(true);
    // These blocks last to the end of the function and also protect the state. With boxes at 1 and
    // 1 and a state of 5 and 7, setting the first box would otherwise run the handler, which
    // stores 5 and the second box's old 1, and the 7 would be lost before it is shown.
    const QSignalBlocker blockAired(ui.airedCount);
    const QSignalBlocker blockUnaired(ui.unairedCount);
    const QSignalBlocker blockHideAired(ui.hideAired);
    const QSignalBlocker blockHideUnaired(ui.hideUnaired);
    const QSignalBlocker blockHideWatched(ui.hideWatched);
    ui.airedCount->setValue(state.airedCount);
    ui.unairedCount->setValue(state.unairedCount);
    ui.hideAired->setChecked(state.hideAired);
    ui.hideUnaired->setChecked(state.hideUnaired);
    ui.hideWatched->setChecked(state.hideWatched);
}

void navigationBar::showFound(const navigationFound &found)
{
    // The state takes the range found before the pickers are set from it, so a later move or query
    // starts from the days the schedule really shows.
    state.take(found);
    {
        // The pickers show the range; setting them must not query again.
        const QSignalBlocker blockFrom(ui.dateFrom);
        const QSignalBlocker blockTo(ui.dateTo);
        ui.dateFrom->setDate(state.from);
        ui.dateTo->setDate(state.to);
    }
    ui.actionSeason->setEnabled(found.seasonAvailable);
    // Season needs one show: the disabled button says so.
    ui.actionSeason->setToolTip(found.seasonAvailable
            ? tr("<b>Season</b><p>Browse episodes by TV season.")
            : tr("<b>Season</b><p>Browse episodes by TV season.<p>Choose a show in the Show filter first."));
}

void navigationBar::followFilters()
{
    // Both boxes are read whichever one changed. No query is sent, so a caller such as showDay()
    // can change several boxes and still end in a single query.
    state.network = ui.networkFilter->chosen();
    state.show = ui.showFilter->chosen();
}

void navigationBar::chooseEntry(filterBox *box, const QString &name)
{
    const int entry = box->entryIndex(name);
    // A name the list does not hold, or the entry already chosen, leaves everything as it is and
    // sends nothing.
    if (entry == -1 || entry == box->currentIndex())
        return;
    box->setCurrentIndex(entry);
    // Setting the index by program does not emit activated, so the handlers in the constructor
    // stay out of it and the query has to be sent here.
    refresh();
}

void navigationBar::chooseAsUser(filterBox *box, const QString &name)
{
    const int entry = box->entryIndex(name);
    if (entry == -1 || entry == box->currentIndex())
        return;
    // No refresh() of its own: the handler of the activated signal emitted below already sends the
    // query, and a call here would send the same one twice.
    box->setCurrentIndex(entry);
    // The same as a choice in the box: a network narrows the show list, and
    // either starts on the latest season.
    emit box->activated(entry);
}

void navigationBar::showDay(const QDate &day, bool everything)
{
    // Whatever can keep an episode of the day out of the schedule: the three hide boxes and the
    // two filters.
    const bool hiding = state.hideAired || state.hideUnaired || state.hideWatched || state.network || state.show;
    // Already on this day means nothing to do, unless everything is asked for while something
    // still hides rows; then the range stays the same but the query must run again.
    if (state.mode == scheduleNavigation::dayMode && state.from == day && state.to == day && !(everything && hiding))
        return;
    // Done on the state and not through startMode(), which would first send a query for today.
    // setMode() is given today, so the day wanted is written after it, as both ends of the range.
    if (state.mode != scheduleNavigation::dayMode)
        state.setMode(scheduleNavigation::dayMode, localZone::computer().today());
    state.from = state.to = day;
    if (everything) {
        state.setHideAired(false);
        state.setHideUnaired(false);
        state.hideWatched = false;
        // The boxes bring their choice into the state themselves; a network
        // that goes gives back every show to the show list.
        if (state.network) {
            // The index goes first: it makes followFilters() clear the network in the state, and
            // updateCombos() then reads the shows of every network instead of those of the old
            // one.
            ui.networkFilter->setCurrentIndex(0);
            updateCombos(true);
        }
        // Needed when a show is chosen without a network. After updateCombos() the box is already
        // on its first entry and this changes nothing.
        ui.showFilter->setCurrentIndex(0);
    }
    showState();
    refresh();
}

void navigationBar::follow(const storeEvents &events)
{
    connect(&events, &storeEvents::episodesChanged, this, [this] {
        updateCombos(false);
        refresh();
    });
    connect(&events, &storeEvents::subscriptionsRemoved, this, [this] {
        // Copied beforehand, because updateCombos() ends in followFilters(), which overwrites
        // state.show.
        const std::optional<QString> shown = state.show;
        updateCombos(false);
        // A show that went falls back to All, not to its neighbour.
        if (shown && ui.showFilter->entryIndex(*shown) == -1)
            ui.showFilter->setCurrentIndex(0);
        // Without a chosen show the rows of those removed may be on view, so they are read again.
        // With one chosen, a query is needed only if it went: if A is shown and B is removed, the
        // state still says A and nothing is sent.
        if (!shown || state.show != shown)
            refresh();
    });
    connect(&events, &storeEvents::storeReplaced, this, [this] {
        // The show chosen belonged to the store that was replaced, so the choice is not carried
        // over to the new one.
        updateCombos(true);
        refresh();
    });
    // A mark changes no filter entry: the rows are read again.
    connect(&events, &storeEvents::marksChanged, this, [this] { refresh(); });
}
