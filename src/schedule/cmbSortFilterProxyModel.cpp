// SPDX-License-Identifier: GPL-3.0-or-later
#include "cmbSortFilterProxyModel.h"

bool cmbSortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // The label is the box's first row, whatever it reads in this language;
    // nothing sorts before it.
    if (right.row() == 0)
        return false;
    if (left.row() == 0)
        return true;
    return left.data().toString().toUpper() < right.data().toString().toUpper();
}
