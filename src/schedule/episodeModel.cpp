// SPDX-License-Identifier: GPL-3.0-or-later
#include "episodeModel.h"

#include <QHash>
#include <QThreadPool>

#include <algorithm>
#include <numeric>
#include <utility>

#include "text/showNames.h"

namespace {

using packedRow = std::pair<quint64, int>;

// Sorts `rows` by their numbers, stably: a radix sort over the `bits` low
// bits, a pass per digit that is not the same in every row.
void radixSort(QVector<packedRow> &rows, int bits)
{
    constexpr int digitBits = 11;
    constexpr int digits = 1 << digitBits;
    const int passes = (bits + digitBits - 1) / digitBits;
    QVector<qsizetype> counts(qsizetype(passes) * digits, 0);
    for (const packedRow &row : qAsConst(rows)) {
        for (int p = 0; p < passes; ++p)
            ++counts[p * digits + int((row.first >> (p * digitBits)) & (digits - 1))];
    }
    QVector<packedRow> other(rows.size());
    for (int p = 0; p < passes; ++p) {
        qsizetype *count = counts.data() + p * digits;
        const quint64 first = (rows.constFirst().first >> (p * digitBits)) & (digits - 1);
        if (count[first] == rows.size())
            continue;
        qsizetype at = 0;
        for (int d = 0; d < digits; ++d)
            at += std::exchange(count[d], at);
        for (const packedRow &row : qAsConst(rows))
            other[count[(row.first >> (p * digitBits)) & (digits - 1)]++] = row;
        rows.swap(other);
    }
}

} // namespace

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
    return cell(rows[shown[r]], column);
}

int episodeModel::compareTexts(int column, const QString &a, const QString &b)
{
    if (column == numberColumn)
        return scheduleRows::compareNumbers(a, b);
    return QString::compare(a, b, Qt::CaseSensitive);
}

const QString &episodeModel::cell(const scheduleRow &e, int column)
{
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
    if (role == Qt::DisplayRole && index.column() == showColumn && rows[shown[index.row()]].ended)
        return tr("%1 (ended)", "a show that has ended").arg(text(index.row(), index.column()));
    // Up Next: the count is text of the cell, so a screen reader reads it with the name.
    if (role == Qt::DisplayRole && index.column() == showColumn && rows[shown[index.row()]].waiting > 0)
        return QString(text(index.row(), index.column()) + waitingText(rows[shown[index.row()]].waiting));
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == valueRole)
        return text(index.row(), index.column());
    if (role == dateRole && index.column() == airdateColumn)
        return rows[shown[index.row()]].date;
    if (role == timeRole && index.column() == airtimeColumn)
        return rows[shown[index.row()]].airtimeOrder;
    if (role == watchedRole)
        return rows[shown[index.row()]].watched;
    if (role == waitingRole)
        return rows[shown[index.row()]].waiting;
    if (role == cueRole)
        return rowCues::of(rows[shown[index.row()]], cueClock);
    if (role == Qt::AccessibleDescriptionRole)
        return cueWords(rowCues::of(rows[shown[index.row()]], cueClock));
    return {};
}

QString episodeModel::waitingText(int waiting)
{
    return tr(" (%1)", "after a show's name: how many episodes to watch").arg(waitingCount(waiting));
}

QString episodeModel::waitingCount(int waiting)
{
    return tr("%n to watch", nullptr, waiting);
}

QString episodeModel::waitingLine(const QString &show, int waiting)
{
    const QString name = showNames::shown(show, showNames::lineLength);
    return waiting == 1 ? tr("1 aired episode of %1 is left to watch.").arg(name)
                        : tr("%n aired episodes of %1 are left to watch.", nullptr, waiting).arg(name);
}

QVariant episodeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case networkColumn:
        return tr("Network");
    case showColumn:
        return tr("Show");
    case numberColumn:
        return tr("No.");
    case titleColumn:
        return tr("Title");
    case airdateColumn:
        return tr("Airdate");
    case airtimeColumn:
        return tr("Airtime");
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

void episodeModel::setRows(QVector<scheduleRow> newRows)
{
    setRows(std::move(newRows), {});
}

bool episodeModel::validKeys(const QList<episodeSortKey> &keys)
{
    for (const episodeSortKey &k : keys) {
        if (k.column < 0 || k.column >= summaryColumn)
            return false;
    }
    return true;
}

