#include "guidePages.h"

#include <QDateTime>
#include <QFile>
#include <QPair>

#include "tz/timezoneConverter.h"

namespace guidePages {

QStringList extractBetween(const QString &start, const QString &end, const QString &text)
{
    QStringList found;
    // An empty start marker would match everywhere without moving on.
    if (start.isEmpty())
        return found;
    qsizetype p = 0;
    for (;;) {
        const qsizetype s = text.indexOf(start, p);
        if (s < 0)
            break;
        p = s + start.size();
        const qsizetype e = text.indexOf(end, p);
        // Later starts lie beyond p, so no end can follow them either.
        if (e < 0)
            break;
        found << decodeEntities(text.mid(p, e - p).trimmed());
    }
    return found;
}

QString decodeEntities(QString text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    return text;
}

QStringList searchResults(const QString &html, const QString &siteBase)
{
    return extractBetween(QStringLiteral("'> <a  href='") + siteBase, QStringLiteral("'"), html);
}

showPage readShowPage(const QString &html, const QString &flagBase)
{
    showPage page;
    QStringList values = extractBetween(QStringLiteral("<b>Network: </b></td><td>"), QStringLiteral("</td>"), html);
    values += extractBetween(QStringLiteral("<b>Airs: </b></td><td>"), QStringLiteral("</td>"), html);
    if (values.size() == 1)
        values << QStringLiteral("Mondays at 00:00 am");
    values += extractBetween(QStringLiteral("<b>Runtime: </b></td><td>"), QStringLiteral("</td>"), html);
    if (values.size() == 2)
        values << QStringLiteral("Runtime: 0 Minutes</b></td><td>");
    if (values.size() != 3)
        return page;

    const QString &networkText = values.at(0);
    const QString &airsText = values.at(1);
    page.runtime = values.at(2).section(QLatin1Char(' '), 0, 0).toInt();

    const QStringList airsParts = airsText.split(QStringLiteral(" at "), Qt::KeepEmptyParts);
    const QString timeText = airsParts.size() == 2 ? airsParts.at(1) : airsParts.at(0);
    page.airtime = QTime::fromString(timeText, QStringLiteral("hh:mm ap"));
    if (!page.airtime.isValid())
        return page;

    QStringList names = extractBetween(QStringLiteral(">"), QStringLiteral("</a>"), networkText);
    names += extractBetween(flagBase, QStringLiteral(".gif"), networkText);
    if (names.size() != 2)
        return page;
    page.networkName = names.at(0);
    page.country = names.at(1);
    page.valid = true;
    return page;
}

QString countryZone(const QString &country)
{
    // Read once; the list is part of the program and never changes.
    static const QVector<QPair<QString, QString>> zones = [] {
        QVector<QPair<QString, QString>> list;
        QFile file(QStringLiteral(":/tz/timezones"));
        if (!file.open(QIODevice::ReadOnly))
            return list;
        while (!file.atEnd()) {
            const QStringList columns
                = QString::fromUtf8(file.readLine()).trimmed().split(QLatin1Char(' '), Qt::KeepEmptyParts);
            if (columns.size() >= 3)
                list.append({ columns.at(0), columns.at(2) });
        }
        return list;
    }();
    const QString code = country.toUpper();
    for (const auto &entry : zones) {
        if (entry.first == code)
            return entry.second;
    }
    return QString();
}

void parseAirDate(const QString &text, int &day, int &month, int &year)
{
    day = 0;
    month = 0;
    year = 0;
    const QStringList parts = text.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    month = timezoneConverter::monthNumber(parts.at(0));
    bool ok = false;
    int v = parts.at(0).toInt(&ok);
    year = ok && v > 0 ? v : 0;
    if (parts.size() > 1) {
        v = parts.at(1).toInt(&ok);
        if (!ok || v <= 0)
            return;
        if (parts.at(1).size() == 2 && v <= 31)
            day = v;
        else if (parts.at(1).size() == 4)
            year = v;
    }
    if (parts.size() > 2) {
        v = parts.at(2).toInt(&ok);
        if (ok && v > 0)
            year = v;
    }
}

airDate readAirDate(const QString &text)
{
    airDate date;
    parseAirDate(text, date.day, date.month, date.year);
    if (date.month != 0)
        date.mask = date.year != 0 ? (date.day != 0 ? 3 : 2) : 0;
    else
        date.mask = date.year != 0 ? 1 : 0;
    return date;
}

int lastDayNumber(int month, int year)
{
    for (int d = 31; d >= 1; --d) {
        if (QDate::isValid(year, month, d))
            return d;
    }
    return 0;
}

bool isLastDayOfMonth(const QDate &date)
{
    return date.isValid() && date.addDays(1).month() != date.month();
}

namespace {

