// SPDX-License-Identifier: GPL-3.0-or-later
#include "firstColDelegate.h"

#include <QApplication>
#include <QStyle>

void firstColDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem padded(option);
    initStyleOption(&padded, index);
    padded.text.prepend(QLatin1String("  "));
    drawItem(painter, padded);
    paintTodayBar(painter, option, index);
}

void firstColDelegate::drawItem(QPainter *painter, const QStyleOptionViewItem &option)
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, painter, widget);
}

QSize firstColDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem padded(option);
    initStyleOption(&padded, index);
    padded.text.prepend(QLatin1String("  "));
    return paddedSize(padded);
}

QSize firstColDelegate::paddedSize(const QStyleOptionViewItem &option)
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    return style->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), widget);
}
