// SPDX-License-Identifier: GPL-3.0-or-later
#include "myShows.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMutexLocker>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "dialogs/myShowsModel.h"
#include "store/localStore.h"
#include "store/showOverview.h"
#include "store/storeEvents.h"
#include "tz/localZone.h"

namespace {

// In the order of myShows::statusEntries() after All.
const showStatus statusChoices[] = { showStatus::running, showStatus::ended, showStatus::other };

// A button that does what `action` does, and is enabled when it is.
QPushButton *buttonFor(QAction *action, QWidget *parent)
{
    auto *button = new QPushButton(action->text(), parent);
    // A push button in a dialog is auto-default unless told otherwise, and Enter pressed elsewhere
    // in the dialog could then click it.
    button->setAutoDefault(false);
    button->setEnabled(action->isEnabled());
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // The action also emits changed for its text or shortcut; setting the same enabled state again
    // does nothing. With the button as context, the connection ends when the button is destroyed.
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
}

} // namespace

// Rows pass from the source model through the filter, which also sorts, to the table, so a row
// number in the view is not one in the source model. The setup order matters: the table needs its
// model before its selection model is connected, and createActions() must run before
// updateActions() or rowActions() uses the action pointers.
myShows::myShows(localStore &store, posterStore *posters, QWidget *parent)
    : QDialog(parent)
    , store(store)
    , rows(new myShowsModel(this))
    , shown(new myShowsFilter(this))
    , table(new QTableView(this))
    , statusBox(new QComboBox(this))
    , find(new QLineEdit(this))
    , count(new QLabel(this))
    , readTimer(new QTimer(this))
{
    setWindowTitle(tr("My Shows"));
    setAccessibleName(tr("My Shows"));
    rows->showPosters(posters);
    shown->setSourceModel(rows);
    shown->setSortRole(myShowsModel::sortRole);
    shown->setDynamicSortFilter(true);

    auto *statusLabel = new QLabel(tr("S&tatus:"), this);
    statusLabel->setBuddy(statusBox);
    statusBox->addItems(statusEntries());
    statusBox->setAccessibleName(tr("Status"));
    connect(statusBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The entry at 0 is All and -1 means no entry, so both lift the filter. The others sit one
        // place after their status: index 2, Ended, reads statusChoices[1]. A new entry therefore
        // has to go into both lists at the same place.
        shown->setStatus(index <= 0 ? std::nullopt : std::optional<showStatus>(statusChoices[index - 1]));
    });
    auto *findLabel = new QLabel(tr("&Find:"), this);
    findLabel->setBuddy(find);
    find->setClearButtonEnabled(true);
    find->setPlaceholderText(tr("Show or network"));
    find->setAccessibleName(tr("Find a show"));
    find->installEventFilter(this);
    connect(find, &QLineEdit::textChanged, shown, &myShowsFilter::setFind);
    count->setAccessibleName(tr("Shows listed"));

    table->setModel(shown);
    table->setAccessibleName(tr("My shows"));
    table->setSortingEnabled(true);
    table->sortByColumn(myShowsModel::nameColumn, Qt::AscendingOrder);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    table->setIconSize(myShowsModel::posterSize());
    table->verticalHeader()->hide();
    // Fixed from the poster size plus a small margin, so rows are equally high whether or not a
    // poster is there.
    table->verticalHeader()->setDefaultSectionSize(myShowsModel::posterSize().height() + 4);
    table->horizontalHeader()->setSectionResizeMode(myShowsModel::posterColumn, QHeaderView::Fixed);
    table->horizontalHeader()->resizeSection(myShowsModel::posterColumn, myShowsModel::posterSize().width() + 8);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(myShowsModel::nameColumn, 200);
    table->setColumnWidth(myShowsModel::networkColumn, 150);
    table->setColumnWidth(myShowsModel::statusColumn, 130);
    table->setColumnWidth(myShowsModel::airsColumn, 200);
    table->setColumnWidth(myShowsModel::watchedColumn, 80);
    table->setColumnWidth(myShowsModel::offsetColumn, 100);
    table->installEventFilter(this);
    // Key presses arrive at the table, while mouse context menu requests arrive at its viewport,
    // so eventFilter() has to watch both.
    table->viewport()->installEventFilter(this);
    // The pointer is read at the double click, by when createActions() has set it. Going through
    // the action means that a disabled one does nothing.
    connect(table, &QTableView::doubleClicked, this, [this] { scheduleAction->trigger(); });

    createActions();
    // Setting a model gives the view a new selection model, so a later setModel() would leave this
    // connection on the old one.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &myShows::updateActions);
    connect(shown, &QAbstractItemModel::modelReset, this, &myShows::updateActions);
    auto counted = [this] {
        // The plural form follows the number of shows in the source model, and %1 is what the
        // filter lets through: with 12 shows and 3 matching it reads "3 of 12 shows".
        count->setText(tr("%1 of %n shows", nullptr, rows->rowCount()).arg(shown->rowCount()));
        updateActions();
    };
    connect(shown, &QAbstractItemModel::rowsInserted, this, counted);
    connect(shown, &QAbstractItemModel::rowsRemoved, this, counted);
    connect(shown, &QAbstractItemModel::modelReset, this, counted);
    connect(shown, &QAbstractItemModel::layoutChanged, this, counted);

    // TVmaze's images and data are theirs to credit, with a link.
    auto *credit = new QLabel(this);
    credit->setTextFormat(Qt::RichText);
    credit->setText(tr("Posters and show data &copy; <a href=\"https://www.tvmaze.com/\">TVmaze</a>"));
    credit->setOpenExternalLinks(true);
    credit->setAccessibleName(tr("Posters and show data from TVmaze"));

    auto *top = new QHBoxLayout;
    top->addWidget(statusLabel);
    top->addWidget(statusBox);
    top->addSpacing(12);
    top->addWidget(findLabel);
    top->addWidget(find, 1);
    top->addWidget(count);
    auto *buttons = new QHBoxLayout;
    for (QAction *action : rowActions())
        buttons->addWidget(buttonFor(action, this));
    buttons->addStretch(1);
    auto *close = new QPushButton(tr("&Close"), this);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(close);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(credit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(table, 1);
    layout->addLayout(buttons);
    layout->addLayout(bottom);
    resize(1100, 560);

    // With an interval of 0 the read runs once control is back in the event loop, so a burst of
    // store signals handled in one go ends in a single reload().
    readTimer->setSingleShot(true);
    readTimer->setInterval(0);
    connect(readTimer, &QTimer::timeout, this, &myShows::reload);
    updateActions();
}

