// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QVector>

#include "schedule/episodeModel.h"

// Sorts the schedule: Airdate by its date value, Airtime by its times, No. by
// season and number, every other column by its text, case-sensitively. Sorting is stable, so successive sorts stack.
// With a find text it keeps only the rows that hold each of its words in
// their show, title, network or number, ignoring case and accents
// (findText::folded).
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

    // Keeps the rows that hold every word of `text`, each in one of the four
    // fields; a text without words keeps every row. The rows keep their
    // order: nothing is sorted again.
    void setFindText(const QString &text);
    const QString &findText() const { return typed; }
    // Folds the rows' texts now, ahead of the first key typed.
    void prepareFind() const;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    // -1, 0 or 1 as the source row `left` sorts before, with or after `right`
    // on `column`.
    int compareRows(int left, int right, int column) const;
    void forgetFolded();
    // Which lines hold the find text.
    void findLines() const;

    episodeModel *rows = nullptr;
    QString typed;
    // The find text's words, folded.
    QStringList words;
    // The show, title, network and number of every row, folded, in one text
    // (a line per row, a sort does not move them); built once per set of
    // rows, when a find first needs them.
    mutable QString foldedText;
    mutable QVector<qsizetype> lineStarts;
    // Per row as read, its line.
    mutable QVector<int> lineOfRow;
    mutable bool folded = false;
    // Per line, whether it holds every word of `foundFor`.
    mutable QVector<bool> found;
    mutable QStringList foundFor;
    QMetaObject::Connection resetFollowed;
};
