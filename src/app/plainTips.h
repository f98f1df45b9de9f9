// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// A screen reader hears a widget's tool tip as its description, and would read
// a rich tool tip's markup aloud: every widget whose tool tip is rich text is
// described by the tip's plain text instead. A description given on purpose
// stays. Installed on the application, it follows every tool tip as it changes.
class plainTips : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The text of `tip` as a screen reader should hear it; plain text as it is.
    static QString plainText(const QString &tip);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