    // The episode name after the number: the text after the first '-' that follows
    // the first blank from position 2 on.
    QString titleTail(const QString &t)
    {
        const qsizetype b = t.indexOf(QLatin1Char(' '), 2);
        if (b < 0)
            return QString();
        const qsizetype d = t.indexOf(QLatin1Char('-'), b);
        if (d < 0 || d == t.size() - 1)
            return QString();
        return t.mid(d + 1).trimmed();
    }

    QDate fullDate(const airDate &record)
    {
        return QDate(record.year, record.month, record.day);
    }

} // namespace

titleParts splitTitle(const QString &t)
{
    // "12:01x05 - Name": a running count, then season x episode.
    const qsizetype c = t.indexOf(QLatin1Char(':'));
    if (c >= 0 && c + 3 < t.size() && t.at(c + 3) == QLatin1Char('x')) {
        const qsizetype b = t.indexOf(QLatin1Char(' '), c);
        if (b >= 0)
            return { t.mid(c + 1, b - c - 1), titleTail(t) };
    }
    // "1x01 - Name".
    if (t.size() > 2) {
        const qsizetype x = t.indexOf(QLatin1Char('x'));
        if (x > 0) {
            const qsizetype b = t.indexOf(QLatin1Char(' '), x);
            bool ok = false;
            const int season = t.left(x).toInt(&ok);
            if (b >= 0 && ok && season > 0)
                return { t.left(b), titleTail(t) };
        }
    }
    return { QStringLiteral("N/A"), t };
}

void estimateDates(const QVector<airDate> &records, int currentYear, QVector<episodeEntry> &entries)
{
    const qsizetype count = records.size();
    entries.resize(count);

    int maxYear = 0;
    bool anyYear = false;
    for (const airDate &r : records) {
        if (r.mask > 0 && (!anyYear || r.year > maxYear)) {
            maxYear = r.year;
            anyYear = true;
        }
    }
    if (!anyYear)
        maxYear = currentYear;

    // Nearest full date at or after each index, found in one backward pass.
    QVector<qsizetype> nextFull(count + 1, -1);
    for (qsizetype j = count - 1; j >= 0; --j)
        nextFull[j] = records.at(j).mask == 3 ? j : nextFull.at(j + 1);

    qsizetype previousFull = -1; // nearest full date before j
    for (qsizetype j = 0; j < count; ++j) {
        const airDate &r = records.at(j);
        episodeEntry &entry = entries[j];
        entry.mask = r.mask;
        if (r.mask == 3) {
            entry.date = fullDate(r);
            previousFull = j;
            continue;
        }
        const bool hasP = previousFull >= 0;
        const bool hasN = nextFull.at(j) >= 0;
        const airDate p = hasP ? records.at(previousFull) : airDate();
        const airDate n = hasN ? records.at(nextFull.at(j)) : airDate();
        const QDate pDate = hasP ? fullDate(p) : QDate();
        const QDate nDate = hasN ? fullDate(n) : QDate();

        int year = r.year;
        int month = r.month;
        int day = 0;
        if (r.mask == 2) {
            day = hasN && n.year == year && n.month == month ? n.day : lastDayNumber(month, year);
        } else if (r.mask == 1) {
            month = hasN && n.year == year ? n.month : 12;
            day = hasN && n.year == year ? n.day : 31;
        } else {
            year = hasN ? n.year : maxYear;
            month = hasN ? n.month : 12;
            day = hasN ? n.day : 31;
        }
        QDate date(year, month, day);
        // Keep an estimate off the month's edges, where the local date would
        // most likely be wrong by a day.
        if (isLastDayOfMonth(date)) {
            if (!hasP || pDate < date)
                date = QDate(year, month, day - 1);
        } else if (day == 1) {
            if (!hasN || date < nDate)
                date = QDate(year, month, 2);
        }
        entry.date = date;

        if (r.mask == 2) {
            entry.rangeStart = QDate(date.year(), date.month(), 1);
            entry.rangeEnd = QDate(date.year(), date.month(), lastDayNumber(date.month(), date.year()));
        } else {
            const QDate first(date.year(), 1, 1);
            const QDate last(date.year(), 12, 31);
            entry.rangeStart = hasP && first < pDate ? pDate : first;
            entry.rangeEnd = hasN && nDate < last ? nDate : last;
        }
    }
}

episodePage readEpisodePage(const QString &html, int currentYear)
{
    episodePage page;
    const QStringList titles = extractBetween(QStringLiteral("class='bt'>"), QStringLiteral("</a>"), html);
    const QStringList airDates = extractBetween(QStringLiteral("First aired:</span>"), QStringLiteral("<br>"), html);
    const QStringList summaries = extractBetween(QStringLiteral("<p>"), QStringLiteral("</p>"), html);
    if (airDates.size() != titles.size() || airDates.size() != summaries.size()) {
        page.countsAgree = false;
        return page;
    }

    QVector<airDate> records;
    records.reserve(airDates.size());
    for (const QString &text : airDates)
        records.append(readAirDate(text));
    estimateDates(records, currentYear, page.entries);

    for (qsizetype k = 0; k < page.entries.size(); ++k) {
        episodeEntry &entry = page.entries[k];
        const titleParts parts = splitTitle(titles.at(k));
        entry.no = parts.no;
        entry.name = parts.name;
        entry.summary = summaries.at(k);
        entry.summary.remove(QLatin1Char('\n'));
    }
    return page;
}

episodeTimes localTimes(const episodeEntry &entry, const QTime &airtime, int runtimeSeconds, const QString &zone,
    const timezoneConverter &converter)
{
    const auto moment = [&](const QDate &date) { return converter.toUtc(QDateTime(date, airtime, Qt::UTC), zone); };

    episodeTimes times;
    times.converted = entry.mask == 3
        || moment(entry.rangeStart).toLocalTime().time() == moment(entry.rangeEnd).toLocalTime().time();
    const QDateTime at = moment(entry.date);
    if (times.converted) {
        const QDateTime local = at.toLocalTime();
        times.airFrom = local.time();
        times.date = local.date();
    } else {
        times.airFrom = airtime;
        times.date = at.toUTC().date();
    }
    times.airTo = times.airFrom.addSecs(runtimeSeconds);
    return times;
}

QVector<storedEpisode> storedEpisodes(const episodePage &page, const QTime &airtime, int runtimeSeconds,
    const QString &zone, const timezoneConverter &converter)
{
    QVector<storedEpisode> rows;
    rows.reserve(page.entries.size());
    const QString dateFormat = QStringLiteral("yyyy-MM-dd");
    const QString timeFormat = QStringLiteral("hh:mm:ss");
    for (const episodeEntry &entry : page.entries) {
        const episodeTimes times = localTimes(entry, airtime, runtimeSeconds, zone, converter);
        rows.append({ entry.no, entry.name, entry.summary, times.date.toString(dateFormat),
            times.airFrom.toString(timeFormat), times.airTo.toString(timeFormat), entry.mask, times.converted });
    }
    return rows;
}

QString cachedText(const QDateTime &utc)
{
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

} // namespace guidePages
