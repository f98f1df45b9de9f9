// SPDX-License-Identifier: GPL-3.0-or-later
#include "mySortFilterProxyModel.h"

#include <QRegularExpression>

#include "schedule/episodeModel.h"
#include "text/findText.h"

#include <algorithm>

namespace {

// Between the folded fields of a row, and after the last: a find's words
// never hold it, so no word runs from one field or row into the next.
constexpr QChar fieldBreak = QLatin1Char('\n');

bool plainAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// Appends the show, title, network and number of `row` to `text`, folded,
// each followed by a break.
void appendFolded(QString &text, const scheduleRow &row)
{
    const QString *fields[] = { &row.show, &row.title, &row.network, &row.number };
    if (!std::all_of(std::begin(fields), std::end(fields), [](const QString *f) { return plainAscii(*f); })) {
        QString line;
        for (const QString *field : fields)
            line += *field + fieldBreak;
        // Folding leaves the breaks alone.
        text += findText::folded(line);
        return;
    }
    // Most names and titles are plain ASCII: lowered straight into place.
    qsizetype length = std::size(fields);
    for (const QString *field : fields)
        length += field->size();
    const qsizetype at = text.size();
    text.resize(at + length);
    char16_t *out = reinterpret_cast<char16_t *>(text.data()) + at;
    for (const QString *field : fields) {
        for (const QChar c : *field) {
            const char16_t u = c.unicode();
            *out++ = u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
        }
        *out++ = fieldBreak.unicode();
    }
}

} // namespace

void mySortFilterProxyModel::setSourceModel(QAbstractItemModel *model)
{
    disconnect(resetFollowed);
    // Read the rows directly: the schedule can hold tens of thousands of rows.
    rows = qobject_cast<episodeModel *>(model);
    // New rows are folded again, once, when a find needs them. Before the
    // proxy's own handling of the reset, which filters them.
    if (model) {
        resetFollowed = connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { forgetFolded(); });
    }
    forgetFolded();
    QSortFilterProxyModel::setSourceModel(model);
}

void mySortFilterProxyModel::setFindText(const QString &text)
{
    typed = text;
    // Spaces, tabs and the breaks between fields alike only part words.
    QStringList wanted = findText::folded(text).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (wanted == words)
        return;
    words = std::move(wanted);
    // A layout change rather than rows removed and inserted range by range:
    // one pass over the rows, however scattered the matches.
    invalidate();
}

void mySortFilterProxyModel::forgetFolded()
{
    folded = false;
    foldedText = QString();
    lineStarts.clear();
    lineOfRow.clear();
    foundFor.clear();
}

void mySortFilterProxyModel::prepareFind() const
{
    if (!rows || folded)
        return;
    folded = true;
    const int count = rows->rowCount();
    // About the length of a show, a title, a network and a number.
    foldedText.reserve(qsizetype(count) * 64);
    lineStarts.resize(count + 1);
    lineOfRow.resize(count);
    for (int r = 0; r < count; ++r) {
        lineStarts[r] = foldedText.size();
        lineOfRow[rows->readPlace(r)] = r;
        appendFolded(foldedText, rows->row(r));
    }
    lineStarts[count] = foldedText.size();
}

void mySortFilterProxyModel::findLines() const
{
    prepareFind();
    foundFor = words;
    const qsizetype lines = lineStarts.size() - 1;
    // Per line, how many of the words, in order, it was seen to hold: a line
    // is looked at for a word only once it holds every word before.
    QVector<int> held(lines, 0);
    const QStringView text(foldedText);
    for (int w = 0; w < words.size(); ++w) {
        // One search through all the rows' text; a line found is passed over.
        qsizetype from = 0;
        for (qsizetype at; (at = text.indexOf(words[w], from)) >= 0;) {
            const qsizetype line
                = std::upper_bound(lineStarts.cbegin(), lineStarts.cend(), at) - lineStarts.cbegin() - 1;
            if (held[line] == w)
                held[line] = w + 1;
            from = lineStarts[line + 1];
        }
    }
    found.resize(lines);
    for (qsizetype line = 0; line < lines; ++line)
        found[line] = held[line] == words.size();
}

bool mySortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (words.isEmpty())
        return true;
    if (rows) {
        if (!folded || foundFor != words)
            findLines();
        return found[lineOfRow[rows->readPlace(sourceRow)]];
    }
    QString line;
    for (int column : { episodeModel::showColumn, episodeModel::titleColumn, episodeModel::networkColumn,
             episodeModel::numberColumn })
        line += sourceModel()->index(sourceRow, column, sourceParent).data().toString() + fieldBreak;
    line = findText::folded(line);
    return std::all_of(words.cbegin(), words.cend(), [&line](const QString &word) { return line.contains(word); });
}

// Needs `rows` to be set; both numbers are source rows, not this proxy's.
int mySortFilterProxyModel::compareRows(int left, int right, int column) const
{
    if (column == episodeModel::airdateColumn) {
        const QDate &a = rows->row(left).date;
        const QDate &b = rows->row(right).date;
        return a < b ? -1 : (b < a ? 1 : 0);
    }
    if (column == episodeModel::airtimeColumn) {
        const qint64 a = rows->row(left).airtimeOrder;
        const qint64 b = rows->row(right).airtimeOrder;
        return a < b ? -1 : (b < a ? 1 : 0);
    }
    const int order = episodeModel::compareTexts(column, rows->text(left, column), rows->text(right, column));
    // Just the sign of the text order is kept, so the result is -1, 0 or 1 here too.
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool mySortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // The base class passes source indexes, so their row numbers fit the model directly.
    if (rows)
        return compareRows(left.row(), right.row(), left.column()) < 0;
    if (left.column() == episodeModel::airdateColumn)
        return left.data(episodeModel::dateRole).toDate() < right.data(episodeModel::dateRole).toDate();
    if (left.column() == episodeModel::airtimeColumn)
        return left.data(episodeModel::timeRole).toLongLong() < right.data(episodeModel::timeRole).toLongLong();
    return episodeModel::compareTexts(left.column(), left.data().toString(), right.data().toString()) < 0;
}

void mySortFilterProxyModel::sortByKeys(const QList<sortKey> &keys)
{
    if (keys.isEmpty())
        return;
    if (!rows) {
        // The last sort made decides, and its ties keep the order left by the ones before.
        for (const sortKey &key : keys)
            sort(key.column, key.order);
        return;
    }
    // The last key weighs most, so the list is turned round: keys airtime, airdate become airdate,
    // airtime.
    QList<sortKey> byWeight;
    for (auto it = keys.crbegin(); it != keys.crend(); ++it)
        byWeight << *it;
    // One stable sort on whole-number keys in the model itself; this proxy's
    // own sort stays off, so a reset of the rows is not sorted twice.
    rows->sortRows(byWeight);
}

void mySortFilterProxyModel::sort(int column, Qt::SortOrder order)
{
    // Column -1 turns a proxy's own sorting off, which is left to the base class.
    if (!rows || column < 0) {
        QSortFilterProxyModel::sort(column, order);
        return;
    }
    rows->sortRows({ { column, order } });
}
