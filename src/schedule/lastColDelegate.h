// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "schedule/cueDelegate.h"

// Paints a cell of the visually last column with two spaces after its text, so
// the text keeps clear of the view's right edge.
class lastColDelegate : public cueDelegate
{
    Q_OBJECT

public:
    using cueDelegate::cueDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The room the padded text needs, so a cut cell is told apart as in other columns.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
