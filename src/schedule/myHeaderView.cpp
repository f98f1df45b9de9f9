// SPDX-License-Identifier: GPL-3.0-or-later
#include "myHeaderView.h"

#include <QTreeView>

#include <cmath>

#include "store/settingsTable.h"

namespace {

// The least share a drag leaves to any other column, and the most it gives one.
const double smallestShare = 0.001;
const double largestShare = 0.999;
// How far from 1 the visible shares may add up before they are pulled back.
const double shareTolerance = 0.0001;

} // namespace

myHeaderView::myHeaderView(QTreeView *view)
    : QHeaderView(Qt::Horizontal, view)
    , view(view)
{
    setSectionsMovable(true);
    setStretchLastSection(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Until the saved sizes are read, the columns share the width as on a
    // first start.
    setColumnFractions(setting::defaults::columnSize);
    connect(this, &QHeaderView::sectionResized, this, &myHeaderView::resizeSlot);
}

double myHeaderView::columnFraction(int column)
{
    return columnFractions[column];
}

void myHeaderView::setColumnFraction(int column, double fraction)
{
    // "nan" and "inf" read from a hand-edited setting are no share of anything.
    columnFractions[column] = std::isfinite(fraction) ? fraction : 0;
}

void myHeaderView::setColumnFractions(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    for (int i = 0; i < parts.size(); ++i)
        setColumnFraction(i, parts[i].toDouble());
}

QString myHeaderView::columnSizesText()
{
    QStringList parts;
    for (int i = 0; i < count(); ++i)
        parts << QString::number(columnFraction(i), 'g', 15);
    return parts.join(QLatin1Char(','));
}

QString myHeaderView::columnOrderText() const
{
    QStringList parts;
    for (int i = 0; i < count(); ++i)
        parts << QString::number(visualIndex(i));
    return parts.join(QLatin1Char(','));
}

int myHeaderView::firstVisibleColumn() const
{
    int first = -1;
    for (int i = 0; i < count(); ++i) {
        if (view->isColumnHidden(i))
            continue;
        if (first == -1 || visualIndex(i) < visualIndex(first))
            first = i;
    }
    return first;
}

int myHeaderView::lastVisibleColumn() const
{
    int last = -1;
    for (int i = 0; i < count(); ++i) {
        if (view->isColumnHidden(i))
            continue;
        if (last == -1 || visualIndex(i) > visualIndex(last))
            last = i;
    }
    return last;
}

int myHeaderView::visibleColumnCount() const
{
    int visible = 0;
    for (int i = 0; i < count(); ++i) {
        if (!view->isColumnHidden(i))
            ++visible;
    }
    return visible;
}

int myHeaderView::viewportWidth() const
{
    return view->viewport()->width();
}

void myHeaderView::updateGeometries()
{
    // Resizing a section lays the header out again; one pass is enough.
    if (resizing) {
        QHeaderView::updateGeometries();
        return;
    }
    resizing = true;
    updateGeometry();
    const int width = viewportWidth();
    const int last = lastVisibleColumn();
    QMap<int, int> widths;
    int othersWidth = 0;
    for (int i = 0; i < count(); ++i) {
        if (i == last || view->isColumnHidden(i))
            continue;
        // A hand-edited share outside 0..1 gives no negative or oversized section.
        widths[i] = int(qBound(0.0, columnFraction(i), 1.0) * width);
        othersWidth += widths[i];
    }
    if (last != -1)
        widths[last] = qMax(0, width - othersWidth);
    for (auto it = widths.cbegin(); it != widths.cend(); ++it)
        resizeSection(it.key(), it.value());
    resizing = false;
    QHeaderView::updateGeometries();
}

void myHeaderView::resizeSlot(int logicalIndex, int oldSize, int newSize)
{
    Q_UNUSED(oldSize)
    if (resizing || !isVisible())
        return;
    const double width = viewportWidth();
    // A window with no width has no shares to speak of.
    if (width <= 0)
        return;
    const double oldShare = columnFraction(logicalIndex);
    const double newShare = qMin(1.0, 1.0 / (width / newSize));
    setColumnFraction(logicalIndex, newShare);

    double othersSum = 0;
    for (int i = 0; i < count(); ++i) {
        if (i != logicalIndex)
            othersSum += columnFraction(i);
    }
    // With no share left among the others there is nothing to take from or
    // give to in proportion.
    if (othersSum > 0 && newShare != oldShare) {
        const double change = qAbs(newShare - oldShare);
        for (int i = 0; i < count(); ++i) {
            if (i == logicalIndex)
                continue;
            const double share = columnFraction(i);
            if (newShare > oldShare)
                setColumnFraction(i, qMax(smallestShare, share - share * change / othersSum));
            else
                setColumnFraction(i, qMin(largestShare, share + share * change / othersSum));
        }
    }
    balanceFractions();
}

void myHeaderView::balanceFractions()
{
    const int visible = visibleColumnCount();
    if (visible == 0)
        return;
    double sum = 0;
    for (int i = 0; i < count(); ++i) {
        if (!view->isColumnHidden(i))
            sum += columnFraction(i);
    }
    const double diff = sum - 1.0;
    if (diff > -shareTolerance && diff < shareTolerance)
        return;
    for (int i = 0; i < count(); ++i)
        setColumnFraction(i, columnFraction(i) + (sum > 1 ? -diff : 1 - sum) / visible);

    // Taking an even part from every column can push a narrow one under the
    // smallest share; hold it there and take the rest from the wider ones.
    // Each round either ends or holds one more column, so this ends.
    for (int round = 0; round < count(); ++round) {
        double shortfall = 0;
        QList<int> wide;
        for (int i = 0; i < count(); ++i) {
            if (view->isColumnHidden(i))
                continue;
            if (columnFraction(i) < smallestShare) {
                shortfall += smallestShare - columnFraction(i);
                setColumnFraction(i, smallestShare);
            } else if (columnFraction(i) > smallestShare) {
                wide << i;
            }
        }
        if (shortfall == 0 || wide.isEmpty())
            return;
        for (int i : qAsConst(wide))
            setColumnFraction(i, columnFraction(i) - shortfall / wide.size());
    }
}
