// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "guide/guideSource.h"

// The guide site: its search page, show page and printable episode list, read
// as plain HTML. The page readers are free functions so the tests and the
// fuzzer reach them directly.
namespace sitePages {

// The paths of the search page's results, in page order.
QStringList searchResults(const QString &html, const QString &siteBase);
// The results with the show titles that follow their links.
QVector<guidePages::searchResult> searchEntries(const QString &html, const QString &siteBase);

guidePages::showDetails readShowPage(const QString &html, const QString &flagBase);

void parseAirDate(QStringView text, int &day, int &month, int &year);
guidePages::airDate readAirDate(QStringView text);

struct titleParts
{
    QString no;
    QString name;
};
titleParts splitTitle(const QString &title);

guidePages::listedEpisodes readEpisodeList(const QString &html);
// The list with its dates completed.
guidePages::episodePage readEpisodePage(const QString &html, int currentYear);

} // namespace sitePages

class siteSource : public guideSource
{
public:
    QUrl searchUrl(const QString &name) const override;
    QUrl searchUrlAsTyped(const QString &text) const override;
    QVector<guidePages::searchResult> readSearch(const QString &body) const override;
    QUrl showUrl(const QString &key) const override;
    guidePages::showDetails readShow(const QString &body) const override;
    QUrl episodesUrl(const QString &key) const override;
    guidePages::listedEpisodes readEpisodes(const QString &body) const override;
    guidePages::attribution attribution() const override;
};
