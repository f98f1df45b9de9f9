#pragma once

#include <QSortFilterProxyModel>

class kestro;

// Sorts a filter box's entries case-insensitively and keeps "All" at the top:
// nothing sorts before it.
class cmbSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit cmbSortFilterProxyModel(kestro *mainWindow, QObject *parent = nullptr);

    kestro *mainWindow;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};
