#pragma once

#include <QString>
#include <QUrl>
#include <QVector>

#include "guide/guidePages.h"

// One guide source: where its pages are and how to read them. Addresses in,
// bodies in, plain values out; no state, no network, no store, so worker tasks
// call it from any thread. What every source shares (estimated dates, local
// times, the stored rows, country -> zone) lives in guidePages.
class guideSource
{
public:
    virtual ~guideSource() = default;

    virtual QUrl searchUrl(const QString &name) const = 0;
    // What the user types in the add dialog, as typed: no reduction to what the
    // update cycle's names go through.
    virtual QUrl searchUrlAsTyped(const QString &text) const = 0;
    // In page order, best first.
    virtual QVector<guidePages::searchResult> readSearch(const QString &body) const = 0;
    // Invalid when the key would lead away from the source.
    virtual QUrl showUrl(const QString &key) const = 0;
    virtual guidePages::showDetails readShow(const QString &body) const = 0;
    virtual QUrl episodesUrl(const QString &key) const = 0;
    virtual guidePages::episodeList readEpisodes(const QString &body) const = 0;
    virtual guidePages::attribution attribution() const = 0;
};
