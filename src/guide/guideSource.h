// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QUrl>
#include <QVector>

#include "guide/guidePages.h"

class timezoneConverter;

namespace guidePages {

// What the store knows of a show when its episodes arrive.
struct showClock
{
    QTime airtime;
    int runtime = 0; // minutes
    QString zone; // the network's zone as stored
    // The zone the source itself gives the network; empty when not known.
    QString sourceZone;
};

// Rows read straight from a source whose episodes carry their own times.
struct episodeRows
{
    bool valid = false;
    QVector<storedEpisode> rows;
    // Numbers of the episodes whose instant the source gave differently.
    QStringList disagreements;
};

} // namespace guidePages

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
    virtual guidePages::listedEpisodes readEpisodes(const QString &body) const = 0;
    virtual guidePages::attribution attribution() const = 0;

    // A source whose shows keep a lasting id: the one a search finds is
    // remembered with the subscription, and a cycle asks which shows changed.
    virtual bool remembersShows() const { return false; }
    // The shows changed within `period` ("day", "week" or "month").
    virtual QUrl updatesUrl(const QString &period) const
    {
        (void)period;
        return QUrl();
    }
    virtual bool readUpdates(const QString &body, QHash<QString, qint64> &changed) const
    {
        (void)body;
        (void)changed;
        return false;
    }
    // Episodes that carry their own dates and times are read into rows at once.
    virtual bool readsEpisodeTimes() const { return false; }
    virtual guidePages::episodeRows episodeRows(const QString &body, const guidePages::showClock &show,
        const timezoneConverter &converter, int currentYear) const
    {
        (void)body;
        (void)show;
        (void)converter;
        (void)currentYear;
        return {};
    }
    // At least this long between two requests; a paced source that answers
    // 429 is waited for and asked again.
    virtual int requestSpacingMs() const { return 0; }
};
