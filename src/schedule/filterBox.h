// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <QFont>
#include <QPointer>

#include <optional>

class QStandardItemModel;
class cmbSortFilterProxyModel;

// The first entry of each filter box, which chooses no filter. Only a label,
// translated where it is shown: what a box filters on is its chosen() value,
// and the label sorts first by its place, so a network or a show named "All"
// is an entry like any other.
inline constexpr const char *allLabel = QT_TRANSLATE_NOOP("filterBox", "All");

// A filter box of the filter bar: the label "All" (no filter) first, then
// names sorted case-insensitively through a cmbSortFilterProxyModel.
class filterBox : public QComboBox
{
    Q_OBJECT

public:
    // `alignWith` is the widget whose least height the box takes, so the two line up.
    explicit filterBox(QWidget *alignWith, QWidget *parent = nullptr);

    // The name chosen, or no value at the label: no filter.
    std::optional<QString> chosen() const;
    // The index of the entry named `name` exactly, never the label's; -1 when
    // there is none.
    int entryIndex(const QString &name) const;

    // The names after "All", in their shown order.
    QStringList entries() const;
    // Makes the names after "All" those of `names`: entries that stay keep
    // their place, so a choice that is still there survives; the new ones go
    // in as one block after "All". The caller sorts.
    void showEntries(const QStringList &names);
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
