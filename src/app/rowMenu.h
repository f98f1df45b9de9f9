// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include "app/appCore.h"

class QMenu;
class airTimeMenu;
class QModelIndex;
class QPoint;
class treeViewEpisodes;

// What the schedule offers for one of its rows: a menu on a right-click, the
// Menu key or Shift+F10, the Delete key to remove the row's show and Space to
// mark it watched or not. It only asks; the window does the work.
class rowMenu : public QObject
{
    Q_OBJECT

public:
    explicit rowMenu(treeViewEpisodes *view);

    // The menu for the view's row `index`, every entry of it built here; null
    // for no row. The caller shows it and lets it go.
    QMenu *menuFor(const QModelIndex &index, QWidget *parent);
    // Offers "Adjust Air Time of <show>…" through `entries` from now on.
    void offerAirTimes(airTimeMenu *entries) { airTimes = entries; }

    // What a mark the store refused was to do, for storeMessages::refused.
    static QString markRefused(const markTable::episodeKey &key, appCore::markReach reach, bool watched);
    // How long after a letter Space still belongs to the view's search by
    // letters, as the view itself reckons it.
    static int searchInterval();

signals:
    // Mark the episode `key` (and what `reach` adds) watched, or not.
    void markAsked(const markTable::episodeKey &key, appCore::markReach reach, bool watched);
    void showOnlyShow(const QString &show);
    void showOnlyNetwork(const QString &network);
    void zoneAsked(const QString &network);
    void removalAsked(const QString &show);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Opens the menu of `index` at `globalPos`; an invalid position puts it
    // under the row, for the keyboard.
    void popUp(const QModelIndex &index, QPoint globalPos);

    // Space toggles the current row's mark.
    bool toggleCurrent();

    treeViewEpisodes *view;
    QPointer<QMenu> shown;
    // Since the last key that went to the view's search by letters.
    QElapsedTimer lastSearchKey;
    airTimeMenu *airTimes = nullptr; // the window's, living as long as the view
};