void episodeModel::setRows(
    QVector<scheduleRow> newRows, const QList<episodeSortKey> &keysByWeight, rowKeys given, const QDateTime &readAt)
{
    if (readAt.isValid())
        clockNow = readAt;
    if (!widened && !newRows.isEmpty()) {
        beginInsertColumns(QModelIndex(), 6, 6);
        widened = true;
        endInsertColumns();
    }
    beginResetModel();
    QVector<scheduleRow> previous = std::exchange(rows, std::move(newRows));
    shown.resize(rows.size());
    std::iota(shown.begin(), shown.end(), 0);
    // Keys worked out by the read come for every column at once; an empty one
    // is not worth ranking, its texts are compared as they are.
    bool givenAll = false;
    for (const QVector<qint64> &ranks : given.ranks)
        givenAll = givenAll || (!ranks.isEmpty() && ranks.size() == rows.size());
    for (int c = 0; c < summaryColumn; ++c) {
        keysBuilt[c] = givenAll && (given.ranks[c].isEmpty() || given.ranks[c].size() == rows.size());
        keys[c] = keysBuilt[c] ? std::move(given.ranks[c]) : QVector<qint64>();
        rankCount[c] = keysBuilt[c] ? given.rankCount[c] : 0;
    }
    // Rows read in table order go in the statement's order where the sort
    // leaves them tied, as if they had come in it.
    QVector<qint64> queryOrder;
    if (given.queryOrder.size() == rows.size())
        queryOrder = std::move(given.queryOrder);
    given = rowKeys();
    // What a sorting proxy did: the reset rows sorted again by its last key,
    // then the new sort over them, stably. Both in one pass here.
    QList<episodeSortKey> plan = keysByWeight;
    if (resortKey.column >= 0)
        plan.append(resortKey);
    if (!validKeys(plan))
        plan.clear();
    if ((!plan.isEmpty() || !queryOrder.isEmpty()) && rows.size() > 1) {
        reorder(sortedOrder(plan, queryOrder.isEmpty() ? nullptr : &queryOrder));
    }
    if (!keysByWeight.isEmpty())
        resortKey = keysByWeight.first();
    cueClock = rowCues::cueClock::over(clockNow, rows);
    endResetModel();
    // Tens of thousands of rows take a while to free, touching memory long
    // out of the cache; the view need not wait for it.
    if (previous.size() > 1000)
        QThreadPool::globalInstance()->start([previous = std::move(previous)]() mutable { previous.clear(); });
}

const QVector<qint64> &episodeModel::columnKeys(int column)
{
    QVector<qint64> &found = keys[column];
    if (keysBuilt[column])
        return found;
    keysBuilt[column] = true;
    found.clear();
    const qsizetype count = rows.size();
    if (column == airdateColumn || column == airtimeColumn) {
        // Ranks of the different days or times; an invalid date's day number
        // is the least of all, as QDate orders it.
        found.resize(count);
        for (qsizetype r = 0; r < count; ++r)
            found[r] = column == airdateColumn ? rows[r].date.toJulianDay() : rows[r].airtimeOrder;
        QVector<qint64> values = found;
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        for (qint64 &value : found)
            value = std::lower_bound(values.cbegin(), values.cend(), value) - values.cbegin();
        rankCount[column] = values.size();
        return found;
    }
    // Rows share their names, numbers and times: rank the few different
    // strings once, then each row by its string.
    QHash<const QChar *, int> distinct;
    QVector<const QString *> texts;
    QVector<int> textOf(count);
    for (qsizetype r = 0; r < count; ++r) {
        const QString &text = cell(rows[r], column);
        auto at = distinct.constFind(text.constData());
        if (at == distinct.constEnd()) {
            // Titles differ row by row: comparing them directly is cheaper.
            // Numbers are ranked whatever their count: they sort by season and number.
            if (column != numberColumn && texts.size() > 4096 && texts.size() > count / 8)
                return found;
            at = distinct.insert(text.constData(), int(texts.size()));
            texts.append(&text);
        }
        textOf[r] = *at;
    }
    QVector<int> byText(texts.size());
    std::iota(byText.begin(), byText.end(), 0);
    std::sort(byText.begin(), byText.end(),
        [&texts, column](int a, int b) { return compareTexts(column, *texts[a], *texts[b]) < 0; });
    QVector<qint64> rank(texts.size());
    qint64 next = 0;
    for (qsizetype i = 0; i < byText.size(); ++i) {
        if (i > 0 && *texts[byText[i]] != *texts[byText[i - 1]])
            ++next;
        rank[byText[i]] = next;
    }
    found.resize(count);
    for (qsizetype r = 0; r < count; ++r)
        found[r] = rank[textOf[r]];
    rankCount[column] = next + 1;
    return found;
}

