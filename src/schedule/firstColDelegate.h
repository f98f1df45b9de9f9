// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "schedule/cueDelegate.h"

// Paints a cell of the visually first column with two spaces before its text,
// so the text keeps clear of the view's left edge, and today's bar in them.
class firstColDelegate : public cueDelegate
{
    Q_OBJECT

public:
    using cueDelegate::cueDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The room the padded text needs, so a cut cell is told apart as in other columns.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
