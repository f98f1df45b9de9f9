// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QPixmap>
#include <QSortFilterProxyModel>
#include <QVector>

#include <optional>

#include "store/showOverview.h"

class posterStore;

// The rows of My Shows, one per subscription, as showOverview reads them.
// Every cell has a text a screen reader speaks, and a value it sorts by:
// dates by date, "12 of 20" by its counts.
class myShowsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum column
    {
        posterColumn,
        nameColumn,
        networkColumn,
        statusColumn,
        airsColumn,
        watchedColumn,
        offsetColumn,
        zoneColumn,
        columns
    };
    enum role
    {
        sortRole = Qt::UserRole + 1,
        subIdRole,
        // The whole stored name and network, as the actions need them.
        nameRole,
        networkRole,
        kindRole, // showStatus as int
    };

    explicit myShowsModel(QObject *parent = nullptr);

    // Posters come from `posters` as their rows are shown; with none, every
    // row has the placeholder.
    void showPosters(posterStore *posters);
    void setTimeFormat(const QString &format) { timeFormat = format; }
    void setRows(QVector<showOverview::row> rows);
    const QVector<showOverview::row> &shownRows() const { return list; }
    // The row of subscription `subId`; -1 when there is none.
    int rowOf(int subId) const;
    // How the next or last episode's cell reads.
    QString airsText(const showOverview::row &r) const;
    static QString watchedText(const showOverview::row &r);
    static QSize posterSize() { return QSize(40, 56); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant text(const showOverview::row &r, int column) const;
    QVariant spoken(const showOverview::row &r, int column) const;
    QVariant sortValue(const showOverview::row &r, int column) const;
    QPixmap posterOf(const showOverview::row &r) const;
    void posterReady(const QString &address);

    QVector<showOverview::row> list;
    posterStore *posters = nullptr;
    QString timeFormat = QStringLiteral("hh:mm");
    // Scaled once, at the size a row shows them.
    mutable QHash<QString, QPixmap> thumbnails;
    QPixmap placeholder;
};

// What My Shows lets through: a status (none: all of them) and the words of
// the find field, each in the name or the network, any case, accents or none.
class myShowsFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setStatus(std::optional<showStatus> kind);
    void setFind(const QString &text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    std::optional<showStatus> status;
    QStringList words;
};
