// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>

namespace Ui {
class tzedit;
}

// Lets the user choose a network's time zone from the country table. A new
// zone is told to whoever opened the dialog, which stores it and fetches the
// network's shows again, so their air times are converted with it.
class tzedit : public QDialog
{
    Q_OBJECT

public:
    // `zone` in display form; shows itself.
    tzedit(const QString &network, const QString &country, const QString &zone, QWidget *parent);
    ~tzedit() override;

    // "America/New_York" -> "America/New York", as the menus and the list show it.
    static QString displayForm(const QString &zone);
    // Every line of a country table as "US - America/New York", sorted.
    static QStringList entries(const QByteArray &countryTable);
    // The stored zone an entry names: "US - America/New York" -> "America/New_York".
    static QString entryZone(const QString &entry);

    QString networkName;
    QString currentZone; // stored form

signals:
    // OK with a zone other than the network's: `zone` in stored form.
    void changed(const QString &network, const QString &zone);

public slots:
    void save();

private:
    Ui::tzedit *ui;
};
