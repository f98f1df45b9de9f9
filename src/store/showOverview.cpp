// SPDX-License-Identifier: GPL-3.0-or-later
#include "showOverview.h"

#include <QSqlQuery>

#include "store/airTimes.h"
#include "store/storedForms.h"

namespace showOverview {

QVector<row> rows(QSqlDatabase db, const QDateTime &now)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The episodes are grouped once, not looked up per show: 300 shows of 300
    // episodes are one scan. Aired is the schedule's "date airTo" before now,
    // told without building that text for every row.
    q.prepare(QStringLiteral(
        "select su.rowid, su.name, su.tvmaze_id, su.air_offset, n.name, n.country, n.timezone, s.status, s.image, "
        "t.aired, t.watched, t.next, t.last from subscription as su "
        "left join show as s on s.subscription_id = su.rowid left join network as n on n.rowid = s.network_id "
        "left join (select show_id, count(*) filter (where date < :day or (date = :day and airTo < :time)) as aired, "
        "count(*) filter (where (date < :day or (date = :day and airTo < :time)) and watched is 'true') as watched, "
        "min(date || ' ' || airFrom) filter (where date > :day or (date = :day and airTo >= :time)) as next, "
        "max(date || ' ' || airFrom) filter (where date < :day or (date = :day and airTo < :time)) as last "
        "from episode where mask = 3 group by show_id) as t on t.show_id = s.rowid "
        "order by su.name"));
    const QString moment = storedForms::momentText(now);
    q.bindValue(QStringLiteral(":day"), moment.left(10));
    q.bindValue(QStringLiteral(":time"), moment.mid(11));
    QVector<row> found;
    if (!q.exec())
        return found;
    while (q.next()) {
        row r;
        r.subId = q.value(0).toInt();
        r.name = q.value(1).toString();
        if (!q.value(2).isNull())
            r.tvmazeId = q.value(2).toLongLong();
        r.offsetMinutes = airTimes::offsetFrom(q.value(3));
        r.network = q.value(4).toString();
        r.country = q.value(5).toString();
        r.zone = q.value(6).toString();
        r.status = q.value(7).toString();
        r.kind = statusOf(r.status);
        r.image = q.value(8).toString();
        r.aired = q.value(9).toInt();
        r.watched = q.value(10).toInt();
        r.upcoming = !q.value(11).isNull();
        // A reading, not an instant: kept as its date and time.
        const QString airs = q.value(r.upcoming ? 11 : 12).toString();
        r.date = QDate::fromString(airs.left(10), Qt::ISODate);
        r.time = QTime::fromString(airs.mid(11), QStringLiteral("hh:mm:ss"));
        found.append(r);
    }
    return found;
}

} // namespace showOverview
