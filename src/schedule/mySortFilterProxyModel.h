#pragma once

#include <QSortFilterProxyModel>

// Sorts the schedule: Airdate by its date value, every other column by its
// text, case-sensitively. Sorting is stable, so successive sorts stack.
class mySortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};
