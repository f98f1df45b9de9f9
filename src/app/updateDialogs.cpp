// SPDX-License-Identifier: GPL-3.0-or-later
#include "updateDialogs.h"

#include <QMessageBox>

#include "dialogs/askUser.h"
#include "dialogs/subUpdater.h"
#include "guide/guideUpdater.h"

// Turns the updater's signals into windows. A started cycle gets its dialog from openProgress,
// which wires it both ways: reports flow in, cancel and close flow back to the updater. Two
// guarded pointers carry state between the handlers; they turn null when their dialog is
// destroyed, so a join can tell whether it needs a new one.
updateDialogs::updateDialogs(guideUpdater &updater, QWidget *window)
    : QObject(window)
    , updater(updater)
    , window(window)
{
    // Captures the window alone, not this object. Any answer but Yes counts as a refusal.
    updater.setQuestionHandler([window](const QString &question) {
        return askUser::question(window, QStringLiteral(" "), question) == QMessageBox::Yes;
    });
    connect(&updater, &guideUpdater::cycleStarted, this, &updateDialogs::cycleStarted);
    connect(&updater, &guideUpdater::cycleJoined, this, &updateDialogs::cycleJoined);
    // Its cycle has just been cut off, so the last automatic dialog has nothing
    // more to wait for.
    connect(&updater, &guideUpdater::cycleCutOff, this, [this] {
        // A dialog the user has since joined is no longer held here, so a cut-off spares it.
        if (automaticDialog)
            automaticDialog->deleteLater();
    });
    connect(&updater, &guideUpdater::saveFailed, this, &updateDialogs::warnNotSaved);
}

subUpdater *updateDialogs::openProgress(const QDateTime &threshold, bool all)
{
    // The window is the parent and owns the dialog; the members here only watch it.
    auto *dialog = new subUpdater(updater.store, threshold, all, window);
    connect(&updater, &guideUpdater::statusReported, dialog, &subUpdater::updateStatus);
    connect(&updater, &guideUpdater::failureReported, dialog, &subUpdater::updateFailed);
    connect(&updater, &guideUpdater::waitRequested, dialog, &subUpdater::guideAskedToWait);
    connect(dialog, &subUpdater::cancelRequested, &updater, &guideUpdater::abortAll);
    connect(dialog, &subUpdater::closed, &updater, &guideUpdater::cycleClosed);
    return dialog;
}

void updateDialogs::cycleStarted(const QDateTime &threshold, bool all, bool automatic)
{
    subUpdater *dialog = openProgress(threshold, all);
    // Set before the automatic case returns, so that a later join finds hidden dialogs too.
    latestDialog = dialog;
    if (!automatic) {
        dialog->show();
        return;
    }
    dialog->automatic = true;
    automaticDialog = dialog;
}

void updateDialogs::cycleJoined(const QDateTime &threshold, const QVector<subscriptionTable::subscriptionRef> &joined)
{
    // Gone while the cycle runs on: what is still stale is counted anew.
    if (!latestDialog)
        latestDialog = openProgress(threshold, false);
    latestDialog->join(joined);
    // The user added these and would see a cycle of their own: the dialog shows.
    latestDialog->automatic = false;
    // Otherwise the next cut-off would delete a dialog now in the user's sight.
    if (automaticDialog == latestDialog)
        automaticDialog.clear();
    latestDialog->show();
}

void updateDialogs::warnNotSaved(const QString &databasePath, const QString &reason)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Kestro"),
        tr("Kestro could not save the guide it fetched to %1 (%2).\n\nThe shows keep the episodes "
           "stored before and will be fetched again at the next update.")
            .arg(databasePath, reason),
        QMessageBox::Ok, window);
    // show() returns at once, so the box must outlive this call and frees itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}
