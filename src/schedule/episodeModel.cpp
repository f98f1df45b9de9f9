#include "episodeModel.h"

int episodeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows.size());
}

int episodeModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return widened ? 7 : 6;
}

const QString &episodeModel::text(int r, int column) const
{
    const episodeRow &e = rows[r];
    switch (column) {
    case networkColumn:
        return e.network;
    case showColumn:
        return e.show;
    case numberColumn:
        return e.number;
    case titleColumn:
        return e.title;
    case airdateColumn:
        return e.airdate;
    case airtimeColumn:
        return e.airtime;
    default:
        return e.summary;
    }
}

QVariant episodeModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return text(index.row(), index.column());
    if (role == dateRole && index.column() == airdateColumn)
        return rows[index.row()].date;
    return {};
}

QVariant episodeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case networkColumn:
        return QStringLiteral("Network");
    case showColumn:
        return QStringLiteral("Show");
    case numberColumn:
        return QStringLiteral("No.");
    case titleColumn:
        return QStringLiteral("Title");
    case airdateColumn:
        return QStringLiteral("Airdate");
    case airtimeColumn:
        return QStringLiteral("Airtime");
    default:
        return QAbstractTableModel::headerData(section, orientation, role);
    }
}

Qt::ItemFlags episodeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void episodeModel::clear()
{
    setRows({});
}

void episodeModel::setRows(QVector<episodeRow> newRows)
{
    if (!widened && !newRows.isEmpty()) {
        beginInsertColumns(QModelIndex(), 6, 6);
        widened = true;
        endInsertColumns();
    }
    beginResetModel();
    rows = std::move(newRows);
    endResetModel();
}
