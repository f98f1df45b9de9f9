// SPDX-License-Identifier: GPL-3.0-or-later
#include "cueDelegate.h"

#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

#include "schedule/episodeModel.h"
#include "schedule/rowCues.h"

namespace {

// The room the marks of a row take, each `side` high.
QSize marksSize(bool next, bool watched, int side)
{
    const int count = int(next) + int(watched);
    return QSize(count * side + (count - 1) * (side / 4), side);
}

// The marks by the number, drawn rather than typed: every font has them then.
QPixmap marks(bool next, bool watched, int side, qreal ratio, const QColor &check, const QColor &marker)
{
    const int gap = side / 4;
    QPixmap pixmap(marksSize(next, watched, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    qreal x = 0;
    const qreal s = side;
    if (watched) {
        QPainterPath tick;
        tick.moveTo(x + 0.15 * s, 0.55 * s);
        tick.lineTo(x + 0.4 * s, 0.8 * s);
        tick.lineTo(x + 0.88 * s, 0.2 * s);
        painter.setPen(QPen(check, qMax(1.5, s / 7), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tick);
        x += s + gap;
    }
    if (next) {
        const QPointF triangle[] = { { x + 0.2 * s, 0.12 * s }, { x + 0.2 * s, 0.88 * s }, { x + 0.9 * s, 0.5 * s } };
        painter.setPen(Qt::NoPen);
        painter.setBrush(marker);
        painter.drawPolygon(triangle, 3);
    }
    return pixmap;
}

// The marks of a row in the view's colours, selected or not, made once per look.
QIcon marksIcon(bool next, bool watched, int side, qreal ratio, const QColor &text, const QPalette &palette)
{
    static QHash<QString, QIcon> made;
    const QColor marker = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor selected = palette.color(QPalette::Active, QPalette::HighlightedText);
    const QString key = QStringLiteral("%1%2 %3 %4 %5 %6 %7")
                            .arg(int(next))
                            .arg(int(watched))
                            .arg(side)
                            .arg(ratio)
                            .arg(text.rgba())
                            .arg(marker.rgba())
                            .arg(selected.rgba());
    auto found = made.constFind(key);
    if (found == made.constEnd()) {
        QIcon icon;
        icon.addPixmap(marks(next, watched, side, ratio, text, marker), QIcon::Normal);
        icon.addPixmap(marks(next, watched, side, ratio, selected, selected), QIcon::Selected);
        found = made.insert(key, icon);
    }
    return *found;
}

} // namespace

QColor cueDelegate::softened(const QColor &text, const QColor &background, qreal by)
{
    const auto mix = [by](int a, int b) { return qRound(a + (b - a) * by); };
    return QColor(mix(text.red(), background.red()), mix(text.green(), background.green()),
        mix(text.blue(), background.blue()), text.alpha());
}

void cueDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant given = index.data(episodeModel::cueRole);
    if (!given.isValid())
        return;
    const int cues = given.toInt();
    const bool selected = option->state & QStyle::State_Selected;
    if (!selected && (cues & (rowCues::aired | rowCues::watched))) {
        const qreal by = (cues & rowCues::watched) ? watchedSoftening : airedSoftening;
        const QPalette::ColorRole background
            = (option->features & QStyleOptionViewItem::Alternate) ? QPalette::AlternateBase : QPalette::Base;
        for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
            const QColor soft
                = softened(option->palette.color(group, QPalette::Text), option->palette.color(group, background), by);
            option->palette.setColor(group, QPalette::Text, soft);
        }
    }
    const int column = index.column();
    if (column == episodeModel::airdateColumn || column == episodeModel::airtimeColumn) {
        option->font.setBold(cues & rowCues::today);
        option->font.setItalic(!(cues & rowCues::aired));
        option->fontMetrics = QFontMetrics(option->font);
    }
    const bool next = cues & rowCues::nextToAir;
    const bool watched = cues & rowCues::watched;
    if (column == episodeModel::numberColumn && (next || watched)) {
        const int side = qMax(8, option->fontMetrics.height() * 4 / 5);
        const qreal ratio = option->widget ? option->widget->devicePixelRatioF() : 1.0;
        const QColor text = option->palette.color(QPalette::Active, QPalette::Text);
        option->icon = marksIcon(next, watched, side, ratio, text, option->palette);
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationPosition = QStyleOptionViewItem::Right;
        option->decorationAlignment = Qt::AlignCenter;
        option->decorationSize = marksSize(next, watched, side);
    }
}

void cueDelegate::paintTodayBar(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!(index.data(episodeModel::cueRole).toInt() & rowCues::today))
        return;
    const bool selected = option.state & QStyle::State_Selected;
    const QColor colour
        = option.palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Highlight);
    const int width = qMax(3, option.fontMetrics.height() / 6);
    painter->fillRect(QRect(option.rect.left(), option.rect.top(), width, option.rect.height()), colour);
}
