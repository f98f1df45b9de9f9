// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class offsetedit;
}

// Lets the user move a show's air times by hours and minutes, later or
// earlier, at most two days either way. The offset chosen is told to whoever
// opened the dialog, which stores it and moves the show's rows.
class offsetedit : public QDialog
{
    Q_OBJECT

public:
    // `minutes`: the show's offset now. Shows itself.
    offsetedit(const QString &name, int minutes, QWidget *parent);
    ~offsetedit() override;

    // The offset the controls stand for, in minutes, later positive.
    int chosenMinutes() const;
    // Whether the controls stand for an offset the store takes.
    bool acceptable() const;

    QString showName;

signals:
    // OK with an offset other than the show's.
    void chosen(const QString &show, int minutes);

private:
    void showMinutes(int minutes);
    void check();
    void save();

    Ui::offsetedit *ui;
    int current = 0;
};
