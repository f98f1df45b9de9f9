#pragma once

#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVector>

#include "schedule/episodeModel.h"

class QSqlQuery;
class kestro;

// Sorts the schedule: Airdate by its date value, every other column by its
// text, case-sensitively. Sorting is stable, so successive sorts stack.
class mySortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};

// The schedule: the episodes of the current navigation mode, range and filters.
class treeViewEpisodes : public QTreeView
{
    Q_OBJECT

public:
    explicit treeViewEpisodes(kestro *mainWindow);

    // How an Airdate cell reads for a date known as far as `mask` says.
    static QString airdateText(const QDate &date, int mask);

    void applySortOrder();

    episodeModel *sourceModel() const { return rowsModel; }
    mySortFilterProxyModel *proxy() const { return sortProxy; }

    int currentSeason = 0;
    bool applyingSort = false;
    QString sortOrder = QStringLiteral("3:A,2:A,1:A,0:A,5:A,4:A");

public slots:
    void refresh();
    void setSummary(const QModelIndex &current);

private:
    // Sets dateFrom/dateTo for Season mode; false when there is nothing to show.
    bool seasonRange(const QString &show);
    void allRange();
    void addEpisodeRows(QSqlQuery &query, QVector<episodeRow> &rows) const;
    void setPickers(const QDate &from, const QDate &to);

    kestro *mainWindow;
    episodeModel *rowsModel;
    mySortFilterProxyModel *sortProxy;
};
