#include "myTextBrowser.h"

#include <QDesktopServices>
#include <QLineEdit>

myTextBrowser::myTextBrowser(QWidget *parent)
    : QTextBrowser(parent)
{
    setReadOnly(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every link goes to the system's browser; the panel itself never navigates.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl &url) { QDesktopServices::openUrl(url); });
}

QSize myTextBrowser::sizeHint() const
{
    return QSize(0, 80);
}

QSize myTextBrowser::minimumSizeHint() const
{
    // One line of text, as tall as a default single-line field.
    return QSize(0, QLineEdit().sizeHint().height());
}
