// SPDX-License-Identifier: GPL-3.0-or-later
#include "mySortFilterProxyModel.h"

#include "schedule/episodeModel.h"
#include "text/findText.h"

namespace {

// Between the folded fields of a row: no folded find text holds it, so no
// match runs from one field into the next.
constexpr QChar fieldBreak = QLatin1Char('\n');

} // namespace

void mySortFilterProxyModel::setSourceModel(QAbstractItemModel *model)
{
    disconnect(resetFollowed);
    // Read the rows directly: the schedule can hold tens of thousands of rows.
    rows = qobject_cast<episodeModel *>(model);
    // New rows are folded again, once, when a find needs them. Before the
    // proxy's own handling of the reset, which filters them.
    if (model) {
        resetFollowed = connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            folded = false;
            foldedRows.clear();
        });
    }
    folded = false;
    foldedRows.clear();
    QSortFilterProxyModel::setSourceModel(model);
}

void mySortFilterProxyModel::setFindText(const QString &text)
{
    QString wanted = findText::folded(text);
    wanted.remove(fieldBreak);
    typed = text;
    if (wanted == needle)
        return;
    needle = std::move(wanted);
    // A layout change rather than rows removed and inserted range by range:
    // one pass over the rows, however scattered the matches.
    invalidate();
}

void mySortFilterProxyModel::foldRows() const
{
    folded = true;
    const int count = rows->rowCount();
    foldedRows.resize(count);
    for (int r = 0; r < count; ++r) {
        const scheduleRow &row = rows->row(r);
        QString &line = foldedRows[rows->readPlace(r)];
        line = findText::folded(row.show);
        for (const QString *field : { &row.title, &row.network, &row.number }) {
            line += fieldBreak;
            line += findText::folded(*field);
        }
    }
}

bool mySortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (needle.isEmpty())
        return true;
    if (rows) {
        if (!folded)
            foldRows();
        return foldedRows[rows->readPlace(sourceRow)].contains(needle);
    }
    for (int column : { episodeModel::showColumn, episodeModel::titleColumn, episodeModel::networkColumn,
             episodeModel::numberColumn }) {
        const QString text = sourceModel()->index(sourceRow, column, sourceParent).data().toString();
        if (findText::folded(text).contains(needle))
            return true;
    }
    return false;
}

int mySortFilterProxyModel::compareRows(int left, int right, int column) const
{
    if (column == episodeModel::airdateColumn) {
        const QDate &a = rows->row(left).date;
        const QDate &b = rows->row(right).date;
        return a < b ? -1 : (b < a ? 1 : 0);
    }
    if (column == episodeModel::airtimeColumn) {
        const qint64 a = rows->row(left).airtimeOrder;
        const qint64 b = rows->row(right).airtimeOrder;
        return a < b ? -1 : (b < a ? 1 : 0);
    }
    const int order = episodeModel::compareTexts(column, rows->text(left, column), rows->text(right, column));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool mySortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (rows)
        return compareRows(left.row(), right.row(), left.column()) < 0;
    if (left.column() == episodeModel::airdateColumn)
        return left.data(episodeModel::dateRole).toDate() < right.data(episodeModel::dateRole).toDate();
    if (left.column() == episodeModel::airtimeColumn)
        return left.data(episodeModel::timeRole).toLongLong() < right.data(episodeModel::timeRole).toLongLong();
    return episodeModel::compareTexts(left.column(), left.data().toString(), right.data().toString()) < 0;
}

void mySortFilterProxyModel::sortByKeys(const QList<sortKey> &keys)
{
    if (keys.isEmpty())
        return;
    if (!rows) {
        for (const sortKey &key : keys)
            sort(key.column, key.order);
        return;
    }
    QList<sortKey> byWeight;
    for (auto it = keys.crbegin(); it != keys.crend(); ++it)
        byWeight << *it;
    // One stable sort on whole-number keys in the model itself; this proxy's
    // own sort stays off, so a reset of the rows is not sorted twice.
    rows->sortRows(byWeight);
}

void mySortFilterProxyModel::sort(int column, Qt::SortOrder order)
{
    if (!rows || column < 0) {
        QSortFilterProxyModel::sort(column, order);
        return;
    }
    rows->sortRows({ { column, order } });
}
