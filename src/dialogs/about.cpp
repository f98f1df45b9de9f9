// SPDX-License-Identifier: GPL-3.0-or-later
#include "about.h"

#include <QDir>

#include "store/localStore.h"
#include "ui_about.h"

about::about(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::about)
{
    ui->setupUi(this);
    // The version comes from the build, so it is written in one place only.
    ui->label_2->setText(ui->label_2->text().arg(QStringLiteral(KESTRO_VERSION)));
    // Selectable, so it can be copied into a file manager or a backup line.
    ui->dataFolder->setText(QDir::toNativeSeparators(localStore::folderPath()));
    ui->dataFolder->setAccessibleName(tr("Data folder"));
}

about::~about()
{
    delete ui;
}
