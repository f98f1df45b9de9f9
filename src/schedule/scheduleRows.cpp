// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduleRows.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <numeric>

#include "schedule/scheduleSql.h"
#include "store/localStore.h"
#include "store/showTable.h"
#include "store/storedForms.h"
#include "text/episodeText.h"

namespace {

// Translated where it is shown.
const char *const disclaimer = QT_TRANSLATE_NOOP("scheduleRows",
    "<b>Disclaimer:</b> Kestro and/or its authors do not provide, own the rights to, accept responsibility "
    "or liability for any content you choose to use or display within this software unless otherwise stated. Kestro's "
    "functionality is limited to retrieving and presenting HTML web pages from the World Wide Web at your request. To "
    "use this software, you must accept responsibility for ensuring you are permitted to access the web servers you "
    "both instruct and use Kestro to interact with and accept liability for any consequences of failing to do so.</b>");

// A kept row's place in the order of the date index.
struct scanKey
{
    qint64 day = 0;
    QByteArray text; // set when the stored date is not a valid fixed-width one

    QByteArray bytes() const
    {
        return text.isNull() ? storedForms::dateText(QDate::fromJulianDay(day)).toLatin1() : text;
    }
    bool operator<(const scanKey &other) const
    {
        if (text.isNull() && other.text.isNull())
            return day < other.day;
        return bytes() < other.bytes();
    }
};

// The text of a cell in UTF-16 as SQLite converts it, which is what the Qt
// driver hands over.
QString utf16Text(sqlite3_value *v)
{
    const void *text = sqlite3_value_text16(v);
    return QString(static_cast<const QChar *>(text), sqlite3_value_bytes16(v) / qsizetype(sizeof(QChar)));
}

// A cell as the Qt driver makes it into a value, for everything the quick
// readings below do not cover.
QVariant driverValue(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default:
        return utf16Text(v);
    }
}

bool isAscii(const char *bytes, int size)
{
    int i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word = 0;
        std::memcpy(&word, bytes + i, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; i < size; ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    }
    return true;
}

// The same text as driverValue(...).toString(), without the detour for the
// plain ASCII that nearly every cell is.
QString cellText(sqlite3_value *v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return driverValue(v).toString();
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(v));
    const int size = sqlite3_value_bytes(v);
    return isAscii(bytes, size) ? QString::fromLatin1(bytes, size) : utf16Text(v);
}

int cellInt(sqlite3_value *v)
{
    if (sqlite3_value_type(v) == SQLITE_INTEGER)
        return int(sqlite3_value_int64(v));
    return driverValue(v).toInt();
}

bool cellBool(sqlite3_value *v)
{
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(v));
        const int size = sqlite3_value_bytes(v);
        if (size == 4 && std::memcmp(bytes, "true", 4) == 0)
            return true;
        if (size == 5 && std::memcmp(bytes, "false", 5) == 0)
            return false;
    }
    return driverValue(v).toBool();
}

std::optional<qint64> guideIdOf(sqlite3_value *v)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return std::nullopt;
    if (sqlite3_value_type(v) == SQLITE_INTEGER)
        return sqlite3_value_int64(v);
    return driverValue(v).toLongLong();
}

// Whether `text` holds these bytes.
bool sameBytes(const QByteArray &text, const char *bytes, int size)
{
    return text.size() == size && std::memcmp(text.constData(), bytes, size_t(size)) == 0;
}

// Each text's rank in case-sensitive text order, or in No. order for
// `numbers`, equal texts alike; `count` gets the number of different ranks.
QVector<qint64> textRanks(const QVector<QString> &texts, qint64 &count, bool numbers = false)
{
    QVector<int> byText(texts.size());
    std::iota(byText.begin(), byText.end(), 0);
    QVector<qint64> orders(numbers ? texts.size() : 0);
    for (qsizetype i = 0; i < orders.size(); ++i)
        orders[i] = scheduleRows::numberOrder(texts[i]);
    std::sort(byText.begin(), byText.end(), [&texts, &orders](int a, int b) {
        if (!orders.isEmpty() && orders[a] != orders[b])
            return orders[a] < orders[b];
        return QString::compare(texts[a], texts[b], Qt::CaseSensitive) < 0;
    });
    QVector<qint64> rank(texts.size());
    qint64 next = 0;
    for (qsizetype i = 0; i < byText.size(); ++i) {
        if (i > 0 && texts[byText[i]] != texts[byText[i - 1]])
            ++next;
        rank[byText[i]] = next;
    }
    count = next + 1;
    return rank;
}

// Replaces each row's number of a text by the text's rank (see textRanks).
void rankByText(QVector<qint64> &ids, const QVector<QString> &texts, qint64 &count, bool numbers = false)
{
    const QVector<qint64> rank = textRanks(texts, count, numbers);
    for (qint64 &id : ids)
        id = rank[id];
}

