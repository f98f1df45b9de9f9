// SPDX-License-Identifier: GPL-3.0-or-later
#include "tvmazeSource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <utility>

#include "guide/guideAddress.h"
#include "store/storedForms.h"
#include "tz/localZone.h"
#include "tz/timezoneConverter.h"

namespace tvmazePages {

namespace {

    // Turns the JSON answers of the TVmaze API into search results, show details, change times and
    // episode rows ready to store. The tvmazePages functions do the reading, while the
    // tvmazeSource methods build the addresses and pass the answers on as UTF-8. Episodes take two
    // steps: readEpisodes checks and types the list, then storedRows fills in dates, converts each
    // airing to the computer's clock and numbers the specials. Text that is not JSON gives a
    // document that is neither array nor object, which the readers take as no answer.
    QJsonDocument parsed(const QByteArray &json)
    {
        QJsonParseError error;
        return QJsonDocument::fromJson(json, &error);
    }

    // A show id is a plain positive number; anything else could lead elsewhere.
    bool isShowKey(const QString &key)
    {
        // Twelve digits always fit the 64-bit number read below.
        if (key.isEmpty() || key.size() > 12)
            return false;
        // Compared with the plain digits, as QChar::isDigit would let digits of other scripts
        // through. Signs, blanks and slashes fail too.
        for (const QChar c : key) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        return key.toLongLong() > 0;
    }

    // JSON numbers arrive as doubles, so 82 becomes "82" while 82.5 or a text gives an empty key.
    // The range is tested before the cast, which is undefined for a double that qint64 can't hold.
    QString keyText(const QJsonValue &id)
    {
        const double value = id.toDouble(-1);
        if (!id.isDouble() || value < 1 || value > 1e12 || value != qint64(value))
            return QString();
        return QString::number(qint64(value));
    }

    // "HH:MM", read by hand: Qt's format parser costs more than the rest of an episode.
    QTime clockText(QStringView text)
    {
        if (text.size() != 5 || text.at(2) != QLatin1Char(':'))
            return QTime();
        // QTime checks the ranges: "25:00" gives an invalid time, which storedRows treats as no
        // time given.
        return QTime(storedForms::fixedDigits(text, 0, 2), storedForms::fixedDigits(text, 3, 2));
    }
    QTime clockTime(const QJsonValue &value)
    {
        const QString text = value.toString();
        return clockText(text);
    }