QVector<int> episodeModel::sortedOrder(const QList<episodeSortKey> &keysByWeight, const QVector<qint64> *lastKey)
{
    struct key
    {
        int column;
        bool ascending;
        const QVector<qint64> *ranks; // null: compare the texts
        int bits; // where packed
    };
    // The leading ranked keys are packed into one number per row, the
    // deciding key in the highest bits: most comparisons are then one
    // comparison. Keys after those decide only ties, and are ranked only when
    // that was done before.
    QVector<key> plan;
    int usedBits = 0;
    qsizetype packedKeys = 0;
    for (const episodeSortKey &k : keysByWeight) {
        const bool packing = packedKeys == plan.size();
        const QVector<qint64> *ranks = nullptr;
        if (packing || keysBuilt[k.column]) {
            const QVector<qint64> &built = columnKeys(k.column);
            ranks = built.isEmpty() ? nullptr : &built;
        }
        int bits = 1;
        if (ranks) {
            while ((qint64(1) << bits) < rankCount[k.column])
                ++bits;
        }
        if (packing && ranks && usedBits + bits <= 63) {
            usedBits += bits;
            ++packedKeys;
        }
        plan.append({ k.column, k.order == Qt::AscendingOrder, ranks, bits });
    }
    QVector<packedRow> packed(rows.size());
    for (qsizetype r = 0; r < packed.size(); ++r)
        packed[r] = { 0, int(r) };
    for (qsizetype i = 0; i < packedKeys; ++i) {
        const key &k = plan[i];
        const qint64 count = rankCount[k.column];
        for (auto &entry : packed) {
            const qint64 rank = (*k.ranks)[shown[entry.second]];
            entry.first = (entry.first << k.bits) | quint64(k.ascending ? rank : count - 1 - rank);
        }
    }
    const auto tieLess = [this, &plan, packedKeys, lastKey](const packedRow &left, const packedRow &right) {
        const int a = left.second;
        const int b = right.second;
        for (qsizetype i = packedKeys; i < plan.size(); ++i) {
            const key &k = plan[i];
            int c = 0;
            if (k.ranks) {
                const qint64 x = (*k.ranks)[shown[a]];
                const qint64 y = (*k.ranks)[shown[b]];
                c = x < y ? -1 : (y < x ? 1 : 0);
            } else {
                c = compareTexts(k.column, text(a, k.column), text(b, k.column));
            }
            if (c != 0)
                return k.ascending ? c < 0 : c > 0;
        }
        return lastKey && (*lastKey)[shown[a]] < (*lastKey)[shown[b]];
    };
    if (!packed.isEmpty())
        radixSort(packed, usedBits);
    // Rows the packed keys cannot tell apart go by the others, still stably.
    if (packedKeys < plan.size() || lastKey) {
        for (qsizetype begin = 0; begin < packed.size();) {
            qsizetype end = begin + 1;
            while (end < packed.size() && packed[end].first == packed[begin].first)
                ++end;
            if (end - begin > 1)
                std::stable_sort(packed.begin() + begin, packed.begin() + end, tieLess);
            begin = end;
        }
    }
    QVector<int> order(packed.size());
    for (qsizetype i = 0; i < packed.size(); ++i)
        order[i] = packed[i].second;
    return order;
}

void episodeModel::reorder(const QVector<int> &order)
{
    QVector<int> place(order.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        place[i] = shown[order[i]];
    shown = std::move(place);
}

void episodeModel::sortRows(const QList<episodeSortKey> &keysByWeight)
{
    if (keysByWeight.isEmpty())
        return;
    resortKey = keysByWeight.first();
    if (!validKeys(keysByWeight) || rows.size() < 2)
        return;
    const QVector<int> order = sortedOrder(keysByWeight);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QVector<int> newRow(order.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        newRow[order[i]] = int(i);
    reorder(order);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before)
        after.append(index.isValid() ? this->index(newRow[index.row()], index.column()) : index);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void episodeModel::setNow(const QDateTime &now)
{
    clockNow = now;
    const rowCues::cueClock before = std::exchange(cueClock, rowCues::cueClock::over(now, rows));
    // The rows whose cues moved, in runs of neighbours; a few runs are told
    // apart, many (a new day) as one span.
    constexpr qsizetype mostRuns = 64;
    QVector<std::pair<int, int>> runs;
    for (int r = 0; r < int(shown.size()); ++r) {
        const scheduleRow &row = rows[shown[r]];
        if (rowCues::of(row, before) == rowCues::of(row, cueClock))
            continue;
        if (!runs.isEmpty() && runs.last().second == r - 1)
            runs.last().second = r;
        else
            runs.append({ r, r });
    }
    if (runs.size() > mostRuns)
        runs = { { runs.first().first, runs.last().second } };
    const int lastColumn = columnCount() - 1;
    for (const auto &run : qAsConst(runs))
        emit dataChanged(
            index(run.first, 0), index(run.second, lastColumn), { cueRole, Qt::AccessibleDescriptionRole });
}

QString episodeModel::cueWords(int cues)
{
    QStringList words;
    if (cues & rowCues::today)
        words << tr("today");
    if (cues & rowCues::nextToAir)
        words << tr("next to air");
    if (cues & rowCues::onNow)
        words << tr("on now");
    if (cues & rowCues::aired)
        words << tr("aired");
    else if (!(cues & rowCues::onNow))
        words << tr("not aired yet");
    if (cues & rowCues::watched)
        words << tr("watched");
    QString spoken = words.join(tr(", ", "between the words of a row's cues"));
    spoken[0] = spoken[0].toUpper();
    return spoken;
}
