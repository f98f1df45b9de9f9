// SPDX-License-Identifier: GPL-3.0-or-later
#include "appIcon.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIconEngine>

#include <utility>

namespace {

// The pictures are read the first time one is asked for: a start that shows
// no icon (no tray, the window hidden) decodes none of them.
class hicolorEngine : public QIconEngine
{
public:
    using files = QList<std::pair<QSize, QString>>;
    // Takes only sizes and paths; no picture is opened here.
    explicit hicolorEngine(files sized)
        : sized(std::move(sized))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        pictures().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return pictures().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return pictures().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return pictures().actualSize(size, mode, state);
    }
    // Answered from the list alone, so asking for the sizes decodes nothing.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const auto &file : sized)
            sizes << file.first;
        return sizes;
    }
    bool isNull() override { return sized.isEmpty(); }
    QString key() const override { return QStringLiteral("hicolorEngine"); }
    // The copy gets the list but not the pictures read so far; it reads its own when first asked
    // for one.
    QIconEngine *clone() const override { return new hicolorEngine(sized); }

private:
    const QIcon &pictures()
    {
        // `read` stops being null once a picture has been added, so later calls skip the loop. An
        // empty list leaves it null, and there is then nothing to add.
        if (read.isNull()) {
            for (const auto &[size, file] : std::as_const(sized))
                read.addFile(file, size);
        }
        return read;
    }

    const files sized;
    QIcon read;
};

} // namespace

QIcon applicationIcon()
{
    hicolorEngine::files sized;
    // The resources hold the same hicolor folders that are installed, named
    // by their size ("48x48").
    QDirIterator sizes(QStringLiteral(":/icons/hicolor"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (sizes.hasNext()) {
        const QString folder = sizes.next();
        const QString file = folder + QStringLiteral("/apps/" KESTRO_APP_ID ".png");
        const QStringList sides = QFileInfo(folder).fileName().split(QLatin1Char('x'));
        // "48x48" splits into two parts and gives 48. A folder name with another number of parts,
        // or whose first part is not a number, gives 0 and is passed over below.
        const int side = sides.size() == 2 ? sides.first().toInt() : 0;
        if (side > 0 && QFile::exists(file))
            sized.append({ QSize(side, side), file });
    }
    // The icon takes ownership of the engine. If no folder held a picture, the list is empty and
    // isNull() tells so.
    return QIcon(new hicolorEngine(sized));
}
