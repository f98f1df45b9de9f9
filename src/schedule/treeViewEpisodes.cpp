#include "treeViewEpisodes.h"

#include <QAction>
#include <QHeaderView>
#include <QMutexLocker>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QSpinBox>
#include <QCheckBox>
#include <QTextBrowser>

#include "app/kestro.h"
#include "guide/tvrage.h"
#include "schedule/datePicker.h"
#include "schedule/filterBoxes.h"
#include "schedule/scheduleSql.h"
#include "schedule/summaryPanel.h"

namespace {

const QString allEntries = QStringLiteral("All");
const QString storedDate = QStringLiteral("yyyy-MM-dd");
const QString storedTime = QStringLiteral("hh:mm:ss");

QDate dateOfFirstRow(QSqlQuery &q)
{
    return q.next() ? QDate::fromString(q.value(0).toString(), storedDate) : QDate();
}

} // namespace

bool mySortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Read the rows directly: the schedule can hold tens of thousands of rows
    // and every sort key is re-applied on each refresh.
    const auto *rows = qobject_cast<const episodeModel *>(sourceModel());
    if (left.column() == episodeModel::airdateColumn) {
        if (rows)
            return rows->row(left.row()).date < rows->row(right.row()).date;
        return left.data(episodeModel::dateRole).toDate() < right.data(episodeModel::dateRole).toDate();
    }
    if (rows)
        return rows->text(left.row(), left.column()) < rows->text(right.row(), right.column());
    return left.data().toString() < right.data().toString();
}

treeViewEpisodes::treeViewEpisodes(kestro *mainWindow)
    : QTreeView(mainWindow)
    , mainWindow(mainWindow)
    , rowsModel(new episodeModel(this))
    , sortProxy(new mySortFilterProxyModel(this))
{
    sortProxy->setSourceModel(rowsModel);
    // Order comes only from applySortOrder; rows are never edited in place.
    sortProxy->setDynamicSortFilter(false);
    setModel(sortProxy);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setRootIsDecorated(false);
    setAllColumnsShowFocus(true);
    setUniformRowHeights(true);
    setSortingEnabled(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &treeViewEpisodes::setSummary);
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
    for (const QString &entry : entries) {
        const QStringList pieces = entry.split(QLatin1Char(':'));
        bool ok = false;
        const int column = pieces.value(0).toInt(&ok);
        // A hand-edited entry that names no column is passed over.
        if (!ok || column < 0 || column >= episodeModel::summaryColumn)
            continue;
        const Qt::SortOrder order = pieces.value(1) == QLatin1String("A") ? Qt::AscendingOrder : Qt::DescendingOrder;
        sortByColumn(column, order);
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

bool treeViewEpisodes::seasonRange(const QString &show)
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
        return true;
    }
    const QString pattern = (season <= 9 ? QStringLiteral("0") : QString()) + QString::number(season)
                          + QStringLiteral("x%");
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
    return true;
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
        QSqlQuery q(db);
        q.setForwardOnly(true);
        for (const QString &name : qAsConst(names)) {
            if (aired > 0) {
                q.prepare(scheduleSql::airedQuery);
                q.addBindValue(name);
                q.addBindValue(now);
                q.addBindValue(aired);
                q.exec();
                addEpisodeRows(q, rows);
            }
            if (unaired > 0) {
                q.prepare(scheduleSql::unairedQuery);
                q.addBindValue(name);
                q.addBindValue(now);
                q.addBindValue(unaired);
                q.exec();
                addEpisodeRows(q, rows);
            }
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

    while (q.next()) {
        const QDate date = QDate::fromString(q.value(5).toString(), storedDate);
        const QTime airFrom = QTime::fromString(q.value(6).toString(), storedTime);
        const QTime airTo = QTime::fromString(q.value(7).toString(), storedTime);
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
        row.airdate = airdateText(date, mask);
        row.airtime = airFrom.toString(w->timeFormat) + QLatin1Char('-') + airTo.toString(w->timeFormat);
        if (!converted)
            row.airtime += QLatin1Char('*');
        rows.append(std::move(row));
    }
}

void treeViewEpisodes::setSummary(const QModelIndex &current)
{
    QString text;
    if (current.isValid() && current.row() < sortProxy->rowCount())
        text = sortProxy->index(current.row(), episodeModel::summaryColumn).data().toString();
    if (text.isEmpty())
        text = QStringLiteral("No summary available.");
    mainWindow->summaryPanel->setHtml(text);
}
