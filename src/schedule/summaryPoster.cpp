// SPDX-License-Identifier: GPL-3.0-or-later
#include "summaryPoster.h"

#include <QLabel>
#include <QMutexLocker>
#include <QPainter>
#include <QResizeEvent>

#include "guide/posterStore.h"
#include "store/localStore.h"
#include "store/showTable.h"

namespace {

// Paints the poster, or the placeholder, as large as the room allows and no
// larger than it is held, at the top.
class posterPicture : public QWidget
{
public:
    explicit posterPicture(const summaryPoster &owner, QWidget *parent)
        : QWidget(parent)
        , owner(owner)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QImage &image = owner.poster();
        const QSize held = image.isNull() ? posterStore::shownSize() : image.size();
        // Each side is capped at the held size first, so a small poster is not enlarged. A 200x300
        // image in a 200x150 widget gives 100x150, and place then starts at x = (200 - 100) / 2 =
        // 50.
        const QSize fit = held.scaled(size().boundedTo(held), Qt::KeepAspectRatio);
        const QRect place(QPoint((width() - fit.width()) / 2, 0), fit);
        if (!image.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(place, image);
            return;
        }
        painter.fillRect(place, palette().color(QPalette::Button));
        painter.setPen(palette().color(QPalette::Mid));
        // A one-pixel outline is drawn a pixel past the rectangle's right and bottom edges, so it
        // is pulled in to stay within the filled area.
        painter.drawRect(place.adjusted(0, 0, -1, -1));
    }

private:
    // Read at paint time, so a changed poster needs only a repaint.
    const summaryPoster &owner;
};

} // namespace

summaryPoster::summaryPoster(QWidget *parent)
    : QWidget(parent)
    , picture(new posterPicture(*this, this))
    , creditLine(new QLabel(this))
{
    // TVmaze's images are theirs to credit, with a link, wherever they show.
    creditLine->setTextFormat(Qt::RichText);
    creditLine->setText(QStringLiteral("&copy; <a href=\"https://www.tvmaze.com/\">TVmaze</a>"));
    creditLine->setOpenExternalLinks(true);
    creditLine->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    creditLine->setAccessibleName(tr("Poster from TVmaze"));
    creditLine->setToolTip(tr("Poster from TVmaze"));
    QFont small = creditLine->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    creditLine->setFont(small);
    creditLine->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setFixedWidth(posterStore::shownSize().width());
    setPoster(QImage(), QString());
    hide();
}

void summaryPoster::follow(posterStore &posterFiles, localStore &storeFile)
{
    posters = &posterFiles;
    store = &storeFile;
    // The signal may come after another show was chosen: only the address now wanted counts, and
    // only while a show is named.
    connect(posters, &posterStore::posterReady, this, [this](const QString &ready) {
        if (ready == address && !shownName.isEmpty())
            setPoster(posters->poster(address), shownName);
    });
}

void summaryPoster::showFor(const QString &name)
{
    if (name.isEmpty() || !posters) {
        address.clear();
        setPoster(QImage(), QString());
        hide();
        return;
    }
    {
        // The lock covers the address look-up alone and is released before the poster store is
        // asked.
        QMutexLocker lock(&store->dbLock);
        address = showTable::showImage(store->database(), name);
    }
    // A null image here leaves the placeholder standing until posterReady names this address.
    setPoster(posters->poster(address), name);
    show();
}

void summaryPoster::setPoster(const QImage &poster, const QString &name)
{
    image = poster;
    shownName = name;
    // Set ahead of placeParts(), which reserves height for the credit only if it is visible.
    creditLine->setVisible(!image.isNull());
    picture->setAccessibleName(image.isNull() ? tr("No poster") : tr("Poster of %1").arg(name));
    placeParts();
    // Asked for explicitly, since a new image of the same size leaves the geometry unchanged.
    picture->update();
}

void summaryPoster::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeParts();
}

void summaryPoster::placeParts()
{
    // The credit goes right under the picture, however tall the panel is.
    const int top = 2;
    // Asked relative to this panel, as isVisible() would be false while the panel itself is
    // hidden.
    const int creditHeight = creditLine->isVisibleTo(this) ? creditLine->sizeHint().height() : 0;
    const QSize held = image.isNull() ? posterStore::shownSize() : image.size();
    // With height 200 and a credit of 15, 200 - 2 - 15 - 1 leaves 182; a 200x300 poster in a panel
    // 200 wide becomes 121x182, and the credit starts at 185. A very low panel gives 0, not a
    // negative height.
    const QSize room(width(), qMax(0, height() - top - creditHeight - 1));
    const QSize fit = held.scaled(room.boundedTo(held), Qt::KeepAspectRatio);
    picture->setGeometry(0, top, width(), fit.height());
    creditLine->setGeometry(0, top + fit.height() + 1, width(), creditHeight);
}

QSize summaryPoster::sizeHint() const
{
    // The panel's own height rules; the poster takes what it is given.
    return QSize(posterStore::shownSize().width(), 0);
}

QSize summaryPoster::minimumSizeHint() const
{
    // Zero height lets the panel shrink without the poster holding it open.
    return QSize(posterStore::shownSize().width(), 0);
}
