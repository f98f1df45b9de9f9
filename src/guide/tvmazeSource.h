// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>

#include "guide/guideSource.h"

class timezoneConverter;

// TVmaze's public API: JSON for searches, shows, episode lists and the list of
// changed shows. The readers are free functions so the tests and the fuzzer
// reach them directly; a body of the wrong shape reads as nothing.
namespace tvmazePages {

// The API's home; KESTRO_TVMAZE_URL replaces it (a test server).
QString apiBase();
// The show's address at the API; invalid unless the key is a show id.
QUrl showUrl(const QString &key);

// HTML as plain text: tags dropped, paragraphs and breaks as line feeds,
// entities decoded, blanks collapsed.
QString plainText(const QString &html);

// Best match first, as the API lists them.
QVector<guidePages::searchResult> readSearch(const QByteArray &json);
guidePages::showDetails readShow(const QByteArray &json);

struct episode
{
    qint64 id = 0; // the API's episode id; 0 when not given
    int season = 0;
    int number = -1; // -1: a special, which has no number
    QString name;
    QString summary; // plain text
    QDate airdate; // invalid: not known
    QTime airtime; // invalid: not known (a web release)
    QDateTime airstamp; // UTC; invalid when the API gives none
    int runtime = 0; // minutes, 0 when not given
};
// The episodes of the API's answer; not `valid` when the body is no such list.
struct apiEpisodes
{
    bool valid = false;
    QVector<episode> episodes;
};
// In airing order.
apiEpisodes readEpisodes(const QByteArray &json);

// Show id -> the moment (seconds since 1970, UTC) the show last changed.
// False when the body is not such a map.
bool readUpdates(const QByteArray &json, QHash<QString, qint64> &changed);

// "SSxEE" with both parts zero-padded; a special is "SSxS" and its running
// count within the season, so it stays in its season and sorts after it.
QString episodeNumber(int season, int number, int special);

// The rows to store: dates completed as the site's undated episodes are,
// times converted by our engine in `show.zone`. Where TVmaze's own instant
// differs from ours and the zone is the one TVmaze uses, its instant is kept
// and the episode's number is listed in `disagreements`.
guidePages::episodeRows storedRows(
    const apiEpisodes &list, const guidePages::showClock &show, const timezoneConverter &converter, int currentYear);

} // namespace tvmazePages

class tvmazeSource : public guideSource
{
public:
    // TVmaze takes 20 calls in any 10 seconds; a cycle makes 18 at most, so
    // the add dialog's searches, and requests the network bunches up on the
    // way, find room.
    static constexpr int callsPerTenSeconds = 18;
    // Tests may shorten it.
    static inline int spacingMs = 10000 / callsPerTenSeconds + 1;

    QUrl searchUrl(const QString &name) const override;
    QUrl searchUrlAsTyped(const QString &text) const override;
    QVector<guidePages::searchResult> readSearch(const QString &body) const override;
    QUrl showUrl(const QString &key) const override;
    guidePages::showDetails readShow(const QString &body) const override;
    QUrl episodesUrl(const QString &key) const override;
    guidePages::listedEpisodes readEpisodes(const QString &body) const override;
    guidePages::attribution attribution() const override;

    bool remembersShows() const override { return true; }
    QUrl updatesUrl(const QString &period) const override;
    bool readUpdates(const QString &body, QHash<QString, qint64> &changed) const override;
    bool readsEpisodeTimes() const override { return true; }
    guidePages::episodeRows episodeRows(const QString &body, const guidePages::showClock &show,
        const timezoneConverter &converter, int currentYear) const override;
    int requestSpacingMs() const override { return spacingMs; }
};
