// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The statements of the schedule, kept verbatim beside each other.

#include <QString>

namespace scheduleSql {
inline const QString firstDate = QStringLiteral("select date from episode order by date asc limit 1;");
inline const QString lastDate = QStringLiteral("select date from episode order by date desc limit 1;");
inline const QString showNames = QStringLiteral("select distinct name from subscription");
inline const QString whereShowOnNetwork
    = QStringLiteral(" where subscription.rowid in (select show.subscription_id from show, network where "
                     "show.network_id = network.rowid and network.name = ?)");
inline const QString airedQuery = QStringLiteral(
    "select n.name, subscription.name, e.no, e.name, e.summary, e.date, e.airFrom, e.airTo, e.mask, e.converted, "
    "e.guide_id, e.watched from "
    "episode as e, show, subscription, network as n where show.subscription_id=subscription.rowid and show.network_id "
    "= n.rowid and e.show_id=show.rowid and subscription.name=? and e.date || ' ' || e.airTo < ? and e.mask = '3' "
    "order by date desc, airTo desc, e.rowid desc limit ?;");
inline const QString unairedQuery = QStringLiteral(
    "select n.name, subscription.name, e.no, e.name, e.summary, e.date, e.airFrom, e.airTo, e.mask, e.converted, "
    "e.guide_id, e.watched from "
    "episode as e, show, subscription, network as n where show.subscription_id=subscription.rowid and show.network_id "
    "= n.rowid and e.show_id=show.rowid and subscription.name=? and e.date || ' ' || e.airTo >= ? order by date asc, "
    "airTo asc, e.rowid asc limit ?;");
inline const QString rangeQuery = QStringLiteral(
    "select n.name, subscription.name, e.no, e.name, e.summary, e.date,              e.airFrom, e.airTo, e.mask, "
    "e.converted, e.guide_id, e.watched from episode as e, show, subscription, network as n              where "
    "show.subscription_id=subscription.rowid and show.network_id = n.rowid and e.show_id=show.rowid                    "
    "                                                                                    and date>=? and date <= ?");
// The range query that walks the episode table instead of the date index: for
// a range that covers (nearly) every episode the index only adds a second
// look-up per row. The same rows, in table order.
inline const QString rangeScanQuery
    = QString(rangeQuery)
          .replace(QStringLiteral("from episode as e,"), QStringLiteral("from episode as e NOT INDEXED,"));
inline const QString andNetwork = QStringLiteral(" and n.name=?");
inline const QString andShow = QStringLiteral(" and subscription.name=?");
inline const QString latestSeason = QStringLiteral(
    "select e.no from episode as e, show, subscription where e.show_id=show.rowid and show.subscription_id = "
    "subscription.rowid and e.no like '%x%' and subscription.name = ?  order by no desc limit 1; ");
inline const QString anyEpisode = QStringLiteral(
    "select 1 from episode as e, show, subscription where e.show_id=show.rowid and show.subscription_id = "
    "subscription.rowid and subscription.name = ? limit 1");
// A season spans its earliest and latest dates, in whatever order the guide
// lists its episodes (TVmaze may list a season's special before its first).
inline const QString seasonFirstDate = QStringLiteral(
    "select date from episode as e, show, subscription where e.show_id=show.rowid and show.subscription_id = "
    "subscription.rowid and e.no like ? and subscription.name = ?  order by e.date asc limit 1; ");
inline const QString seasonLastDate = QStringLiteral(
    "select date from episode as e, show, subscription where e.show_id=show.rowid and show.subscription_id = "
    "subscription.rowid and e.no like ? and subscription.name = ?  order by e.date desc limit 1; ");
} // namespace scheduleSql
