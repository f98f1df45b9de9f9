// SPDX-License-Identifier: GPL-3.0-or-later
#include "siteSource.h"

#include "guide/guideAddress.h"
#include "tz/timezoneConverter.h"

using guidePages::extractBetween;

namespace sitePages {

// Reads the guide site's search, show and episode list pages by looking for fixed pieces of HTML,
// with no parser behind it. The free functions in sitePages do the reading and keep nothing
// between calls; the siteSource methods add the addresses and hand the page text over. An episode
// list passes through readEpisodeList, which cuts titles, dates and summaries into three lists,
// pairs them by position and has splitTitle and readAirDate take each apart. A page that does not
// fit is reported through flags in the result, or as an empty list.
QStringList searchResults(const QString &html, const QString &siteBase)
{
    return extractBetween(QStringLiteral("'> <a  href='") + siteBase, QStringLiteral("'"), html);
}

// Walks the page once from front to back. A link whose title can't be found is still returned,
// with an empty title, so a caller can't count on one.
QVector<guidePages::searchResult> searchEntries(const QString &html, const QString &siteBase)
{
    // A result: the link's path, "'", the rest of the anchor tag, ">" and the
    // title up to the next "<".
    QVector<guidePages::searchResult> results;
    const QString start = QStringLiteral("'> <a  href='") + siteBase;
    qsizetype p = 0;
    for (;;) {
        const qsizetype s = html.indexOf(start, p);
        if (s < 0)
            break;
        // Moving past the marker makes each round start further on, so the loop ends.
        p = s + start.size();
        const qsizetype quote = html.indexOf(QLatin1Char('\''), p);
        // A link cut off before its closing quote ends the reading; the results found so far are
        // kept.
        if (quote < 0)
            break;
        const qsizetype open = html.indexOf(QLatin1Char('>'), quote);
        const qsizetype close = open < 0 ? -1 : html.indexOf(QLatin1Char('<'), open);
        QString title = close < 0 ? QString() : html.mid(open + 1, close - open - 1).trimmed();
        guidePages::searchResult result;
        result.title = guidePages::decodeEntities(title);
        result.key = guidePages::decodeEntities(html.mid(p, quote - p).trimmed());
        results.append(result);
    }
    return results;
}

// Gathers the cells into one list where the place tells the meaning: 0 is the network, 1 the air
// time, 2 the runtime. The page is marked valid only at the very end, so an early return may carry
// a runtime or an air time but not the mark.
guidePages::showDetails readShowPage(const QString &html, const QString &flagBase)
{
    guidePages::showDetails page;
    QStringList values = extractBetween(QStringLiteral("<b>Network: </b></td><td>"), QStringLiteral("</td>"), html);
    values += extractBetween(QStringLiteral("<b>Airs: </b></td><td>"), QStringLiteral("</td>"), html);
    // The filler keeps place 1 taken, so that the runtime added next lands at place 2.
    if (values.size() == 1)
        values << QStringLiteral("Mondays at 00:00 am");
    values += extractBetween(QStringLiteral("<b>Runtime: </b></td><td>"), QStringLiteral("</td>"), html);
    if (values.size() == 2)
        values << QStringLiteral("Runtime: 0 Minutes</b></td><td>");
    // A cell found twice also ends here, since the places could no longer be told apart.
    if (values.size() != 3)
        return page;

    const QString &networkText = values.at(0);
    const QString &airsText = values.at(1);
    // The first word is the number: "45 Minutes" gives 45, and the filler's "Runtime:" is no
    // number and gives 0.
    page.runtime = values.at(2).section(QLatin1Char(' '), 0, 0).toInt();

    // "Mondays at 09:00 pm" splits into the day and "09:00 pm", which is read as 21:00. Without "
    // at " the whole text is tried as a time.
    const QStringList airsParts = airsText.split(QStringLiteral(" at "), Qt::KeepEmptyParts);
    const QString timeText = airsParts.size() == 2 ? airsParts.at(1) : airsParts.at(0);
    page.airtime = QTime::fromString(timeText, QStringLiteral("hh:mm ap"));
    if (!page.airtime.isValid())
        return page;

    // The cell must give two texts in all, the link's text first and then the flag picture's file
    // name, which serves as the country.
    QStringList names = extractBetween(QStringLiteral(">"), QStringLiteral("</a>"), networkText);
    names += extractBetween(flagBase, QStringLiteral(".gif"), networkText);
    if (names.size() != 2)
        return page;
    page.networkName = names.at(0);
    page.country = names.at(1);
    // Not every show page has a Status cell; without one the status is not known.
    const QStringList status
        = extractBetween(QStringLiteral("<b>Status: </b></td><td>"), QStringLiteral("</td>"), html);
    const QString statusText = status.isEmpty() ? QString() : guidePages::decodeEntities(status.first()).trimmed();
    if (!statusText.isEmpty())
        page.status = statusText;
    page.valid = true;
    return page;
}

// Reads "month/day/year", "month/year" or a year alone. "2005" has no slash and ends after the
// first part with just the year set.
void parseAirDate(QStringView text, int &day, int &month, int &year)
{
    // Zero stands for a part that is not known; readAirDate tests for it.
    day = 0;
    month = 0;
    year = 0;
    // The parts between slashes, read in place.
    QStringView rest = text;
    const auto nextPart = [&rest]() {
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        const QStringView part = slash < 0 ? rest : rest.left(slash);
        // A null rest tells the checks below that no part is left.
        rest = slash < 0 ? QStringView() : rest.mid(slash + 1);
        return part;
    };
    const QStringView first = nextPart();
    month = timezoneConverter::monthNumber(first);
    bool ok = false;
    int v = first.toInt(&ok);
    year = ok && v > 0 ? v : 0;
    if (rest.isNull())
        return;
    const QStringView second = nextPart();
    v = second.toInt(&ok);
    if (!ok || v <= 0)
        return;
    // The length decides what the second part is: "12" is a day, "2005" a year. Two digits above
    // 31 are neither and are passed over.
    if (second.size() == 2 && v <= 31)
        day = v;
    else if (second.size() == 4)
        year = v;
    if (rest.isNull())
        return;
    v = nextPart().toInt(&ok);
    if (ok && v > 0)
        year = v;
}

// The mask tells how much is known: 3 for a full date, 2 for month and year, 1 for the year alone,
// 0 for nothing usable. A month without a year counts as 0.
guidePages::airDate readAirDate(QStringView text)
{
    guidePages::airDate date;
    parseAirDate(text, date.day, date.month, date.year);
    if (date.month != 0)
        date.mask = date.year != 0 ? (date.day != 0 ? 3 : 2) : 0;
    else
        date.mask = date.year != 0 ? 1 : 0;
    return date;
}

namespace {

