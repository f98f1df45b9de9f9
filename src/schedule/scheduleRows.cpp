#include "scheduleRows.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include "schedule/scheduleSql.h"

namespace {

const QString disclaimer = QStringLiteral(
    "<br /><br /><b>Disclaimer:</b> Kestro and/or its authors do not provide, own the rights to, accept responsibility "
    "or liability for any content you choose to use or display within this software unless otherwise stated. Kestro's "
    "functionality is limited to retrieving and presenting HTML web pages from the World Wide Web at your request. To "
    "use this software, you must accept responsibility for ensuring you are permitted to access the web servers you "
    "both instruct and use Kestro to interact with and accept liability for any consequences of failing to do so.</b>");

QDate dateOfFirstRow(QSqlQuery &q)
{
    return q.next() ? storedForms::parseDate(q.value(0).toString()) : QDate();
}

// The first and last stored air dates, invalid in an empty store.
dateRange storedRange(const QSqlDatabase &db, QMutex &dbLock)
{
    dateRange range;
    QMutexLocker lock(&dbLock);
    QSqlQuery q(db);
    q.exec(scheduleSql::firstDate);
    range.from = dateOfFirstRow(q);
    q.exec(scheduleSql::lastDate);
    range.to = dateOfFirstRow(q);
    return range;
}

// Finds the shown season of `show` (the latest one moved by the offset, which
// is kept within the seasons that exist) and its first and last episode.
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
        q.addBindValue(query.show);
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
    q.addBindValue(query.show);
    q.exec();
    result.from = dateOfFirstRow(q);
    q.prepare(scheduleSql::seasonLastDate);
    q.addBindValue(pattern);
    q.addBindValue(query.show);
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
    }

    void addRows(QSqlQuery &q, QVector<episodeRow> &rows);

private:
    bool staysByMask(const QDate &date, int mask) const;

    const scheduleQuery &query;
    const dateRange range;
    const int currentSeason;
    const bool seasonFilter;
    const bool rangeMode;
    const QDate today;
    const QTime nowTime;
    // Many rows share an air date and an air time; format each one once.
    QHash<qint64, QString> airdates;
    QHash<QString, QString> airtimes;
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

void rowReader::addRows(QSqlQuery &q, QVector<episodeRow> &rows)
{
    while (q.next()) {
        const QDate date = storedForms::parseDate(q.value(5).toString());
        const QString fromText = q.value(6).toString();
        const QString toText = q.value(7).toString();
        const QTime airTo = storedForms::parseTime(toText);
        const int mask = q.value(8).toInt();
        const bool converted = q.value(9).toBool();

        if (query.hideAired || query.hideUnaired) {
            // The end moment on the local clock against the local clock now.
            const bool ended = date < today || (date == today && airTo < nowTime);
            if ((query.hideAired && ended) || (query.hideUnaired && !ended))
                continue;
        }
        const QString number = q.value(2).toString();
        if (seasonFilter && number.section(QLatin1Char('x'), 0, 0).toInt() != currentSeason)
            continue;
        if (!staysByMask(date, mask))
            continue;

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
            airdate = airdates.insert(dateKey, scheduleRows::airdateText(date, mask));
        row.airdate = *airdate;

        const QString timeKey
            = fromText + QLatin1Char('/') + toText + (converted ? QLatin1Char('c') : QLatin1Char('-'));
        auto airtime = airtimes.constFind(timeKey);
        if (airtime == airtimes.constEnd()) {
            airtime = airtimes.insert(timeKey,
                scheduleRows::airtimeText(storedForms::parseTime(fromText), airTo, converted, query.timeFormat));
        }
        row.airtime = *airtime;
        rows.append(std::move(row));
    }
}

// The last `airedCount` ended and the next `unairedCount` other episodes of
// each show in the filters.
void readAiredUnaired(const scheduleQuery &query, const QSqlDatabase &db, rowReader &reader, QVector<episodeRow> &rows)
{
    QStringList names;
    if (query.show == allEntries) {
        QSqlQuery list(db);
        list.setForwardOnly(true);
        if (query.network == allEntries) {
            list.exec(scheduleSql::showNames);
        } else {
            list.prepare(scheduleSql::showNames + scheduleSql::whereShowOnNetwork);
            list.addBindValue(query.network);
            list.exec();
        }
        while (list.next())
            names << list.value(0).toString();
    } else {
        names << query.show;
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
        q.bindValue(0, name);
        q.bindValue(1, now);
        q.bindValue(2, limit);
        q.exec();
        reader.addRows(q, rows);
    };
    for (const QString &name : qAsConst(names)) {
        if (query.airedCount > 0)
            addRowsOf(airedRows, name, query.airedCount);
        if (query.unairedCount > 0)
            addRowsOf(unairedRows, name, query.unairedCount);
    }
}

