// SPDX-License-Identifier: GPL-3.0-or-later
#include "treeViewEpisodes.h"

#include <QAccessible>
#include <QAction>
#include <QHelpEvent>
#include <QMenu>
#include <QMutexLocker>
#include <QToolTip>
#include <QUrl>

#include "schedule/cueDelegate.h"
#include "schedule/firstColDelegate.h"
#include "schedule/lastColDelegate.h"
#include "schedule/myHeaderView.h"
#include "schedule/mySortFilterProxyModel.h"
#include "schedule/scheduleAccessible.h"
#include "store/localStore.h"
#include "store/settingsTable.h"
#include "text/episodeText.h"
#include "text/showNames.h"

namespace {

// The column of a sort_order entry ("3:A"), or -1 when the entry names none.
int sortColumn(const QString &entry)
{
    if (!entry.contains(QLatin1Char(':')))
        return -1;
    bool ok = false;
    const int column = entry.section(QLatin1Char(':'), 0, 0).toInt(&ok);
    return ok && column >= 0 && column < episodeModel::summaryColumn ? column : -1;
}

Qt::SortOrder sortDirection(const QString &entry)
{
    return entry.section(QLatin1Char(':'), 1, 1) == QLatin1String("A") ? Qt::AscendingOrder : Qt::DescendingOrder;
}

// Tells a screen reader of the cell at `index`, if its column is on screen.
void tellCell(treeViewEpisodes *view, const QModelIndex &index, QAccessible::Event type)
{
    const int child = scheduleAccessible::childIndex(view, index);
    if (child < 0)
        return;
    QAccessibleEvent event(view, type);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

} // namespace

treeViewEpisodes::treeViewEpisodes(localStore &store, QWidget *parent)
    : QTreeView(parent)
    , store(store)
    , rowsModel(new episodeModel(this))
    , sortProxy(new mySortFilterProxyModel(this))
    , headerView(new myHeaderView(this))
    , cuePainter(new cueDelegate(this))
    , firstPadding(new firstColDelegate(this))
    , lastPadding(new lastColDelegate(this))
{
    // Ahead of the first question for this view's interface.
    scheduleAccessible::install();
    sortProxy->setSourceModel(rowsModel);
    // Order comes only from the sort order list; rows are never edited in place.
    sortProxy->setDynamicSortFilter(false);
    // The padded columns follow a drag; ahead of the view's own handling of it.
    connect(headerView, &QHeaderView::sectionMoved, this, &treeViewEpisodes::assignDelegates);
    setHeader(headerView);
    setModel(sortProxy);
    setItemDelegate(cuePainter);
    setAccessibleName(tr("Episode schedule"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setRootIsDecorated(false);
    setAllColumnsShowFocus(true);
    setUniformRowHeights(true);
    // The columns always share exactly the visible width.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // View sorting stays off, the header clickable with its indicator shown: a
    // header click re-sorts by the whole list in sortUpdate, and the view's own
    // single-column sort on a click would only be undone by it.
    headerView->setSectionsClickable(true);
    headerView->setSortIndicatorShown(true);
    assignDelegates();

    connect(headerView, &QHeaderView::sortIndicatorChanged, this, &treeViewEpisodes::sortUpdate);
    connect(headerView, &QWidget::customContextMenuRequested, this, &treeViewEpisodes::customContext);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &treeViewEpisodes::setSummary);
    connect(this, &QAbstractItemView::doubleClicked, this, &treeViewEpisodes::indexClicked);
}

QSize treeViewEpisodes::minimumSizeHint() const
{
    // The splitter may shrink the schedule to its header line.
    return QSize(0, header()->sizeHint().height());
}

bool treeViewEpisodes::cellCut(const QModelIndex &index) const
{
    QAbstractItemDelegate *delegate = index.isValid() ? itemDelegateForIndex(index) : nullptr;
    if (!delegate)
        return false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return delegate->sizeHint(option, index).width() > option.rect.width();
}

QString treeViewEpisodes::cellTip(const QModelIndex &index) const
{
    if (!cellCut(index))
        return QString();
    return showNames::shown(index.data().toString());
}

bool treeViewEpisodes::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeView::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString tip = cellTip(index);
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // A tool tip that looks like markup is shown as markup: escaped, a
    // title or a name is shown as the text it is.
    QToolTip::showText(help->globalPos(),
        QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(tip.toHtmlEscaped()), viewport(),
        visualRect(index));
    return true;
}

void treeViewEpisodes::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // QTreeView's own would number the cell among every column of the model,
    // hidden ones included: past QTreeView, its repaint of whole rows redone here.
    QAbstractItemView::currentChanged(current, previous);
    for (const QModelIndex &row : { previous, current }) {
        if (!row.isValid())
            continue;
        const QRect line = visualRect(row.siblingAtColumn(headerView->firstVisibleColumn()));
        viewport()->update(QRect(0, line.top(), viewport()->width(), line.height()));
    }
    if (QAccessible::isActive() && current.isValid()) {
        const bool shown = !isColumnHidden(current.column());
        tellCell(this, shown ? current : current.siblingAtColumn(headerView->firstVisibleColumn()), QAccessible::Focus);
    }
}

