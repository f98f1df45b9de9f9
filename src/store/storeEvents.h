// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// What changed in the store, said by whoever changed it. One object, owned by
// the application core, handed to every writer and every reader; all of it
// on the GUI thread, after the change is in the store and dbLock is free.
//
// Writers:
// - the update cycle: episodesStored as each subscription is stored,
//   episodesChanged(0) a moment after the first store not yet shown (one for
//   every store within that moment), and once more when whoever follows the
//   cycle is done with it;
// - the time keeper: announceEpisodes when stored times moved (0) or a
//   subscription's air-time offset was applied;
// - Subscriptions > Remove: subscriptionsRemoved; the add dialog and
//   Import: subscriptionsAdded;
// - a network's new zone: networksChanged;
// - Preferences: settingsChanged;
// - Restore Backup: storeReplaced;
// - whoever writes watched marks (store/markTable.h): marksChanged.
//
// Readers connect once each: the calendar file follows what is written
// (episodesStored, subscriptionsRemoved, networksChanged, settingsChanged,
// storeReplaced); the filter lists, then the schedule, and the tray follow
// what is shown (episodesChanged, subscriptionsRemoved, storeReplaced). The
// filter lists come before the schedule, whose query reads their choice.
// The schedule also reads the marks again on marksChanged; the calendar file
// does not follow it, as it shows the schedule, not what was watched.
// Notifications read the store at every minute tick and keep nothing to
// bring up to date.
class storeEvents : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Rows written outside an update cycle are written and shown at once:
    // episodesStored, then episodesChanged.
    void announceEpisodes(int subId)
    {
        emit episodesStored(subId);
        emit episodesChanged(subId);
    }

signals:
    // The episodes of subscription `subId` (0: of every one) were written.
    // What is written from the rows follows at once. During a cycle this
    // comes once per stored subscription, so what the user sees follows
    // episodesChanged instead, which the cycle sends for a moment's stores at
    // once: five hundred shows stored in a burst run the schedule's query once.
    void episodesStored(int subId);
    // What is shown of the episodes of `subId` (0: of any subscription, and
    // with them the shows and networks they belong to) is out of date.
    void episodesChanged(int subId);
    // Subscriptions were added. Nothing lists a subscription before its
    // first update stores its show; the cycle that fetches it says so.
    void subscriptionsAdded();
    // Subscriptions went, and their shows and episodes with them.
    void subscriptionsRemoved();
    // A network was given another zone; its shows are fetched again.
    void networksChanged();
    // The user's preferences were stored.
    void settingsChanged();
    // The whole store was put back from its backup: everything is new.
    void storeReplaced();
    // The user's watched marks of subscription `subId` (0: of any) were
    // written, and the episodes' copies of them with them.
    void marksChanged(int subId);
};
