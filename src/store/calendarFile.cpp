// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendarFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSet>

#include <limits>
#include <thread>

#include "store/localStore.h"
#include "store/showNames.h"
#include "store/storedForms.h"

namespace calendarFile {

namespace {

    constexpr qint64 secondsPerDay = 86400;
    // Julian day of 1970-01-01.
    constexpr qint64 epochDay = 2440588;
    const QByteArray crlf = QByteArrayLiteral("\r\n");
    // Our own file is never near this; anything larger is not read back to compare.
    constexpr qint64 largestCompared = qint64(1) << 30;

    char *putUtf8(char *out, char32_t code)
    {
        if (code < 0x800) {
            *out++ = char(0xC0 | (code >> 6));
        } else if (code < 0x10000) {
            *out++ = char(0xE0 | (code >> 12));
            *out++ = char(0x80 | ((code >> 6) & 0x3F));
        } else {
            *out++ = char(0xF0 | (code >> 18));
            *out++ = char(0x80 | ((code >> 12) & 0x3F));
            *out++ = char(0x80 | ((code >> 6) & 0x3F));
        }
        *out++ = char(0x80 | (code & 0x3F));
        return out;
    }

    // plainValue and escapedBytes in one pass, straight onto `out`: the file's
    // texts are most of its bytes, so they are written through a pointer into
    // room made for the longest outcome, three octets a UTF-16 unit.
    void appendEscaped(QByteArray &out, QStringView value, qsizetype limit)
    {
        bool cut = false;
        if (value.size() > limit) {
            qsizetype keep = qMax<qsizetype>(limit - 1, 0);
            if (keep > 0 && value.at(keep - 1).isHighSurrogate())
                --keep;
            value = value.left(keep);
            cut = true;
        }
        const qsizetype start = out.size();
        out.resize(start + value.size() * 3 + 3);
        char *o = out.data() + start;
        const char16_t *c = value.utf16();
        const char16_t *end = c + value.size();
        for (; c < end; ++c) {
            const char16_t u = *c;
            if (u >= 0x80) {
                char32_t code = u;
                if (QChar::isHighSurrogate(u) && c + 1 < end && QChar::isLowSurrogate(c[1]))
                    code = QChar::surrogateToUcs4(u, *++c);
                else if (QChar::isSurrogate(u))
                    code = 0xFFFD;
                o = putUtf8(o, code);
                continue;
            }
            switch (u) {
            case u'\\':
            case u';':
            case u',':
                *o++ = '\\';
                *o++ = char(u);
                break;
            case u'\r':
                if (c + 1 < end && c[1] == u'\n')
                    ++c;
                Q_FALLTHROUGH();
            case u'\n':
                *o++ = '\\';
                *o++ = 'n';
                break;
            case u'\t':
                *o++ = '\t';
                break;
            default:
                *o++ = (u < 0x20 || u == 0x7f) ? ' ' : char(u);
            }
        }
        if (cut)
            o = putUtf8(o, 0x2026);
        out.resize(o - out.constData());
    }

    void putDigits(char *at, qint64 value, int width)
    {
        for (int i = width - 1; i >= 0; --i) {
            at[i] = char('0' + value % 10);
            value /= 10;
        }
    }

    // "yyyyMMdd"
    QByteArray dateValue(const QDate &date)
    {
        QByteArray text(8, '0');
        putDigits(text.data(), date.year(), 4);
        putDigits(text.data() + 4, date.month(), 2);
        putDigits(text.data() + 6, date.day(), 2);
        return text;
    }

    // "yyyyMMddTHHmmssZ" of seconds since 1970 in UTC.
    QByteArray utcValue(qint64 seconds)
    {
        const qint64 days = seconds >= 0 ? seconds / secondsPerDay : (seconds - secondsPerDay + 1) / secondsPerDay;
        const qint64 inDay = seconds - days * secondsPerDay;
        QByteArray text = dateValue(QDate::fromJulianDay(days + epochDay)) + QByteArrayLiteral("T000000Z");
        putDigits(text.data() + 9, inDay / 3600, 2);
        putDigits(text.data() + 11, inDay / 60 % 60, 2);
        putDigits(text.data() + 13, inDay % 60, 2);
        return text;
    }

    qint64 wallSeconds(const QDate &date, const QTime &time)
    {
        return (date.toJulianDay() - epochDay) * secondsPerDay + time.msecsSinceStartOfDay() / 1000;
    }

    // Local readings to UTC, a day's offset looked up once: converting every
    // reading alone costs a third of the whole file.
    class utcOffsets
    {
    public:
        qint64 utcSeconds(const QDate &date, const QTime &time)
        {
            const int offset = dayOffset(date);
            if (offset != changing)
                return wallSeconds(date, time) - offset;
            return localToUtc(date, time).toSecsSinceEpoch();
        }

