// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <QFont>
#include <QPointer>

class QStandardItemModel;
class cmbSortFilterProxyModel;

// A filter box of the filter bar: "All" (no filter) first, then names sorted
// case-insensitively through a cmbSortFilterProxyModel.
class filterBox : public QComboBox
{
    Q_OBJECT

public:
    // `alignWith` is the widget whose least height the box takes, so the two line up.
    explicit filterBox(QWidget *alignWith, QWidget *parent = nullptr);

    // The names after "All", in their shown order.
    QStringList entries() const;
    // Removes the first entry after "All" with each of `names`.
    void removeEntries(const QStringList &names);
    // Inserts `names` as one block right after "All".
    void insertEntries(const QStringList &names);
    void sortEntries();

    QSize minimumSizeHint() const override;

    cmbSortFilterProxyModel *sorter() const { return proxy; }

private:
    QPointer<QWidget> alignWith;
    // Layouts ask for the least size often; it changes only with the font.
    mutable QSize leastHint;
    mutable QFont leastFont;
    QStandardItemModel *list;
    cmbSortFilterProxyModel *proxy;
};

class comboBoxNetwork : public filterBox
{
    Q_OBJECT

public:
    using filterBox::filterBox;
};

class comboBoxShow : public filterBox
{
    Q_OBJECT

public:
    using filterBox::filterBox;
};