    // "YYYY-MM-DD"
    QDate calendarDate(QStringView text)
    {
        // A day that does not exist, such as February 30, passes this test but comes out as an
        // invalid QDate.
        if (text.size() != 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
            return QDate();
        return QDate(storedForms::fixedDigits(text, 0, 4), storedForms::fixedDigits(text, 5, 2),
            storedForms::fixedDigits(text, 8, 2));
    }

    // "YYYY-MM-DDTHH:MM:SS+HH:MM" as the API writes it; anything else goes to Qt's reader.
    QDateTime instant(const QString &text)
    {
        const QStringView t(text);
        if (t.size() == 25 && t.at(10) == QLatin1Char('T') && t.at(13) == QLatin1Char(':')
            && t.at(16) == QLatin1Char(':') && (t.at(19) == QLatin1Char('+') || t.at(19) == QLatin1Char('-'))
            && t.at(22) == QLatin1Char(':')) {
            const QDate date = calendarDate(t.left(10));
            const QTime time(storedForms::fixedDigits(t, 11, 2), storedForms::fixedDigits(t, 14, 2),
                storedForms::fixedDigits(t, 17, 2));
            const int hours = storedForms::fixedDigits(t, 20, 2);
            const int mins = storedForms::fixedDigits(t, 23, 2);
            if (date.isValid() && time.isValid() && hours >= 0 && mins >= 0) {
                // The offset is taken away to reach UTC: "2012-05-06T20:00:00-04:00" has the
                // offset -14400, so 14400 seconds are added and the result is 00:00 on May 7.
                const int offset = (hours * 3600 + mins * 60) * (t.at(19) == QLatin1Char('-') ? -1 : 1);
                return QDateTime(date, time, Qt::UTC).addSecs(-offset);
            }
        }
        return QDateTime::fromString(text, Qt::ISODate).toUTC();
    }

    int minutes(const QJsonValue &value)
    {
        // Zero means not known. It lets showOf turn to the average runtime and storedRows to the
        // show's own.
        const int m = value.toInt(0);
        return m > 0 && m < 100000 ? m : 0;
    }

    // The network, or the web channel of a show that airs on the web only.
    QJsonObject channel(const QJsonObject &show)
    {
        const QJsonValue network = show.value(QLatin1String("network"));
        // With neither of the two present this is an empty object, whose fields then read as empty
        // texts.
        return network.isObject() ? network.toObject() : show.value(QLatin1String("webChannel")).toObject();
    }

    // Takes what stands between "&" and ";". "#39" and "#x27" both give an apostrophe; an empty
    // result tells decodedText to leave the text as it was.
    QString decodedEntity(const QString &name)
    {
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X'));
            const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // Zero, the surrogate range and numbers beyond Unicode's last code point name no
            // character.
            if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return QString();
            const char32_t c = code;
            return QString::fromUcs4(&c, 1);
        }
        static const QHash<QString, QString> named {
            { QStringLiteral("amp"), QStringLiteral("&") },
            { QStringLiteral("lt"), QStringLiteral("<") },
            { QStringLiteral("gt"), QStringLiteral(">") },
            { QStringLiteral("quot"), QStringLiteral("\"") },
            { QStringLiteral("apos"), QStringLiteral("'") },
            { QStringLiteral("nbsp"), QStringLiteral(" ") },
            { QStringLiteral("hellip"), QString(QChar(0x2026)) },
            { QStringLiteral("ndash"), QString(QChar(0x2013)) },
            { QStringLiteral("mdash"), QString(QChar(0x2014)) },
            { QStringLiteral("lsquo"), QString(QChar(0x2018)) },
            { QStringLiteral("rsquo"), QString(QChar(0x2019)) },
            { QStringLiteral("ldquo"), QString(QChar(0x201C)) },
            { QStringLiteral("rdquo"), QString(QChar(0x201D)) },
        };
        return named.value(name);
    }

    // One entity at a time, left to right, so "&amp;lt;" stays "&lt;".
    QString decodedText(const QString &text)
    {
        if (!text.contains(QLatin1Char('&')))
            return text;
        QString out;
        out.reserve(text.size());
        qsizetype p = 0;
        while (p < text.size()) {
            const qsizetype amp = text.indexOf(QLatin1Char('&'), p);
            if (amp < 0) {
                out += QStringView(text).mid(p);
                break;
            }
            out += QStringView(text).mid(p, amp - p);
            const qsizetype semi = text.indexOf(QLatin1Char(';'), amp);
            // At most nine characters may stand between "&" and ";", so a lone "&" is not joined
            // to a semicolon far behind it.
            const QString decoded
                = semi > amp && semi - amp <= 10 ? decodedEntity(text.mid(amp + 1, semi - amp - 1)) : QString();
            // Only the "&" itself is passed over, so an entity right after it is still found:
            // "&&lt;" becomes "&<".
            if (decoded.isEmpty()) {
                out += QLatin1Char('&');
                p = amp + 1;
            } else {
                out += decoded;
                p = semi + 1;
            }
        }
        return out;
    }