// Replaces each row's number of a value by the rank of the value's order in `orders`.
void rankByOrder(QVector<qint64> &ids, const QVector<qint64> &orders, qint64 &count)
{
    QVector<qint64> sorted = orders;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (qint64 &id : ids)
        id = std::lower_bound(sorted.cbegin(), sorted.cend(), orders[id]) - sorted.cbegin();
    count = qMax<qint64>(1, sorted.size());
}

// The different values of a column that repeats (names, numbers): one string
// each, and a number for each that the rows are ranked by.
class columnTexts
{
public:
    int idOf(sqlite3_value *v);
    const QString &text(int id) const { return texts[id]; }
    const QVector<QString> &all() const { return texts; }

private:
    int add(const QString &text, const QByteArray &bytes)
    {
        texts.append(text);
        textBytes.append(bytes);
        return int(texts.size() - 1);
    }

    // Texts of up to seven bytes, packed with their length.
    QHash<quint64, int> shortTexts;
    QHash<QByteArray, int> longTexts;
    // Texts and other values apart: a number and its digits read alike.
    QHash<QString, int> otherValues;
    QVector<QString> texts;
    QVector<QByteArray> textBytes; // empty for other values
    int last = -1; // the last text found
};

int columnTexts::idOf(sqlite3_value *v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT) {
        const QString text = cellText(v);
        auto found = otherValues.constFind(text);
        if (found == otherValues.constEnd())
            found = otherValues.insert(text, add(text, QByteArray()));
        return *found;
    }
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(v));
    const int size = sqlite3_value_bytes(v);
    // The rows of a show follow each other: most names repeat the row before.
    if (last >= 0 && sameBytes(textBytes.at(last), bytes, size))
        return last;
    if (size <= 7) {
        quint64 key = quint64(size) << 56;
        for (int i = 0; i < size; ++i)
            key |= quint64(static_cast<unsigned char>(bytes[i])) << (8 * i);
        auto found = shortTexts.constFind(key);
        if (found == shortTexts.constEnd())
            found = shortTexts.insert(key, add(cellText(v), QByteArray(bytes, size)));
        last = *found;
        return last;
    }
    auto found = longTexts.constFind(QByteArray::fromRawData(bytes, size));
    if (found == longTexts.constEnd()) {
        const QByteArray key(bytes, size);
        found = longTexts.insert(key, add(cellText(v), key));
    }
    last = *found;
    return last;
}

// A stored mask as the row keeps it: any value but 0, 1 and 2 reads as a
// whole date, as the Airdate text does.
qint8 rowMask(int mask)
{
    return qint8(mask >= 0 && mask <= 2 ? mask : 3);
}

QTime clockTime(int clock)
{
    return QTime(clock / 10000, clock / 100 % 100, clock % 100);
}

int twoDigits(const char *at)
{
    return (at[0] - '0') * 10 + (at[1] - '0');
}

bool allDigits(const char *bytes, std::initializer_list<int> at)
{
    for (const int i : at) {
        if (bytes[i] < '0' || bytes[i] > '9')
            return false;
    }
    return true;
}

// The bytes of a text cell, read in place.
struct cellView
{
    const char *bytes = nullptr;
    int size = -1; // -1: not a text

    static cellView of(sqlite3_value *v)
    {
        cellView view;
        if (sqlite3_value_type(v) == SQLITE_TEXT) {
            view.bytes = reinterpret_cast<const char *>(sqlite3_value_text(v));
            view.size = sqlite3_value_bytes(v);
        }
        return view;
    }

    // "yyyy-MM-dd" in digits, read as storedForms::parseDate reads it.
    bool fixedDate() const
    {
        return size == 10 && bytes[4] == '-' && bytes[7] == '-' && allDigits(bytes, { 0, 1, 2, 3, 5, 6, 8, 9 });
    }
    QDate date(sqlite3_value *v) const
    {
        if (!fixedDate())
            return storedForms::parseDate(cellText(v));
        return QDate(twoDigits(bytes) * 100 + twoDigits(bytes + 2), twoDigits(bytes + 5), twoDigits(bytes + 8));
    }
    // "hh:mm:ss" in digits as hhmmss, else -1.
    int clock() const
    {
        if (size != 8 || bytes[2] != ':' || bytes[5] != ':' || !allDigits(bytes, { 0, 1, 3, 4, 6, 7 }))
            return -1;
        return twoDigits(bytes) * 10000 + twoDigits(bytes + 3) * 100 + twoDigits(bytes + 6);
    }
    // Where the date index puts the row: by the stored text, then by table
    // order. A valid fixed-width date orders as its day number; any other
    // text keeps its bytes.
    scanKey orderKey(const QDate &parsed, sqlite3_value *v) const
    {
        scanKey key;
        if (fixedDate() && parsed.isValid())
            key.day = parsed.toJulianDay();
        else if (size >= 0)
            key.text = QByteArray(bytes, size);
        else
            key.text = driverValue(v).toString().toUtf8();
        return key;
    }
};

