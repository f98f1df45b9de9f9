// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendarFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "store/airTimes.h"
#include "store/localStore.h"
#include "store/regularFile.h"
#include "store/showTable.h"
#include "store/storedForms.h"
#include "text/episodeText.h"
#include "text/showNames.h"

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

    // The length of the well-formed UTF-8 sequence at `c`, 0 when it is none.
    int sequenceLength(const uchar *c, const uchar *end)
    {
        const uchar lead = *c;
        int length = 0;
        uchar low = 0x80;
        uchar high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // Neither overlong nor a surrogate.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return 0;
        }
        if (end - c < length || c[1] < low || c[1] > high)
            return 0;
        for (int i = 2; i < length; ++i) {
            if ((c[i] & 0xC0) != 0x80)
                return 0;
        }
        return length;
    }

    // How many UTF-16 units the UTF-8 `value` makes, as far as it needs telling:
    // at most `limit` + 1.
    qsizetype unitsUpTo(QByteArrayView value, qsizetype limit)
    {
        qsizetype units = 0;
        for (const char byte : value) {
            const uchar b = uchar(byte);
            if ((b & 0xC0) != 0x80)
                units += b >= 0xF0 ? 2 : 1;
            if (units > limit)
                break;
        }
        return units;
    }

    // The octets a text keeps as they are: printable ASCII but \ ; and ,.
    constexpr std::array<bool, 256> plain = [] {
        std::array<bool, 256> table {};
        for (int b = 0x20; b < 0x7f; ++b)
            table[b] = b != '\\' && b != ';' && b != ',';
        return table;
    }();

    // plainValue and escapedBytes in one pass, straight onto `out`: the file's
    // texts are most of its bytes, so they are copied from the store's UTF-8
    // through a pointer into room made for the longest outcome (three octets
    // for each byte that is no character). A text of more than `limit` UTF-16
    // units is cut to one less and ends in an ellipsis.
    void appendEscaped(QByteArray &out, QByteArrayView value, qsizetype limit)
    {
        // A text of no more octets than the limit has no more units either.
        const bool cut = value.size() > limit && unitsUpTo(value, limit) > limit;
        qsizetype room = cut ? limit - 1 : std::numeric_limits<qsizetype>::max();
        const qsizetype start = out.size();
        out.resize(start + value.size() * 3 + 3);
        char *o = out.data() + start;
        const uchar *c = reinterpret_cast<const uchar *>(value.data());
        const uchar *end = c + value.size();
        while (c < end && room > 0) {
            // Most of a text is printable ASCII that stays as it is: copied a run at a time.
            const uchar *run = c;
            const uchar *runEnd = c + qMin<qsizetype>(end - c, room);
            while (run < runEnd && plain[*run])
                ++run;
            if (run != c) {
                memcpy(o, c, run - c);
                o += run - c;
                room -= run - c;
                c = run;
                continue;
            }
            const uchar b = *c;
            if (b >= 0x80) {
                const int length = sequenceLength(c, end);
                const int units = length == 4 ? 2 : 1;
                if (units > room)
                    break;
                room -= units;
                if (length == 0) {
                    o = putUtf8(o, 0xFFFD);
                    ++c;
                } else {
                    for (int i = 0; i < length; ++i)
                        *o++ = char(*c++);
                }
                continue;
            }
            --room;
            ++c;
            switch (b) {
            case '\\':
            case ';':
            case ',':
                *o++ = '\\';
                *o++ = char(b);
                break;
            case '\r':
                if (c < end && *c == '\n' && room > 0) {
                    ++c;
                    --room;
                }
                Q_FALLTHROUGH();
            case '\n':
                *o++ = '\\';
                *o++ = 'n';
                break;
            case '\t':
                *o++ = '\t';
                break;
            default:
                *o++ = (b < 0x20 || b == 0x7f) ? ' ' : char(b);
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

    // The day since 1970 that `seconds` since 1970 fall in.
    qint64 dayOf(qint64 seconds)
    {
        return seconds >= 0 ? seconds / secondsPerDay : (seconds - secondsPerDay + 1) / secondsPerDay;
    }

    // "yyyyMMddTHHmmssZ" of seconds since 1970 in UTC.
    QByteArray utcValue(qint64 seconds)
    {
        const qint64 days = dayOf(seconds);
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

    // The instant of a local reading on the clock of `zone`. Where the clock
    // shows it twice, the one nearest `near`, or the first without; a
    // reading it skips counts with the offset before the skip.
    qint64 readingToUtc(const QDate &date, const QTime &time, std::optional<qint64> near, const localZone &zone)
    {
        const qint64 wall = wallSeconds(date, time);
        const auto offsetAt = [&zone](qint64 utc) { return zone.readingAt(utc) - utc; };
        // Each offset in force within a day of the reading, tried.
        std::optional<qint64> chosen;
        for (const qint64 shift : { -secondsPerDay, qint64(0), secondsPerDay }) {
            const qint64 at = wall - offsetAt(wall + shift);
            if (zone.readingAt(at) != wall)
                continue;
            if (!chosen || (near ? qAbs(at - *near) < qAbs(*chosen - *near) : at < *chosen))
                chosen = at;
        }
        if (chosen)
            return *chosen;
        return wall - offsetAt(wall - secondsPerDay);
    }

    // Local readings to UTC, a day's offset looked up once: converting every
    // reading alone costs a third of the whole file.
    class utcOffsets
    {
    public:
        qint64 utcSeconds(const QDate &date, const QTime &time, std::optional<qint64> near = std::nullopt)
        {
            const int offset = dayOffset(date);
            if (offset != changing)
                return wallSeconds(date, time) - offset;
            return readingToUtc(date, time, near, zone);
        }

        // When an episode with a stored instant starts: that instant, or with
        // an offset the reading the store gives it on the clock. A reading
        // the clock shows twice is the one nearer the instant moved by the
        // offset itself.
        qint64 airsAt(qint64 airUtc, int offsetMinutes)
        {
            if (offsetMinutes == 0)
                return airUtc;
            const qint64 clock = airTimes::clockReading(airUtc, offsetMinutes, zone);
            const qint64 days = dayOf(clock);
            const QDate date = QDate::fromJulianDay(days + epochDay);
            const QTime time = QTime::fromMSecsSinceStartOfDay(int((clock - days * secondsPerDay) * 1000));
            return utcSeconds(date, time, airUtc + qint64(offsetMinutes) * 60);
        }

    private:
        // The offset of a day without a change of the clock; `changing` else.
        int dayOffset(const QDate &date)
        {
            const qint64 day = date.toJulianDay();
            auto known = offsets.constFind(day);
            if (known != offsets.cend())
                return *known;
            const qint64 first = wallSeconds(date, QTime(0, 0));
            const qint64 last = wallSeconds(date, QTime(23, 59, 59));
            const qint64 firstOffset = first - zone.instantOf(first);
            const int offset = firstOffset == last - zone.instantOf(last) ? int(firstOffset) : changing;
            offsets.insert(day, offset);
            return offset;
        }

        static constexpr int changing = std::numeric_limits<int>::min();
        // The clock the rows are on.
        const localZone zone = localZone::computer();
        QHash<qint64, int> offsets;
    };

    int digits(const char *at, int count)
    {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (at[i] < '0' || at[i] > '9')
                return -1;
            value = value * 10 + (at[i] - '0');
        }
        return value;
    }

    // A stored date or time from the store's bytes: the fixed forms read
    // directly, anything else as the store's own parse reads it.
    QDate fastDate(QByteArrayView text)
    {
        if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
            const int year = digits(text.data(), 4);
            const int month = digits(text.data() + 5, 2);
            const int day = digits(text.data() + 8, 2);
            if (year >= 0 && month >= 0 && day >= 0)
                return QDate(year, month, day);
        }
        return storedForms::parseDate(QString::fromUtf8(text));
    }

    QTime fastTime(QByteArrayView text)
    {
        if (text.size() == 8 && text[2] == ':' && text[5] == ':') {
            const int hour = digits(text.data(), 2);
            const int minute = digits(text.data() + 3, 2);
            const int second = digits(text.data() + 6, 2);
            if (hour >= 0 && minute >= 0 && second >= 0)
                return QTime(hour, minute, second);
        }
        return storedForms::parseTime(QString::fromUtf8(text));
    }

    // Whether the guide gave the whole day: a month or a year alone is a guess.
    bool dayKnown(const episodeBytes &e, const QDate &date)
    {
        return (e.mask < 0 || e.mask > 2) && date.isValid();
    }

    constexpr char stampKey[] = "DTSTAMP:";
    constexpr qsizetype stampSize = 16; // yyyyMMddTHHmmssZ

    // The file's text, a piece at a time: each piece of at least `pieceSize`
    // octets goes to `sink` with where its stamps are, so a large schedule
    // never sits whole in memory.
    class textBuilder
    {
    public:
        using sinkFunction = std::function<bool(QByteArrayView piece, const QVector<qsizetype> &stamps)>;
        static constexpr qsizetype pieceSize = 1 << 20;

        textBuilder(const QDateTime &stamp, sinkFunction sink)
            : stamp(utcValue(stamp.toSecsSinceEpoch()))
            , sink(std::move(sink))
        {
            out.reserve(pieceSize + 64 * 1024);
            line.reserve(8192);
            out += QByteArrayLiteral("BEGIN:VCALENDAR\r\n"
                                     "VERSION:2.0\r\n"
                                     "PRODID:-//Kestro//Kestro//EN\r\n"
                                     "CALSCALE:GREGORIAN\r\n"
                                     "X-WR-CALNAME:Kestro\r\n");
        }

        // False once the sink has said to stop.
        bool add(const episodeBytes &e)
        {
            const QDate date = fastDate(e.date);
            if (!dayKnown(e, date))
                return true;
            appendEvent(e, date, occurrenceOf(e.show, e.no));
            return out.size() < pieceSize || hand();
        }

        bool finish()
        {
            out += QByteArrayLiteral("END:VCALENDAR\r\n");
            return hand();
        }

    private:
        // Which of the show's episodes with this number it is: a number a
        // show gives twice still makes two events, told apart by count. The
        // rows come a show at a time, so the show is looked up when it changes;
        // a short number is its own key, its length ahead of its octets.
        int occurrenceOf(QByteArrayView show, QByteArrayView no)
        {
            if (!current || show != currentShow) {
                currentShow = show.toByteArray();
                current = &byShow[currentShow];
            }
            if (no.size() < 8) {
                quint64 key = quint64(no.size());
                for (const char byte : no)
                    key = key << 8 | uchar(byte);
                return ++current->packed[key];
            }
            return ++current->longer[no.toByteArray()];
        }

        bool hand()
        {
            const bool more = sink(out, stamps);
            out.resize(0);
            stamps.resize(0);
            return more;
        }

        void begin(const char *name)
        {
            line.resize(0);
            line += name;
            line += ':';
        }
        void end() { appendFolded(out, line); }
        void addLine(const char *name, const QByteArray &value)
        {
            begin(name);
            line += value;
            end();
        }

        void appendEvent(const episodeBytes &e, const QDate &date, int occurrence)
        {
            const QTime from = fastTime(e.airFrom);
            out += QByteArrayLiteral("BEGIN:VEVENT\r\n");
            begin("UID");
            appendUid(line, e.show, e.no, occurrence);
            end();
            out += stampKey;
            stamps.append(out.size());
            out += stamp;
            out += crlf;
            if (e.converted && from.isValid()) {
                const QTime to = fastTime(e.airTo);
                qint64 length = to.isValid() ? from.secsTo(to) : 0;
                // An end earlier in the day than the start is on the next day.
                if (length < 0)
                    length += secondsPerDay;
                if (length == 0)
                    length = defaultMinutes * 60;
                // The stored instant is the one the guide gave: a local
                // reading the clock shows twice does not tell which it was.
                const qint64 start = e.airUtc ? utc.airsAt(*e.airUtc, e.offsetMinutes) : utc.utcSeconds(date, from);
                addLine("DTSTART", utcValue(start));
                addLine("DTEND", utcValue(start + length));
            } else {
                addLine("DTSTART;VALUE=DATE", dateValue(date));
                addLine("DTEND;VALUE=DATE", dateValue(date.addDays(1)));
            }
            begin("SUMMARY");
            episodeText::appendLabel(line, e.show, e.no, episodeText::inCalendar, appendEscaped);
            if (!e.title.isEmpty()) {
                line += ' ';
                appendEscaped(line, e.title, showNames::maxLength);
            }
            end();
            if (!e.network.isEmpty() && e.network != noNetwork) {
                begin("LOCATION");
                appendEscaped(line, e.network, showNames::maxLength);
                end();
            }
            if (!e.summary.isEmpty()) {
                begin("DESCRIPTION");
                appendEscaped(line, e.summary, summaryLength);
                end();
            }
            out += QByteArrayLiteral("END:VEVENT\r\n");
        }

        const QByteArray stamp;
        const QByteArray noNetwork = showTable::noNetwork().toUtf8();
        sinkFunction sink;
        QByteArray out;
        QByteArray line;
        QVector<qsizetype> stamps;
        struct showCounts
        {
            QHash<quint64, int> packed;
            QHash<QByteArray, int> longer;
        };
        QHash<QByteArray, showCounts> byShow;
        QByteArray currentShow;
        showCounts *current = nullptr;
        utcOffsets utc;
    };

    // The episodes as the store's rows would hand them.
    episodeSource sourceOf(const QVector<episode> &episodes)
    {
        return [&episodes](const std::function<bool(const episodeBytes &)> &add) {
            for (const episode &e : episodes) {
                const QByteArray show = e.show.toUtf8();
                const QByteArray network = e.network.toUtf8();
                const QByteArray no = e.no.toUtf8();
                const QByteArray title = e.title.toUtf8();
                const QByteArray summary = e.summary.toUtf8();
                const QByteArray date = e.date.toUtf8();
                const QByteArray airFrom = e.airFrom.toUtf8();
                const QByteArray airTo = e.airTo.toUtf8();
                if (!add({ show, network, no, title, summary, date, airFrom, airTo, e.mask, e.converted, e.airUtc,
                        e.offsetMinutes }))
                    break;
            }
            return QString();
        };
    }

    // Compares the pieces of a new text with the file's bytes, the stamps'
    // values aside: all events share one stamp, and an unchanged schedule
    // keeps the one it has.
    class oldText
    {
    public:
        explicit oldText(const QString &path)
        {
            const regularFile::found type = regularFile::openForReading(file, path);
            same = type == regularFile::found::regular && file.size() <= largestCompared;
            // A folder is refused in QSaveFile's words; a pipe or a device
            // would be opened in place of our file, or replaced by it.
            refused = type == regularFile::found::other;
        }
        // Nothing is written where something other than a file stands.
        bool isRefused() const { return refused; }

        void compare(QByteArrayView piece, const QVector<qsizetype> &stamps)
        {
            if (!same)
                return;
            if (buffer.size() < piece.size())
                buffer.resize(piece.size());
            if (file.read(buffer.data(), piece.size()) != piece.size()) {
                same = false;
                return;
            }
            qsizetype at = 0;
            for (const qsizetype stamp : stamps) {
                if (memcmp(piece.data() + at, buffer.constData() + at, stamp - at) != 0) {
                    same = false;
                    return;
                }
                at = stamp + stampSize;
            }
            same = memcmp(piece.data() + at, buffer.constData() + at, piece.size() - at) == 0;
        }

        // Whether the file held all the pieces and nothing more.
        bool unchanged()
        {
            char extra = 0;
            return same && file.read(&extra, 1) == 0;
        }

    private:
        QFile file;
        QByteArray buffer;
        bool same = false;
        bool refused = false;
    };

    // Rows copied out of the store's statement, a few thousand at a time.
    class rowBatch
    {
    public:
        static constexpr qsizetype rowCount = 2048;

        rowBatch() { bytes.reserve(2 << 20); }
        bool full() const { return rows.size() >= rowCount; }
        void clear()
        {
            bytes.resize(0);
            rows.resize(0);
        }
        qsizetype size() const { return rows.size(); }
        void add(const episodeBytes &e)
        {
            row r;
            r.mask = e.mask;
            r.converted = e.converted;
            r.airUtc = e.airUtc;
            r.offsetMinutes = e.offsetMinutes;
            const QByteArrayView parts[texts]
                = { e.show, e.network, e.no, e.title, e.summary, e.date, e.airFrom, e.airTo };
            for (int t = 0; t < texts; ++t) {
                r.at[t] = bytes.size();
                r.size[t] = parts[t].size();
                bytes.append(parts[t].data(), parts[t].size());
            }
            rows.append(r);
        }
        episodeBytes at(qsizetype i) const
        {
            const row &r = rows.at(i);
            const auto text = [&](int t) { return QByteArrayView(bytes.constData() + r.at[t], r.size[t]); };
            return { text(0), text(1), text(2), text(3), text(4), text(5), text(6), text(7), r.mask, r.converted,
                r.airUtc, r.offsetMinutes };
        }

    private:
        static constexpr int texts = 8;
        struct row
        {
            qsizetype at[texts];
            qsizetype size[texts];
            int mask;
            bool converted;
            std::optional<qint64> airUtc;
            int offsetMinutes;
        };
        QByteArray bytes;
        QVector<row> rows;
    };

    // Hands batches of rows from the reading thread to the building one, a
    // few at most waiting.
    class rowQueue
    {
    public:
        // False once the building side has gone.
        bool add(const episodeBytes &e)
        {
            if (!filling)
                filling = spareBatch();
            filling->add(e);
            return !filling->full() || put(std::move(filling));
        }
        void close()
        {
            if (filling)
                put(std::move(filling));
            std::lock_guard<std::mutex> lock(guard);
            closed = true;
            changed.notify_all();
        }
        // The next batch; none once closed and empty.
        std::unique_ptr<rowBatch> take()
        {
            std::unique_lock<std::mutex> lock(guard);
            changed.wait(lock, [this] { return !waiting.empty() || closed; });
            if (waiting.empty())
                return nullptr;
            std::unique_ptr<rowBatch> batch = std::move(waiting.front());
            waiting.pop_front();
            changed.notify_all();
            return batch;
        }

        // A batch built into the text, to be filled again: no new memory
        // for each batch.
        void giveBack(std::unique_ptr<rowBatch> batch)
        {
            batch->clear();
            std::lock_guard<std::mutex> lock(guard);
            spare.push_back(std::move(batch));
        }

    private:
        std::unique_ptr<rowBatch> spareBatch()
        {
            std::lock_guard<std::mutex> lock(guard);
            if (spare.empty())
                return std::make_unique<rowBatch>();
            std::unique_ptr<rowBatch> batch = std::move(spare.back());
            spare.pop_back();
            return batch;
        }

        bool put(std::unique_ptr<rowBatch> batch)
        {
            std::unique_lock<std::mutex> lock(guard);
            changed.wait(lock, [this] { return waiting.size() < 4; });
            waiting.push_back(std::move(batch));
            changed.notify_all();
            return true;
        }

        std::unique_ptr<rowBatch> filling;
        std::mutex guard;
        std::condition_variable changed;
        std::deque<std::unique_ptr<rowBatch>> waiting;
        std::vector<std::unique_ptr<rowBatch>> spare;
        bool closed = false;
    };

} // namespace

QString defaultPath()
{
    return QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/.kestro/kestro.ics"));
}

QByteArray escaped(QStringView value)
{
    QByteArray out;
    appendEscaped(out, value.toUtf8(), std::numeric_limits<qsizetype>::max());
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

void appendUid(QByteArray &out, QByteArrayView show, QByteArrayView no, int occurrence)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(show);
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(no);
    if (occurrence > 1) {
        hash.addData(QByteArrayView("\0", 1));
        hash.addData(QByteArray::number(occurrence));
    }
    static constexpr char hex[] = "0123456789abcdef";
    for (const char byte : hash.resultView()) {
        out += hex[uchar(byte) >> 4];
        out += hex[uchar(byte) & 0xF];
    }
    out += "@kestro";
}

QByteArray uid(const QString &show, const QString &no, int occurrence)
{
    QByteArray out;
    appendUid(out, show.toUtf8(), no.toUtf8(), occurrence);
    return out;
}

QDateTime localToUtc(const QDate &date, const QTime &time)
{
    return QDateTime::fromSecsSinceEpoch(readingToUtc(date, time, std::nullopt, localZone::computer()), Qt::UTC);
}

QByteArray text(const QVector<episode> &episodes, const QDateTime &stamp)
{
    QByteArray out;
    textBuilder builder(stamp, [&out](QByteArrayView piece, const QVector<qsizetype> &) {
        out += piece;
        return true;
    });
    sourceOf(episodes)([&builder](const episodeBytes &e) { return builder.add(e); });
    builder.finish();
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

writeResult writeIfChanged(const QString &path, const episodeSource &source, const QDateTime &now)
{
    // One pass: the new text goes to a temporary file beside the old one and
    // is compared with the old one as it goes. An unchanged schedule drops
    // the temporary file and keeps the old one, stamp, time and all.
    oldText old(path);
    if (old.isRefused())
        return { false, QCoreApplication::translate("calendarFile", "Not a regular file") };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return { false, file.errorString() };
    std::atomic<bool> wrote { true };
    // The store is read on this thread, the text built and written on another.
    rowQueue rows;
    std::thread builderThread([&] {
        textBuilder builder(now, [&](QByteArrayView piece, const QVector<qsizetype> &stamps) {
            old.compare(piece, stamps);
            wrote = file.write(piece.data(), piece.size()) == piece.size();
            return wrote.load();
        });
        bool more = true;
        while (std::unique_ptr<rowBatch> batch = rows.take()) {
            for (qsizetype i = 0; more && i < batch->size(); ++i)
                more = builder.add(batch->at(i));
            rows.giveBack(std::move(batch));
        }
        if (more)
            builder.finish();
    });
    const QString unread = source([&](const episodeBytes &e) { return rows.add(e) && wrote; });
    rows.close();
    builderThread.join();
    // A full disk may take part of the text and fail the rest; without the
    // flush's answer the commit would put a cut file in place.
    const bool whole = unread.isEmpty() && wrote && file.flush();
    if (!whole || old.unchanged()) {
        const QString error = unread.isEmpty() ? file.errorString() : unread;
        file.cancelWriting();
        file.commit();
        return { false, whole ? QString() : error };
    }
    if (!file.commit())
        return { false, file.errorString() };
    return { true, QString() };
}

writeResult writeIfChanged(const QString &path, const QVector<episode> &episodes, const QDateTime &now)
{
    return writeIfChanged(path, sourceOf(episodes), now);
}

} // namespace calendarFile
