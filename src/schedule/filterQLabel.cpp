// SPDX-License-Identifier: GPL-3.0-or-later
#include "filterQLabel.h"

#include <QContextMenuEvent>
#include <QFocusEvent>

filterQLabel::filterQLabel(const QString &caption, QWidget *parent)
    : QLabel(linkText(caption), parent)
{
    setTextFormat(Qt::RichText);
    // Tab reaches the link and Enter follows it, as a click does; a click
    // leaves the focus where it was.
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setFocusPolicy(Qt::TabFocus);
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

void filterQLabel::focusInEvent(QFocusEvent *event)
{
    QLabel::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        QLabel::focusNextPrevChild(event->reason() == Qt::TabFocusReason);
}
