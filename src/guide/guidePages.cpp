#include "guidePages.h"

#include <QDateTime>
#include <QFile>
#include <QPair>

#include "tz/timezoneConverter.h"

namespace guidePages {

QStringList extractBetween(const QString &start, const QString &end, const QString &text, bool *overflow)
{
    QStringList found;
    if (overflow)
        *overflow = false;
    // An empty start marker would match everywhere without moving on.
    if (start.isEmpty())
        return found;
    // Texts apart from each other add up to the page at most; a little
    // nesting adds a little. More means starts piled up before one end.
    const qsizetype budget = 2 * text.size() + 4096;
    qsizetype taken = 0;
    qsizetype e = -1;
    qsizetype p = 0;
    for (;;) {
        const qsizetype s = text.indexOf(start, p);
        if (s < 0)
            break;
        p = s + start.size();
        // The end found for an earlier start is still the first one at or
        // after p when p has not passed it: no search again, so linear time.
        if (e < p)
            e = text.indexOf(end, p);
        // Later starts lie beyond p, so no end can follow them either.
        if (e < 0)
            break;
        taken += e - p;
        if (taken > budget) {
            if (overflow)
                *overflow = true;
            return QStringList();
        }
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

    QDate fullDate(const airDate &record)
    {
        return QDate(record.year, record.month, record.day);
    }

} // namespace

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

episodePage completeEpisodes(const episodeList &list, int currentYear)
{
    episodePage page;
    page.countsAgree = list.countsAgree && !list.malformed;
    if (!page.countsAgree)
        return page;
    QVector<airDate> dates;
    dates.reserve(list.records.size());
    for (const episodeRecord &record : list.records)
        dates.append(record.date);
    estimateDates(dates, currentYear, page.entries);
    for (qsizetype k = 0; k < page.entries.size(); ++k) {
        episodeEntry &entry = page.entries[k];
        const episodeRecord &record = list.records.at(k);
        entry.no = record.no;
        entry.name = record.name;
        entry.summary = record.summary;
    }
    return page;
}

episodeTimes localTimes(const episodeEntry &entry, const QTime &airtime, int runtimeSeconds, const QString &zone,
    const timezoneConverter &converter)
{
    return localTimes(entry, airtime, runtimeSeconds, converter.resolve(zone), converter);
}

episodeTimes localTimes(const episodeEntry &entry, const QTime &airtime, int runtimeSeconds,
    const timezoneConverter::resolvedZone &zone, const timezoneConverter &converter)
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
    const timezoneConverter::resolvedZone resolved = converter.resolve(zone);
    for (const episodeEntry &entry : page.entries) {
        const episodeTimes times = localTimes(entry, airtime, runtimeSeconds, resolved, converter);
        rows.append({ entry.no, entry.name, entry.summary, storedForms::dateText(times.date),
            storedForms::timeText(times.airFrom), storedForms::timeText(times.airTo), entry.mask, times.converted });
    }
    return rows;
}

} // namespace guidePages
