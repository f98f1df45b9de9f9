// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences.h"

#include <QMutexLocker>
#include <QPushButton>
#include <iterator>

#include "calendar/calendarFile.h"
#include "guide/guideAddress.h"
#include "store/localStore.h"
#include "store/settingsTable.h"
#include "store/storeEvents.h"
#include "store/storeTransaction.h"
#include "store/storedForms.h"
#include "store/subscriptionTable.h"
#include "text/showNames.h"
#include "text/uiLanguage.h"
#include "ui_preferences.h"

namespace {

// The offered time formats; the setting keeps the format text itself, so a
// format typed by hand before these existed still reads back.
struct formatChoice
{
    const char *label;
    const char *format;
};
// Read before any translation is installed: translated where they are shown.
const formatChoice formatChoices[] = {
    { QT_TRANSLATE_NOOP("preferences", "24-hour (13:45)"), "hh:mm" },
    { QT_TRANSLATE_NOOP("preferences", "12-hour (1:45 PM)"), "h:mm AP" },
};

} // namespace

preferences::preferences(localStore &store, storeEvents &events, const QString &source, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::preferences)
    , store(store)
    , events(events)
    , openedSource(source)
{
    ui->setupUi(this);
    // The numbers' bounds and first values are the settings table's.
    const userPreferences defaults = userPreferences::defaults();
    for (const auto &[box, name, value] :
        { std::tuple { ui->updateDays, setting::updateFrequency, defaults.updateFrequency },
            std::tuple { ui->notifyMinutes, setting::notifyDelay, defaults.notifyDelay } }) {
        const settingBounds range = settingsTable::bounds(name);
        box->setRange(range.minimum, range.maximum);
        box->setValue(value);
    }
    // Stored and restored, but starting on login is not offered.
    ui->startLogin->hide();
    // Shown so the user knows which site is meant; it is set where Kestro
    // starts, so it is text to read or copy, not a field to edit.
    const QString site = guideAddress::siteBase();
    ui->siteAddress->setText(showNames::shown(site, showNames::lineLength));
    ui->siteAddress->setToolTip(showNames::shown(site));
    ui->guideSite->setAccessibleDescription(ui->siteAddress->text());
    for (const formatChoice &choice : formatChoices)
        ui->timeFormatChoice->addItem(tr(choice.label), QLatin1String(choice.format));
    ui->timeFormatChoice->addItem(tr("Custom"));
    connect(ui->timeFormatChoice, &QComboBox::activated, this, &preferences::formatChosen);
    // The system's language first, named as it is now; then English and each
    // translation, every one in its own words. The setting keeps the code.
    const QString system = uiLanguage::chosen(QString());
    ui->language->addItem(
        tr("System language (%1)").arg(uiLanguage::nativeName(system.isEmpty() ? uiLanguage::english : system)),
        QString());
    for (const QString &code : uiLanguage::offered())
        ui->language->addItem(uiLanguage::nativeName(code), code);
    ui->language->setAccessibleDescription(ui->languageNote->text());
    // The platform's button texts need not carry mnemonics; these do, and
    // clash with no other control's.
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("&OK"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("&Cancel"));
    ui->buttonBox->button(QDialogButtonBox::RestoreDefaults)->setText(tr("&Restore Defaults"));
    // The address a desktop calendar subscribes to.
    // Read, or selected and copied into a calendar program; not edited.
    ui->calendarPath->setText(showNames::shown(calendarFile::defaultPath(), showNames::lineLength));
    ui->calendarPath->setToolTip(calendarFile::defaultPath());
    // The dialog closes once its values are stored, not before.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &preferences::save);
    connect(ui->buttonBox, &QDialogButtonBox::clicked, this, &preferences::restoreDefaults);
    load(source);
}

preferences::~preferences()
{
    delete ui;
}

const QStringList &preferences::settingNames()
{
    return userPreferences::names();
}

