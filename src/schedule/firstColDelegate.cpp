// SPDX-License-Identifier: GPL-3.0-or-later
#include "firstColDelegate.h"

// Pads a copy of the option with two leading spaces for drawing and measuring alike; today's bar
// is painted last, over the finished cell, from the caller's own option without the padding.
void firstColDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem padded(option);
    initStyleOption(&padded, index);
    padded.text.prepend(QLatin1String("  "));
    drawCell(painter, padded, index);
    paintTodayBar(painter, option, index);
}

QSize firstColDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem padded(option);
    initStyleOption(&padded, index);
    padded.text.prepend(QLatin1String("  "));
    return cellSize(padded, index);
}
