#include "preferences.h"

#include <QMutexLocker>
#include <QPushButton>

#include "app/kestro.h"
#include "guide/guideAddress.h"
#include "guide/guideUpdater.h"
#include "schedule/treeViewEpisodes.h"
#include "ui_preferences.h"

preferences::preferences(kestro *parent)
    : QDialog(parent)
    , ui(new Ui::preferences)
    , window(parent)
{
    ui->setupUi(this);
    // Stored and restored, but starting on login is not offered.
    ui->startLogin->hide();
    // Shown so the user knows which site is meant; it is set where Kestro starts.
    ui->siteAddress->setText(guideAddress::siteBase());
    ui->siteAddress->setToolTip(ui->siteAddress->text());
    // After the dialog has accepted and closed.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &preferences::save);
    connect(ui->buttonBox, &QDialogButtonBox::clicked, this, &preferences::restoreDefaults);
    load();
}

preferences::~preferences()
{
    delete ui;
}

const QStringList &preferences::settingNames()
{
    static const QStringList names { setting::autoUpdate, setting::updateFrequency, setting::notifyEnable,
        setting::notifyDelay, setting::notifyBefore, setting::startLogin, setting::startMinimize,
        setting::firstDayIsMonday, setting::timeFormat };
    return names;
}

void preferences::load()
{
    QVariantMap stored;
    {
        QMutexLocker lock(&window->data->dbLock);
        stored = localStore::settingRows(window->data->database(), settingNames());
    }
    // A setting without a row leaves its control as the form has it.
    const auto has = [&stored](const QString &name) { return stored.contains(name); };
    if (has(setting::autoUpdate) && !stored.value(setting::autoUpdate).toBool())
        ui->updateAuto->setChecked(false);
    if (has(setting::updateFrequency))
        ui->updateDays->setValue(stored.value(setting::updateFrequency).toInt());
    if (has(setting::notifyEnable) && !stored.value(setting::notifyEnable).toBool())
        ui->notifyMe->setChecked(false);
    if (has(setting::notifyDelay))
        ui->notifyMinutes->setValue(stored.value(setting::notifyDelay).toInt());
    if (has(setting::notifyBefore) && !stored.value(setting::notifyBefore).toBool())
        ui->after->setChecked(true);
    if (has(setting::startLogin) && stored.value(setting::startLogin).toBool())
        ui->startLogin->setChecked(true);
    if (has(setting::startMinimize) && stored.value(setting::startMinimize).toBool())
        ui->startMinimize->setChecked(true);
    if (has(setting::firstDayIsMonday) && !stored.value(setting::firstDayIsMonday).toBool())
        ui->sunday->setChecked(true);
    if (has(setting::timeFormat))
        ui->timeFormat->setText(stored.value(setting::timeFormat).toString());
    if (window->data->sourceName() == setting::defaults::siteSource)
        ui->guideSite->setChecked(true);
}

void preferences::save()
{
    using storedForms::boolText;
    // Numbers as plain decimals, whatever digits the locale shows them with.
    const QVariantList values { boolText(ui->updateAuto->isChecked()), QString::number(ui->updateDays->value()),
        boolText(ui->notifyMe->isChecked()), QString::number(ui->notifyMinutes->value()),
        boolText(ui->before->isChecked()), boolText(ui->startLogin->isChecked()),
        boolText(ui->startMinimize->isChecked()), boolText(ui->monday->isChecked()), ui->timeFormat->text() };
    {
        QMutexLocker lock(&window->data->dbLock);
        window->data->store.writeSettings(settingNames(), values);
    }
    bool refresh = ui->monday->isChecked() != window->firstDayIsMonday || ui->timeFormat->text() != window->timeFormat;
    window->readPreferences();
    const QString source = ui->guideSite->isChecked() ? setting::defaults::siteSource : setting::defaults::guideSource;
    if (source != window->data->sourceName()) {
        window->data->switchSource(source);
        const guidePages::attribution credit = window->data->source().attribution();
        window->episodes->setCredit(credit.name, credit.home);
        refresh = true;
    }
    if (refresh)
        window->episodes->refresh();
}

void preferences::restoreDefaults(QAbstractButton *button)
{
    if (ui->buttonBox->standardButton(button) != QDialogButtonBox::RestoreDefaults)
        return;
    ui->timeFormat->setText(setting::defaults::timeFormat);
    ui->monday->setChecked(true);
    ui->notifyMe->setChecked(true);
    ui->before->setChecked(true);
    ui->notifyMinutes->setValue(10);
    ui->updateAuto->setChecked(true);
    ui->updateDays->setValue(5);
    ui->startLogin->setChecked(true);
    ui->startMinimize->setChecked(false);
    ui->guideTvmaze->setChecked(true);
}
