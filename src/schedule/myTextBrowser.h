// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTextBrowser>

// The summary of the selected episode, below the schedule. Links open in the
// system's browser, never inside the panel, and only web links open at all; the
// panel loads nothing it was not given (no file, no remote image).
class myTextBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    explicit myTextBrowser(QWidget *parent = nullptr);

    // Small by default: the schedule gets the room, the panel a few lines.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QVariant loadResource(int type, const QUrl &name) override;

    // Whether a link of the panel may go to the system's browser.
    static bool opensInBrowser(const QUrl &url);
};
