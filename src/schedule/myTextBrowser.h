#pragma once

#include <QTextBrowser>

// The summary of the selected episode, below the schedule. Links open in the
// system's browser, never inside the panel.
class myTextBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    explicit myTextBrowser(QWidget *parent = nullptr);

    // Small by default: the schedule gets the room, the panel a few lines.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
