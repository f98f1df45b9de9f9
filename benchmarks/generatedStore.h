// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// Removes every show, network, subscription, episode and mark, so a store can be
// filled again in another size.
inline void emptyGeneratedStore(QSqlDatabase db)
{
    QSqlQuery q(db);
    for (const char *table : { "episode", "show", "network", "subscription", "mark" })
        q.exec(QStringLiteral("delete from ") + QLatin1String(table));
}

// Fills an opened store with `shows` subscriptions, each resolved to a show on
// one of 30 networks, each with `episodesPerShow` episodes: one a week, ending
// about a year from today, ten episodes a season, mostly full dates and a few
// partial ones as real guides have.
inline void fillGeneratedStore(QSqlDatabase db, int shows, int episodesPerShow)
{
    const int networks = 30;
    const QDate last = QDate::currentDate().addDays(365);
    db.transaction();
    QSqlQuery q(db);
    for (int n = 0; n < networks; ++n) {
        q.prepare(QStringLiteral("insert into network (name, country, timezone) values (?, 'us', 'America/New_York')"));
        q.addBindValue(QStringLiteral("Network %1").arg(n, 2, 10, QLatin1Char('0')));
        q.exec();
    }
    QVariantList showIds, numbers, names, summaries, dates, froms, tos, masks, converted, guideIds, watched;
    for (int s = 1; s <= shows; ++s) {
        q.prepare(QStringLiteral("insert into subscription (name, lastCached) values (?, ?)"));
        q.addBindValue(QStringLiteral("Show %1").arg(s, 3, 10, QLatin1Char('0')));
        // Just updated, so no automatic update reaches for the guide site.
        q.addBindValue(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")));
        q.exec();
        q.prepare(QStringLiteral(
            "insert into show (subscription_id, network_id, airtime, runtime) values (?, ?, '20:00', 60)"));
        q.addBindValue(s);
        q.addBindValue(1 + s % networks);
        q.exec();
        const QDate first = last.addDays(-7 * (episodesPerShow - 1) + s % 7);
        for (int e = 0; e < episodesPerShow; ++e) {
            const int mask = e % 50 == 49 ? (e / 50) % 3 : 3;
            showIds << s;
            numbers << QStringLiteral("%1x%2")
                           .arg(e / 10 + 1, 2, 10, QLatin1Char('0'))
                           .arg(e % 10 + 1, 2, 10, QLatin1Char('0'));
            names << QStringLiteral("Episode %1 of show %2").arg(e + 1).arg(s);
            summaries << QStringLiteral("What happens in episode %1.").arg(e + 1);
            dates << first.addDays(7 * e).toString(QStringLiteral("yyyy-MM-dd"));
            froms << QStringLiteral("%1:00:00").arg(18 + s % 5, 2, 10, QLatin1Char('0'));
            tos << QStringLiteral("%1:00:00").arg(19 + s % 5, 2, 10, QLatin1Char('0'));
            masks << mask;
            converted << (mask == 3 ? QStringLiteral("true") : QStringLiteral("false"));
            // The guide's own id and the watched copy, as a refetch stores them.
            guideIds << qint64(s) * 100000 + e;
            watched << QStringLiteral("false");
        }
    }
    q.prepare(QStringLiteral("INSERT INTO episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted, "
                             "guide_id, watched) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariantList &column :
        { showIds, numbers, names, summaries, dates, froms, tos, masks, converted, guideIds, watched })
        q.addBindValue(column);
    q.execBatch();
    db.commit();
}

// Marks every second episode of every show watched, as the user's marks
// and the episodes' copies of them stand.
inline void markEveryOtherWatched(QSqlDatabase db)
{
    db.transaction();
    QSqlQuery q(db);
    q.exec(QStringLiteral("insert or ignore into mark (subscription_id, guide_id, no, season, number, watched_at) "
                          "select s.subscription_id, e.guide_id, e.no, null, null, '2024-01-01T00:00:00Z' from "
                          "episode as e, show as s where e.show_id = s.rowid and e.rowid % 2 = 0"));
    q.exec(QStringLiteral("update episode set watched = case when rowid % 2 = 0 then 'true' else 'false' end"));
    db.commit();
}