void treeViewEpisodes::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    if (!QAccessible::isActive())
        return;
    // As QTreeView does: one cell of each change stands for it.
    const auto firstShown = [this](const QItemSelection &cells) {
        for (const QModelIndex &index : cells.indexes()) {
            if (!isColumnHidden(index.column()))
                return index;
        }
        return QModelIndex();
    };
    tellCell(this, firstShown(selected), QAccessible::SelectionAdd);
    tellCell(this, firstShown(deselected), QAccessible::SelectionRemove);
}

void treeViewEpisodes::applySortOrder()
{
    const QStringList entries = sortOrder.split(QLatin1Char(','));
    if (entries.size() == 1)
        return;
    sortByEntries(entries);
}

QList<mySortFilterProxyModel::sortKey> treeViewEpisodes::sortKeys(const QStringList &entries)
{
    QList<mySortFilterProxyModel::sortKey> keys;
    for (const QString &entry : entries) {
        // A hand-edited entry that names no column is passed over.
        const int column = sortColumn(entry);
        if (column != -1)
            keys << mySortFilterProxyModel::sortKey { column, sortDirection(entry) };
    }
    return keys;
}

void treeViewEpisodes::showSortIndicator(const QList<mySortFilterProxyModel::sortKey> &keys)
{
    if (keys.isEmpty())
        return;
    // The header's indicator ends on the last entry, as after one sort per entry.
    const bool wasApplying = applyingSort;
    applyingSort = true;
    headerView->setSortIndicator(keys.last().column, keys.last().order);
    applyingSort = wasApplying;
}

void treeViewEpisodes::sortByEntries(const QStringList &entries)
{
    // One composite sort gives the rows that a stable sort per entry would.
    const QList<mySortFilterProxyModel::sortKey> keys = sortKeys(entries);
    showSortIndicator(keys);
    if (!keys.isEmpty())
        sortProxy->sortByKeys(keys);
}

void treeViewEpisodes::sortUpdate(int column, Qt::SortOrder order)
{
    if (applyingSort)
        return;
    QStringList entries = sortOrder.split(QLatin1Char(','));
    if (entries.size() == 1) {
        // No list to keep: the click sorts by its column alone.
        sortProxy->sort(column, order);
        return;
    }
    for (int i = 0; i < entries.size(); ++i) {
        if (sortColumn(entries[i]) != column)
            continue;
        const QString flipped
            = sortDirection(entries[i]) == Qt::AscendingOrder ? QStringLiteral("D") : QStringLiteral("A");
        entries.removeAt(i);
        entries << QString::number(column) + QLatin1Char(':') + flipped;
        break;
    }
    applyingSort = true;
    sortByEntries(entries);
    applyingSort = false;
    sortOrder = entries.join(QLatin1Char(','));
}