    // The episode name after the number: the text after the first '-' that follows
    // the first blank from position 2 on.
    QString titleTail(QStringView t)
    {
        const qsizetype b = t.indexOf(QLatin1Char(' '), 2);
        if (b < 0)
            return QString();
        const qsizetype d = t.indexOf(QLatin1Char('-'), b);
        if (d < 0 || d == t.size() - 1)
            return QString();
        return t.mid(d + 1).trimmed().toString();
    }

} // namespace

// Tries the form with a running count first, then the plain one. A title that fits neither keeps
// its whole text as the name, under the number "N/A".
titleParts splitTitle(const QString &title)
{
    const QStringView t(title);
    // "12:01x05 - Name": a running count, then season x episode.
    const qsizetype c = t.indexOf(QLatin1Char(':'));
    // The colon must be followed by exactly two characters and an "x". In "12:01x05 - Name" the
    // colon is at 2 and the "x" at 5, which gives "01x05" and "Name". The length is checked before
    // at() reads.
    if (c >= 0 && c + 3 < t.size() && t.at(c + 3) == QLatin1Char('x')) {
        const qsizetype b = t.indexOf(QLatin1Char(' '), c);
        if (b >= 0)
            return { t.mid(c + 1, b - c - 1).toString(), titleTail(t) };
    }
    // "1x01 - Name".
    if (t.size() > 2) {
        const qsizetype x = t.indexOf(QLatin1Char('x'));
        if (x > 0) {
            const qsizetype b = t.indexOf(QLatin1Char(' '), x);
            bool ok = false;
            // What precedes the "x" must be a whole number above 0, so "Extras" is not taken for
            // an episode number.
            const int season = t.left(x).toInt(&ok);
            if (b >= 0 && ok && season > 0)
                return { t.left(b).toString(), titleTail(t) };
        }
    }
    return { QStringLiteral("N/A"), title };
}

// The texts are views into `html`, which has to stay unchanged until the records are built.
guidePages::listedEpisodes readEpisodeList(const QString &html)
{
    using guidePages::decodeEntities;
    using guidePages::textsBetween;
    guidePages::listedEpisodes list;
    bool overflow[3] = {};
    const QVector<QStringView> titles
        = textsBetween(QStringLiteral("class='bt'>"), QStringLiteral("</a>"), html, &overflow[0]);
    const QVector<QStringView> airDates
        = textsBetween(QStringLiteral("First aired:</span>"), QStringLiteral("<br>"), html, &overflow[1]);
    const QVector<QStringView> summaries
        = textsBetween(QStringLiteral("<p>"), QStringLiteral("</p>"), html, &overflow[2]);
    if (overflow[0] || overflow[1] || overflow[2]) {
        list.malformed = true;
        return list;
    }
    // The lists are paired by position alone, so with one summary too few the later ones would end
    // up at the wrong episodes. No record is returned then.
    if (airDates.size() != titles.size() || airDates.size() != summaries.size()) {
        list.countsAgree = false;
        return list;
    }
    list.records.reserve(titles.size());
    for (qsizetype k = 0; k < titles.size(); ++k) {
        titleParts parts = splitTitle(decodeEntities(titles.at(k)));
        QString summary = decodeEntities(summaries.at(k));
        summary.remove(QLatin1Char('\n'));
        // A date is read where it stands unless an entity has to be decoded first.
        const QStringView dateText = airDates.at(k);
        const guidePages::airDate date
            = dateText.contains(QLatin1Char('&')) ? readAirDate(decodeEntities(dateText)) : readAirDate(dateText);
        list.records.append({ std::move(parts.no), std::move(parts.name), std::move(summary), date });
    }
    return list;
}

guidePages::episodePage readEpisodePage(const QString &html, int currentYear)
{
    return guidePages::completeEpisodes(readEpisodeList(html), currentYear);
}

} // namespace sitePages

QUrl siteSource::searchUrl(const QString &name) const
{
    return guideAddress::searchUrl(name);
}

QUrl siteSource::searchUrlAsTyped(const QString &text) const
{
    return guideAddress::searchUrl(text, false);
}

QVector<guidePages::searchResult> siteSource::readSearch(const QString &body) const
{
    return sitePages::searchEntries(body, guideAddress::siteBase());
}

QUrl siteSource::showUrl(const QString &key) const
{
    return guideAddress::pageUrl(key);
}

guidePages::showDetails siteSource::readShow(const QString &body) const
{
    return sitePages::readShowPage(body, guideAddress::flagBase());
}

QUrl siteSource::episodesUrl(const QString &key) const
{
    return guideAddress::pageUrl(key, QStringLiteral("/printable"));
}

guidePages::listedEpisodes siteSource::readEpisodes(const QString &body) const
{
    return sitePages::readEpisodeList(body);
}

// The name shown is the host of the site's address, so the two can't drift apart.
guidePages::attribution siteSource::attribution() const
{
    const QUrl home(guideAddress::siteBase());
    return { home.host(), home };
}