void preferences::load(const QString &source)
{
    QVariantMap stored;
    {
        QMutexLocker lock(&store.dbLock);
        stored = settingsTable::settingRows(
            store.database(), settingNames() + QStringList { setting::keepCalendar, setting::language });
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
    showFormat(has(setting::timeFormat) ? stored.value(setting::timeFormat).toString() : ui->timeFormat->text());
    if (source == setting::defaults::siteSource)
        ui->guideSite->setChecked(true);
    if (has(setting::keepCalendar))
        ui->keepCalendar->setChecked(stored.value(setting::keepCalendar).toBool());
    // Shown as the start takes it: a language this Kestro does not ship is English.
    const QString language = stored.value(setting::language).toString();
    if (!language.isEmpty()) {
        const QString started = uiLanguage::chosen(language);
        ui->language->setCurrentIndex(ui->language->findData(started.isEmpty() ? uiLanguage::english : started));
    }
}

userPreferences preferences::chosen() const
{
    userPreferences value;
    value.autoUpdate = ui->updateAuto->isChecked();
    value.updateFrequency = ui->updateDays->value();
    value.notifyEnable = ui->notifyMe->isChecked();
    value.notifyDelay = ui->notifyMinutes->value();
    value.notifyBefore = ui->before->isChecked();
    value.startLogin = ui->startLogin->isChecked();
    value.startMinimize = ui->startMinimize->isChecked();
    value.firstDayIsMonday = ui->monday->isChecked();
    value.timeFormat = ui->timeFormat->text();
    return value;
}

void preferences::showValues(const userPreferences &value)
{
    ui->updateAuto->setChecked(value.autoUpdate);
    ui->updateDays->setValue(value.updateFrequency);
    ui->notifyMe->setChecked(value.notifyEnable);
    ui->notifyMinutes->setValue(value.notifyDelay);
    (value.notifyBefore ? ui->before : ui->after)->setChecked(true);
    ui->startLogin->setChecked(value.startLogin);
    ui->startMinimize->setChecked(value.startMinimize);
    (value.firstDayIsMonday ? ui->monday : ui->sunday)->setChecked(true);
    showFormat(value.timeFormat);
}

int preferences::formatChoiceOf(const QString &format)
{
    for (int i = 0; i < int(std::size(formatChoices)); ++i) {
        if (format == QLatin1String(formatChoices[i].format))
            return i;
    }
    return int(std::size(formatChoices));
}

void preferences::showFormat(const QString &format)
{
    const int choice = formatChoiceOf(format);
    ui->timeFormatChoice->setCurrentIndex(choice);
    ui->timeFormat->setText(format);
    ui->timeFormat->setEnabled(choice == int(std::size(formatChoices)));
}

void preferences::formatChosen(int index)
{
    const QString format = ui->timeFormatChoice->itemData(index).toString();
    // Custom starts from the format in use, for the user to change.
    if (!format.isEmpty())
        ui->timeFormat->setText(format);
    ui->timeFormat->setEnabled(format.isEmpty());
}

void preferences::save()
{
    const userPreferences value = chosen();
    const QString source = ui->guideSite->isChecked() ? setting::defaults::siteSource : setting::defaults::guideSource;
    storeProblem refusal;
    {
        QMutexLocker lock(&store.dbLock);
        QSqlDatabase db = store.database();
        // All of it or none: the dialog stays open with what the user chose.
        refusal = storeTransaction::runBriefly(db, [&] {
            if (!value.write(store)
                || !settingsTable::writeSetting(
                    db, setting::keepCalendar, storedForms::boolText(ui->keepCalendar->isChecked()))
                || !settingsTable::writeSetting(db, setting::language, chosenLanguage()))
                return false;
            // Another guide knows the shows by other pages: every one is fetched again.
            return source == openedSource
                || (settingsTable::writeSetting(db, setting::guideSource, source)
                    && subscriptionTable::markAllStale(db));
        });
    }
    if (refusal) {
        emit refused(refusal);
        return;
    }
    accept();
    emit events.settingsChanged();
    emit saved(value, source);
}

QString preferences::chosenLanguage() const
{
    // The system's is stored as an empty text, not as NULL.
    const QString code = ui->language->currentData().toString();
    return code.isNull() ? QString::fromLatin1("") : code;
}

void preferences::restoreDefaults(QAbstractButton *button)
{
    if (ui->buttonBox->standardButton(button) != QDialogButtonBox::RestoreDefaults)
        return;
    // The week and the clock a store made now would take.
    showValues(userPreferences::firstStart(QLocale::system()));
    ui->guideTvmaze->setChecked(true);
    ui->language->setCurrentIndex(0);
    ui->keepCalendar->setChecked(settingsTable::defaultValue(setting::keepCalendar).toBool());
}