QStringList myShows::statusEntries()
{
    return { tr("All"), tr("Running"), tr("Ended"), tr("Other") };
}

// Gives an invalid URL for an id of zero or less; updateActions() and openPage() rely on that to
// tell that there is no page.
QUrl myShows::pageOf(qint64 tvmazeId)
{
    if (tvmazeId <= 0)
        return QUrl();
    return QUrl(QStringLiteral("https://www.tvmaze.com/shows/%1").arg(tvmazeId));
}

// Each handler looks up the selection when it is triggered, not when it is made, so the same
// actions serve the buttons, the menu, the keys and the double click for whichever row is chosen
// then.
void myShows::createActions()
{
    auto add = [this](const QString &text, auto slot) {
        auto *action = new QAction(text, this);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    scheduleAction
        = add(tr("Show in &Schedule"), [this] { emit showInSchedule(selected(myShowsModel::nameRole).toString()); });
    airTimeAction
        = add(tr("Adjust &Air Time…"), [this] { emit airTimeAsked(selected(myShowsModel::nameRole).toString()); });
    // Carries the network and not the show; updateActions() keeps this action off while the
    // network is empty.
    zoneAction = add(tr("Time &Zone…"), [this] { emit zoneAsked(selected(myShowsModel::networkRole).toString()); });
    updateAction = add(tr("&Update Now"), [this] { emit updateAsked(selected(myShowsModel::subIdRole).toInt()); });
    pageAction = add(tr("Open TVmaze &Page"), [this] { openPage(); });
    removeAction = add(tr("&Remove…"), [this] { emit removalAsked(selected(myShowsModel::nameRole).toString()); });
    // Shown in the menu; the view's own keys do the same (eventFilter).
    scheduleAction->setShortcut(QKeySequence(Qt::Key_Return));
    updateAction->setShortcut(QKeySequence(Qt::Key_F5));
    removeAction->setShortcut(QKeySequence(Qt::Key_Delete));
    // The default context would listen in the whole window, where Delete or Return is also wanted
    // by the find field.
    for (QAction *action : rowActions())
        action->setShortcutContext(Qt::WidgetShortcut);
}

QList<QAction *> myShows::rowActions() const
{
    return { scheduleAction, airTimeAction, zoneAction, updateAction, pageAction, removeAction };
}

// A current index can outlive its selection, so both are checked. The role is read from the name
// column whichever cell is current. With no row chosen the result is an invalid QVariant, which
// turns into an empty string or 0 if converted unchecked.
QVariant myShows::selected(int role) const
{
    const QModelIndex current = table->selectionModel()->currentIndex();
    if (!current.isValid() || !table->selectionModel()->isRowSelected(current.row(), current.parent()))
        return {};
    return current.siblingAtColumn(myShowsModel::nameColumn).data(role);
}

void myShows::updateActions()
{
    // Everything follows the selection first; the zone and page actions are then narrowed by what
    // the chosen show has.
    const bool any = selected(myShowsModel::subIdRole).isValid();
    for (QAction *action : rowActions())
        action->setEnabled(any);
    if (!any)
        return;
    // A show not fetched yet has no network, and no page until TVmaze knows it.
    zoneAction->setEnabled(!selected(myShowsModel::networkRole).toString().isEmpty());
    // The row is looked up by subscription id because shownRows() is indexed by source rows,
    // whereas the table's row numbers follow the sorting and the filter.
    const int row = rows->rowOf(selected(myShowsModel::subIdRole).toInt());
    pageAction->setEnabled(
        row >= 0 && rows->shownRows()[row].tvmazeId && pageOf(*rows->shownRows()[row].tvmazeId).isValid());
}

void myShows::openPage()
{
    const int row = rows->rowOf(selected(myShowsModel::subIdRole).toInt());
    if (row < 0 || !rows->shownRows()[row].tvmazeId)
        return;
    const QUrl page = pageOf(*rows->shownRows()[row].tvmazeId);
    if (page.isValid())
        QDesktopServices::openUrl(page);
}

// Returns null when no row is chosen. The menu belongs to `parent`, but the actions belong to the
// dialog and outlive each menu.
QMenu *myShows::menuForSelected(QWidget *parent)
{
    if (!selected(myShowsModel::subIdRole).isValid())
        return nullptr;
    auto *menu = new QMenu(parent);
    menu->addAction(scheduleAction);
    menu->addSeparator();
    menu->addAction(airTimeAction);
    menu->addAction(zoneAction);
    menu->addAction(updateAction);
    menu->addAction(pageAction);
    menu->addSeparator();
    menu->addAction(removeAction);
    return menu;
}

void myShows::popUpMenu(QPoint globalPos)
{
    QMenu *menu = menuForSelected(table);
    if (!menu)
        return;
    // A null point stands for a request from the keyboard: the menu then opens under the name cell
    // of the current row. The scrolling comes first, as the cell's rectangle would otherwise lie
    // outside the viewport for a row out of sight.
    if (globalPos.isNull()) {
        const QModelIndex current = table->currentIndex();
        table->scrollTo(current);
        const QRect cell = table->visualRect(current.siblingAtColumn(myShowsModel::nameColumn));
        globalPos = table->viewport()->mapToGlobal(QPoint(cell.left(), cell.bottom()));
    }
    // popup() returns at once, so the menu has to delete itself. Deferring that to the event loop
    // lets the chosen action still be triggered after the menu hides.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->popup(globalPos);
}

// Returning true eats the event; what is not handled here goes on to the dialog's own filter or to
// the watched widget.
bool myShows::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ContextMenu && (watched == table || watched == table->viewport())) {
        auto *request = static_cast<QContextMenuEvent *>(event);
        if (request->reason() == QContextMenuEvent::Keyboard) {
            popUpMenu(QPoint());
            return true;
        }
        // The position is in the coordinates of the widget that got the event, and indexAt()
        // expects the viewport's.
        if (watched != table->viewport())
            return false;
        const QModelIndex at = table->indexAt(request->pos());
        // The row under the pointer is chosen first, so the menu acts on it. A click on the empty
        // area keeps the present selection.
        if (at.isValid())
            table->selectRow(at.row());
        popUpMenu(request->globalPos());
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (watched == find
        && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        // From the field into the list, on its first row when none is chosen.
        table->setFocus();
        if (!selected(myShowsModel::subIdRole).isValid() && shown->rowCount() > 0)
            table->selectRow(0);
        return true;
    }
    if (watched != table)
        return QDialog::eventFilter(watched, event);
    // Enter on the keypad carries the keypad modifier; without masking it out, that key would not
    // count as unmodified.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    QAction *chosen = nullptr;
    if (modifiers == Qt::NoModifier) {
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            chosen = scheduleAction;
            break;
        case Qt::Key_F5:
            chosen = updateAction;
            break;
        case Qt::Key_Delete:
            chosen = removeAction;
            break;
        default:
            break;
        }
    } else if (modifiers == Qt::ShiftModifier && key->key() == Qt::Key_F10) {
        popUpMenu(QPoint());
        return true;
    } else if (modifiers == Qt::ControlModifier && key->key() == Qt::Key_F) {
        find->setFocus();
        find->selectAll();
        return true;
    }
    if (!chosen)
        return QDialog::eventFilter(watched, event);
    // The key is eaten even when its action is disabled, so Return does not travel on to the
    // dialog's default handling.
    if (chosen->isEnabled())
        chosen->trigger();
    return true;
}

