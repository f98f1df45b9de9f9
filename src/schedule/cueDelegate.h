// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPalette>
#include <QStyledItemDelegate>

// Paints a schedule cell with its row's cues (rowCues), each in a form of its
// own so that they combine: today's rows with a bar at the row's start and
// the date and time in bold; the next to air with a marker before the title,
// the one on now with the marker hollow; a watched row with a check mark
// there, and dimmed; an aired row softened, the others with the date and time
// in italics. Colours come from the view's palette; a selected row keeps the
// selection's own colours. A narrow cell keeps what the Show cell adds after
// the name whole and elides the name before it; Up Next's count to watch is
// drawn at the end of the Title cell.
class cueDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // How far the text of an aired or a watched row goes toward its background.
    static constexpr qreal airedSoftening = 0.3;
    static constexpr qreal watchedSoftening = 0.45;

    // The palette's selection colour as the marks show it, away from the
    // background enough to be seen (a contrast of 3 where it can be).
    static QColor accent(const QPalette &palette);
    // `text` taken the share `by` of the way toward `background`.
    static QColor softened(const QColor &text, const QColor &background, qreal by);
    // Draws today's bar along the left edge of the cell, for the row's first
    // column on screen.
    static void paintTodayBar(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);

    // What a cell draws in the room `option` (as initStyleOption made it,
    // with its rect) gives its text: the text, elided where it must be, and
    // Up Next's count to watch, none where it has no room.
    struct shownText
    {
        QString text;
        QString count;
    };
    static shownText fitted(const QStyleOptionViewItem &option, const QModelIndex &index);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    // Draws a cell whose option already holds its text, padded as its column wants.
    static void drawCell(QPainter *painter, QStyleOptionViewItem &option, const QModelIndex &index);
    // The size of such a cell, with room for the count to watch.
    static QSize cellSize(const QStyleOptionViewItem &option, const QModelIndex &index);

private:
    // `palette` with its text softened by `by` toward its background, made once.
    const QPalette &softPalette(const QPalette &palette, bool alternate, qreal by) const;

    struct styledFont
    {
        QFont font;
        QFontMetrics metrics { font };
        bool made = false;
    };
    // `font` made bold or italic, made once.
    const styledFont &fontFor(const QFont &font, bool bold, bool italic) const;

    mutable QHash<qint64, QPalette> softPalettes;
    mutable QFont plainFont;
    mutable styledFont styledFonts[4];
};
