#include "treeViewEpisodes.h"

#include <QAction>
#include <QCheckBox>
#include <QHash>
#include <QMenu>
#include <QMutexLocker>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSqlQuery>
#include <QUrl>

#include "app/kestro.h"
#include "guide/guideAddress.h"
#include "guide/tvrage.h"
#include "schedule/datePicker.h"
#include "schedule/filterBoxes.h"
#include "schedule/firstColDelegate.h"
#include "schedule/lastColDelegate.h"
#include "schedule/myHeaderView.h"
#include "schedule/mySortFilterProxyModel.h"
#include "schedule/myTextBrowser.h"
#include "schedule/scheduleSql.h"

namespace {

const QString allEntries = QStringLiteral("All");
const QString storedDate = QStringLiteral("yyyy-MM-dd");
const QString storedTime = QStringLiteral("hh:mm:ss");

// Stored dates and times are fixed-width digits; reading them by hand is much
// cheaper than a format parse, which matters on tens of thousands of rows.
int digits(const QString &text, int at, int count)
{
    int value = 0;
    for (int i = at; i < at + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

QDate parseStoredDate(const QString &text)
{
    if (text.size() != 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return QDate::fromString(text, storedDate);
    return QDate(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
}

QTime parseStoredTime(const QString &text)
{
    if (text.size() != 8 || text.at(2) != QLatin1Char(':') || text.at(5) != QLatin1Char(':'))
        return QTime::fromString(text, storedTime);
    return QTime(digits(text, 0, 2), digits(text, 3, 2), digits(text, 6, 2));
}

QDate dateOfFirstRow(QSqlQuery &q)
{
    return q.next() ? parseStoredDate(q.value(0).toString()) : QDate();
}

const QString defaultSortOrder = QStringLiteral("3:A,2:A,1:A,0:A,5:A,4:A");
const QString disclaimer = QStringLiteral(
    "<br /><br /><b>Disclaimer:</b> Kestro and/or its authors do not provide, own the rights to, accept responsibility "
    "or liability for any content you choose to use or display within this software unless otherwise stated. Kestro's "
    "functionality is limited to retrieving and presenting HTML web pages from the World Wide Web at your request. To "
    "use this software, you must accept responsibility for ensuring you are permitted to access the web servers you "
    "both instruct and use Kestro to interact with and accept liability for any consequences of failing to do so.</b>");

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

} // namespace

treeViewEpisodes::treeViewEpisodes(kestro *mainWindow)
    : QTreeView(mainWindow)
    , mainWindow(mainWindow)
    , rowsModel(new episodeModel(this))
    , sortProxy(new mySortFilterProxyModel(this))
    , headerView(new myHeaderView(this))
    , firstPadding(new firstColDelegate(this))
    , lastPadding(new lastColDelegate(this))
{
    sortProxy->setSourceModel(rowsModel);
    // Order comes only from the sort order list; rows are never edited in place.
    sortProxy->setDynamicSortFilter(false);
    setHeader(headerView);
    setModel(sortProxy);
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

QString treeViewEpisodes::airdateText(const QDate &date, int mask)
{
    switch (mask) {
    case 2:
        return date.toString(QStringLiteral("XXX, MMM XX yyyy"));
    case 1:
        return date.toString(QStringLiteral("XXX, XXX XX yyyy"));
    case 0:
        return QStringLiteral("XXX, XXX XX XXXX");
    default:
        return date.toString(QStringLiteral("ddd, MMM dd yyyy"));
    }
}

void treeViewEpisodes::applySortOrder()
{
    const QStringList entries = sortOrder.split(QLatin1Char(','));
    if (entries.size() == 1)
        return;
    sortByEntries(entries);
}

void treeViewEpisodes::sortByEntries(const QStringList &entries)
{
    // One composite sort gives the rows that a stable sort per entry would;
    // the header's indicator ends on the last entry, as after those sorts.
    QList<mySortFilterProxyModel::sortKey> keys;
    for (const QString &entry : entries) {
        // A hand-edited entry that names no column is passed over.
        const int column = sortColumn(entry);
        if (column != -1)
            keys << mySortFilterProxyModel::sortKey { column, sortDirection(entry) };
    }
    if (keys.isEmpty())
        return;
    const bool wasApplying = applyingSort;
    applyingSort = true;
    headerView->setSortIndicator(keys.last().column, keys.last().order);
    applyingSort = wasApplying;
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
        QMutexLocker lock(&mainWindow->data->dbLock);
        order = mainWindow->data->store.readText(QStringLiteral("column_order"));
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
        { "Reset Sort Order", "resetSort" },
        { "Reset Column Order", "resetOrder" },
        { "Reset Column Sizes", "resetSize" },
    };
    for (const auto &reset : resets) {
        QAction *action = menu->addAction(QLatin1String(reset.text));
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
        sortOrder = defaultSortOrder;
        applyingSort = true;
        applySortOrder();
        applyingSort = false;
    } else if (name == QLatin1String("resetSize")) {
        const double shares[] = { 0.16, 0.16, 0.07, 0.34, 0.15, 0.12 };
        for (int i = 0; i < 6; ++i)
            headerView->setColumnFraction(i, shares[i]);
        headerView->updateGeometries();
    } else if (name == QLatin1String("resetOrder")) {
        applyColumnOrder(QStringLiteral("0,1,2,3,4,5,6"));
    }
}

void treeViewEpisodes::setPickers(const QDate &from, const QDate &to)
{
    // The range follows from the data here; a nested refresh from the pickers'
    // change signals would only compute the same rows again.
    const QSignalBlocker blockFrom(mainWindow->dateFrom);
    const QSignalBlocker blockTo(mainWindow->dateTo);
    if (from.isValid())
        mainWindow->dateFrom->setDate(from);
    if (to.isValid())
        mainWindow->dateTo->setDate(to);
}

void treeViewEpisodes::allRange()
{
    QDate first;
    QDate last;
    {
        QMutexLocker lock(&mainWindow->data->dbLock);
        QSqlQuery q(mainWindow->data->database());
        q.exec(scheduleSql::firstDate);
        first = dateOfFirstRow(q);
        q.exec(scheduleSql::lastDate);
        last = dateOfFirstRow(q);
    }
    const QDate today = QDate::currentDate();
    setPickers(first.isValid() ? first : today, last.isValid() ? last : today);
}

void treeViewEpisodes::seasonRange(const QString &show)
{
    double &offset = mainWindow->seasonOffset;
    if (offset > 0)
        offset = 0;

    int latest = 0;
    {
        QMutexLocker lock(&mainWindow->data->dbLock);
        QSqlQuery q(mainWindow->data->database());
        q.prepare(scheduleSql::latestSeason);
        q.addBindValue(show);
        q.exec();
        if (q.next())
            latest = q.value(0).toString().section(QLatin1Char('x'), 0, 0).toInt();
    }
    if (1 - latest > offset)
        offset = latest >= 1 ? 1 - latest : 0;
    const int season = latest + int(offset);
    currentSeason = season;

    if (season == 0) {
        setPickers(QDate::currentDate(), QDate::currentDate());
        return;
    }
    const QString pattern
        = (season <= 9 ? QStringLiteral("0") : QString()) + QString::number(season) + QStringLiteral("x%");
    QDate first;
    QDate last;
    {
        QMutexLocker lock(&mainWindow->data->dbLock);
        QSqlQuery q(mainWindow->data->database());
        q.prepare(scheduleSql::seasonFirstDate);
        q.addBindValue(pattern);
        q.addBindValue(show);
        q.exec();
        first = dateOfFirstRow(q);
        q.prepare(scheduleSql::seasonLastDate);
        q.addBindValue(pattern);
        q.addBindValue(show);
        q.exec();
        last = dateOfFirstRow(q);
    }
    setPickers(first, last);
}

void treeViewEpisodes::refresh()
{
    kestro *w = mainWindow;
    const QObject *caller = sender();
    if (caller && (caller == w->networkFilter || caller == w->showFilter))
        w->seasonOffset = 0;
    const QString network = w->networkFilter->currentText();
    const QString show = w->showFilter->currentText();
    currentSeason = 0;
    w->actionSeason->setEnabled(show != allEntries);

    const int mode = w->currentMode();
    if (mode == kestro::allMode || mode == kestro::airedUnairedMode) {
        allRange();
    } else if (mode == kestro::seasonMode) {
        if (show == allEntries) {
            rowsModel->clear();
            setSummary(QModelIndex());
            return;
        }
        seasonRange(show);
    }

    QVector<episodeRow> rows;
    if (mode == kestro::airedUnairedMode) {
        QMutexLocker lock(&w->data->dbLock);
        const QSqlDatabase db = w->data->database();
        QStringList names;
        if (show == allEntries) {
            QSqlQuery list(db);
            list.setForwardOnly(true);
            if (network == allEntries) {
                list.exec(scheduleSql::showNames);
            } else {
                list.prepare(scheduleSql::showNames + scheduleSql::whereShowOnNetwork);
                list.addBindValue(network);
                list.exec();
            }
            while (list.next())
                names << list.value(0).toString();
        } else {
            names << show;
        }
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        const int aired = w->airedCount->value();
        const int unaired = w->unairedCount->value();
        // Each statement is prepared once and run for every show.
        QSqlQuery airedRows(db);
        QSqlQuery unairedRows(db);
        for (QSqlQuery *q : { &airedRows, &unairedRows })
            q->setForwardOnly(true);
        airedRows.prepare(scheduleSql::airedQuery);
        unairedRows.prepare(scheduleSql::unairedQuery);
        const auto addRowsOf = [&](QSqlQuery &q, const QString &name, int limit) {
            q.bindValue(0, name);
            q.bindValue(1, now);
            q.bindValue(2, limit);
            q.exec();
            addEpisodeRows(q, rows);
        };
        for (const QString &name : qAsConst(names)) {
            if (aired > 0)
                addRowsOf(airedRows, name, aired);
            if (unaired > 0)
                addRowsOf(unairedRows, name, unaired);
        }
    } else {
        QString statement = scheduleSql::rangeQuery;
        if (network != allEntries)
            statement += scheduleSql::andNetwork;
        if (show != allEntries)
            statement += scheduleSql::andShow;
        QMutexLocker lock(&w->data->dbLock);
        QSqlQuery q(w->data->database());
        q.setForwardOnly(true);
        q.prepare(statement);
        q.addBindValue(w->dateFrom->date().toString(storedDate));
        q.addBindValue(w->dateTo->date().toString(storedDate));
        if (network != allEntries)
            q.addBindValue(network);
        if (show != allEntries)
            q.addBindValue(show);
        q.exec();
        addEpisodeRows(q, rows);
    }
    rowsModel->setRows(std::move(rows));

    applyingSort = true;
    applySortOrder();
    hideColumn(episodeModel::summaryColumn);
    applyingSort = false;
    setSummary(sortProxy->index(0, 0));
}

void treeViewEpisodes::addEpisodeRows(QSqlQuery &q, QVector<episodeRow> &rows) const
{
    const kestro *w = mainWindow;
    const int mode = w->currentMode();
    const bool hideAired = w->hideAired->isChecked();
    const bool hideUnaired = w->hideUnaired->isChecked();
    const bool seasonFilter = mode == kestro::seasonMode && currentSeason != 0;
    const bool rangeMode = mode == kestro::weekMode || mode == kestro::monthMode;
    const QDate from = w->dateFrom->date();
    const QDate to = w->dateTo->date();
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    const QTime nowTime = now.time();

    // Many rows share an air date and an air time; format each one once.
    QHash<qint64, QString> airdates;
    QHash<QString, QString> airtimes;

    while (q.next()) {
        const QDate date = parseStoredDate(q.value(5).toString());
        const QString fromText = q.value(6).toString();
        const QString toText = q.value(7).toString();
        const QTime airTo = parseStoredTime(toText);
        const int mask = q.value(8).toInt();
        const bool converted = q.value(9).toBool();

        if (hideAired || hideUnaired) {
            // The end moment on the local clock against the local clock now.
            const bool ended = date < today || (date == today && airTo < nowTime);
            if ((hideAired && ended) || (hideUnaired && !ended))
                continue;
        }
        const QString number = q.value(2).toString();
        if (seasonFilter && number.section(QLatin1Char('x'), 0, 0).toInt() != currentSeason)
            continue;
        if (rangeMode || (mode == kestro::dayMode && mask != 3)) {
            bool stays = true;
            if (mask == 2)
                stays = kestro::monthStart(date) >= from && to >= kestro::monthEnd(date);
            else if (mask == 1)
                stays = today >= from && to >= QDate(date.year(), 12, 31);
            else if (mask == 0)
                stays = today >= from && to >= QDate(date.year() + 1, 12, 31);
            if (!stays)
                continue;
        }

        episodeRow row;
        row.network = q.value(0).toString();
        row.show = q.value(1).toString();
        row.number = number;
        row.title = q.value(3).toString();
        row.summary = q.value(4).toString();
        row.date = date;

        const qint64 dateKey = (date.isValid() ? date.toJulianDay() : 0) * 16 + qBound(0, mask, 15);
        auto airdate = airdates.constFind(dateKey);
        if (airdate == airdates.constEnd())
            airdate = airdates.insert(dateKey, airdateText(date, mask));
        row.airdate = *airdate;

        const QString timeKey
            = fromText + QLatin1Char('/') + toText + (converted ? QLatin1Char('c') : QLatin1Char('-'));
        auto airtime = airtimes.constFind(timeKey);
        if (airtime == airtimes.constEnd()) {
            QString text
                = parseStoredTime(fromText).toString(w->timeFormat) + QLatin1Char('-') + airTo.toString(w->timeFormat);
            if (!converted)
                text += QLatin1Char('*');
            airtime = airtimes.insert(timeKey, text);
        }
        row.airtime = *airtime;
        rows.append(std::move(row));
    }
}

QUrl treeViewEpisodes::guideHome()
{
    return QUrl(guideAddress::siteBase());
}

QString treeViewEpisodes::summaryHtml(const QString &summary)
{
    if (summary.isEmpty())
        return QStringLiteral("No summary available.");
    const QUrl home = guideHome();
    QString html = summary + QStringLiteral("<br /><br />&copy; <a href=\"")
        + home.toString(QUrl::FullyEncoded).toHtmlEscaped() + QStringLiteral("\">") + home.host().toHtmlEscaped()
        + QStringLiteral("</a>") + QString(47, QLatin1Char(' ')) + disclaimer;
    html.replace(QStringLiteral("\n"), QStringLiteral("<br />"));
    return html;
}

void treeViewEpisodes::setSummary(const QModelIndex &current)
{
    QString text;
    if (current.isValid() && current.row() < sortProxy->rowCount())
        text = sortProxy->index(current.row(), episodeModel::summaryColumn).data().toString();
    mainWindow->summaryPanel->setHtml(summaryHtml(text));
}

void treeViewEpisodes::indexClicked(const QModelIndex &index)
{
    kestro *w = mainWindow;
    const QString text = index.data().toString();
    QComboBox *box = nullptr;
    switch (index.column()) {
    case episodeModel::networkColumn:
        box = w->networkFilter;
        break;
    case episodeModel::showColumn:
        box = w->showFilter;
        break;
    case episodeModel::airdateColumn: {
        const QDate day = QDate::fromString(text, QStringLiteral("ddd, MMM dd yyyy"));
        if (!day.isValid())
            return;
        w->actionDay->setChecked(true);
        w->dateFrom->setDate(day);
        w->dateTo->setDate(day);
        return;
    }
    default:
        return;
    }
    const int entry = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (entry == -1 || entry == box->currentIndex())
        return;
    box->setCurrentIndex(entry);
    refresh();
}
