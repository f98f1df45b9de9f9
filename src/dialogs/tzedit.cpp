// SPDX-License-Identifier: GPL-3.0-or-later
#include "tzedit.h"

#include <QFile>

#include "text/showNames.h"
#include "ui_tzedit.h"

// Fills a combo box from the built-in country table, preselects the network's zone and, on OK,
// emits changed() with the zone picked. The constructor keeps the network name and current zone,
// which save() reads later. The combo text shows zones with spaces, while the item data, the
// comparisons and the signal use underscores.
tzedit::tzedit(const QString &network, const QString &country, const QString &zone, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::tzedit)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ui->label->setText(
        tr("Please select the time zone for '%1' (%2):")
            .arg(showNames::shown(network, showNames::lineLength), showNames::shown(country, showNames::lineLength)));
    // After the dialog has accepted and closed.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &tzedit::save);

    QFile table(QStringLiteral(":/tz/timezones"));
    table.open(QIODevice::ReadOnly);
    // Each entry keeps its zone beside the text, which is for reading only.
    for (const QString &entry : entries(table.readAll()))
        ui->comboBox->addItem(entry, entryZone(entry));
    networkName = network;
    // The zone arrives with spaces; underscores make it comparable with the item data, here and in
    // save().
    currentZone = QString(zone).replace(QLatin1Char(' '), QLatin1Char('_'));
    // A zone the table does not list leaves the choice to the user.
    int preselected = -1;
    for (int i = 0; i < ui->comboBox->count(); ++i) {
        if (ui->comboBox->itemData(i).toString().compare(currentZone, Qt::CaseInsensitive) == 0) {
            preselected = i;
            break;
        }
    }
    // Index -1 selects nothing, and save() then returns without a signal.
    ui->comboBox->setCurrentIndex(preselected);
    show();
}

tzedit::~tzedit()
{
    delete ui;
}

QString tzedit::displayForm(const QString &zone)
{
    return QString(zone).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QStringList tzedit::entries(const QByteArray &countryTable)
{
    QStringList list;
    for (const QByteArray &line : countryTable.split('\n')) {
        // Fields 0 and 2, the country code and the zone, make the entry; a blank line gives one
        // field and is skipped.
        const QStringList fields = QString::fromUtf8(line).trimmed().split(QLatin1Char(' '));
        if (fields.size() >= 3)
            list << fields.at(0) + QStringLiteral(" - ") + displayForm(fields.at(2));
    }
    // Plain character-code order: by country code, then zone.
    list.sort(Qt::CaseSensitive);
    return list;
}

QString tzedit::entryZone(const QString &entry)
{
    // "US - America/New York" becomes "US_-_America/New_York": the separator is at 2, so the zone
    // starts at 5. Text without a separator gives an empty zone, which save() ignores.
    const QString stored = QString(entry).replace(QLatin1Char(' '), QLatin1Char('_'));
    const qsizetype separator = stored.indexOf(QStringLiteral("_-_"));
    return separator < 0 ? QString() : stored.mid(separator + 3);
}

void tzedit::save()
{
    if (ui->comboBox->currentIndex() < 0)
        return;
    const QString zone = ui->comboBox->currentData().toString();
    if (zone.isEmpty() || zone == currentZone)
        return;
    emit changed(networkName, zone);
}
