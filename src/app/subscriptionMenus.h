// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include "app/subscriptionFile.h"

class QAction;
class QMenu;
class QWidget;
class guideUpdater;

// What the Subscriptions and Edit menus do with the store's lists: Remove and
// its confirmation, Time Zones with a submenu per country and the zone
// dialog, and the export and import of the subscription list. The menus are
// the window's; their entries are rebuilt here every time they open. What they
// change in the store is announced on the cycle's store events.
class subscriptionMenus : public QObject
{
    Q_OBJECT

public:
    subscriptionMenus(guideUpdater &updater, QMenu *removeMenu, QMenu *timeZonesMenu, QWidget *window);

    void populateRemoveMenu();
    // `entry` is one of the Remove menu's entries: "All" or a subscription.
    void confirmRemoval(QAction *entry);
    // Asks whether to remove the subscription `name`, and removes it on Yes.
    // The question and what the store says come over `over`, by default the window.
    void confirmRemovalOf(const QString &name, QWidget *over = nullptr);
    void populateTimeZonesMenu();
    void populateCountryMenu(QMenu *countryMenu);
    // `entry` is a network's entry of a country submenu.
    void editNetworkZone(const QObject *entry);
    // The zone dialog for the stored network `network`, over `over` (by default the window).
    void editZoneOf(const QString &network, QWidget *over = nullptr);
    void exportSubscriptions();
    // Reads and stores the file off the GUI thread; importEnded follows.
    void importSubscriptions();

    // A file that would add more new names than this asks first.
    static constexpr qint64 askAbove = 2000;
    // `count` with the locale's group separator, whatever the locale's habit.
    static QString grouped(qint64 count);

signals:
    // An import ended, whatever became of it.
    void importEnded();

private:
    void openZoneDialog(const QString &network, const QString &country, const QString &zone, QWidget *over);
    void importChecked(const QString &path, const subscriptionFile::importCheck &check);
    void importMerged(const subscriptionFile::importResult &result);
    void endImport();

    bool importing = false;
    guideUpdater &updater;
    QMenu *removeMenu;
    QMenu *timeZonesMenu;
    QWidget *window;
};
