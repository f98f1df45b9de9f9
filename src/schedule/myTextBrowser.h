#pragma once

#include <QSplitter>
#include <QTextBrowser>

// The summary of the selected episode, below the schedule. Links open in the
// system's browser, never inside the panel.
class myTextBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    explicit myTextBrowser(QWidget *parent = nullptr);
};

// Holds the schedule above the summary panel.
class splitterEpisodes : public QSplitter
{
    Q_OBJECT

public:
    explicit splitterEpisodes(QWidget *parent = nullptr);
};
