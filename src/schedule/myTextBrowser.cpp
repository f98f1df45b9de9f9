// SPDX-License-Identifier: GPL-3.0-or-later
#include "myTextBrowser.h"

#include <QDesktopServices>
#include <QLineEdit>

myTextBrowser::myTextBrowser(QWidget *parent)
    : QTextBrowser(parent)
{
    setReadOnly(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAccessibleName(tr("Episode summary"));
    // Every link goes to the system's browser; the panel itself never navigates.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl &url) {
        if (opensInBrowser(url))
            QDesktopServices::openUrl(url);
    });
}

QVariant myTextBrowser::loadResource(int, const QUrl &)
{
    // Empty but not null: a null answer would make the document read a local
    // file by itself.
    return QVariant(QByteArray());
}

bool myTextBrowser::opensInBrowser(const QUrl &url)
{
    // A file or any other scheme would go to whatever program the system opens it with.
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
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