void treeViewEpisodes::applyColumnOrder(const QString &text)
{
    if (rowsModel->rowCount() == 0)
        return;
    QString order = text;
    if (order.isEmpty()) {
        QMutexLocker lock(&store.dbLock);
        order = settingsTable::readText(store.database(), setting::columnOrder);
    }
    // Target position -> logical column. A hand-edited text may name a position
    // twice, lie outside the header or not be a number: such entries are passed
    // over and the columns they would have moved stay where the others put them.
    const QStringList entries = order.split(QLatin1Char(','));
    const int sections = headerView->count();
    QMap<int, int> columnAt;
    for (int logical = 0; logical < entries.size() && logical < sections; ++logical) {
        bool ok = false;
        const int position = entries[logical].trimmed().toInt(&ok);
        if (ok && position >= 0 && position < sections && !columnAt.contains(position))
            columnAt.insert(position, logical);
    }
    // Filling the positions from the left only ever shifts columns that are
    // still to be placed.
    for (auto it = columnAt.cbegin(); it != columnAt.cend(); ++it) {
        const int from = headerView->visualIndex(it.value());
        if (from != it.key())
            headerView->moveSection(from, it.key());
    }
}

void treeViewEpisodes::assignDelegates()
{
    for (int i = 0; i < headerView->count(); ++i)
        setItemDelegateForColumn(i, nullptr);
    const int first = headerView->firstVisibleColumn();
    const int last = headerView->lastVisibleColumn();
    if (first != -1)
        setItemDelegateForColumn(first, firstPadding);
    if (last != -1)
        setItemDelegateForColumn(last, lastPadding);
}

QMenu *treeViewEpisodes::contextMenu()
{
    auto *menu = new QMenu(this);
    const struct
    {
        const char *text;
        const char *name;
    } resets[] = {
        { QT_TR_NOOP("Reset Sort Order"), "resetSort" },
        { QT_TR_NOOP("Reset Column Order"), "resetOrder" },
        { QT_TR_NOOP("Reset Column Sizes"), "resetSize" },
    };
    for (const auto &reset : resets) {
        QAction *action = menu->addAction(tr(reset.text));
        action->setProperty("name", QLatin1String(reset.name));
        connect(action, &QAction::triggered, this, &treeViewEpisodes::customContextActionSlot);
    }
    return menu;
}

void treeViewEpisodes::customContext(const QPoint &pos)
{
    QMenu *menu = contextMenu();
    menu->exec(headerView->mapToGlobal(pos));
    menu->deleteLater();
}

void treeViewEpisodes::customContextActionSlot()
{
    const QString name = sender() ? sender()->property("name").toString() : QString();
    if (name == QLatin1String("resetSort")) {
        sortOrder = setting::defaults::sortOrder;
        applyingSort = true;
        applySortOrder();
        applyingSort = false;
    } else if (name == QLatin1String("resetSize")) {
        // The summary column keeps its share: it is never shown.
        const QStringList shares = setting::defaults::columnSize.split(QLatin1Char(','));
        for (int i = 0; i < episodeModel::summaryColumn; ++i)
            headerView->setColumnFraction(i, shares.at(i).toDouble());
        headerView->updateGeometries();
    } else if (name == QLatin1String("resetOrder")) {
        applyColumnOrder(setting::defaults::columnOrder);
    }
}

