#include "summaryPanel.h"

#include <QDesktopServices>

myTextBrowser::myTextBrowser(QWidget *parent)
    : QTextBrowser(parent)
{
    setReadOnly(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every link goes to the system's browser; the panel itself never navigates.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl &url) { QDesktopServices::openUrl(url); });
}

splitterEpisodes::splitterEpisodes(QWidget *parent)
    : QSplitter(Qt::Vertical, parent)
{
}
