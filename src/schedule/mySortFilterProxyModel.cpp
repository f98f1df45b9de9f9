#include "mySortFilterProxyModel.h"

#include "schedule/episodeModel.h"

bool mySortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Read the rows directly: the schedule can hold tens of thousands of rows
    // and every sort key is re-applied on each refresh.
    const auto *rows = qobject_cast<const episodeModel *>(sourceModel());
    if (left.column() == episodeModel::airdateColumn) {
        if (rows)
            return rows->row(left.row()).date < rows->row(right.row()).date;
        return left.data(episodeModel::dateRole).toDate() < right.data(episodeModel::dateRole).toDate();
    }
    if (rows)
        return rows->text(left.row(), left.column()) < rows->text(right.row(), right.column());
    return left.data().toString() < right.data().toString();
}
