// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target over the guide page readers: arbitrary page text must never
// crash or hang them, no summary may reach the panel as markup, and no name may
// change more of a search address than its query value.
#include <QDateTime>
#include <QUrlQuery>
#include <cstdlib>

#include "guide/guideAddress.h"
#include "guide/guidePages.h"
#include "guide/siteSource.h"
#include "schedule/scheduleRows.h"
#include "tz/timezoneConverter.h"

using namespace guidePages;
using namespace sitePages;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const timezoneConverter converter;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    // Markers taken from the input itself, split at the first two newlines.
    const QStringList parts = text.split(QLatin1Char('\n'));
    if (parts.size() >= 3) {
        // The page's own marker search must find what Qt's plain one finds.
        const QString &start = parts.at(0);
        const QString &end = parts.at(1);
        const QString page = parts.mid(2).join(QLatin1Char('\n'));
        bool overflow = false;
        const QStringList found = extractBetween(start, end, page, &overflow);
        if (!overflow && !start.isEmpty()) {
            QStringList plain;
            qsizetype e = -1;
            for (qsizetype s = page.indexOf(start); s >= 0; s = page.indexOf(start, s + start.size())) {
                const qsizetype p = s + start.size();
                if (e < p)
                    e = page.indexOf(end, p);
                if (e < 0)
                    break;
                plain << decodeEntities(page.mid(p, e - p).trimmed());
            }
            if (found != plain)
                std::abort();
        }
    }
    decodeEntities(text);

    searchResults(text, guideAddress::siteBase());
    searchEntries(text, guideAddress::siteBase());
    readShowPage(text, guideAddress::flagBase());

    const episodePage page = readEpisodePage(text, 2011);
    storedEpisodes(page, QTime(20, 0), 3600, QStringLiteral("America/New_York"), converter);

    // A summary reaches the panel as text: no markup of the page survives.
    for (const episodeEntry &entry : page.entries) {
        const QString html = scheduleRows::summaryHtml(entry.summary, QStringLiteral("site"), QUrl());
        const qsizetype own = html.indexOf(QStringLiteral("<br /><br />&copy; <a href="));
        const QString shown = own < 0 ? html : html.left(own);
        if (QString(shown).remove(QStringLiteral("<br />")).contains(QLatin1Char('<')))
            std::abort();
    }

    // Every line as an air date and as a title, and all lines as one page's dates.
    QVector<airDate> records;
    for (const QString &line : parts) {
        records.append(readAirDate(line));
        splitTitle(line);
    }
    QVector<episodeEntry> entries;
    estimateDates(records, 2011, entries);
    for (const episodeEntry &entry : entries)
        localTimes(entry, QTime(23, 30), 5400, QStringLiteral("Europe/London"), converter);

    const QUrl url = guideAddress::searchUrl(text);
    if (url.host() != QStringLiteral("www.tvrage.com") || url.path() != QStringLiteral("/search.php")
        || url.hasFragment()
        || QUrlQuery(url).queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded)
            != guideAddress::reducedToLatin1(text))
        std::abort();
    return 0;
}