void treeViewEpisodes::refresh(const scheduleQuery &query)
{
    ++queryCount;
    shown = query;
    // The row the user is on stays current where it is still shown: an update
    // refreshes the schedule while it is being read.
    std::optional<scheduleRow> kept;
    const QModelIndex current = currentIndex();
    if (current.isValid())
        kept = rowsModel->row(sortProxy->mapToSource(current).row());
    const int keptColumn = current.column();
    // Room for as many rows as the last time: refreshes mostly differ little.
    scheduleResult result = scheduleRows::readForView(query, store.database(), store.dbLock, rowsModel->rowCount());
    currentSeason = result.currentSeason;
    leftOut = std::move(result.leftOut);
    emit queried(result.found());
    if (result.nothing) {
        rowsModel->clear();
        setSummary(QModelIndex());
        return;
    }
    applyingSort = true;
    // The new rows are sorted within their reset: no second pass over them.
    const QStringList entries = sortOrder.split(QLatin1Char(','));
    QList<mySortFilterProxyModel::sortKey> keys;
    if (entries.size() > 1)
        keys = sortKeys(entries);
    QList<mySortFilterProxyModel::sortKey> byWeight;
    for (auto it = keys.crbegin(); it != keys.crend(); ++it)
        byWeight << *it;
    rowsModel->setRows(std::move(result.rows), byWeight, std::move(result.keys), query.now);
    showSortIndicator(keys);
    hideColumn(episodeModel::summaryColumn);
    applyingSort = false;
    if (kept && selectEpisode(kept->show, kept->number, kept->date, QAbstractItemView::EnsureVisible, keptColumn))
        return;
    // Up Next: a show marked on stands on its next episode, and the user with it.
    if (kept && query.mode == scheduleQuery::upNextMode
        && selectRow([&kept](const scheduleRow &row) { return row.show == kept->show; },
            QAbstractItemView::EnsureVisible, keptColumn))
        return;
    setSummary(sortProxy->index(0, 0));
}

bool treeViewEpisodes::selectEpisode(
    const QString &show, const QString &number, const QDate &date, QAbstractItemView::ScrollHint hint, int column)
{
    return selectRow(
        [&](const scheduleRow &row) { return row.date == date && row.show == show && row.number == number; }, hint,
        column);
}

bool treeViewEpisodes::selectRow(
    const std::function<bool(const scheduleRow &)> &matches, QAbstractItemView::ScrollHint hint, int column)
{
    for (int r = 0; r < rowsModel->rowCount(); ++r) {
        const scheduleRow &row = rowsModel->row(r);
        if (!matches(row))
            continue;
        const QModelIndex shownRow
            = sortProxy->mapFromSource(rowsModel->index(r, column >= 0 ? column : headerView->firstVisibleColumn()));
        if (!shownRow.isValid())
            continue;
        setCurrentIndex(shownRow);
        selectionModel()->select(
            shownRow, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows | QItemSelectionModel::Current);
        scrollTo(shownRow, hint);
        return true;
    }
    return false;
}

void treeViewEpisodes::setCredit(const QString &name, const QUrl &home)
{
    givenCredit = { name, home };
}

QString treeViewEpisodes::summaryHtml(const QString &summary, const QString &heading) const
{
    return scheduleRows::summaryHtml(summary, givenCredit.name, givenCredit.home, heading);
}

void treeViewEpisodes::setSummary(const QModelIndex &current)
{
    QString text;
    QString heading;
    QString show;
    if (current.isValid() && current.row() < sortProxy->rowCount()) {
        const QModelIndex source = sortProxy->mapToSource(sortProxy->index(current.row(), 0));
        const scheduleRow &row = rowsModel->row(source.row());
        text = row.summary;
        // Up Next: the count, whole, where a narrow Show cell cuts it.
        if (row.waiting > 0)
            text = episodeModel::waitingLine(row.show, row.waiting) + (text.isEmpty() ? QString() : u'\n' + text);
        heading
            = episodeText::summaryHeading({ row.show, row.number, row.title, row.airdate, row.airtime, row.network });
        show = row.show;
    }
    emit summaryChanged(summaryHtml(text, heading));
    emit summaryShowChanged(show);
}

void treeViewEpisodes::indexClicked(const QModelIndex &index)
{
    const QString text = index.data(episodeModel::valueRole).toString();
    switch (index.column()) {
    case episodeModel::networkColumn:
        emit networkChosen(text);
        break;
    case episodeModel::showColumn:
        emit showChosen(text);
        break;
    case episodeModel::airdateColumn: {
        const QDate day = QDate::fromString(text, QStringLiteral("ddd, MMM dd yyyy"));
        if (day.isValid())
            emit dayChosen(day);
        break;
    }
    default:
        break;
    }
}
