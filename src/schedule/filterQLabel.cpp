// SPDX-License-Identifier: GPL-3.0-or-later
#include "filterQLabel.h"

#include <QContextMenuEvent>

filterQLabel::filterQLabel(const QString &caption, QWidget *parent)
    : QLabel(linkText(caption), parent)
{
    setTextFormat(Qt::RichText);
}

QString filterQLabel::linkText(const QString &caption)
{
    const QLabel plain;
    const QPalette palette = plain.palette();
    const QString colour = palette.color(palette.currentColorGroup(), QPalette::Text).name();
    return QStringLiteral("<a href='#' style='text-decoration: none; color: %1'>%2</a>").arg(colour, caption);
}

void filterQLabel::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
}