    // Opening and closing tags both count, and "br/" reads as "br". The whole name is compared, so
    // "pre" is not taken for "p".
    bool breaksLine(QStringView tag)
    {
        // The tag's name, without "/" and attributes.
        while (tag.startsWith(QLatin1Char('/')))
            tag = tag.mid(1);
        qsizetype end = 0;
        while (end < tag.size() && tag.at(end).isLetterOrNumber())
            ++end;
        const QStringView name = tag.left(end);
        for (const char *block : { "p", "br", "div", "li", "ul", "ol", "h1", "h2", "h3", "h4", "blockquote" }) {
            if (name.compare(QLatin1String(block), Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }

    // TVmaze writes what it does not know as null (a clock also as ""); a value
    // of another type means the list is not the one we know how to read.
    bool nullOr(const QJsonValue &value, QJsonValue::Type type)
    {
        // Undefined is what a field missing from the object gives, so absent and null are treated
        // alike.
        return value.isNull() || value.isUndefined() || value.type() == type;
    }

    bool fieldsTyped(const QJsonObject &o)
    {
        // Qt gives whole numbers the type Double as well. Fields not listed here are not checked
        // and can't make a list fail.
        static const std::pair<QLatin1String, QJsonValue::Type> fields[] = {
            { QLatin1String("id"), QJsonValue::Double },
            { QLatin1String("season"), QJsonValue::Double },
            { QLatin1String("number"), QJsonValue::Double },
            { QLatin1String("name"), QJsonValue::String },
            { QLatin1String("summary"), QJsonValue::String },
            { QLatin1String("airdate"), QJsonValue::String },
            { QLatin1String("airtime"), QJsonValue::String },
            { QLatin1String("airstamp"), QJsonValue::String },
            { QLatin1String("runtime"), QJsonValue::Double },
        };
        for (const auto &[name, type] : fields) {
            if (!nullOr(o.value(name), type))
                return false;
        }
        return true;
    }

    // The episode table's text columns take no null; an absent text is empty.
    QString notNull(const QString &text)
    {
        return text.isNull() ? QString::fromLatin1("", 0) : text;
    }

} // namespace

QString apiBase()
{
    return guideAddress::tvmazeBase();
}

// A key that is no show id gives an empty address; episodesUrl relies on that to stop.
QUrl showUrl(const QString &key)
{
    if (!isShowKey(key))
        return QUrl();
    return QUrl(apiBase() + QStringLiteral("shows/") + key);
}

// Tags go first and entities are decoded after, so an escaped "&lt;b&gt;" stays as the text "<b>"
// and is not dropped as a tag. "<p>One</p><p>Two &amp; three</p>" gives the lines "One" and "Two &
// three".
QString plainText(const QString &markup)
{
    // Line feeds in markup are blanks; only tags and entities break lines.
    QString html = markup;
    html.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    QString text;
    text.reserve(html.size());
    qsizetype p = 0;
    while (p < html.size()) {
        const qsizetype open = html.indexOf(QLatin1Char('<'), p);
        if (open < 0) {
            text += QStringView(html).mid(p);
            break;
        }
        text += QStringView(html).mid(p, open - p);
        const qsizetype close = html.indexOf(QLatin1Char('>'), open);
        if (close < 0)
            break; // a tag cut short: nothing after it is text
        if (breaksLine(QStringView(html).mid(open + 1, close - open - 1)))
            text += QLatin1Char('\n');
        p = close + 1;
    }
    // Split after decoding, so that "&#10;" breaks a line too. The empty lines that neighbouring
    // block tags leave are dropped below.
    const QStringList lines = decodedText(text).split(QLatin1Char('\n'));
    QStringList kept;
    for (const QString &line : lines) {
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            kept << simple;
    }
    return kept.join(QLatin1Char('\n'));
}

namespace {

    // The search answer embeds each show as its own address gives it; one
    // without what a show is read for (its schedule, where it airs, how long)
    // is asked for at that address.
    bool wholeShow(const QJsonObject &show)
    {
        // The test is whether the network or runtime key is there, not its value: a web show has a
        // null network and is whole all the same.
        return show.value(QLatin1String("schedule")).isObject()
            && (show.contains(QLatin1String("network")) || show.contains(QLatin1String("webChannel")))
            && (show.contains(QLatin1String("runtime")) || show.contains(QLatin1String("averageRuntime")));
    }

    // Only a usable id is required. Anything else may be missing and the details are still valid,
    // with an invalid air time or a runtime of 0.
    guidePages::showDetails showOf(const QJsonObject &show)
    {
        guidePages::showDetails details;
        if (keyText(show.value(QLatin1String("id"))).isEmpty())
            return details;
        const QJsonObject where = channel(show);
        const QJsonObject country = where.value(QLatin1String("country")).toObject();
        details.networkName = where.value(QLatin1String("name")).toString().trimmed();
        details.country = country.value(QLatin1String("code")).toString().toLower();
        details.zone = country.value(QLatin1String("timezone")).toString();
        details.airtime = clockTime(show.value(QLatin1String("schedule")).toObject().value(QLatin1String("time")));
        details.runtime = minutes(show.value(QLatin1String("runtime")));
        // Asked only when the runtime is missing, null or out of range.
        if (details.runtime == 0)
            details.runtime = minutes(show.value(QLatin1String("averageRuntime")));
        details.image = show.value(QLatin1String("image")).toObject().value(QLatin1String("medium")).toString();
        const QString status = show.value(QLatin1String("status")).toString().trimmed();
        if (!status.isEmpty())
            details.status = status;
        details.valid = true;
        return details;
    }

} // namespace

QVector<guidePages::searchResult> readSearch(const QByteArray &json)
{
    QVector<guidePages::searchResult> results;
    const QJsonDocument doc = parsed(json);
    if (!doc.isArray())
        return results;
    const QJsonArray entries = doc.array();
    for (const QJsonValue &entry : entries) {
        // A missing step gives an empty object, not an error, so a malformed entry ends up without
        // a key and is skipped below.
        const QJsonObject show = entry.toObject().value(QLatin1String("show")).toObject();
        const QString key = keyText(show.value(QLatin1String("id")));
        const QString title = show.value(QLatin1String("name")).toString().trimmed();
        if (key.isEmpty() || title.isEmpty())
            continue;
        guidePages::searchResult result;
        result.title = title;
        result.key = key;
        // A missing or unreadable date gives the year 0, as year() does for an invalid QDate.
        result.premiered = QDate::fromString(show.value(QLatin1String("premiered")).toString(), Qt::ISODate).year();
        result.network = channel(show).value(QLatin1String("name")).toString().trimmed();
        if (wholeShow(show))
            result.show = showOf(show);
        results.append(result);
    }
    return results;
}

guidePages::showDetails readShow(const QByteArray &json)
{
    const QJsonDocument doc = parsed(json);
    return doc.isObject() ? showOf(doc.object()) : guidePages::showDetails();
}

// All or nothing: one entry that is no object or has a field of the wrong type makes the whole
// list invalid, so a partly read list is not mistaken for the full one. An empty array is a valid
// list without episodes.
apiEpisodes readEpisodes(const QByteArray &json)
{
    apiEpisodes list;
    const QJsonDocument doc = parsed(json);
    if (!doc.isArray())
        return list;
    const QJsonArray entries = doc.array();
    list.episodes.reserve(entries.size());
    for (const QJsonValue &entry : entries) {
        if (!entry.isObject())
            return apiEpisodes();
        const QJsonObject o = entry.toObject();
        if (!fieldsTyped(o))
            return apiEpisodes();
        episode e;
        // A whole number within what a double holds exactly, else none.
        const double id = o.value(QLatin1String("id")).toDouble(0);
        // The upper limit is 2 to the 53rd; beyond it neighbouring whole numbers share one double,
        // and an id could name another episode.
        if (id >= 1 && id <= 9007199254740992.0 && id == std::floor(id))
            e.id = qint64(id);
        e.season = qBound(0, o.value(QLatin1String("season")).toInt(0), 9999);
        const QJsonValue number = o.value(QLatin1String("number"));
        // A null or missing number marks a special as -1, which storedRows looks for. A real 0
        // stays 0.
        e.number = number.isDouble() ? qBound(0, number.toInt(0), 99999) : -1;
        e.name = o.value(QLatin1String("name")).toString().trimmed();
        e.summary = plainText(o.value(QLatin1String("summary")).toString());
        e.airdate = calendarDate(o.value(QLatin1String("airdate")).toString());
        e.airtime = clockTime(o.value(QLatin1String("airtime")));
        const QString stamp = o.value(QLatin1String("airstamp")).toString();
        if (!stamp.isEmpty())
            e.airstamp = instant(stamp);
        e.runtime = minutes(o.value(QLatin1String("runtime")));
        list.episodes.append(e);
    }
    list.valid = true;
    return list;
}

// Adds to `changed` without emptying it first, and leaves it alone when the answer is no object.
// Keys that are no show id, or whose value is no number, are passed over.
bool readUpdates(const QByteArray &json, QHash<QString, qint64> &changed)
{
    const QJsonDocument doc = parsed(json);
    if (!doc.isObject())
        return false;
    const QJsonObject map = doc.object();
    changed.reserve(map.size());
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (isShowKey(it.key()) && it.value().isDouble())
            changed.insert(it.key(), qint64(it.value().toDouble()));
    }
    return true;
}

// Season 1 with number 5 gives "01x05"; its second special, with a number below 0, gives "01xS02".
// Two digits are the least, so season 2012 gives "2012x01".
QString episodeNumber(int season, int number, int special)
{
    const QString seasonText = QStringLiteral("%1").arg(season, 2, 10, QLatin1Char('0'));
    if (number < 0)
        return seasonText + QStringLiteral("xS") + QStringLiteral("%1").arg(special, 2, 10, QLatin1Char('0'));
    return seasonText + QLatin1Char('x') + QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

// Works in two passes, because estimating a missing date takes the whole list while the conversion
// goes row by row. The rows keep the order of the list.
guidePages::episodeRows storedRows(
    const apiEpisodes &list, const guidePages::showClock &show, const timezoneConverter &converter, int currentYear)
{
    guidePages::episodeRows result;
    result.valid = list.valid;
    if (!list.valid)
        return result;
    const qsizetype count = list.episodes.size();
    // Place k stands for the same episode in the list, in `dates` and in `entries`; the second
    // loop relies on estimateDates giving one entry for each date. A date that is not known keeps
    // its default here.
    QVector<guidePages::airDate> dates(count);
    for (qsizetype k = 0; k < count; ++k) {
        const QDate &d = list.episodes.at(k).airdate;
        if (d.isValid())
            dates[k] = { d.day(), d.month(), d.year(), 3 };
    }
    QVector<guidePages::episodeEntry> entries;
    guidePages::estimateDates(dates, currentYear, entries);

    // The user chose another zone for this network: our conversion in it stands.
    const bool stampCounts = show.sourceZone.isEmpty() || show.sourceZone == show.zone;
    // Specials carry no number of their own and are counted for each season in list order, the
    // first one as 1. A special's number therefore changes if another is listed before it.
    QHash<int, int> specials;
    const timezoneConverter::resolvedZone zone = converter.resolve(show.zone);
    const localZone local = localZone::computer();
    result.rows.reserve(count);
    for (qsizetype k = 0; k < count; ++k) {
        const episode &e = list.episodes.at(k);
        guidePages::episodeEntry &entry = entries[k];
        entry.no = episodeNumber(e.season, e.number, e.number < 0 ? ++specials[e.season] : 0);
        // The episode's own runtime comes first, then the show's; 45 minutes make 2700 seconds.
        const int runtimeSeconds = (e.runtime > 0 ? e.runtime : show.runtime) * 60;

        storedEpisode row { entry.no, notNull(e.name), notNull(e.summary), QString(), notNull(QString()),
            notNull(QString()), entry.mask, false, std::nullopt,
            e.id > 0 ? std::optional<qint64>(e.id) : std::nullopt };
        if (!e.airtime.isValid()) {
            // No time to convert: the day as given, and no clock at all.
            row.date = storedForms::dateText(entry.date);
        } else if (entry.mask == 3) {
            // A full date and a time: worked out in the show's zone first, so that it can be held
            // against the instant the API gives.
            QDateTime at = converter.toUtc(entry.date, e.airtime, zone);
            // QDateTime compares instants, so a different way of writing the same moment is no
            // disagreement. Where they do differ the API's instant is stored and the episode is
            // noted for the caller.
            if (e.airstamp.isValid() && e.airstamp != at && stampCounts) {
                at = e.airstamp;
                result.disagreements << entry.no;
            }
            // The local day can differ from the air date: 21:00 in New York on October 12 is 02:00
            // on October 13 in London.
            const QDateTime reading = local.readingAt(at);
            row.date = storedForms::dateText(reading.date());
            row.airFrom = storedForms::timeText(reading.time());
            // QTime wraps at midnight: 23:30 and an hour give 00:30, while the row's date stays
            // the day it starts.
            row.airTo = storedForms::timeText(reading.time().addSecs(runtimeSeconds));
            row.converted = true;
            row.airUtc = at.toSecsSinceEpoch();
        } else {
            // The date is not fully known here, so localTimes decides whether a conversion is
            // possible. The UTC instant is stored only when it was.
            const guidePages::episodeTimes times
                = guidePages::localTimes(entry, e.airtime, runtimeSeconds, zone, converter, local);
            row.date = storedForms::dateText(times.date);
            row.airFrom = storedForms::timeText(times.airFrom);
            row.airTo = storedForms::timeText(times.airTo);
            row.converted = times.converted;
            if (times.converted)
                row.airUtc = times.airUtc;
        }
        result.rows.append(row);
    }
    return result;
}

} // namespace tvmazePages

// "Law & Order" becomes q=Law%20%26%20Order; left as it is, the "&" would end the value and begin
// another parameter.
QUrl tvmazeSource::searchUrl(const QString &name) const
{
    QUrl url(tvmazePages::apiBase() + QStringLiteral("search/shows"));
    // Every reserved character encoded by us: the name stays the query's value.
    url.setQuery(QStringLiteral("q=") + QString::fromLatin1(QUrl::toPercentEncoding(name)), QUrl::StrictMode);
    return url;
}

QUrl tvmazeSource::searchUrlAsTyped(const QString &text) const
{
    return searchUrl(text);
}

QVector<guidePages::searchResult> tvmazeSource::readSearch(const QString &body) const
{
    return tvmazePages::readSearch(body.toUtf8());
}

QUrl tvmazeSource::showUrl(const QString &key) const
{
    return tvmazePages::showUrl(key);
}

guidePages::showDetails tvmazeSource::readShow(const QString &body) const
{
    return tvmazePages::readShow(body.toUtf8());
}

// Extends the show's address, so key 82 leads to shows/82/episodes?specials=1. Without that query
// the API leaves specials out, and storedRows would have none to number.
QUrl tvmazeSource::episodesUrl(const QString &key) const
{
    QUrl url = tvmazePages::showUrl(key);
    if (!url.isValid())
        return url;
    url.setPath(url.path() + QStringLiteral("/episodes"));
    url.setQuery(QStringLiteral("specials=1"));
    return url;
}

guidePages::listedEpisodes tvmazeSource::readEpisodes(const QString &body) const
{
    // The rows come from episodeRows; a list that is not one reads as malformed.
    guidePages::listedEpisodes list;
    // The list is read here just to learn whether it is one; `records` is not filled, and
    // episodeRows reads the same answer again for the rows.
    list.malformed = !tvmazePages::readEpisodes(body.toUtf8()).valid;
    return list;
}

guidePages::attribution tvmazeSource::attribution() const
{
    return { QStringLiteral("TVmaze"), QUrl(QStringLiteral("https://www.tvmaze.com/")) };
}

QUrl tvmazeSource::updatesUrl(const QString &period) const
{
    QUrl url(tvmazePages::apiBase() + QStringLiteral("updates/shows"));
    url.setQuery(QStringLiteral("since=") + QString::fromLatin1(QUrl::toPercentEncoding(period)));
    return url;
}

// A false result means the answer could not be read, not that nothing changed: an empty object
// returns true.
bool tvmazeSource::readUpdates(const QString &body, QHash<QString, qint64> &changed) const
{
    return tvmazePages::readUpdates(body.toUtf8(), changed);
}

// An unreadable answer comes back with `valid` false and no rows, which a caller must tell from a
// show that has no episodes.
guidePages::episodeRows tvmazeSource::episodeRows(
    const QString &body, const guidePages::showClock &show, const timezoneConverter &converter, int currentYear) const
{
    return tvmazePages::storedRows(tvmazePages::readEpisodes(body.toUtf8()), show, converter, currentYear);
}
