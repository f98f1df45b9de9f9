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
    return QStringLiteral("Updating '") + showNames::shown(name, showNames::lineLength) + QStringLiteral("'");
}

} // namespace

subUpdater::subUpdater(localStore &store, const QDateTime &threshold, bool all, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::subUpdater)
{
    ui->setupUi(this);
    progressBar = ui->progressBar;
    labelUpdated = ui->labelUpdated;
    labelFailed = ui->labelFailed;
    labelFailed->hide();
    buttonClose = ui->buttonClose;
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    progressBar->setFocus();
    progressBar->setFormat(QStringLiteral("%v/%m"));

    connect(buttonClose, &QPushButton::clicked, this, &subUpdater::closeActions);

    QVector<subscriptionTable::subscriptionRef> selected;
    {
        QMutexLocker lock(&store.dbLock);
        selected = all ? subscriptionTable::allSubscriptions(store.database())
                       : subscriptionTable::staleSubscriptions(store.database(), threshold);
    }
    for (const subscriptionTable::subscriptionRef &sub : qAsConst(selected)) {
        remaining.insert(sub.id, sub.name);
        ++total;
    }

    progressBar->setRange(0, 0);
    if (!selected.isEmpty())
        setWindowTitle(updatingTitle(selected.first().name));
    else
        deleteLater();
    labelUpdated->setText(QStringLiteral("Connecting (please be patient)..."));
}

subUpdater::~subUpdater()
{
    delete ui;
}

void subUpdater::join(const QVector<subscriptionTable::subscriptionRef> &joined)
{
    for (const subscriptionTable::subscriptionRef &sub : joined) {
        if (remaining.contains(sub.id))
            continue;
        remaining.insert(sub.id, sub.name);
        ++total;
    }
    if (progressBar->maximum() != 0)
        progressBar->setMaximum(total);
    // A cycle that had come to its end has work again.
    buttonClose->setText(QStringLiteral("&Cancel"));
    showProgress();
}

void subUpdater::updateStatus(int subId)
{
    const QString name = remaining.take(subId);

    if (progressBar->maximum() == 0) {
        progressBar->setMaximum(total);
        progressBar->setValue(0);
    }
    // setValue refuses values past the maximum, and an overlapping cycle's
    // reports may count beyond total; keep the count ourselves.
    const int value = ++updatedCount;
    progressBar->setValue(value);
    labelUpdated->setText(QStringLiteral("Updated '") + showNames::shown(name, showNames::lineLength)
        + QStringLiteral("' (") + QString::number(value) + QLatin1Char('/') + QString::number(total)
        + QLatin1Char(')'));

    showProgress();
}

void subUpdater::updateFailed(int subId, const QString &reason)
{
    if (!remaining.contains(subId) || failed.contains(subId))
        return;
    failed.insert(subId, reason);
    QStringList lines { QStringLiteral("Not updated:") };
    for (auto it = failed.cbegin(); it != failed.cend(); ++it)
        lines << QStringLiteral("'") + showNames::shown(remaining.value(it.key()), showNames::lineLength)
                + QStringLiteral("': ") + it.value();
    labelFailed->setText(lines.join(QLatin1Char('\n')));
    labelFailed->show();
    showProgress();
}

void subUpdater::guideAskedToWait(int subId, qint64 waitMs)
{
    QString text = QStringLiteral("The guide asked us to wait ") + requestPacer::waitText(waitMs);
    // A long name would stretch the dialog; the window title has it whole.
    const QString name = remaining.value(subId);
    if (!name.isEmpty())
        text += QStringLiteral(" ('") + showNames::shown(name, 40) + QStringLiteral("')");
    labelUpdated->setText(text + QLatin1Char('.'));
}

void subUpdater::showProgress()
{
    // The lowest rowid still on its way names the window.
    for (auto it = remaining.cbegin(); it != remaining.cend(); ++it) {
        if (!failed.contains(it.key())) {
            setWindowTitle(updatingTitle(it.value()));
            return;
        }
    }
    setWindowTitle(failed.isEmpty() ? QStringLiteral("Update Complete") : QStringLiteral("Update Incomplete"));
    if (updatedCount == 0 && !failed.isEmpty())
        labelUpdated->setText(QStringLiteral("Nothing was updated."));
    // Nothing is on its way any more: the bar stops its busy sweep.
    if (progressBar->maximum() == 0) {
        progressBar->setMaximum(total);
        progressBar->setValue(updatedCount);
    }
    buttonClose->setText(QStringLiteral("&Close"));
    if (dismissed && !isVisible()) {
        // Nobody will press the button of a dialog put away with Escape.
        dismissed = false;
        emit closed();
    }
    if (automatic && !isVisible())
        deleteLater();
}

void subUpdater::reject()
{
    if (buttonClose->text() == QStringLiteral("&Close")) {
        closeActions();
        return;
    }
    dismissed = true;
    hide();
}

void subUpdater::closeActions()
{
    if (buttonClose->text() == QStringLiteral("&Cancel"))
        emit cancelRequested();
    emit closed();
    deleteLater();
}
