// SPDX-License-Identifier: GPL-3.0-or-later
#include "rowMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include "app/airTimeMenu.h"
#include "app/menuText.h"
#include "schedule/episodeModel.h"
#include "schedule/scheduleRows.h"
#include "schedule/treeViewEpisodes.h"
#include "text/episodeText.h"
#include "text/showNames.h"

namespace {

// Doubling the "&" comes last, on the text showNames gives back, so no step after it can part a
// pair.
QString entryName(const QString &name)
{
    return menuText(showNames::shown(name, showNames::lineLength));
}

} // namespace

rowMenu::rowMenu(treeViewEpisodes *view)
    : QObject(view)
    , view(view)
{
    // A right-click reaches the viewport; the Menu key and Shift+F10 reach the
    // view, which has the focus.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

// The entries' lambdas capture the key, the names and the wanted state by value. The menu may stay
// open while the model is read anew, and neither `index` nor `row` need hold by then.
QMenu *rowMenu::menuFor(const QModelIndex &index, QWidget *parent)
{
    if (!index.isValid())
        return nullptr;
    const QString network = index.siblingAtColumn(episodeModel::networkColumn).data().toString();
    const QString show = index.siblingAtColumn(episodeModel::showColumn).data(episodeModel::valueRole).toString();
    // The filters the rows were read with.
    const scheduleQuery filters = view->shownQuery().value_or(scheduleQuery());
    // `index` belongs to the proxy, whose row numbers are not the source model's; without the
    // mapping the menu could act on another episode.
    const scheduleRow &row = view->sourceModel()->row(view->proxy()->mapToSource(index).row());
    const markTable::episodeKey key = scheduleRows::episodeKeyOf(row);

    auto *menu = new QMenu(parent);
    // "U" is Up to Here's: Unwatched takes its "n".
    QAction *toggle = menu->addAction(row.watched ? tr("Mark U&nwatched\tSpace") : tr("Mark &Watched\tSpace"));
    // The new state is settled as the menu is built, so the entry does what its label says even if
    // the mark changes while the menu is open.
    connect(toggle, &QAction::triggered, this,
        [this, key, watched = !row.watched] { emit markAsked(key, appCore::markReach::episode, watched); });
    connect(menu->addAction(tr("Mark Watched &Up to Here")), &QAction::triggered, this,
        [this, key] { emit markAsked(key, appCore::markReach::upToHere, true); });
    connect(menu->addAction(tr("Mark &Season Watched")), &QAction::triggered, this,
        [this, key] { emit markAsked(key, appCore::markReach::season, true); });
    menu->addSeparator();
    QAction *onlyShow = menu->addAction(tr("Show Only %1").arg(entryName(show)));
    // Greyed out when the rows are already filtered by this very show, as choosing it would change
    // nothing.
    onlyShow->setEnabled(filters.show != show);
    connect(onlyShow, &QAction::triggered, this, [this, show] { emit showOnlyShow(show); });
    QAction *onlyNetwork = menu->addAction(tr("Show Only %1").arg(entryName(network)));
    onlyNetwork->setEnabled(filters.network != network);
    connect(onlyNetwork, &QAction::triggered, this, [this, network] { emit showOnlyNetwork(network); });
    menu->addSeparator();
    connect(menu->addAction(tr("Time Zone of %1…").arg(entryName(network))), &QAction::triggered, this,
        [this, network] { emit zoneAsked(network); });
    // Null until offerAirTimes is called; the menu then simply lacks this entry.
    if (airTimes)
        menu->addAction(airTimes->actionFor(show, menu));
    menu->addSeparator();
    connect(menu->addAction(tr("Remove %1…").arg(entryName(show))), &QAction::triggered, this,
        [this, show] { emit removalAsked(show); });
    return menu;
}

// Returning true keeps an event from the view; whatever is not handled here goes on to it, so its
// own keys and search still work.
bool rowMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ContextMenu) {
        auto *request = static_cast<QContextMenuEvent *>(event);
        // A request from the keyboard is about the current row, wherever the mouse is; the null
        // point makes popUp place the menu by that row.
        if (request->reason() == QContextMenuEvent::Keyboard) {
            popUp(view->currentIndex(), QPoint());
        } else if (watched == view->viewport()) {
            popUp(view->indexAt(request->pos()), request->globalPos());
        } else {
            // indexAt takes viewport coordinates, so a mouse position relative to the view itself
            // would name the wrong row.
            return false;
        }
        // Taken even where no row was hit and no menu opened.
        return true;
    }
    if (event->type() == QEvent::KeyPress && watched == view) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
            popUp(view->currentIndex(), QPoint());
            return true;
        }
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            // Within a search by letters, Space is part of the name looked for.
            if (!lastSearchKey.isValid() || lastSearchKey.elapsed() >= searchInterval())
                return toggleCurrent();
            // With an interval of 400 ms, a Space 150 ms after a letter comes here, restarts the
            // count and goes on to the view; one 400 ms after it toggles the mark.
            lastSearchKey.start();
        } else if (!key->text().isEmpty() && key->text().at(0).isPrint()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            // Shift is let through, as capitals are part of a search; Ctrl, Alt and Meta make a
            // shortcut, which must not hold back the next Space.
            lastSearchKey.start();
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier && view->currentIndex().isValid()) {
            emit removalAsked(view->currentIndex()
                                  .siblingAtColumn(episodeModel::showColumn)
                                  .data(episodeModel::valueRole)
                                  .toString());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// The sentence has no full stop: storeMessages::refused sets a colon and the reason after it.
QString rowMenu::markRefused(const markTable::episodeKey &key, appCore::markReach reach, bool watched)
{
    const QString episode = episodeText::label(key.show, key.no, episodeText::inLine);
    // Whole sentences, each as a translation reads it.
    switch (reach) {
    case appCore::markReach::upToHere:
        return (watched ? tr("\"%1\" and the episodes before it could not be marked watched")
                        : tr("\"%1\" and the episodes before it could not be marked unwatched"))
            .arg(episode);
    case appCore::markReach::season:
        return (watched ? tr("The season of \"%1\" could not be marked watched")
                        : tr("The season of \"%1\" could not be marked unwatched"))
            .arg(episode);
    default:
        return (watched ? tr("\"%1\" could not be marked watched") : tr("\"%1\" could not be marked unwatched"))
            .arg(episode);
    }
}

int rowMenu::searchInterval()
{
    // Asked for at each use rather than kept, so a changed setting counts from the next key.
    return QApplication::keyboardInputInterval();
}

bool rowMenu::toggleCurrent()
{
    const QModelIndex current = view->currentIndex();
    // False lets the Space go on to the view when there is no row to mark.
    if (!current.isValid())
        return false;
    const scheduleRow &row = view->sourceModel()->row(view->proxy()->mapToSource(current).row());
    emit markAsked(scheduleRows::episodeKeyOf(row), appCore::markReach::episode, !row.watched);
    return true;
}

void rowMenu::popUp(const QModelIndex &index, QPoint globalPos)
{
    // The pointer clears itself once the menu is deleted, so a second request is dropped for as
    // long as the first menu lives.
    if (shown)
        return;
    QMenu *menu = menuFor(index, view);
    if (!menu)
        return;
    if (globalPos.isNull()) {
        // Scrolling comes first: visualRect tells where the row is now, which for a row out of
        // sight would put the menu away from the list.
        view->scrollTo(index);
        const QRect cell = view->visualRect(index);
        globalPos = view->viewport()->mapToGlobal(QPoint(cell.left(), cell.bottom()));
    }
    shown = menu;
    // deleteLater, not delete: a menu hides before the chosen action is triggered, and the actions
    // made here go with the menu.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->popup(globalPos);
}