void myShows::follow(const storeEvents &events)
{
    // The braced list deduces one pointer type, so only signals with the same parameters can share
    // this loop.
    for (auto signal : { &storeEvents::subscriptionsAdded, &storeEvents::subscriptionsRemoved,
             &storeEvents::networksChanged, &storeEvents::settingsChanged, &storeEvents::storeReplaced })
        connect(&events, signal, this, &myShows::readSoon);
    connect(&events, &storeEvents::episodesChanged, this, &myShows::readSoon);
    connect(&events, &storeEvents::marksChanged, this, &myShows::readSoon);
}

void myShows::setTimeFormat(const QString &format)
{
    rows->setTimeFormat(format);
    readSoon();
}

// A hidden dialog only notes that its rows are old, and showEvent() reads them. While it is
// visible, each further call restarts the timer instead of queuing another read.
void myShows::readSoon()
{
    stale = true;
    if (isVisible())
        readTimer->start();
}

void myShows::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (stale)
        reload();
}

void myShows::reload()
{
    stale = false;
    // A read made directly by showEvent() also covers one still pending.
    readTimer->stop();
    // Kept as an id, since new rows may put the show at another position.
    const QVariant chosen = selected(myShowsModel::subIdRole);
    QVector<showOverview::row> found;
    {
        // The lock covers the query alone; the model, and with it the views, is updated after it
        // is released.
        QMutexLocker lock(&store.dbLock);
        found = showOverview::rows(store.database(), localZone::computer().now());
    }
    rows->setRows(std::move(found));
    if (!chosen.isValid())
        return;
    const int row = rows->rowOf(chosen.toInt());
    // The show is no longer among the rows, so no selection is restored.
    if (row < 0)
        return;
    const QModelIndex again = shown->mapFromSource(rows->index(row, myShowsModel::nameColumn));
    // Invalid when the filter hides the show.
    if (again.isValid()) {
        // Sets the current index and selects its row together, as selected() asks for both.
        table->selectionModel()->setCurrentIndex(
            again, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}
