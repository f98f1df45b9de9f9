// SPDX-License-Identifier: GPL-3.0-or-later
#include "subUpdater.h"

#include <QMutexLocker>

#include "guide/requestPacer.h"
#include "store/localStore.h"
#include "store/subscriptionTable.h"
#include "text/showNames.h"
#include "ui_subUpdater.h"

namespace {

QString updatingTitle(const QString &name)
{
    return subUpdater::tr("Updating '%1'").arg(showNames::shown(name, showNames::lineLength));
}

} // namespace

// Fills `remaining` and `total` from the store once, at construction; subscriptions added later
// come in through join().
subUpdater::subUpdater(localStore &store, const QDateTime &threshold, bool all, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::subUpdater)
{
    ui->setupUi(this);
    progressBar = ui->progressBar;
    labelUpdated = ui->labelUpdated;
    labelFailed = ui->labelFailed;
    // Stays hidden until updateFailed() has a first reason to show.
    labelFailed->hide();
    buttonClose = ui->buttonClose;
    // CustomizeWindowHint with only the title hint leaves out the close button, so the dialog is
    // left by its own button or by Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    progressBar->setFocus();
    progressBar->setFormat(QStringLiteral("%v/%m"));

    connect(buttonClose, &QPushButton::clicked, this, &subUpdater::closeActions);

    QVector<subscriptionTable::subscriptionRef> selected;
    {
        // Held for the query alone; the widgets are filled after the lock is released.
        QMutexLocker lock(&store.dbLock);
        selected = all ? subscriptionTable::allSubscriptions(store.database())
                       : subscriptionTable::staleSubscriptions(store.database(), threshold);
    }
    for (const subscriptionTable::subscriptionRef &sub : qAsConst(selected)) {
        remaining.insert(sub.id, sub.name);
        ++total;
    }

    // A range of 0 to 0 makes the bar sweep. The maximum of 0 also marks that no update has been
    // reported yet, which the other methods test.
    progressBar->setRange(0, 0);
    // With nothing selected the dialog deletes itself, but only from the event loop, so the
    // caller's pointer outlives the constructor.
    if (!selected.isEmpty())
        setWindowTitle(updatingTitle(selected.first().name));
    else
        deleteLater();
    labelUpdated->setText(tr("Connecting (please be patient)..."));
}

subUpdater::~subUpdater()
{
    // Frees only the struct of pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

void subUpdater::join(const QVector<subscriptionTable::subscriptionRef> &joined)
{
    for (const subscriptionTable::subscriptionRef &sub : joined) {
        // One still listed, failed ones included, is already in `total` and must not be counted
        // twice.
        if (remaining.contains(sub.id))
            continue;
        remaining.insert(sub.id, sub.name);
        ++total;
    }
    // While the bar still sweeps, its maximum stays 0 until the first report.
    if (progressBar->maximum() != 0)
        progressBar->setMaximum(total);
    // A cycle that had come to its end has work again.
    complete = false;
    buttonClose->setText(tr("&Cancel"));
    showProgress();
}

void subUpdater::updateStatus(int subId)
{
    // Taking the entry out is what marks the subscription as done for showProgress().
    const QString name = remaining.take(subId);

    if (progressBar->maximum() == 0) {
        progressBar->setMaximum(total);
        progressBar->setValue(0);
    }
    // setValue refuses values past the maximum, and an overlapping cycle's
    // reports may count beyond total; keep the count ourselves.
    const int value = ++updatedCount;
    // With a total of 3, a fourth report leaves the bar at 3.
    progressBar->setValue(value);
    labelUpdated->setText(
        tr("Updated '%1' (%2/%3)")
            .arg(showNames::shown(name, showNames::lineLength), QString::number(value), QString::number(total)));

    showProgress();
}

void subUpdater::updateFailed(int subId, const QString &reason)
{
    // The first reason stands. A failed subscription stays in `remaining`, because its name is
    // looked up there for the list below.
    if (!remaining.contains(subId) || failed.contains(subId))
        return;
    failed.insert(subId, reason);
    QStringList lines { tr("Not updated:") };
    for (auto it = failed.cbegin(); it != failed.cend(); ++it)
        lines << tr("'%1': %2").arg(showNames::shown(remaining.value(it.key()), showNames::lineLength), it.value());
    labelFailed->setText(lines.join(QLatin1Char('\n')));
    labelFailed->show();
    showProgress();
}

void subUpdater::guideAskedToWait(int subId, qint64 waitMs)
{
    // A long name would stretch the dialog; the window title has it whole.
    const QString name = remaining.value(subId);
    labelUpdated->setText(name.isEmpty() ? tr("The guide asked us to wait %1.").arg(requestPacer::waitText(waitMs))
                                         : tr("The guide asked us to wait %1 ('%2').")
                                               .arg(requestPacer::waitText(waitMs), showNames::shown(name, 40)));
}

void subUpdater::showProgress()
{
    // The lowest rowid still on its way names the window.
    for (auto it = remaining.cbegin(); it != remaining.cend(); ++it) {
        // With 4 failed and 7 waiting, the title names 7.
        if (!failed.contains(it.key())) {
            setWindowTitle(updatingTitle(it.value()));
            return;
        }
    }
    setWindowTitle(failed.isEmpty() ? tr("Update Complete") : tr("Update Incomplete"));
    if (updatedCount == 0 && !failed.isEmpty())
        labelUpdated->setText(tr("Nothing was updated."));
    // Nothing is on its way any more: the bar stops its busy sweep.
    if (progressBar->maximum() == 0) {
        // Reached when no update was reported, for instance when all failed: 0 of `total` is
        // shown.
        progressBar->setMaximum(total);
        progressBar->setValue(updatedCount);
    }
    complete = true;
    buttonClose->setText(tr("&Close"));
    if (dismissed && !isVisible()) {
        // Nobody will press the button of a dialog put away with Escape.
        dismissed = false;
        // The flag is cleared first, so one dismissal is announced once.
        emit closed();
    }
    if (automatic && !isVisible())
        deleteLater();
}

void subUpdater::reject()
{
    if (complete) {
        closeActions();
        return;
    }
    // QDialog::reject() is not called: the hidden dialog lives on and keeps counting reports until
    // showProgress() finds the end.
    dismissed = true;
    hide();
}

void subUpdater::closeActions()
{
    // Cancelling is announced before closing; a completed cycle announces only the closing.
    if (!complete)
        emit cancelRequested();
    emit closed();
    deleteLater();
}