    private:
        // The offset of a day without a change of the clock; `changing` else.
        int dayOffset(const QDate &date)
        {
            const qint64 day = date.toJulianDay();
            auto known = offsets.constFind(day);
            if (known != offsets.cend())
                return *known;
            const QDateTime first(date, QTime(0, 0), Qt::LocalTime);
            const QDateTime last(date, QTime(23, 59, 59), Qt::LocalTime);
            const int offset = first.isValid() && last.isValid() && first.offsetFromUtc() == last.offsetFromUtc()
                ? first.offsetFromUtc()
                : changing;
            offsets.insert(day, offset);
            return offset;
        }

        static constexpr int changing = std::numeric_limits<int>::min();
        QHash<qint64, int> offsets;
    };

    struct lineWriter
    {
        QByteArray &out;
        QByteArray line;
        void add(const char *name, const QByteArray &value)
        {
            begin(name);
            line += value;
            end();
        }
        void begin(const char *name)
        {
            line.resize(0);
            line += name;
            line += ':';
        }
        void end() { appendFolded(out, line); }
    };

    void appendEvent(lineWriter &lines, const episode &e, int occurrence, const QByteArray &stamp, utcOffsets &utc)
    {
        QByteArray &out = lines.out;
        const QDate date = storedForms::parseDate(e.date);
        const QTime from = storedForms::parseTime(e.airFrom);
        out += QByteArrayLiteral("BEGIN:VEVENT\r\n");
        lines.add("UID", uid(e.show, e.no, occurrence));
        lines.add("DTSTAMP", stamp);
        if (e.converted && from.isValid()) {
            const QTime to = storedForms::parseTime(e.airTo);
            qint64 length = to.isValid() ? from.secsTo(to) : 0;
            // An end earlier in the day than the start is on the next day.
            if (length < 0)
                length += secondsPerDay;
            if (length == 0)
                length = defaultMinutes * 60;
            const qint64 start = utc.utcSeconds(date, from);
            lines.add("DTSTART", utcValue(start));
            lines.add("DTEND", utcValue(start + length));
        } else {
            lines.add("DTSTART;VALUE=DATE", dateValue(date));
            lines.add("DTEND;VALUE=DATE", dateValue(date.addDays(1)));
        }
        lines.begin("SUMMARY");
        appendEscaped(lines.line, e.show, showNames::maxLength);
        lines.line += " [";
        appendEscaped(lines.line, e.no, showNames::lineLength);
        lines.line += ']';
        if (!e.title.isEmpty()) {
            lines.line += ' ';
            appendEscaped(lines.line, e.title, showNames::maxLength);
        }
        lines.end();
        if (!e.network.isEmpty() && e.network != localStore::noNetwork()) {
            lines.begin("LOCATION");
            appendEscaped(lines.line, e.network, showNames::maxLength);
            lines.end();
        }
        if (!e.summary.isEmpty()) {
            lines.begin("DESCRIPTION");
            appendEscaped(lines.line, e.summary, summaryLength);
            lines.end();
        }
        out += QByteArrayLiteral("END:VEVENT\r\n");
    }

    // Whether the guide gave the whole day: a month or a year alone is a guess.
    bool dayKnown(const episode &e)
    {
        return (e.mask < 0 || e.mask > 2) && storedForms::parseDate(e.date).isValid();
    }

} // namespace

QString defaultPath()
{
    return QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/.kestro/kestro.ics"));
}

QByteArray escaped(QStringView value)
{
    QByteArray out;
    appendEscaped(out, value, std::numeric_limits<qsizetype>::max());
    return out;
}

void appendFolded(QByteArray &out, const QByteArray &line)
{
    qsizetype at = 0;
    qsizetype room = foldOctets;
    while (line.size() - at > room) {
        qsizetype cut = at + room;
        // Back to the first byte of the character the cut falls in.
        while (cut > at && (uchar(line.at(cut)) & 0xC0) == 0x80)
            --cut;
        out.append(line.constData() + at, cut - at);
        out += QByteArrayLiteral("\r\n ");
        at = cut;
        // The blank that starts a continuation counts.
        room = foldOctets - 1;
    }
    out.append(line.constData() + at, line.size() - at);
    out += crlf;
}

QByteArray uid(const QString &show, const QString &no, int occurrence)
{
    QByteArray key = show.toUtf8() + '\0' + no.toUtf8();
    if (occurrence > 1)
        key += '\0' + QByteArray::number(occurrence);
    return QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex() + QByteArrayLiteral("@kestro");
}

QDateTime localToUtc(const QDate &date, const QTime &time)
{
    const QDateTime wall(date, time, Qt::UTC);
    // Each offset in force within a day of the reading, tried: the earliest
    // instant that reads so is the first time the clock shows it.
    QDateTime first;
    for (const qint64 shift : { -secondsPerDay, qint64(0), secondsPerDay }) {
        const int offset = wall.addSecs(shift).toLocalTime().offsetFromUtc();
        const QDateTime at = wall.addSecs(-offset);
        const QDateTime shown = at.toLocalTime();
        if (shown.date() == date && shown.time() == time && (!first.isValid() || at < first))
            first = at;
    }
    if (first.isValid())
        return first;
    // Skipped by the clock: read with the offset before the skip.
    return wall.addSecs(-wall.addSecs(-secondsPerDay).toLocalTime().offsetFromUtc());
}

namespace {

