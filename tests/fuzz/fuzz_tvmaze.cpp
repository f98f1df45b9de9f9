// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target over TVmaze's JSON readers: arbitrary bodies must never
// crash or hang them, every stored row must be one the episode table takes,
// and no show key read may lead away from the API.
#include <QDateTime>
#include <cstdlib>

#include "guide/tvmazeSource.h"
#include "store/storedForms.h"
#include "tz/timezoneConverter.h"

namespace {

bool storable(const storedEpisode &row)
{
    return !row.no.isNull() && !row.name.isNull() && !row.summary.isNull() && !row.date.isNull()
        && !row.airFrom.isNull() && !row.airTo.isNull();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const timezoneConverter converter;
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));

    for (const guidePages::searchResult &result : tvmazePages::readSearch(body)) {
        const QUrl url = tvmazePages::showUrl(result.key);
        if (!url.isValid() || !url.toString().startsWith(tvmazePages::apiBase()))
            std::abort();
    }
    tvmazePages::readShow(body);
    QHash<QString, qint64> changed;
    tvmazePages::readUpdates(body, changed);

    const tvmazePages::apiEpisodes list = tvmazePages::readEpisodes(body);
    for (const QString &zone : { QStringLiteral("America/New_York"), QString() }) {
        const guidePages::episodeRows rows = tvmazePages::storedRows(
            list, { QTime(20, 0), 30, QStringLiteral("America/New_York"), zone }, converter, 2011);
        if (rows.valid != list.valid || rows.rows.size() != list.episodes.size())
            std::abort();
        for (const storedEpisode &row : rows.rows) {
            if (!storable(row))
                std::abort();
        }
    }

    // A summary is plain text: no tag survives unless the text spelled it as entities.
    const QString text = QString::fromUtf8(body);
    const QString plain = tvmazePages::plainText(text);
    if (!text.contains(QLatin1Char('&')) && plain.contains(QLatin1Char('<')) && !text.contains(QLatin1Char('>')))
        std::abort();
    return 0;
}
