#include "cmbSortFilterProxyModel.h"

cmbSortFilterProxyModel::cmbSortFilterProxyModel(kestro *mainWindow, QObject *parent)
    : QSortFilterProxyModel(parent)
    , mainWindow(mainWindow)
{
}

bool cmbSortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QString leftText = left.data().toString().toUpper();
    const QString rightText = right.data().toString().toUpper();
    if (rightText == QLatin1String("ALL"))
        return false;
    return leftText < rightText;
}
