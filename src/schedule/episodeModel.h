// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QDateTime>
#include <QVector>

#include "schedule/rowCues.h"
#include "schedule/scheduleRows.h"

// One key of a sort: a column and its direction.
struct episodeSortKey
{
    int column;
    Qt::SortOrder order;
};

// The schedule's source model. A plain table of rows, rebuilt whole on every
// refresh: it starts with six columns and has seven (the hidden summary) once a
// row was added, and keeps the air date of column 4 under dateRole, the air
// time's order of column 5 under timeRole and the row's watched mark on every
// cell under watchedRole. No. sorts by season and number.
class episodeModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum
    {
        dateRole = Qt::UserRole + 1,
        // Where an Airtime cell sorts (scheduleRows::airtimeOrder).
        timeRole,
        // The cell's value as stored, where the display adds to it: the
        // Show cell of an ended show says so after the name, and in Up Next
        // how many of the show's episodes are left to watch.
        valueRole,
        // Whether the user marked the row's episode watched, on every cell.
        watchedRole,
        // The row's rowCues, in every column: what the painter shows.
        cueRole,
        // Up Next: how many of the row's show are left to watch, on every
        // cell; the painter puts it where it has room.
        waitingRole
    };
    enum column
    {
        networkColumn = 0,
        showColumn,
        numberColumn,
        titleColumn,
        airdateColumn,
        airtimeColumn,
        summaryColumn
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // What the Show cell of an Up Next row adds after the name.
    static QString waitingText(int waiting);
    // The same count on its own, as the painter shows it.
    static QString waitingCount(int waiting);
    // The same as a sentence about the show `show`, for its summary.
    static QString waitingLine(const QString &show, int waiting);

    void clear();
    // Replaces every row in one reset.
    void setRows(QVector<scheduleRow> rows);
    // The same, the new rows sorted by `keysByWeight` (see sortRows) within
    // the reset; `given` are their keys as worked out by the read, and put
    // the rows in the order of the statement first where it says so. A
    // valid `readAt` is the moment they were read at (see setNow).
    void setRows(QVector<scheduleRow> rows, const QList<episodeSortKey> &keysByWeight, rowKeys given = {},
        const QDateTime &readAt = QDateTime());
    // The moment the rows' cues are worked out at, on the rows' clock:
    // the read's, then each minute's. Rows whose cues it changes are
    // announced (dataChanged), no others; the rows are not read again.
    void setNow(const QDateTime &now);
    const QDateTime &now() const { return clockNow; }
    // What a screen reader is told of a row with `cues`.
    static QString cueWords(int cues);
    const scheduleRow &row(int r) const { return rows[shown[r]]; }
    // Where row `r` stands among the rows as they were read: a sort does not
    // change it, the next setRows does.
    int readPlace(int r) const { return shown[r]; }
    // The display text of a cell, without going through QVariant.
    const QString &text(int row, int column) const;
    // <0, 0 or >0 as text `a` of `column` sorts before, with or after `b`:
    // No. by season and number, other texts by their characters.
    static int compareTexts(int column, const QString &a, const QString &b);

    // Puts the rows in the order of `keysByWeight` (the deciding key first),
    // stably: rows equal on every key keep their order. Persistent indexes
    // follow their rows. The first key is also applied to the rows of every
    // later setRows, as a sorting proxy does when its source is reset.
    void sortRows(const QList<episodeSortKey> &keysByWeight);

private:
    // The new order of the rows as old row numbers; rows equal on every key
    // go by `lastKey` where given, then keep their order.
    QVector<int> sortedOrder(const QList<episodeSortKey> &keysByWeight, const QVector<qint64> *lastKey = nullptr);
    static bool validKeys(const QList<episodeSortKey> &keys);
    static const QString &cell(const scheduleRow &row, int column);
    // Whole-number ranks of a column, in the column's sort order; empty when
    // the column has too many different texts to be worth it.
    const QVector<qint64> &columnKeys(int column);
    void reorder(const QVector<int> &order);

    // The rows as they were read; a sort only changes `shown`, the place in
    // `rows` of each row of the model.
    QVector<scheduleRow> rows;
    QVector<int> shown;
    bool widened = false;
    // Per column, the rank of each row's value among the column's different
    // values, built when a sort first needs them (or given with the rows), in
    // the order of `rows`.
    QVector<qint64> keys[summaryColumn];
    qint64 rankCount[summaryColumn] = {};
    bool keysBuilt[summaryColumn] = {};
    episodeSortKey resortKey { -1, Qt::AscendingOrder };
    QDateTime clockNow;
    rowCues::cueClock cueClock;
};
