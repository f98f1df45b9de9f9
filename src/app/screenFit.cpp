// SPDX-License-Identifier: GPL-3.0-or-later
#include "screenFit.h"

#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWindow>

QRect screenFit::fitted(
    const QRect &wanted, const QMargins &frame, const QSize &minimum, const QRect &available, bool centred)
{
    const QRect inside = available.marginsRemoved(frame);
    const QSize size = wanted.size().boundedTo(inside.size()).expandedTo(minimum);
    // A window that had to shrink is centred whatever it was over.
    if (centred || size != wanted.size())
        return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, inside);
    QRect placed(wanted.topLeft(), size);
    // Right and bottom first, so a window larger than the area keeps its
    // top left corner, with the title bar and the first buttons, in reach.
    if (placed.right() > inside.right())
        placed.moveRight(inside.right());
    if (placed.bottom() > inside.bottom())
        placed.moveBottom(inside.bottom());
    if (placed.left() < inside.left())
        placed.moveLeft(inside.left());
    if (placed.top() < inside.top())
        placed.moveTop(inside.top());
    return placed;
}

namespace {

// Puts all but the last item (the buttons) of a dialog's box layout into a
// scroll area, so a dialog taller than the screen keeps its buttons in reach.
void scrollContents(QDialog *dialog)
{
    auto *box = qobject_cast<QBoxLayout *>(dialog->layout());
    if (!box || box->count() < 2 || dialog->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto *content = new QWidget;
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    while (box->count() > 1) {
        QLayoutItem *item = box->takeAt(0);
        if (QWidget *widget = item->widget()) {
            delete item;
            inner->addWidget(widget);
        } else if (QLayout *layout = item->layout()) {
            inner->addLayout(layout);
        } else {
            inner->addItem(item);
        }
    }
    auto *scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    box->insertWidget(0, scroll, 1);
    box->activate();
}

} // namespace

bool screenFit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    const bool mainWindow = qobject_cast<QMainWindow *>(widget) != nullptr;
    if (!widget->isWindow() || !(mainWindow || qobject_cast<QDialog *>(widget)))
        return false;
    const QScreen *screen = widget->screen();
    if (!screen)
        return false;
    const QRect available = screen->availableGeometry();
    // The frame is known once the window system made the window; where it is
    // not yet, the client area alone is fitted.
    const QMargins frame = widget->windowHandle() ? widget->windowHandle()->frameMargins() : QMargins();
    if (available.contains(widget->geometry().marginsAdded(frame)))
        return false;
    const QSize room = available.marginsRemoved(frame).size();
    if (!mainWindow && (widget->minimumHeight() > room.height() || widget->minimumWidth() > room.width()))
        scrollContents(static_cast<QDialog *>(widget));
    widget->setGeometry(fitted(widget->geometry(), frame, widget->minimumSize(), available, mainWindow));
    return false;
}
