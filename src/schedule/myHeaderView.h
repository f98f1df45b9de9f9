// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHeaderView>
#include <QMap>

class QTreeView;

// The schedule's header. Column widths are shares of the viewport width, not
// pixels: the header sizes its sections from `columnFractions` whenever it lays
// itself out, and turns a user's drag back into shares.
class myHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit myHeaderView(QTreeView *view);

    double columnFraction(int column);
    void setColumnFraction(int column, double fraction);
    // Reads a column_size text ("0.16,0.16,..."): one share per logical column
    // in logical order; a part that is not a number reads as 0.
    void setColumnFractions(const QString &text);
    // The column_size and column_order texts over every section, hidden ones
    // included, as they are saved on close.
    QString columnSizesText();
    QString columnOrderText() const;

    int firstVisibleColumn() const;
    int lastVisibleColumn() const;
    int visibleColumnCount() const;

    // Sizes the visible sections to exactly the viewport width; the last
    // visible one takes the rounding remainder.
    void updateGeometries() override;

    QMap<int, double> columnFractions;
    bool resizing = false;

public slots:
    void resizeSlot(int logicalIndex, int oldSize, int newSize);

private:
    int viewportWidth() const;
    // Pulls the visible shares back to a sum of 1 after a drag, never leaving a
    // visible share below the smallest a drag allows.
    void balanceFractions();

    QTreeView *view;
};
