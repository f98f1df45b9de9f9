// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QWidget;
class localStore;
class offsetedit;
class storedTimes;

// Subscriptions > Adjust Air Time: one entry per subscription, each opening
// the dialog that moves that show's air times; the offset chosen is applied
// through `times`, which tells whoever shows the rows.
class airTimeMenu : public QObject
{
    Q_OBJECT

public:
    airTimeMenu(localStore &store, storedTimes &times, QMenu *menu, QWidget *window);

    // Rebuilds the submenu from the store, each show with its offset.
    void populate();
    // "Adjust Air Time of <show>…", for a menu of one show's rows.
    QAction *actionFor(const QString &name, QObject *parent);
    // Opens the dialog for `name`, over `over` (by default the window).
    offsetedit *adjust(const QString &name, QWidget *over = nullptr);
    // Applies the offset chosen in the dialog; a refusal of the store is told.
    void apply(const QString &name, int minutes);

private:
    localStore &store;
    storedTimes &times;
    QMenu *menu;
    QWidget *window;
};
