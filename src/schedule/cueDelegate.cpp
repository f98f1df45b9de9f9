// SPDX-License-Identifier: GPL-3.0-or-later
#include "cueDelegate.h"

#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

#include <cmath>

#include "schedule/episodeModel.h"
#include "schedule/rowCues.h"

namespace {

// The marker before the title: the next to air's filled, the one on now's hollow.
enum class marker
{
    none,
    next,
    onNow
};

// The room the marks of a row take, each `side` high.
QSize marksSize(marker shown, bool watched, int side)
{
    // Needs at least one mark, which initStyleOption checks before it asks: with none, the width
    // would be minus a quarter of `side`. Both marks at side 16 take 2 * 16 + 4 = 36 by 16.
    const int count = int(shown != marker::none) + int(watched);
    return QSize(count * side + (count - 1) * (side / 4), side);
}

// The marks before the title, drawn rather than typed: every font has them then.
QPixmap marks(marker shown, bool watched, int side, qreal ratio, const QColor &check, const QColor &accent)
{
    const int gap = side / 4;
    // The pixmap holds device pixels while the painter below works in logical ones: 36 by 16 at a
    // ratio of 1.5 makes 54 by 24. Setting the ratio before the painter opens is what lets the
    // drawing ignore it.
    QPixmap pixmap(marksSize(shown, watched, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    qreal x = 0;
    const qreal s = side;
    // Side 16 gives a line of about 2.3; below 10.5 the floor of 1.5 takes over, so small marks do
    // not fade away.
    const qreal line = qMax(1.5, s / 7);
    if (watched) {
        QPainterPath tick;
        tick.moveTo(x + 0.15 * s, 0.55 * s);
        tick.lineTo(x + 0.4 * s, 0.8 * s);
        tick.lineTo(x + 0.88 * s, 0.2 * s);
        painter.setPen(QPen(check, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tick);
        // The marker follows the check mark, one square and a gap further on, as marksSize counted
        // them.
        x += s + gap;
    }
    if (shown != marker::none) {
        const QPointF triangle[] = { { x + 0.2 * s, 0.12 * s }, { x + 0.2 * s, 0.88 * s }, { x + 0.9 * s, 0.5 * s } };
        if (shown == marker::next) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent);
        } else {
            painter.setPen(QPen(accent, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawPolygon(triangle, 3);
    }
    return pixmap;
}

// The marks of a row in the view's colours, selected or not, made once per look.
QIcon marksIcon(marker shown, bool watched, int side, qreal ratio, const QColor &text, const QPalette &palette)
{
    // Kept as long as the program runs. The key has to name whatever changes the pixmaps, or a row
    // would get an icon drawn for another look.
    static QHash<QString, QIcon> made;
    const QColor accent = cueDelegate::accent(palette);
    const QColor selected = palette.color(QPalette::Active, QPalette::HighlightedText);
    const QString key = QStringLiteral("%1%2 %3 %4 %5 %6 %7")
                            .arg(int(shown))
                            .arg(int(watched))
                            .arg(side)
                            .arg(ratio)
                            .arg(text.rgba())
                            .arg(accent.rgba())
                            .arg(selected.rgba());
    auto found = made.constFind(key);
    if (found == made.constEnd()) {
        QIcon icon;
        icon.addPixmap(marks(shown, watched, side, ratio, text, accent), QIcon::Normal);
        // On a selected row both marks take the selection's text colour, since the accent comes
        // from the very colour the selection is filled with.
        icon.addPixmap(marks(shown, watched, side, ratio, selected, selected), QIcon::Selected);
        found = made.insert(key, icon);
    }
    return *found;
}

// The contrast of two colours as WCAG reckons it: 1 to 21.
qreal contrast(const QColor &a, const QColor &b)
{
    // The linear light of each channel, weighted by how bright the eye finds it. Black on white
    // gives (1 + 0.05) / (0 + 0.05) = 21, two equal colours give 1, and the order of the arguments
    // does not matter.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const qreal x = luminance(a);
    const qreal y = luminance(b);
    return (qMax(x, y) + 0.05) / (qMin(x, y) + 0.05);
}

} // namespace

QColor cueDelegate::accent(const QPalette &palette)
{
    // A dark palette's selection colour is often too dim to stand out as a
    // thin mark on its background: taken toward the text until it does.
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    QColor shown = highlight;
    // Each step mixes afresh from the highlight, so the steps are even tenths. The tenth is the
    // text colour itself, and is taken even if its contrast stays under 3.
    for (int step = 1; step <= 10 && contrast(shown, base) < 3; ++step)
        shown = softened(highlight, text, step / 10.0);
    return shown;
}

QColor cueDelegate::softened(const QColor &text, const QColor &background, qreal by)
{
    // Works per channel: from 0 toward 200 by 0.45 gives 90. The alpha stays that of the first
    // colour.
    const auto mix = [by](int a, int b) { return qRound(a + (b - a) * by); };
    return QColor(mix(text.red(), background.red()), mix(text.green(), background.green()),
        mix(text.blue(), background.blue()), text.alpha());
}

// The key has two low bits for the variant, so the four looks of one palette never share an entry.
// `by` is told apart only as watchedSoftening or not: a third strength would get the entry of
// airedSoftening. The result refers into the hash, which a later call may empty, so the caller
// copies it at once.
const QPalette &cueDelegate::softPalette(const QPalette &palette, bool alternate, qreal by) const
{
    // A palette of its own for every cell would be copied whole each time.
    const qint64 key = palette.cacheKey() * 4 + (alternate ? 2 : 0) + (by == watchedSoftening ? 1 : 0);
    auto found = softPalettes.constFind(key);
    if (found != softPalettes.constEnd())
        return *found;
    // Palettes that are no longer in use are not noticed one by one, so the hash is emptied when
    // it grows. Checked before the insertion, it holds 17 at most.
    if (softPalettes.size() > 16)
        softPalettes.clear();
    QPalette soft = palette;
    const QPalette::ColorRole background = alternate ? QPalette::AlternateBase : QPalette::Base;
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        soft.setColor(group, QPalette::Text,
            softened(palette.color(group, QPalette::Text), palette.color(group, background), by));
    }
    return *softPalettes.insert(key, soft);
}

const cueDelegate::styledFont &cueDelegate::fontFor(const QFont &font, bool bold, bool italic) const
{
    // Fonts and their metrics made anew for every cell cost more than the cues.
    if (!(font == plainFont)) {
        // Another base font makes all four variants stale. Only their flags are cleared here; each
        // is built again when a cell next asks for it.
        plainFont = font;
        for (styledFont &styled : styledFonts)
            styled.made = false;
    }
    // Bold counts 2 and italic 1: plain is 0, italic 1, bold 2, and both together 3.
    styledFont &styled = styledFonts[(bold ? 2 : 0) + (italic ? 1 : 0)];
    if (!styled.made) {
        styled.made = true;
        styled.font = font;
        styled.font.setBold(bold);
        styled.font.setItalic(italic);
        styled.metrics = QFontMetrics(styled.font);
    }
    return styled;
}

void cueDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // Has to come first: it fills in the text, font and palette from the model, which the steps
    // below then change.
    QStyledItemDelegate::initStyleOption(option, index);
    // A model without this role leaves the cell as the base class made it.
    const QVariant given = index.data(episodeModel::cueRole);
    if (!given.isValid())
        return;
    const int cues = given.toInt();
    const bool selected = option->state & QStyle::State_Selected;
    // The marks keep the palette's accent whatever softens the text.
    const QPalette unsoftened = option->palette;
    // Watched is asked first, so a row both aired and watched is softened by 0.45 and not by 0.3.
    // A selected row is left out because its text is drawn on the selection's colour, not on the
    // background the softening aims at.
    if (!selected && (cues & (rowCues::aired | rowCues::watched)))
        option->palette = softPalette(option->palette, option->features & QStyleOptionViewItem::Alternate,
            (cues & rowCues::watched) ? watchedSoftening : airedSoftening);
    const int column = index.column();
    // Up Next's count goes to the end of the Title cell, leaving the Show cell to the name.
    if (column == episodeModel::showColumn) {
        // The model's text "Name (3 to watch)" becomes "Name". The ending is checked before it is
        // cut, since a show that has ended reads "(ended)" there even when it has episodes
        // waiting.
        const int waiting = index.data(episodeModel::waitingRole).toInt();
        if (waiting > 0 && option->text.endsWith(episodeModel::waitingText(waiting)))
            option->text.chop(episodeModel::waitingText(waiting).size());
    }
    if (column == episodeModel::airdateColumn || column == episodeModel::airtimeColumn) {
        const bool bold = cues & rowCues::today;
        const bool italic = !(cues & rowCues::aired);
        if (bold || italic) {
            const styledFont &styled = fontFor(option->font, bold, italic);
            option->font = styled.font;
            // The metrics must change along with the font: the measuring in fitted and cellSize
            // goes by them, and would otherwise use the plain font's widths.
            option->fontMetrics = styled.metrics;
        }
    }
    // There is one marker at most: a row with both cues shows the one for next to air.
    const marker shown = (cues & rowCues::nextToAir) ? marker::next
        : (cues & rowCues::onNow)                    ? marker::onNow
                                                     : marker::none;
    const bool watched = cues & rowCues::watched;
    // Ahead of the title, which elides at its end: the number is never cut by them.
    if (column == episodeModel::titleColumn && (shown != marker::none || watched)) {
        // Four fifths of the line height: 20 gives 16, while 9 gives 7 and is raised to 8.
        const int side = qMax(8, option->fontMetrics.height() * 4 / 5);
        const qreal ratio = option->widget ? option->widget->devicePixelRatioF() : 1.0;
        // Read after the softening, so the check mark dims with the title while the marker keeps
        // the accent of the untouched palette.
        const QColor text = option->palette.color(QPalette::Active, QPalette::Text);
        option->icon = marksIcon(shown, watched, side, ratio, text, unsoftened);
        // Without this flag the style would neither draw the icon nor leave room for it, and
        // textRoom would not count it.
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationPosition = QStyleOptionViewItem::Left;
        option->decorationAlignment = Qt::AlignCenter;
        option->decorationSize = marksSize(shown, watched, side);
    }
}

void cueDelegate::paintTodayBar(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // A missing role reads as 0, so such a cell gets no bar. The column is not checked: the caller
    // picks the cell the bar belongs to.
    if (!(index.data(episodeModel::cueRole).toInt() & rowCues::today))
        return;
    const bool selected = option.state & QStyle::State_Selected;
    const QColor colour
        = selected ? option.palette.color(QPalette::Active, QPalette::HighlightedText) : accent(option.palette);
    // A sixth of the line height, 4 at 24; lower lines get 3.
    const int width = qMax(3, option.fontMetrics.height() / 6);
    painter->fillRect(QRect(option.rect.left(), option.rect.top(), width, option.rect.height()), colour);
}

namespace {

QStyle *styleOf(const QStyleOptionViewItem &option)
{
    // An option without a widget, as one made by hand may be, is measured and drawn with the
    // application's style.
    return option.widget ? option.widget->style() : QApplication::style();
}

int textMargin(const QStyleOptionViewItem &option)
{
    // The margin Qt's common style leaves at each side of an item's text, so that the count ends
    // where right-aligned text would.
    return styleOf(option)->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
}

// The width the style leaves a cell's text: the cell's, less what the style
// puts around the text (the style's own text rect is only as wide as the text).
int textRoom(const QStyleOptionViewItem &option)
{
    // The style's size covers the whole text and everything around it, the marks included. In a
    // cell 200 wide, a need of 130 for a text of 100 means 30 around it, which leaves 170. The
    // result can be negative in a very narrow cell.
    const QSize needs = styleOf(option)->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), option.widget);
    return option.rect.width() - (needs.width() - option.fontMetrics.horizontalAdvance(option.text));
}

// The padding a column put after the text.
QString trailingSpaces(const QString &text)
{
    qsizetype at = text.size();
    while (at > 0 && text.at(at - 1) == QLatin1Char(' '))
        --at;
    return text.mid(at);
}

int waitingOf(const QModelIndex &index)
{
    // Gives 0 outside the Title column, which the callers take as no count to draw.
    return index.column() == episodeModel::titleColumn ? index.data(episodeModel::waitingRole).toInt() : 0;
}

// The gap between a title and the count after it.
int countGap(const QFontMetrics &metrics)
{
    return metrics.horizontalAdvance(QStringLiteral("  "));
}

} // namespace

