// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

// "Network:" or "Show:" in the filter bar: a link that looks like plain label
// text and resets its filter when clicked, or reached by Tab and followed with Enter.
class filterQLabel : public QLabel
{
    Q_OBJECT

public:
    filterQLabel(const QString &caption, QWidget *parent = nullptr);

    // The link text for `caption`, coloured like a default label's text.
    static QString linkText(const QString &caption);

protected:
    // A link label has nothing to copy; no menu.
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Reached by Tab, the link itself takes the focus, so that it shows it
    // and Enter follows it.
    void focusInEvent(QFocusEvent *event) override;
};