    // About what the events of `episodes` from `first` up to `last` take:
    // each event's own lines and its texts, with a little to spare.
    qsizetype roomFor(const QVector<episode> &episodes, qsizetype first, qsizetype last)
    {
        qsizetype room = 0;
        for (qsizetype i = first; i < last; ++i) {
            const episode &e = episodes.at(i);
            room
                += 320 + (e.show.size() + e.no.size() + e.title.size() + e.network.size() + e.summary.size()) * 11 / 10;
        }
        return room;
    }

    // The events of `episodes` from `first` up to `last` onto `out`.
    void appendEvents(
        QByteArray &out, const QVector<episode> &episodes, qsizetype first, qsizetype last, const QByteArray &stamp)
    {
        out.reserve(out.size() + roomFor(episodes, first, last));
        utcOffsets utc;
        lineWriter lines { out, {} };
        lines.line.reserve(8192);
        // A number a show gives twice still makes two events, told apart by
        // count. The keys look into `episodes`, which outlive the count.
        QHash<std::pair<QStringView, QStringView>, int> seen;
        seen.reserve(last - first);
        for (qsizetype i = first; i < last; ++i) {
            const episode &e = episodes.at(i);
            if (!dayKnown(e))
                continue;
            const int occurrence = ++seen[std::pair<QStringView, QStringView>(e.show, e.no)];
            appendEvent(lines, e, occurrence, stamp, utc);
        }
    }

    // Where the episodes part in two halves no show spans, each show's rows
    // being together; 0 when they do not, or are too few to be worth a thread.
    qsizetype halfway(const QVector<episode> &episodes)
    {
        if (episodes.size() < 10000)
            return 0;
        QSet<QStringView> begun;
        for (qsizetype i = 0; i < episodes.size(); ++i) {
            const QString &show = episodes.at(i).show;
            if (i > 0 && show == episodes.at(i - 1).show)
                continue;
            if (begun.contains(show))
                return 0;
            begun.insert(show);
        }
        qsizetype half = episodes.size() / 2;
        while (half < episodes.size() && episodes.at(half).show == episodes.at(half - 1).show)
            ++half;
        return half < episodes.size() ? half : 0;
    }

} // namespace

QByteArray text(const QVector<episode> &episodes, const QDateTime &stamp)
{
    QByteArray out = QByteArrayLiteral("BEGIN:VCALENDAR\r\n"
                                       "VERSION:2.0\r\n"
                                       "PRODID:-//Kestro//Kestro//EN\r\n"
                                       "CALSCALE:GREGORIAN\r\n"
                                       "X-WR-CALNAME:Kestro\r\n");
    const QByteArray stampValue = utcValue(stamp.toSecsSinceEpoch());
    out.reserve(out.size() + roomFor(episodes, 0, episodes.size()) + 64);
    // A large schedule is built in two halves at once.
    const qsizetype half = halfway(episodes);
    if (half > 0) {
        QByteArray second;
        std::thread other([&] { appendEvents(second, episodes, half, episodes.size(), stampValue); });
        appendEvents(out, episodes, 0, half, stampValue);
        other.join();
        out += second;
    } else {
        appendEvents(out, episodes, 0, episodes.size(), stampValue);
    }
    out += QByteArrayLiteral("END:VCALENDAR\r\n");
    return out;
}

QDateTime stampOf(const QByteArray &text)
{
    static const QByteArray key = QByteArrayLiteral("\r\nDTSTAMP:");
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return {};
    const QString value = QString::fromLatin1(text.mid(at + key.size(), 16));
    QDateTime stamp = QDateTime::fromString(value, QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    stamp.setTimeSpec(Qt::UTC);
    return stamp;
}

writeResult writeIfChanged(const QString &path, const QVector<episode> &episodes, const QDateTime &now)
{
    QByteArray old;
    QFile existing(path);
    if (existing.size() <= largestCompared && existing.open(QIODevice::ReadOnly))
        old = existing.readAll();
    existing.close();
    const QDateTime stamp = stampOf(old);
    QByteArray fresh;
    if (stamp.isValid()) {
        fresh = text(episodes, stamp);
        if (fresh == old)
            return {};
        // The stamps are the only lines that tell this text from the one for
        // `now`, and they keep their length: change them rather than build it again.
        static const QByteArray key = QByteArrayLiteral("\r\nDTSTAMP:");
        fresh.replace(
            QByteArray(key + utcValue(stamp.toSecsSinceEpoch())), QByteArray(key + utcValue(now.toSecsSinceEpoch())));
    } else {
        fresh = text(episodes, now);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return { false, file.errorString() };
    // A full disk may take part of the text and fail the rest; without the
    // flush's answer the commit would put a cut file in place.
    if (file.write(fresh) != fresh.size() || !file.flush()) {
        const QString error = file.errorString();
        file.cancelWriting();
        file.commit();
        return { false, error };
    }
    if (!file.commit())
        return { false, file.errorString() };
    return { true, QString() };
}

} // namespace calendarFile