cueDelegate::shownText cueDelegate::fitted(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    shownText shown { option.text, QString() };
    const QFontMetrics &metrics = option.fontMetrics;
    int room = textRoom(option);
    const QString padding = trailingSpaces(option.text);
    // Collects the end of the text that must survive eliding: what the model adds after the plain
    // value, then the padding.
    QString whole = padding;
    const QString value = index.data(episodeModel::valueRole).toString();
    const QString display = index.data().toString();
    if (!value.isEmpty() && display.size() > value.size() && display.startsWith(value)) {
        // For "Name (ended)" with the value "Name" this is " (ended)". It is kept only if the
        // option's text still ends with it, because initStyleOption has already taken a waiting
        // count away.
        const QString suffix = display.mid(value.size());
        if (option.text.chopped(padding.size()).endsWith(suffix))
            whole.prepend(suffix);
    }
    const int waiting = waitingOf(index);
    if (waiting > 0) {
        const QString count = episodeModel::waitingCount(waiting);
        const int needs = metrics.horizontalAdvance(count) + countGap(metrics);
        // The count goes in as soon as it fits beside the padding, even if the title must then be
        // elided. With a room of 170, a count of 60 and a gap of 8, the title is left 102.
        if (needs <= room - metrics.horizontalAdvance(padding)) {
            shown.count = count;
            room -= needs;
        }
    }
    if (metrics.horizontalAdvance(option.text) <= room)
        return shown;
    // Cut a pixel short of the room: the style's own measure may round up.
    --room;
    if (whole.isEmpty()) {
        shown.text = metrics.elidedText(option.text, option.textElideMode, room);
        return shown;
    }
    const QString name = option.text.chopped(whole.size());
    // The kept end takes its width first and the name gets the rest: 99 less 40 leaves 59. The end
    // itself is never shortened, even where it is wider than the room.
    shown.text = metrics.elidedText(name, Qt::ElideRight, qMax(0, room - metrics.horizontalAdvance(whole))) + whole;
    return shown;
}

void cueDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view's option is const, and both initStyleOption and drawCell change the one they are
    // given.
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    drawCell(painter, cell, index);
}

QSize cueDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A size the model gives outright wins over measuring, as it does in the base class.
    const QVariant given = index.data(Qt::SizeHintRole);
    if (given.isValid())
        return given.toSize();
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    return cellSize(cell, index);
}

void cueDelegate::drawCell(QPainter *painter, QStyleOptionViewItem &option, const QModelIndex &index)
{
    QStyle *style = styleOf(option);
    // Only the cells that keep a part whole are measured here; the style elides the others.
    const int waiting = waitingOf(index);
    if (waiting == 0 && index.column() != episodeModel::showColumn) {
        style->drawControl(QStyle::CE_ItemViewItem, &option, painter, option.widget);
        return;
    }
    const shownText shown = fitted(option, index);
    const QString padding = trailingSpaces(option.text);
    // From here on the option holds the elided text, so whatever needs the full one has to be
    // worked out before.
    option.text = shown.text;
    style->drawControl(QStyle::CE_ItemViewItem, &option, painter, option.widget);
    if (shown.count.isEmpty())
        return;
    // The count is aligned to the right in the width that fitted took from the title, so the two
    // do not overlap.
    const QRect room
        = option.rect.adjusted(0, 0, -(textMargin(option) + option.fontMetrics.horizontalAdvance(padding)), 0);
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette &palette = option.palette;
    // Softened toward the background it is drawn on, which differs for a selected and an alternate
    // row. In a row that initStyleOption has softened by 0.3 already, the count ends up 0.3 + 0.7
    // * 0.3 = 0.51 of the way.
    const QColor colour = selected
        ? softened(palette.color(QPalette::Active, QPalette::HighlightedText),
            palette.color(QPalette::Active, QPalette::Highlight), airedSoftening)
        : softened(palette.color(QPalette::Active, QPalette::Text),
            palette.color(QPalette::Active,
                (option.features & QStyleOptionViewItem::Alternate) ? QPalette::AlternateBase : QPalette::Base),
            airedSoftening);
    // The view goes on using this painter for other cells, so its font and pen are put back.
    painter->save();
    painter->setFont(option.font);
    painter->setPen(colour);
    painter->drawText(room, int(Qt::AlignRight | Qt::AlignVCenter) | Qt::TextSingleLine, shown.count);
    painter->restore();
}

QSize cueDelegate::cellSize(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    QSize size = styleOf(option)->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), option.widget);
    const int waiting = waitingOf(index);
    if (waiting > 0) {
        // The same sum that fitted sets aside, so a cell as wide as its hint shows both the title
        // and the count in full.
        size.rwidth()
            += option.fontMetrics.horizontalAdvance(episodeModel::waitingCount(waiting)) + countGap(option.fontMetrics);
    }
    return size;
}
