// SPDX-License-Identifier: GPL-3.0-or-later
#include "plainTips.h"

#include <QEvent>
#include <QTextDocument>
#include <QWidget>

namespace {

// What this filter gave as the description, to tell it from one given on purpose.
const char givenProperty[] = "plainTipsDescription";

} // namespace

QString plainTips::plainText(const QString &tip)
{
    // Qt shows a tool tip as rich text exactly when it might be.
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

bool plainTips::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTipChange && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        const QString given = widget->property(givenProperty).toString();
        if (widget->accessibleDescription().isEmpty() || widget->accessibleDescription() == given) {
            // A plain tip is the description Qt gives by itself.
            const QString tip = widget->toolTip();
            const QString plain = Qt::mightBeRichText(tip) ? plainText(tip) : QString();
            widget->setAccessibleDescription(plain);
            widget->setProperty(givenProperty, plain);
        }
    }
    return QObject::eventFilter(watched, event);
}
