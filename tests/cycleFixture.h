// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMutexLocker>
#include <QSqlQuery>
#include <QThreadPool>
#include <QtTest>

#include "guide/guideUpdater.h"
#include "guideServer.h"
#include "storeFixture.h"

// What the update cycle's tests do to the updater's store, and how they wait
// for a cycle to settle.
namespace cycleFixture {

// What the application core gives the cycle, built before it and gone after it.
struct cycleParts
{
    cycleParts() { ownStore.open(); }
    localStore ownStore;
    timezoneConverter ownConverter;
    storeEvents ownEvents;
};

// The update cycle on an open store and an engine of its own.
class ownedCycle : private cycleParts, public guideUpdater
{
public:
    ownedCycle()
        : guideUpdater(ownStore, ownConverter, ownEvents)
    {
    }
};

// Without a TVmaze key (0) TVmaze is searched by name.
inline int addSubscription(guideUpdater &data, const QString &name, const QString &cached, qint64 tvmazeKey = 0)
{
    QMutexLocker lock(&data.dbLock);
    QSqlQuery q(data.database());
    q.prepare(QStringLiteral("insert into subscription (name, lastCached, tvmaze_id) values (?, ?, ?)"));
    q.addBindValue(name);
    q.addBindValue(cached);
    q.addBindValue(tvmazeKey > 0 ? QVariant(tvmazeKey) : QVariant());
    q.exec();
    return q.lastInsertId().toInt();
}

inline void exec(guideUpdater &data, const QString &sql)
{
    QMutexLocker lock(&data.dbLock);
    QSqlQuery q(data.database());
    QVERIFY2(q.exec(sql), qPrintable(sql));
}

inline QString lastCached(guideUpdater &data, int subId)
{
    return storeRows(
        data.dbLock, data.database(), QStringLiteral("select lastCached from subscription where rowid = %1").arg(subId))
        .value(0);
}

inline void setLastCached(guideUpdater &data, int subId, const QString &value)
{
    QMutexLocker lock(&data.dbLock);
    QSqlQuery q(data.database());
    q.prepare(QStringLiteral("update subscription set lastCached = ? where rowid = ?"));
    q.addBindValue(value);
    q.addBindValue(subId);
    q.exec();
}

// busy() also counts a request that a finished task asked for and that is not
// sent yet, which the pool and the reply list cannot show.
inline bool idle(guideUpdater &data)
{
    return !data.busy() && QThreadPool::globalInstance()->activeThreadCount() == 0;
}

// Nothing outstanding, no task running, and nothing more asked for.
inline void waitIdle(guideUpdater &data, int timeoutMs = 10000)
{
    for (int settled = 0; settled < 3; ++settled) {
        QTRY_VERIFY_WITH_TIMEOUT(idle(data), timeoutMs);
        QTest::qWait(50);
    }
}

// The guide site: Alpha's search, show and printable pages.
namespace site {

    inline const QString alphaSearch = QStringLiteral("/search.php?search=Alpha Show");
    inline const QString alphaShow = QStringLiteral("/shows/alpha");
    inline const QString alphaPrintable = QStringLiteral("/shows/alpha/printable");

    inline void serveAlpha(guideServer &server)
    {
        server.page(alphaSearch, QStringLiteral("search_alpha.html"));
        server.page(alphaShow, QStringLiteral("show_alpha.html"));
        server.page(alphaPrintable, QStringLiteral("printable_alpha.html"));
    }

    // Beta & Co, on BBC One.
    inline void serveBeta(guideServer &server)
    {
        server.page(QStringLiteral("/search.php?search=Beta & Co"), QStringLiteral("search_beta.html"));
        server.page(QStringLiteral("/shows/beta"), QStringLiteral("show_beta.html"));
        server.page(QStringLiteral("/shows/beta/printable"), QStringLiteral("printable_beta.html"));
    }

} // namespace site

// TVmaze's API as the guide: its fixtures and a show stored from it before.
namespace tvmaze {

    // Its requests go out half a second apart, so a cycle takes longer to settle.
    constexpr int idleTimeoutMs = 30000;

    inline const QString alphaSearch = QStringLiteral("/search/shows?q=Alpha");
    inline const QString alphaShow = QStringLiteral("/shows/101");
    inline const QString alphaEpisodes = QStringLiteral("/shows/101/episodes?specials=1");

    inline QByteArray fixture(const QString &name)
    {
        QFile file(QStringLiteral(KESTRO_TEST_DATA "/tvmaze/") + name);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    // Alpha airs at 20:00 in New York; seen from Berlin.
    inline const QStringList alphaRows {
        QStringLiteral("01x01|Pilot|The start.\nTom & Jerry's day out.|2011-07-05|02:00:00|03:00:00|3|true"),
        // TVmaze's own instant, an hour later than our conversion.
        QStringLiteral("01x02|Late Feed||2011-07-12|03:00:00|04:00:00|3|true"),
        QStringLiteral("01xS01|Holiday Special||2011-07-16|03:00:00|04:30:00|3|true"),
        // Undated: the next dated episode's day, as the site's undated ones.
        QStringLiteral("01x03|Undated|Soon.|2011-08-02|02:00:00|03:00:00|0|true"),
        // No air time: the day as given, not converted, no clock.
        QStringLiteral("01x04|Web Extra||2011-08-01|||3|false"),
        QStringLiteral("10x12|Finale|End.|2011-08-09|02:00:00|03:00:00|3|true"),
    };

    inline QString episodeQuery(int subId)
    {
        return QStringLiteral("select e.no, e.name, e.summary, e.date, e.airFrom, e.airTo, e.mask, e.converted from "
                              "episode as e, show where e.show_id = show.rowid and show.subscription_id = %1 order by "
                              "e.rowid")
            .arg(subId);
    }

    inline void serveAlpha(guideServer &server)
    {
        server.json(alphaSearch, fixture(QStringLiteral("search_alpha.json")));
        server.json(alphaShow, fixture(QStringLiteral("show_alpha.json")));
        server.json(alphaEpisodes, fixture(QStringLiteral("episodes_alpha.json")));
    }

    // A subscription with a stored show on CBS and one episode.
    inline int storedShow(guideUpdater &data, const QString &name, qint64 key, const QString &cached)
    {
        const int sub = addSubscription(data, name, cached, key);
        exec(data,
            QStringLiteral("insert into network (name, country, timezone, guide_zone) select 'CBS', 'us', "
                           "'America/New_York', 'America/New_York' where not exists (select 1 from network where name "
                           "= 'CBS')"));
        exec(data,
            QStringLiteral("insert into show (subscription_id, network_id, airtime, runtime) values (%1, (select rowid "
                           "from network where name = 'CBS'), '20:00', 60)")
                .arg(sub));
        exec(data,
            QStringLiteral("insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) "
                           "values ((select rowid from show where subscription_id = %1), '01x01', 'Kept', 'Old.', "
                           "'2011-01-01', '02:00:00', '03:00:00', 3, 'true')")
                .arg(sub));
        return sub;
    }

    // An episode of the subscription's stored show a year from now: the show has one to come.
    inline void episodeToCome(guideUpdater &data, int sub)
    {
        exec(data,
            QStringLiteral("insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) "
                           "values ((select rowid from show where subscription_id = %1), '02x01', 'Next', '', "
                           "date('now', '+1 year'), '02:00:00', '03:00:00', 3, 'true')")
                .arg(sub));
    }

} // namespace tvmaze

} // namespace cycleFixture
