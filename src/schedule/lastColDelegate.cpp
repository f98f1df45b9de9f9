// SPDX-License-Identifier: GPL-3.0-or-later
#include "lastColDelegate.h"

// Adds two trailing spaces to a copy of the option's text, when drawing and when measuring, so the
// size reported is that of the text really drawn.
void lastColDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem padded(option);
    initStyleOption(&padded, index);
    padded.text.append(QLatin1String("  "));
    drawCell(painter, padded, index);
}

QSize lastColDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem padded(option);
    initStyleOption(&padded, index);
    padded.text.append(QLatin1String("  "));
    return cellSize(padded, index);
}