void readRange(const scheduleQuery &query, const dateRange &range, const QSqlDatabase &db, rowReader &reader,
    QVector<episodeRow> &rows)
{
    const bool byNetwork = query.network != allEntries;
    const bool byShow = query.show != allEntries;
    QString statement = scheduleSql::rangeQuery;
    if (byNetwork)
        statement += scheduleSql::andNetwork;
    if (byShow)
        statement += scheduleSql::andShow;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(statement);
    q.addBindValue(storedForms::dateText(range.from));
    q.addBindValue(storedForms::dateText(range.to));
    if (byNetwork)
        q.addBindValue(query.network);
    if (byShow)
        q.addBindValue(query.show);
    q.exec();
    reader.addRows(q, rows);
}

} // namespace

namespace scheduleRows {

scheduleResult read(const scheduleQuery &query, const QSqlDatabase &db, QMutex &dbLock)
{
    scheduleResult result;
    result.seasonOffset = query.seasonOffset;
    result.seasonEnabled = query.show != allEntries;

    if (query.mode == scheduleQuery::allMode || query.mode == scheduleQuery::airedUnairedMode) {
        const dateRange stored = storedRange(db, dbLock);
        const QDate today = query.now.date();
        result.from = stored.from.isValid() ? stored.from : today;
        result.to = stored.to.isValid() ? stored.to : today;
    } else if (query.mode == scheduleQuery::seasonMode) {
        if (query.show == allEntries) {
            result.nothing = true;
            return result;
        }
        seasonRange(query, db, dbLock, result);
    }
    // The rows cover what the pickers show once the result is applied.
    const dateRange range { result.from.isValid() ? result.from : query.from,
        result.to.isValid() ? result.to : query.to };

    rowReader reader(query, range, result.currentSeason);
    QMutexLocker lock(&dbLock);
    if (query.mode == scheduleQuery::airedUnairedMode)
        readAiredUnaired(query, db, reader, result.rows);
    else
        readRange(query, range, db, reader, result.rows);
    return result;
}

QString airdateText(const QDate &date, int mask)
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

QString airtimeText(const QTime &from, const QTime &to, bool converted, const QString &timeFormat)
{
    // An episode released without a time (on the web) has none to show.
    if (!from.isValid())
        return QString();
    QString text = from.toString(timeFormat) + QLatin1Char('-') + to.toString(timeFormat);
    if (!converted)
        text += QLatin1Char('*');
    return text;
}

QDate weekStart(const QDate &date, int firstDayOfWeek)
{
    return date.addDays(-((date.dayOfWeek() - firstDayOfWeek + 7) % 7));
}

QDate monthStart(const QDate &date)
{
    return QDate(date.year(), date.month(), 1);
}

QDate monthEnd(const QDate &date)
{
    return QDate(date.year(), date.month(), date.daysInMonth());
}

dateRange resetRange(int mode, const QDate &today, int firstDayOfWeek)
{
    switch (mode) {
    case scheduleQuery::dayMode:
        return { today, today };
    case scheduleQuery::weekMode: {
        const QDate from = weekStart(today, firstDayOfWeek);
        return { from, from.addDays(6) };
    }
    case scheduleQuery::monthMode:
        return { monthStart(today), monthEnd(today) };
    default:
        return {};
    }
}

dateRange movedRange(int mode, rangeMove move, const dateRange &range, const QDate &today, int firstDayOfWeek)
{
    if (move == rangeMove::reset)
        return resetRange(mode, today, firstDayOfWeek);
    const int step = move == rangeMove::previous ? -1 : 1;
    QDate f = range.from;
    const QDate t = range.to;
    switch (mode) {
    case scheduleQuery::dayMode:
        if (f == t)
            f = f.addDays(step);
        return { f, f };
    case scheduleQuery::weekMode:
        if (f.dayOfWeek() == firstDayOfWeek && t.addDays(-6) == f)
            f = f.addDays(7 * step);
        else
            f = weekStart(f, firstDayOfWeek);
        return { f, f.addDays(6) };
    case scheduleQuery::monthMode:
        if (f.day() == 1 && t.day() == f.daysInMonth())
            f = monthStart(f.addMonths(step));
        else
            f = monthStart(f);
        return { f, monthEnd(f) };
    default:
        return {};
    }
}

QString summaryHtml(const QString &summary, const QString &creditName, const QUrl &creditHome)
{
    if (summary.isEmpty())
        return QStringLiteral("No summary available.");
    // A page's text is decoded; shown as markup it could load files or lie
    // about where a link goes.
    QString html = summary.toHtmlEscaped() + QStringLiteral("<br /><br />&copy; <a href=\"")
        + creditHome.toString(QUrl::FullyEncoded).toHtmlEscaped() + QStringLiteral("\">") + creditName.toHtmlEscaped()
        + QStringLiteral("</a>") + QString(47, QLatin1Char(' ')) + disclaimer;
    html.replace(QStringLiteral("\n"), QStringLiteral("<br />"));
    return html;
}

} // namespace scheduleRows
