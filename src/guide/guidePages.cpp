// SPDX-License-Identifier: GPL-3.0-or-later
#include "guidePages.h"

#include <QDateTime>
#include <QFile>
#include <QPair>

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "tz/timezoneConverter.h"

namespace guidePages {

namespace {

    // The five replace-all steps of decodeEntities in one pass. Only "&amp;"
    // makes an ampersand that a later step reads again: the steps for "&gt;",
    // "&quot;" and "&apos;" come after it, the one for "&lt;" before it.
    QString decoded(QStringView text)
    {
        qsizetype amp = text.indexOf(QLatin1Char('&'));
        if (amp < 0)
            return text.toString();
        const auto entity = [](QStringView rest, QChar *character) -> qsizetype {
            static const struct
            {
                QLatin1String name;
                QChar character;
            } entities[] = { { QLatin1String("gt;"), QLatin1Char('>') }, { QLatin1String("quot;"), QLatin1Char('"') },
                { QLatin1String("apos;"), QLatin1Char('\'') } };
            for (const auto &candidate : entities) {
                if (rest.startsWith(candidate.name)) {
                    *character = candidate.character;
                    return candidate.name.size();
                }
            }
            return 0;
        };
        QString result;
        result.reserve(text.size());
        qsizetype from = 0;
        while (amp >= 0) {
            result.append(text.mid(from, amp - from));
            const QStringView rest = text.mid(amp + 1);
            QChar character = QLatin1Char('&');
            qsizetype used = 0;
            if (rest.startsWith(QLatin1String("lt;"))) {
                character = QLatin1Char('<');
                used = 3;
            } else if (rest.startsWith(QLatin1String("amp;"))) {
                used = 4 + entity(rest.mid(4), &character);
            } else {
                used = entity(rest, &character);
            }
            result.append(character);
            from = amp + 1 + used;
            amp = text.indexOf(QLatin1Char('&'), from);
        }
        result.append(text.mid(from));
        return result;
    }

    // The first `marker` in `text` at or after `from`, as QString::indexOf
    // finds it. A position is compared in full only when the marker's first
    // and last characters are both in place, which on a page rarely happens
    // anywhere but at the marker itself; eight positions are tried at a time
    // where the processor can.
    qsizetype findMarker(QStringView text, qsizetype from, QStringView marker)
    {
        const qsizetype n = marker.size();
        if (n < 2 || from < 0)
            return text.indexOf(marker, from);
        const qsizetype lastStart = text.size() - n;
        const char16_t *s = text.utf16();
        const char16_t *m = marker.utf16();
        const size_t middleBytes = size_t(n - 2) * sizeof(char16_t);
        qsizetype i = from;
#ifdef __SSE2__
        const __m128i first = _mm_set1_epi16(short(m[0]));
        const __m128i last = _mm_set1_epi16(short(m[n - 1]));
        for (; i + 7 <= lastStart; i += 8) {
            const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + n - 1));
            // Two bits per position where both ends match.
            unsigned both = unsigned(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(heads, first), _mm_cmpeq_epi16(tails, last))));
            while (both) {
                const int bit = __builtin_ctz(both);
                const qsizetype at = i + bit / 2;
                if (std::memcmp(s + at + 1, m + 1, middleBytes) == 0)
                    return at;
                both &= ~(3u << bit);
            }
        }
#endif
        for (; i <= lastStart; ++i) {
            if (s[i] == m[0] && s[i + n - 1] == m[n - 1] && std::memcmp(s + i + 1, m + 1, middleBytes) == 0)
                return i;
        }
        return -1;
    }

} // namespace

QVector<QStringView> textsBetween(const QString &start, const QString &end, const QString &text, bool *overflow)
{
    QVector<QStringView> found;
    if (overflow)
        *overflow = false;
    // An empty start marker would match everywhere without moving on.
    if (start.isEmpty())
        return found;
    const QStringView page(text);
    // Texts apart from each other add up to the page at most; a little
    // nesting adds a little. More means starts piled up before one end.
    const qsizetype budget = 2 * text.size() + 4096;
    qsizetype taken = 0;
    qsizetype e = -1;
    qsizetype p = 0;
    for (;;) {
        const qsizetype s = findMarker(page, p, start);
        if (s < 0)
            break;
        p = s + start.size();
        // The end found for an earlier start is still the first one at or
        // after p when p has not passed it: no search again, so linear time.
        if (e < p)
            e = findMarker(page, p, end);
        // Later starts lie beyond p, so no end can follow them either.
        if (e < 0)
            break;
        taken += e - p;
        if (taken > budget) {
            if (overflow)
                *overflow = true;
            return {};
        }
        found.append(page.mid(p, e - p).trimmed());
    }
    return found;
}

QStringList extractBetween(const QString &start, const QString &end, const QString &text, bool *overflow)
{
    const QVector<QStringView> texts = textsBetween(start, end, text, overflow);
    QStringList found;
    found.reserve(texts.size());
    for (const QStringView piece : texts)
        found.append(decoded(piece));
    return found;
}

QString decodeEntities(QString text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    return decoded(text);
}

QString decodeEntities(QStringView text)
{
    return decoded(text);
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

episodePage completeEpisodes(const listedEpisodes &list, int currentYear)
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
    return localTimes(entry, airtime, runtimeSeconds, converter.resolve(zone), converter, localZone::computer());
}

episodeTimes localTimes(const episodeEntry &entry, const QTime &airtime, int runtimeSeconds,
    const timezoneConverter::resolvedZone &zone, const timezoneConverter &converter, const localZone &local)
{
    const auto moment = [&](const QDate &date) { return converter.toUtc(date, airtime, zone); };

    episodeTimes times;
    QDateTime reading;
    bool localKnown = false;
    if (entry.mask == 3) {
        times.converted = true;
    } else {
        // The estimate often lies on an end of its range: that end's local
        // time is the one wanted, so it is not worked out twice.
        const QDateTime first = local.readingAt(moment(entry.rangeStart));
        const QDateTime last = local.readingAt(moment(entry.rangeEnd));
        times.converted = first.time() == last.time();
        localKnown = entry.date == entry.rangeStart || entry.date == entry.rangeEnd;
        reading = entry.date == entry.rangeStart ? first : last;
    }
    const QDateTime at = moment(entry.date);
    if (times.converted) {
        if (!localKnown)
            reading = local.readingAt(at);
        times.airFrom = reading.time();
        times.date = reading.date();
        times.airUtc = at.toSecsSinceEpoch();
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
    const localZone local = localZone::computer();
    for (const episodeEntry &entry : page.entries) {
        const episodeTimes times = localTimes(entry, airtime, runtimeSeconds, resolved, converter, local);
        rows.append({ entry.no, entry.name, entry.summary, storedForms::dateText(times.date),
            storedForms::timeText(times.airFrom), storedForms::timeText(times.airTo), entry.mask, times.converted,
            times.converted ? std::optional<qint64>(times.airUtc) : std::nullopt });
    }
    return rows;
}

} // namespace guidePages
