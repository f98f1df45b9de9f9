// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVector>

#include "store/subscriptionTable.h"

class QWidget;
class guideUpdater;
class subUpdater;

// What the user sees of the update cycle: the question before updating
// everything, a progress dialog per cycle (hidden for an automatic one) and
// the warning when the store refuses what was fetched.
class updateDialogs : public QObject
{
    Q_OBJECT

public:
    updateDialogs(guideUpdater &updater, QWidget *window);

    // A progress dialog for the subscriptions stale at `threshold`, or all of
    // them, following the updater's reports; hidden until shown.
    subUpdater *openProgress(const QDateTime &threshold, bool all);

private:
    void cycleStarted(const QDateTime &threshold, bool all, bool automatic);
    // What the user added joined the cycle under way: its dialog counts it, in sight.
    void cycleJoined(const QDateTime &threshold, const QVector<subscriptionTable::subscriptionRef> &joined);
    void warnNotSaved(const QString &databasePath, const QString &reason);

    guideUpdater &updater;
    QWidget *window;
    // The hidden dialog of the latest automatic cycle, if it still lives.
    QPointer<subUpdater> automaticDialog;
    // The dialog of the latest cycle, if it still lives.
    QPointer<subUpdater> latestDialog;
};
