// SPDX-License-Identifier: GPL-3.0-or-later
#include "offsetedit.h"

#include <QPushButton>

#include "store/airTimes.h"
#include "text/showNames.h"
#include "ui_offsetedit.h"

// Turns a signed offset in minutes into hours, minutes and a direction, and back again. The
// controls are filled first and connected afterwards, each change then running check(), which
// decides whether OK can be pressed. OK leads to save(), which emits the new offset and stores
// nothing itself.
offsetedit::offsetedit(const QString &name, int minutes, QWidget *parent)
    : QDialog(parent)
    , showName(name)
    , ui(new Ui::offsetedit)
    , current(minutes)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ui->label->setText(tr("Move the air times of '%1' by:").arg(showNames::shown(name, showNames::lineLength)));
    showMinutes(minutes);
    for (QSpinBox *box : { ui->hours, ui->minutes })
        connect(box, &QSpinBox::valueChanged, this, &offsetedit::check);
    connect(ui->direction, &QComboBox::currentIndexChanged, this, &offsetedit::check);
    // Reset only sets the controls to zero; the opener hears of it once OK is pressed.
    connect(ui->buttonBox->button(QDialogButtonBox::Reset), &QPushButton::clicked, this, [this] { showMinutes(0); });
    // After the dialog has accepted and closed.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &offsetedit::save);
    // The first values were set before the connections existed, so the button and the limit note
    // are brought in line here.
    check();
    show();
}

offsetedit::~offsetedit()
{
    delete ui;
}

int offsetedit::chosenMinutes() const
{
    const int size = ui->hours->value() * 60 + ui->minutes->value();
    // The second entry means earlier: 1 hour 30 minutes there gives -90.
    return ui->direction->currentIndex() == 1 ? -size : size;
}

bool offsetedit::acceptable() const
{
    return airTimes::offsetAllowed(chosenMinutes());
}

void offsetedit::showMinutes(int minutes)
{
    // The sign goes to the direction alone, so -90 shows as 1, 30 and earlier.
    ui->hours->setValue(qAbs(minutes) / 60);
    ui->minutes->setValue(qAbs(minutes) % 60);
    ui->direction->setCurrentIndex(minutes < 0 ? 1 : 0);
}

void offsetedit::check()
{
    // Two days and a minute is refused, not cut down to what the user did not ask for.
    const bool allowed = acceptable();
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(allowed);
    ui->limit->setVisible(!allowed);
}

void offsetedit::save()
{
    const int minutes = chosenMinutes();
    if (!airTimes::offsetAllowed(minutes) || minutes == current)
        return;
    emit chosen(showName, minutes);
}
