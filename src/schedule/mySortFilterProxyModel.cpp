#include "mySortFilterProxyModel.h"

#include "schedule/episodeModel.h"

void mySortFilterProxyModel::setSourceModel(QAbstractItemModel *model)
{
    // Read the rows directly: the schedule can hold tens of thousands of rows.
    rows = qobject_cast<const episodeModel *>(model);
    QSortFilterProxyModel::setSourceModel(model);
}

int mySortFilterProxyModel::compareRows(int left, int right, int column) const
{
    if (column == episodeModel::airdateColumn) {
        const QDate &a = rows->row(left).date;
        const QDate &b = rows->row(right).date;
        return a < b ? -1 : (b < a ? 1 : 0);
    }
    const int order = QString::compare(rows->text(left, column), rows->text(right, column), Qt::CaseSensitive);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool mySortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (!keysByWeight.isEmpty() && rows) {
        // The proxy asks right < left for a descending sort; the composite
        // order already holds every key's direction, so undo that swap.
        const bool swapped = keysByWeight.first().order == Qt::DescendingOrder;
        const int a = swapped ? right.row() : left.row();
        const int b = swapped ? left.row() : right.row();
        for (const sortKey &key : keysByWeight) {
            const int order = compareRows(a, b, key.column);
            if (order != 0)
                return key.order == Qt::AscendingOrder ? order < 0 : order > 0;
        }
        return false;
    }
    if (rows)
        return compareRows(left.row(), right.row(), left.column()) < 0;
    if (left.column() == episodeModel::airdateColumn)
        return left.data(episodeModel::dateRole).toDate() < right.data(episodeModel::dateRole).toDate();
    return left.data().toString() < right.data().toString();
}

void mySortFilterProxyModel::sortByKeys(const QList<sortKey> &keys)
{
    if (keys.isEmpty())
        return;
    if (!rows) {
        for (const sortKey &key : keys)
            sort(key.column, key.order);
        return;
    }
    keysByWeight.clear();
    for (auto it = keys.crbegin(); it != keys.crend(); ++it)
        keysByWeight << *it;
    sort(keysByWeight.first().column, keysByWeight.first().order);
    keysByWeight.clear();
}
