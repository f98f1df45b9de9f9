// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QDialog>
#include <QMap>
#include <QVector>

#include "store/subscriptionTable.h"

class QLabel;
class QProgressBar;
class QPushButton;
class localStore;

namespace Ui {
class subUpdater;
}

// Follows one update cycle: lists the subscriptions it selected, counts each
// one reported as stored or failed, and shows the progress; the cycle records
// what it stored itself. Its one button cancels the cycle or, once complete,
// closes; either way it then says so, so that what was stored is shown.
class subUpdater : public QDialog
{
    Q_OBJECT

public:
    subUpdater(localStore &store, const QDateTime &threshold, bool all, QWidget *parent);
    ~subUpdater() override;

    QMap<int, QString> remaining;
    // Subscriptions of `remaining` whose update failed, with the reason.
    QMap<int, QString> failed;
    int total = 0;
    // The dialog of an automatic cycle: nobody sees it, so it goes by itself
    // once its cycle is complete.
    bool automatic = false;

    QProgressBar *progressBar = nullptr;
    QLabel *labelUpdated = nullptr;
    QLabel *labelFailed = nullptr;
    QPushButton *buttonClose = nullptr;

signals:
    // Cancel was pressed while the cycle ran.
    void cancelRequested();
    // The button was pressed; the dialog goes.
    void closed();

public slots:
    // Subscriptions added while the cycle ran joined it: they are counted too.
    void join(const QVector<subscriptionTable::subscriptionRef> &joined);
    void updateStatus(int subId);
    void updateFailed(int subId, const QString &reason);
    // The guide asked to wait before the subscription's next request.
    void guideAskedToWait(int subId, qint64 waitMs);
    void closeActions();
    // Escape hides a running cycle's dialog and lets the cycle go on; once the
    // cycle is over it closes the dialog as its button does.
    void reject() override;

private:
    // Moves on to the next subscription, or to the end when none is left.
    void showProgress();

    Ui::subUpdater *ui;
    int updatedCount = 0;
    // Hidden with Escape while its cycle ran: the schedule still wants the
    // cycle's end.
    bool dismissed = false;
    // Nothing is on its way: the button closes rather than cancels. Kept
    // apart from its text, which a translation changes.
    bool complete = false;
};
