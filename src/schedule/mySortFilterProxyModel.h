// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QSortFilterProxyModel>

#include "schedule/episodeModel.h"

// Sorts the schedule: Airdate by its date value, Airtime by its times, No. by
// season and number, every other column by its text, case-sensitively. Sorting is stable, so successive sorts stack.
class mySortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    using sortKey = episodeSortKey;

    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setSourceModel(QAbstractItemModel *model) override;

    // Sorts by every key at once, in the order successive stable sorts by
    // `keys` (first to last) would leave the rows: the last key decides first,
    // ties go to the one before it, and so on, and rows equal on every key keep
    // their order. One pass instead of one per key, for large schedules.
    void sortByKeys(const QList<sortKey> &keys);
    // On the schedule's own model the rows are sorted there and this proxy
    // passes them through in that order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    // -1, 0 or 1 as the source row `left` sorts before, with or after `right`
    // on `column`.
    int compareRows(int left, int right, int column) const;

    episodeModel *rows = nullptr;
};
