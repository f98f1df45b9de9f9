// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

class QMenu;
class airTimeMenu;
class QModelIndex;
class QPoint;
class treeViewEpisodes;

// What the schedule offers for one of its rows: a menu on a right-click, the
// Menu key or Shift+F10, and the Delete key to remove the row's show. It only
// asks; the window does the work.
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

signals:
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

    treeViewEpisodes *view;
    QPointer<QMenu> shown;
    airTimeMenu *airTimes = nullptr; // the window's, living as long as the view
};
