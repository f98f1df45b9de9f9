#pragma once

#include <QTreeView>
#include <QVector>

#include "schedule/episodeModel.h"

class QMenu;
class QSqlQuery;
class firstColDelegate;
class kestro;
class lastColDelegate;
class myHeaderView;
class mySortFilterProxyModel;

// The schedule: the episodes of the current navigation mode, range and filters,
// sorted by several columns at once.
class treeViewEpisodes : public QTreeView
{
    Q_OBJECT

public:
    explicit treeViewEpisodes(kestro *mainWindow);

    // How an Airdate cell reads for a date known as far as `mask` says.
    static QString airdateText(const QDate &date, int mask);
    // The summary panel's HTML for an episode's summary text.
    static QString summaryHtml(const QString &summary);
    // The guide site's home page, named in the attribution under a summary.
    static QUrl guideHome();

    // Sorts by every entry of `sortOrder`, first to last; the caller sets
    // applyingSort around it.
    void applySortOrder();
    // Moves the sections so that logical column i sits at visual position
    // entry i of `text` (a column_order text); an empty text reads the setting.
    void applyColumnOrder(const QString &text);
    // Pads the visually first and last visible columns.
    void assignDelegates();
    // The header's context menu with the three resets.
    QMenu *contextMenu();

    QSize minimumSizeHint() const override;

    episodeModel *sourceModel() const { return rowsModel; }
    mySortFilterProxyModel *proxy() const { return sortProxy; }
    myHeaderView *columns() const { return headerView; }
    firstColDelegate *firstDelegate() const { return firstPadding; }
    lastColDelegate *lastDelegate() const { return lastPadding; }

    int currentSeason = 0;
    bool applyingSort = false;
    QString sortOrder = QStringLiteral("3:A,2:A,1:A,0:A,5:A,4:A");

public slots:
    void refresh();
    void setSummary(const QModelIndex &current);
    void sortUpdate(int column, Qt::SortOrder order);
    void customContext(const QPoint &pos);
    void customContextActionSlot();
    void indexClicked(const QModelIndex &index);

private:
    // Finds the shown season and sets dateFrom/dateTo to its first and last episode.
    void seasonRange(const QString &show);
    void allRange();
    void addEpisodeRows(QSqlQuery &query, QVector<episodeRow> &rows) const;
    void setPickers(const QDate &from, const QDate &to);
    void sortByEntries(const QStringList &entries);

    kestro *mainWindow;
    episodeModel *rowsModel;
    mySortFilterProxyModel *sortProxy;
    myHeaderView *headerView;
    firstColDelegate *firstPadding;
    lastColDelegate *lastPadding;
};
