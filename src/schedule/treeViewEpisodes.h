// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTreeView>
#include <QUrl>
#include <QVector>

#include <functional>
#include <optional>

#include "schedule/episodeModel.h"
#include "schedule/mySortFilterProxyModel.h"
#include "schedule/scheduleRows.h"
#include "store/settingsTable.h"

class QMenu;
class cueDelegate;
class firstColDelegate;
class lastColDelegate;
class localStore;
class myHeaderView;

// The schedule: the episodes of the current navigation mode, range and filters,
// sorted by several columns at once.
class treeViewEpisodes : public QTreeView
{
    Q_OBJECT

public:
    // Statements run on `store`'s connection under its dbLock.
    explicit treeViewEpisodes(localStore &store, QWidget *parent = nullptr);

    // Whom the summaries come from: named and linked under each one.
    struct summaryCredit
    {
        QString name;
        QUrl home;
    };
    // The window gives the credit of the guide in use.
    void setCredit(const QString &name, const QUrl &home);
    const summaryCredit &credit() const { return givenCredit; }
    // The summary panel's HTML for an episode's summary text under its
    // heading, with the credit.
    QString summaryHtml(const QString &summary, const QString &heading = QString()) const;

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

    // Whether the cell at `index` is too narrow for its text.
    bool cellCut(const QModelIndex &index) const;
    // The whole text of a cut cell, bounded, for its tool tip; empty for a
    // cell shown whole.
    QString cellTip(const QModelIndex &index) const;

    episodeModel *sourceModel() const { return rowsModel; }
    mySortFilterProxyModel *proxy() const { return sortProxy; }
    myHeaderView *columns() const { return headerView; }
    // Paints every cell with its row's cues; the padded columns are its kind.
    cueDelegate *cellDelegate() const { return cuePainter; }
    firstColDelegate *firstDelegate() const { return firstPadding; }
    lastColDelegate *lastDelegate() const { return lastPadding; }

    // Makes the row of `show`'s episode `number` on `date` the current and
    // only selected one, in view; false when no row shown is that episode.
    bool selectEpisode(const QString &show, const QString &number, const QDate &date,
        QAbstractItemView::ScrollHint hint = QAbstractItemView::PositionAtCenter, int column = -1);

    // The query the rows were read for last; none before the first.
    const std::optional<scheduleQuery> &shownQuery() const { return shown; }
    // The shows that query gave no row (Aired/Unaired), and why.
    const QVector<leftOutShow> &leftOutShows() const { return leftOut; }

    int currentSeason = 0;
    bool applyingSort = false;
    // How often the schedule's query ran.
    int queryCount = 0;
    QString sortOrder = setting::defaults::sortOrder;

public slots:
    // Reads the rows `query` gives, in place of all rows shown.
    void refresh(const scheduleQuery &query);
    void setSummary(const QModelIndex &current);
    void sortUpdate(int column, Qt::SortOrder order);
    void customContext(const QPoint &pos);
    void customContextActionSlot();
    void indexClicked(const QModelIndex &index);

signals:
    // What a refresh found of the navigation: the range it showed, the season
    // offset kept within the seasons the show has, and whether Season can be
    // chosen. Sent on every refresh, before the rows change.
    void queried(const navigationFound &found);
    // The summary panel's HTML.
    void summaryChanged(const QString &html);
    // The show of the episode summarised, as stored; empty for none.
    void summaryShowChanged(const QString &show);
    // A double-click on a Network or Show cell asks for that filter entry.
    void networkChosen(const QString &name);
    void showChosen(const QString &name);
    // A double-click on a fully known air date asks for that day.
    void dayChosen(const QDate &day);

protected:
    bool viewportEvent(QEvent *event) override;
    // A screen reader is told of the current and selected cells by their
    // place among the columns on screen (see scheduleAccessible).
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    // Makes the first row that `matches` the current and only selected one.
    bool selectRow(
        const std::function<bool(const scheduleRow &)> &matches, QAbstractItemView::ScrollHint hint, int column);
    // The sort keys of sort_order entries, first to last.
    static QList<mySortFilterProxyModel::sortKey> sortKeys(const QStringList &entries);
    void showSortIndicator(const QList<mySortFilterProxyModel::sortKey> &keys);
    void sortByEntries(const QStringList &entries);

    localStore &store;
    episodeModel *rowsModel;
    mySortFilterProxyModel *sortProxy;
    myHeaderView *headerView;
    cueDelegate *cuePainter;
    firstColDelegate *firstPadding;
    lastColDelegate *lastPadding;
    summaryCredit givenCredit;
    std::optional<scheduleQuery> shown;
    QVector<leftOutShow> leftOut;
};
