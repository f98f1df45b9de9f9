// SPDX-License-Identifier: GPL-3.0-or-later
#include "cmbSortFilterProxyModel.h"

#include "schedule/scheduleRows.h"

bool cmbSortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Any casing of the "All" entry's text sorts first.
    static const QString allUpper = allEntries.toUpper();
    const QString leftText = left.data().toString().toUpper();
    const QString rightText = right.data().toString().toUpper();
    if (rightText == allUpper)
        return false;
    return leftText < rightText;
}