// Asks for huge pages where the rows of a large schedule go: written at once,
// fresh memory otherwise faults in page by page.
void adviseHugePages(const void *data, size_t bytes)
{
#ifdef Q_OS_LINUX
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (uintptr_t(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (uintptr_t(data) + bytes) & ~(page - 1);
    if (bytes >= (size_t(8) << 20) && end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

QDate dateOfFirstRow(QSqlQuery &q)
{
    return q.next() ? storedForms::parseDate(q.value(0).toString()) : QDate();
}

// The same through SQLite's own calls: the cell read as the driver reads it.
QDate dateOfFirstRow(sqlite3 *handle, const QString &statement)
{
    const QByteArray sql = statement.toUtf8();
    sqlite3_stmt *q = nullptr;
    QDate date;
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &q, nullptr) == SQLITE_OK && q
        && sqlite3_step(q) == SQLITE_ROW) {
        date = storedForms::parseDate(cellText(sqlite3_column_value(q, 0)));
    }
    sqlite3_finalize(q);
    return date;
}

// The first and last stored air dates, invalid in an empty store.
dateRange storedRange(const QSqlDatabase &db, QMutex &dbLock, bool direct)
{
    dateRange range;
    QMutexLocker lock(&dbLock);
    if (sqlite3 *handle = direct ? localStore::sqliteHandle(db) : nullptr) {
        range.from = dateOfFirstRow(handle, scheduleSql::firstDate);
        range.to = dateOfFirstRow(handle, scheduleSql::lastDate);
        return range;
    }
    QSqlQuery q(db);
    q.exec(scheduleSql::firstDate);
    range.from = dateOfFirstRow(q);
    q.exec(scheduleSql::lastDate);
    range.to = dateOfFirstRow(q);
    return range;
}

// Finds the shown season of `show` (the latest one moved by the offset, which
// is kept within the seasons that exist) and the dates its episodes span.
void seasonRange(const scheduleQuery &query, const QSqlDatabase &db, QMutex &dbLock, scheduleResult &result)
{
    double &offset = result.seasonOffset;
    if (offset > 0)
        offset = 0;

    int latest = 0;
    {
        QMutexLocker lock(&dbLock);
        QSqlQuery q(db);
        q.prepare(scheduleSql::latestSeason);
        q.addBindValue(*query.show);
        q.exec();
        if (q.next())
            latest = q.value(0).toString().section(QLatin1Char('x'), 0, 0).toInt();
    }
    if (1 - latest > offset)
        offset = latest >= 1 ? 1 - latest : 0;
    const int season = latest + int(offset);
    result.currentSeason = season;

    if (season == 0) {
        result.from = result.to = query.now.date();
        return;
    }
    const QString pattern
        = (season <= 9 ? QStringLiteral("0") : QString()) + QString::number(season) + QStringLiteral("x%");
    QMutexLocker lock(&dbLock);
    QSqlQuery q(db);
    q.prepare(scheduleSql::seasonFirstDate);
    q.addBindValue(pattern);
    q.addBindValue(*query.show);
    q.exec();
    result.from = dateOfFirstRow(q);
    q.prepare(scheduleSql::seasonLastDate);
    q.addBindValue(pattern);
    q.addBindValue(*query.show);
    q.exec();
    result.to = dateOfFirstRow(q);
}

// Turns the rows of an executed statement into schedule rows, leaving out what
// the hide boxes, the shown season and the air-date masks rule out.
class rowReader
{
public:
    rowReader(const scheduleQuery &query, const dateRange &range, int currentSeason)
        : query(query)
        , range(range)
        , currentSeason(currentSeason)
        , seasonFilter(query.mode == scheduleQuery::seasonMode && currentSeason != 0)
        , rangeMode(query.mode == scheduleQuery::weekMode || query.mode == scheduleQuery::monthMode)
        , today(query.now.date())
        , nowTime(query.now.time())
    {
        // Up to some decades: beyond, the days go by look-up.
        const qint64 days = range.from.daysTo(range.to) + 1;
        if (range.from.isValid() && range.to.isValid() && days > 0 && days <= 16384) {
            firstDay = range.from.toJulianDay();
            airdatesInRange.resize(days * 4);
        }
    }

    void addRows(QSqlQuery &q, QVector<scheduleRow> &rows);
    // Up Next's row of one show, unless a hide box leaves it out.
    void addUpNext(const markTable::upNextEpisode &episode, QVector<scheduleRow> &rows);
    // The same through SQLite's own calls, into rows that are empty so far,
    // with the keys the view sorts them by; `tableOrder` when the statement
    // walks the table, so the keys also give the date index's order.
    void addRows(sqlite3_stmt *q, QVector<scheduleRow> &rows, rowKeys &keys, bool tableOrder);

private:
    bool staysByMask(const QDate &date, int mask) const;
    // Whether a row with these values is shown at all.
    bool stays(const QDate &date, const QTime &airTo, int mask, const QString &number, bool watched) const;
    const QString &airdate(const QDate &date, int mask);
    // The number of an Airtime text in `airtimeTexts`.
    int airtime(const QString &fromText, const QString &toText, const QTime &airTo, bool converted);
    int airtime(int fromClock, int toClock, const QTime &airTo, bool converted);
    int addAirtime(const QTime &from, const QTime &to, bool converted);

    const scheduleQuery &query;
    const dateRange range;
    const int currentSeason;
    const bool seasonFilter;
    const bool rangeMode;
    const QDate today;
    const QTime nowTime;
    // Many rows share an air date and an air time; format each one once.
    // The days of the range are looked up by place, four masks a day.
    QVector<QString> airdatesInRange;
    qint64 firstDay = 0;
    QHash<qint64, QString> airdates;
    QVector<QString> airtimeTexts;
    QVector<qint64> airtimeOrders; // by the same number as airtimeTexts
    QHash<QString, int> airtimes;
    QHash<qint64, int> airtimesByClock;
    qint64 lastClock = -1;
    int lastAirtime = -1;
    // A few hundred network and show names and numbers stand for tens of
    // thousands of cells: one shared string each.
    columnTexts networks;
    columnTexts shows;
    columnTexts numbers;
};

bool rowReader::staysByMask(const QDate &date, int mask) const
{
    // A partly known date stays only where the range covers every day it may be.
    if (!rangeMode && !(query.mode == scheduleQuery::dayMode && mask != 3))
        return true;
    if (mask == 2)
        return scheduleRows::monthStart(date) >= range.from && range.to >= scheduleRows::monthEnd(date);
    if (mask == 1)
        return today >= range.from && range.to >= QDate(date.year(), 12, 31);
    if (mask == 0)
        return today >= range.from && range.to >= QDate(date.year() + 1, 12, 31);
    return true;
}

bool rowReader::stays(const QDate &date, const QTime &airTo, int mask, const QString &number, bool watched) const
{
    if (query.hideWatched && watched)
        return false;
    if (query.hideAired || query.hideUnaired) {
        // The end moment on the local clock against the local clock now.
        const bool ended = date < today || (date == today && airTo < nowTime);
        if ((query.hideAired && ended) || (query.hideUnaired && !ended))
            return false;
    }
    if (seasonFilter && number.section(QLatin1Char('x'), 0, 0).toInt() != currentSeason)
        return false;
    return staysByMask(date, mask);
}

const QString &rowReader::airdate(const QDate &date, int mask)
{
    const qint64 place = date.toJulianDay() - firstDay;
    if (date.isValid() && mask >= 0 && mask <= 3 && place >= 0 && place < airdatesInRange.size() / 4) {
        QString &text = airdatesInRange.data()[place * 4 + mask];
        // A valid date's text is never empty.
        if (text.isNull())
            text = episodeText::airdateText(date, mask);
        return text;
    }
    const qint64 dateKey = (date.isValid() ? date.toJulianDay() : 0) * 16 + qBound(0, mask, 15);
    auto found = airdates.constFind(dateKey);
    if (found == airdates.constEnd())
        found = airdates.insert(dateKey, episodeText::airdateText(date, mask));
    return *found;
}

int rowReader::addAirtime(const QTime &from, const QTime &to, bool converted)
{
    airtimeTexts.append(episodeText::airtimeText(from, to, converted, query.timeFormat));
    airtimeOrders.append(scheduleRows::airtimeOrder(from, to, converted));
    return int(airtimeTexts.size() - 1);
}

int rowReader::airtime(const QString &fromText, const QString &toText, const QTime &airTo, bool converted)
{
    const QString timeKey = fromText + QLatin1Char('/') + toText + (converted ? QLatin1Char('c') : QLatin1Char('-'));
    auto found = airtimes.constFind(timeKey);
    if (found == airtimes.constEnd())
        found = airtimes.insert(timeKey, addAirtime(storedForms::parseTime(fromText), airTo, converted));
    return *found;
}

int rowReader::airtime(int fromClock, int toClock, const QTime &airTo, bool converted)
{
    const qint64 key = (qint64(fromClock) * 1000000 + toClock) * 2 + (converted ? 1 : 0);
    // The rows of a show mostly share their time.
    if (key == lastClock)
        return lastAirtime;
    auto found = airtimesByClock.constFind(key);
    if (found == airtimesByClock.constEnd())
        found = airtimesByClock.insert(key, addAirtime(clockTime(fromClock), airTo, converted));
    lastClock = key;
    lastAirtime = *found;
    return lastAirtime;
}

void rowReader::addRows(QSqlQuery &q, QVector<scheduleRow> &rows)
{
    while (q.next()) {
        const QDate date = storedForms::parseDate(q.value(5).toString());
        const QString fromText = q.value(6).toString();
        const QString toText = q.value(7).toString();
        const QTime airTo = storedForms::parseTime(toText);
        const int mask = q.value(8).toInt();
        const bool converted = q.value(9).toBool();
        const QString number = q.value(2).toString();
        const bool watched = q.value(11).toBool();
        if (!stays(date, airTo, mask, number, watched))
            continue;

        scheduleRow row;
        row.network = q.value(0).toString();
        row.show = q.value(1).toString();
        row.number = number;
        row.title = q.value(3).toString();
        row.summary = q.value(4).toString();
        row.date = date;
        row.airdate = airdate(date, mask);
        const int time = airtime(fromText, toText, airTo, converted);
        row.airtime = airtimeTexts[time];
        row.airtimeOrder = airtimeOrders[time];
        if (!q.value(10).isNull())
            row.guideId = q.value(10).toLongLong();
        row.watched = watched;
        row.mask = rowMask(mask);
        rows.append(std::move(row));
    }
}

void rowReader::addUpNext(const markTable::upNextEpisode &episode, QVector<scheduleRow> &rows)
{
    // Only a known date has aired.
    constexpr int knownDate = 3;
    if (!stays(episode.date, episode.airTo, knownDate, episode.key.no, false))
        return;
    scheduleRow row;
    row.network = episode.network;
    row.show = episode.key.show;
    row.number = episode.key.no;
    row.title = episode.title;
    row.summary = episode.summary;
    row.date = episode.date;
    row.airdate = airdate(episode.date, knownDate);
    const int time = addAirtime(episode.airFrom, episode.airTo, episode.converted);
    row.airtime = airtimeTexts[time];
    row.airtimeOrder = airtimeOrders[time];
    row.guideId = episode.key.guideId;
    row.waiting = episode.waiting;
    rows.append(std::move(row));
}

void rowReader::addRows(sqlite3_stmt *q, QVector<scheduleRow> &rows, rowKeys &keys, bool tableOrder)
{
    enum
    {
        networkCell,
        showCell,
        numberCell,
        titleCell,
        summaryCell,
        dateCell,
        fromCell,
        toCell,
        maskCell,
        convertedCell,
        guideIdCell,
        watchedCell
    };
    enum
    {
        networkColumn,
        showColumn,
        numberColumn,
        titleColumn,
        airdateColumn,
        airtimeColumn
    };
    QVector<qint64> &days = keys.ranks[airdateColumn];
    for (const int column : { networkColumn, showColumn, numberColumn, airdateColumn, airtimeColumn })
        keys.ranks[column].reserve(rows.capacity());
    // Rows whose stored date is not a valid fixed-width one, with their key
    // in the date index.
    QVector<std::pair<qsizetype, scanKey>> otherDates;
    while (sqlite3_step(q) == SQLITE_ROW) {
        // Each cell once through the statement; its value is then read
        // without the statement's own locking, as dbLock is held.
        sqlite3_value *cells[watchedCell + 1];
        for (int c = 0; c <= watchedCell; ++c)
            cells[c] = sqlite3_column_value(q, c);
        const cellView dateBytes = cellView::of(cells[dateCell]);
        const QDate date = dateBytes.date(cells[dateCell]);
        const cellView fromBytes = cellView::of(cells[fromCell]);
        const cellView toBytes = cellView::of(cells[toCell]);
        const int fromClock = fromBytes.clock();
        const int toClock = toBytes.clock();
        const QTime airTo = toClock >= 0 ? clockTime(toClock) : storedForms::parseTime(cellText(cells[toCell]));
        const int mask = cellInt(cells[maskCell]);
        const bool converted = cellBool(cells[convertedCell]);
        const int number = numbers.idOf(cells[numberCell]);
        const bool watched = cellBool(cells[watchedCell]);
        if (!stays(date, airTo, mask, numbers.text(number), watched))
            continue;

        const int network = networks.idOf(cells[networkCell]);
        const int show = shows.idOf(cells[showCell]);
        const int time = fromClock >= 0 && toClock >= 0
            ? airtime(fromClock, toClock, airTo, converted)
            : airtime(cellText(cells[fromCell]), cellText(cells[toCell]), airTo, converted);
        rows.append({ networks.text(network), shows.text(show), numbers.text(number), cellText(cells[titleCell]),
            airdate(date, mask), airtimeTexts.constData()[time], cellText(cells[summaryCell]), date,
            airtimeOrders.constData()[time], guideIdOf(cells[guideIdCell]), watched, rowMask(mask) });
        keys.ranks[networkColumn].append(network);
        keys.ranks[showColumn].append(show);
        keys.ranks[numberColumn].append(number);
        keys.ranks[airtimeColumn].append(time);
        days.append(date.toJulianDay());
        if (tableOrder && !(dateBytes.fixedDate() && date.isValid()))
            otherDates.append({ rows.size() - 1, dateBytes.orderKey(date, cells[dateCell]) });
    }

    // Room reserved for many more rows than came is given back.
    if (rows.capacity() > 2 * rows.size() + 4096) {
        rows.squeeze();
        for (QVector<qint64> &ranks : keys.ranks)
            ranks.squeeze();
    }
    rankByText(keys.ranks[networkColumn], networks.all(), keys.rankCount[networkColumn]);
    rankByText(keys.ranks[showColumn], shows.all(), keys.rankCount[showColumn]);
    rankByText(keys.ranks[numberColumn], numbers.all(), keys.rankCount[numberColumn], true);
    rankByOrder(keys.ranks[airtimeColumn], airtimeOrders, keys.rankCount[airtimeColumn]);

    if (tableOrder && !otherDates.isEmpty()) {
        // Where the date index puts the rows: by the stored text, then by table order.
        QVector<scanKey> scanKeys(rows.size());
        for (qsizetype r = 0; r < rows.size(); ++r)
            scanKeys[r].day = days[r];
        for (auto &other : otherDates)
            scanKeys[other.first] = std::move(other.second);
        QVector<int> order(rows.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&scanKeys](int a, int b) { return scanKeys[a] < scanKeys[b]; });
        keys.queryOrder.resize(rows.size());
        for (qsizetype i = 0; i < order.size(); ++i)
            keys.queryOrder[order[i]] = i;
    }

    // Days as ranks from 1, an invalid date (the least of all) as 0.
    qint64 first = std::numeric_limits<qint64>::max();
    qint64 last = std::numeric_limits<qint64>::min();
    for (const qint64 day : qAsConst(days)) {
        if (day != QDate().toJulianDay()) {
            first = std::min(first, day);
            last = std::max(last, day);
        }
    }
    for (qint64 &day : days)
        day = day == QDate().toJulianDay() ? 0 : day - first + 1;
    keys.rankCount[airdateColumn] = first <= last ? last - first + 2 : 1;
    // Valid fixed-width dates order as their days.
    if (tableOrder && otherDates.isEmpty())
        keys.queryOrder = days;
}

// The last `airedCount` ended and the next `unairedCount` other episodes of
// each show in the filters.
void readAiredUnaired(const scheduleQuery &query, const QSqlDatabase &db, rowReader &reader, QVector<scheduleRow> &rows,
    QVector<leftOutShow> &leftOut)
{
    QStringList names;
    if (!query.show) {
        QSqlQuery list(db);
        list.setForwardOnly(true);
        if (!query.network) {
            list.exec(scheduleSql::showNames);
        } else {
            list.prepare(scheduleSql::showNames + scheduleSql::whereShowOnNetwork);
            list.addBindValue(*query.network);
            list.exec();
        }
        while (list.next())
            names << list.value(0).toString();
    } else {
        names << *query.show;
    }
    const QString now = storedForms::momentText(query.now);
    // Each statement is prepared once and run for every show.
    QSqlQuery airedRows(db);
    QSqlQuery unairedRows(db);
    for (QSqlQuery *q : { &airedRows, &unairedRows })
        q->setForwardOnly(true);
    airedRows.prepare(scheduleSql::airedQuery);
    unairedRows.prepare(scheduleSql::unairedQuery);
    const auto addRowsOf = [&](QSqlQuery &q, const QString &name, int limit) {
        const qsizetype before = rows.size();
        q.bindValue(0, name);
        q.bindValue(1, now);
        q.bindValue(2, limit);
        q.exec();
        reader.addRows(q, rows);
        return rows.size() > before;
    };
    QSqlQuery anyEpisode(db);
    anyEpisode.setForwardOnly(true);
    anyEpisode.prepare(scheduleSql::anyEpisode);
    const auto hasEpisodes = [&](const QString &name) {
        anyEpisode.bindValue(0, name);
        anyEpisode.exec();
        const bool any = anyEpisode.next();
        anyEpisode.finish();
        return any;
    };
    QSet<QString> ended;
    for (const showTable::subscriptionStatus &show : showTable::subscriptionStatuses(db)) {
        if (show.kind == showStatus::ended)
            ended.insert(show.name);
    }
    for (const QString &name : qAsConst(names)) {
        const qsizetype first = rows.size();
        if (query.airedCount > 0)
            addRowsOf(airedRows, name, query.airedCount);
        const bool toCome = query.unairedCount > 0 && addRowsOf(unairedRows, name, query.unairedCount);
        // An ended show has nothing to come: its last aired episode stands in
        // for the next one, so it does not drop out of the list unexplained.
        if (!toCome && query.unairedCount > 0 && ended.contains(name)) {
            if (query.airedCount == 0)
                addRowsOf(airedRows, name, 1);
            for (qsizetype k = first; k < rows.size(); ++k)
                rows[k].ended = true;
        }
        if (rows.size() > first)
            continue;
        leftOutShow::reason why = leftOutShow::noEpisodes;
        if (query.hideAired || query.hideUnaired || query.hideWatched)
            why = leftOutShow::hidden;
        else if (!hasEpisodes(name))
            why = leftOutShow::noEpisodes;
        else if (query.airedCount == 0)
            why = leftOutShow::nothingToCome;
        else if (query.unairedCount == 0)
            why = leftOutShow::nothingAired;
        leftOut.append({ name, why });
    }
}

// Per show of the filters, its oldest aired episode not watched.
void readUpNext(const scheduleQuery &query, const QSqlDatabase &db, rowReader &reader, QVector<scheduleRow> &rows)
{
    const markTable::upNextList list = markTable::upNext(db, storedForms::momentText(query.now));
    for (const markTable::upNextEpisode &episode : list.shows) {
        if ((query.network && episode.network != *query.network) || (query.show && episode.key.show != *query.show))
            continue;
        reader.addUpNext(episode, rows);
    }
}

// Steps `statement` through the connection's SQLite handle. False when it
// could not be prepared there, so the caller runs it the ordinary way.
bool readDirect(sqlite3 *handle, const QString &statement, const QStringList &values, rowReader &reader,
    scheduleResult &result, bool tableOrder)
{
    const QByteArray sql = statement.toUtf8();
    sqlite3_stmt *q = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &q, nullptr) != SQLITE_OK || !q) {
        sqlite3_finalize(q);
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray value = values.at(i).toUtf8();
        sqlite3_bind_text(q, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
    reader.addRows(q, result.rows, result.keys, tableOrder);
    sqlite3_finalize(q);
    return true;
}

void readRange(const scheduleQuery &query, const dateRange &range, const QSqlDatabase &db, rowReader &reader,
    scheduleResult &result, bool direct)
{
    const bool byNetwork = query.network.has_value();
    const bool byShow = query.show.has_value();
    // All covers the whole table: walk it rather than the date index; the
    // keys give the order the index would have.
    const bool scan = direct && query.mode == scheduleQuery::allMode && !byShow;
    QString statement = scan ? scheduleSql::rangeScanQuery : scheduleSql::rangeQuery;
    QStringList values { storedForms::dateText(range.from), storedForms::dateText(range.to) };
    if (byNetwork) {
        statement += scheduleSql::andNetwork;
        values << *query.network;
    }
    if (byShow) {
        statement += scheduleSql::andShow;
        values << *query.show;
    }
    if (sqlite3 *handle = direct ? localStore::sqliteHandle(db) : nullptr) {
        if (readDirect(handle, statement, values, reader, result, scan))
            return;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(statement);
    for (const QString &value : qAsConst(values))
        q.addBindValue(value);
    q.exec();
    reader.addRows(q, result.rows);
}

scheduleResult readWith(
    const scheduleQuery &query, const QSqlDatabase &db, QMutex &dbLock, bool direct, qsizetype expectedRows)
{
    scheduleResult result;
    result.seasonOffset = query.seasonOffset;
    result.seasonEnabled = query.seasonAvailable();

    if (query.mode == scheduleQuery::allMode || query.mode == scheduleQuery::airedUnairedMode
        || query.mode == scheduleQuery::upNextMode) {
        const dateRange stored = storedRange(db, dbLock, direct);
        const QDate today = query.now.date();
        result.from = stored.from.isValid() ? stored.from : today;
        result.to = stored.to.isValid() ? stored.to : today;
    } else if (query.mode == scheduleQuery::seasonMode) {
        if (!query.show) {
            result.nothing = true;
            return result;
        }
        seasonRange(query, db, dbLock, result);
    }
    // The rows cover what the pickers show once the result is applied.
    const dateRange range { result.from.isValid() ? result.from : query.from,
        result.to.isValid() ? result.to : query.to };

    rowReader reader(query, range, result.currentSeason);
    result.rows.reserve(expectedRows);
    adviseHugePages(result.rows.constData(), size_t(result.rows.capacity()) * sizeof(scheduleRow));
    QMutexLocker lock(&dbLock);
    if (query.mode == scheduleQuery::airedUnairedMode)
        readAiredUnaired(query, db, reader, result.rows, result.leftOut);
    else if (query.mode == scheduleQuery::upNextMode)
        readUpNext(query, db, reader, result.rows);
    else
        readRange(query, range, db, reader, result, direct);
    return result;
}

} // namespace

namespace scheduleRows {

scheduleResult read(const scheduleQuery &query, const QSqlDatabase &db, QMutex &dbLock)
{
    scheduleResult result = readWith(query, db, dbLock, true, 0);
    const QVector<qint64> &place = result.keys.queryOrder;
    if (!place.isEmpty()) {
        QVector<int> order(result.rows.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&place](int a, int b) { return place[a] < place[b]; });
        applyOrder(result.rows, std::move(order));
    }
    result.keys = rowKeys();
    return result;
}

scheduleResult readForView(const scheduleQuery &query, const QSqlDatabase &db, QMutex &dbLock, qsizetype expectedRows)
{
    return readWith(query, db, dbLock, true, expectedRows);
}

scheduleResult readThroughDriver(const scheduleQuery &query, const QSqlDatabase &db, QMutex &dbLock)
{
    return readWith(query, db, dbLock, false, 0);
}

qint64 airtimeOrder(const QTime &from, const QTime &to, bool converted)
{
    // Matches the cell's text: without a start there is no time to show.
    if (!from.isValid())
        return 0;
    constexpr qint64 secondsPerDay = 24 * 60 * 60;
    const qint64 start = from.msecsSinceStartOfDay() / 1000 + 1;
    const qint64 end = to.isValid() ? to.msecsSinceStartOfDay() / 1000 + 1 : 0;
    return (start * (secondsPerDay + 1) + end) * 2 + (converted ? 0 : 1);
}

qint64 numberOrder(const QString &number)
{
    return episodeText::numberOrder(number);
}

int compareNumbers(const QString &a, const QString &b)
{
    const qint64 left = numberOrder(a);
    const qint64 right = numberOrder(b);
    if (left != right)
        return left < right ? -1 : 1;
    const int order = QString::compare(a, b, Qt::CaseSensitive);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

QString summaryHtml(const QString &summary, const QString &creditName, const QUrl &creditHome, const QString &heading)
{
    if (summary.isEmpty() && heading.isEmpty())
        return QCoreApplication::translate("scheduleRows", "No summary available.");
    // Every piece is text, escaped: a page's text is decoded, and shown as
    // markup it could load files or lie about where a link goes. Each line
    // is a paragraph of its own, in the direction of its own script, so an
    // Arabic summary reads from the right and the lines around it do not.
    const auto paragraph = [](const QString &direction, const QString &html, int above = 0) {
        return QStringLiteral("<p dir=\"%1\" style=\"margin-top:%2px; margin-bottom:0px\">%3</p>")
            .arg(direction)
            .arg(above)
            .arg(html);
    };
    QString html;
    if (!heading.isEmpty())
        html += paragraph(
            QStringLiteral("ltr"), QStringLiteral("<b>") + heading.toHtmlEscaped() + QStringLiteral("</b>"));
    const int gap = 12;
    if (summary.isEmpty())
        return html
            + paragraph(
                QStringLiteral("ltr"), QCoreApplication::translate("scheduleRows", "No summary available."), gap);
    const QStringList lines = summary.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const int above = i == 0 && !heading.isEmpty() ? gap : 0;
        html += line.isEmpty() ? paragraph(QStringLiteral("ltr"), QStringLiteral("<br />"), above)
                               : paragraph(line.isRightToLeft() ? QStringLiteral("rtl") : QStringLiteral("ltr"),
                                   line.toHtmlEscaped(), above);
    }
    html += paragraph(QStringLiteral("ltr"),
        QStringLiteral("&copy; <a href=\"") + creditHome.toString(QUrl::FullyEncoded).toHtmlEscaped()
            + QStringLiteral("\">") + creditName.toHtmlEscaped() + QStringLiteral("</a>")
            + QString(47, QLatin1Char(' ')),
        gap);
    return html + paragraph(QStringLiteral("ltr"), QCoreApplication::translate("scheduleRows", disclaimer), gap);
}

} // namespace scheduleRows
