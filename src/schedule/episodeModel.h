#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QVector>

#include "schedule/scheduleRows.h"

// The schedule's source model. A plain table of rows, rebuilt whole on every
// refresh: it starts with six columns and has seven (the hidden summary) once a
// row was added, and keeps the air date of column 4 under dateRole.
class episodeModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum
    {
        dateRole = Qt::UserRole + 1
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

    void clear();
    // Replaces every row in one reset.
    void setRows(QVector<episodeRow> rows);
    const episodeRow &row(int r) const { return rows[r]; }
    // The display text of a cell, without going through QVariant.
    const QString &text(int row, int column) const;

private:
    QVector<episodeRow> rows;
    bool widened = false;
};
