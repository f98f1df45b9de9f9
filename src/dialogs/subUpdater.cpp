#include "subUpdater.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

#include "app/kestro.h"
#include "guide/guidePages.h"
#include "guide/tvrage.h"
#include "schedule/treeViewEpisodes.h"

namespace {

QString updatingTitle(const QString &name)
{
    return QStringLiteral("Updating '") + name + QStringLiteral("'");
}

} // namespace

subUpdater::subUpdater(const QDateTime &threshold, bool all, kestro *mainWindow)
    : QDialog(mainWindow)
    , mainWindow(mainWindow)
{
    buildForm();
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    progressBar->setFocus();
    progressBar->setFormat(QStringLiteral("%v/%m"));

    connect(mainWindow->data, &tvrage::statusReported, this, &subUpdater::updateStatus);
    connect(buttonClose, &QPushButton::clicked, this, &subUpdater::closeActions);

    QString firstName;
    {
        QMutexLocker lock(&mainWindow->data->dbLock);
        QSqlQuery q(mainWindow->data->database());
        if (all) {
            q.exec(QStringLiteral("select rowid, name from subscription"));
        } else {
            q.prepare(QStringLiteral("select rowid, name from subscription where lastCached <= ?"));
            q.addBindValue(guidePages::cachedText(threshold));
            q.exec();
        }
        while (q.next()) {
            if (remaining.isEmpty())
                firstName = q.value(1).toString();
            remaining.insert(q.value(0).toInt(), q.value(1).toString());
            ++total;
        }
    }

    progressBar->setRange(0, 0);
    if (!remaining.isEmpty())
        setWindowTitle(updatingTitle(firstName));
    else
        deleteLater();
    labelUpdated->setText(QStringLiteral("Connecting (please be patient)..."));
}

void subUpdater::buildForm()
{
    setObjectName(QStringLiteral("subUpdater"));
    setWindowTitle(QStringLiteral("Updating Subscriptions"));
    setWindowModality(Qt::WindowModal);
    resize(285, 98);
    setSizeGripEnabled(false);

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSizeConstraint(QLayout::SetFixedSize);
    auto *verticalLayout_2 = new QVBoxLayout();
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setMinimumWidth(250);
    progressBar->setTextVisible(false);
    verticalLayout_2->addWidget(progressBar);
    labelUpdated = new QLabel(this);
    labelUpdated->setObjectName(QStringLiteral("labelUpdated"));
    verticalLayout_2->addWidget(labelUpdated);
    verticalLayout->addLayout(verticalLayout_2);

    auto *horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addStretch();
    buttonClose = new QPushButton(QStringLiteral("&Cancel"), this);
    buttonClose->setObjectName(QStringLiteral("buttonClose"));
    horizontalLayout->addWidget(buttonClose);
    verticalLayout->addLayout(horizontalLayout);
}

void subUpdater::updateStatus(int subId)
{
    mainWindow->data->recordCached(subId);
    const QString name = remaining.take(subId);

    if (progressBar->maximum() == 0) {
        progressBar->setMaximum(total);
        progressBar->setValue(0);
    }
    // setValue refuses values past the maximum, and an overlapping cycle's
    // reports may count beyond total; keep the count ourselves.
    const int value = ++updatedCount;
    progressBar->setValue(value);
    labelUpdated->setText(QStringLiteral("Updated '") + name + QStringLiteral("' (") + QString::number(value)
        + QLatin1Char('/') + QString::number(total) + QLatin1Char(')'));

    if (!remaining.isEmpty()) {
        setWindowTitle(updatingTitle(remaining.first()));
        return;
    }
    setWindowTitle(QStringLiteral("Update Complete"));
    buttonClose->setText(QStringLiteral("&Close"));
    if (automatic && !isVisible())
        deleteLater();
}

void subUpdater::closeActions()
{
    if (buttonClose->text() == QStringLiteral("&Cancel"))
        mainWindow->data->abortAll();
    mainWindow->updateCombos(false);
    mainWindow->episodes->refresh();
    deleteLater();
}
