// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

namespace Ui {
class about;
}

// Names the program and its version, what it does, its licence, whose guide
// data it shows and where it keeps the user's data.
class about : public QDialog
{
    Q_OBJECT

public:
    explicit about(QWidget *parent);
    ~about() override;

private:
    Ui::about *ui;
};
