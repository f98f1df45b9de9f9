// SPDX-License-Identifier: GPL-3.0-or-later
#include "cmbSortFilterProxyModel.h"

#include "schedule/filterBox.h"

bool cmbSortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Any casing of the label's text sorts first.
    static const QString allUpper = allLabel.toUpper();
    const QString leftText = left.data().toString().toUpper();
    const QString rightText = right.data().toString().toUpper();
    if (rightText == allUpper)
        return false;
    return leftText < rightText;
}
