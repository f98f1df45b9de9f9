// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>

// Keeps the window and every dialog within the screen's available area as
// they are shown: a window laid out for a larger screen, or a large scale
// factor, would otherwise open partly off the screen, its buttons out of reach.
class screenFit : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Where a window whose client area `wanted` (and frame `frame` around it)
    // goes on `available`: as large as it wants but no larger than the area
    // and no smaller than `minimum`; centred on the area when `centred` or
    // when it had to shrink, else kept where it is, moved only as far as the
    // area needs.
    static QRect fitted(
        const QRect &wanted, const QMargins &frame, const QSize &minimum, const QRect &available, bool centred);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
