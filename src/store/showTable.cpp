// SPDX-License-Identifier: GPL-3.0-or-later
#include "showTable.h"

#include <QSqlQuery>
#include <QVariant>

#include "store/queryRows.h"

namespace showTable {

namespace {

    // Runs the SQL that ties subscriptions to shows and shows to networks, and turns the answers
    // into plain values. The rows link by id: show.subscription_id points at a subscription's
    // rowid and show.network_id at a network's. recordShow writes both links; the joins in the
    // listing functions follow them, so a show whose network_id matches no network row is missing
    // from subscribedShows. That statement ends inside its where clause, which lets the overload
    // for one network append a further condition. Most writes here ignore whether the statement
    // succeeded; assignNetworkZone and chooseZoneAhead report it.
    const QString subscribedShowsStatement
        = QStringLiteral("select distinct subscription.name from network, show, subscription           where "
                         "network.rowid=show.network_id and show.subscription_id = subscription.rowid");

} // namespace

// Settles the network first, because the show row needs its rowid, then updates or inserts the
// show row. Both ids are read back by a select, so the same code serves rows that were just made
// and rows that were there before.
recordedShow recordShow(QSqlDatabase db, int subId, const QString &networkName, const QString &country,
    const QString &zone, const QString &airtime, int runtime)
{
    recordedShow recorded;
    QSqlQuery q(db);
    // A show the guide gives neither a network nor a web channel stays on the
    // network it had, so it keeps a row to be listed under; a new one gets a
    // placeholder.
    QString name = networkName;
    bool known = false;
    // A name of spaces only counts as missing too. The lookup has to come before the show row is
    // updated below, since it reads the network_id that the update overwrites.
    if (name.trimmed().isEmpty()) {
        q.prepare(QStringLiteral("select network.name from show, network where show.network_id = network.rowid and "
                                 "show.subscription_id = ? and network.name is not null and network.name != '' "
                                 "limit 1"));
        q.addBindValue(subId);
        q.exec();
        known = q.next();
        name = known ? q.value(0).toString() : noNetwork();
        q.finish();
    }
    // For a network found through the show, neither its country nor its zone is touched: what the
    // guide sent without a network name says nothing about that row.
    if (!known) {
        // Setting the name to itself makes this a test for existence that also refreshes the
        // country. SQLite counts matched rows even when their values stay the same, so a count
        // below 1 means that no such network was updated and one is inserted.
        q.prepare(QStringLiteral("update network set name = ?, country = ? where name = ?"));
        q.addBindValue(name);
        q.addBindValue(country);
        q.addBindValue(name);
        q.exec();
    }
    // A network that exists keeps its zone, which the user may have chosen.
    if (!known && q.numRowsAffected() < 1) {
        // A zone chosen ahead for it (chooseZoneAhead) comes first, and is used up.
        if (!zone.isEmpty()) {
            // The subselect gives null when no choice waits under this name, and coalesce then
            // falls to the bound zone. With a choice of "Europe/Paris" and a `zone` of
            // "Europe/London", the new row gets "Europe/Paris".
            q.prepare(QStringLiteral("insert into network (name,country,timezone) values (?,?,coalesce((select "
                                     "zone from zone_choice where name = ?),?))"));
            q.addBindValue(name);
            q.addBindValue(country);
            q.addBindValue(name);
            q.addBindValue(zone);
        } else {
            // Same order of preference, with the setting in place of the guide's zone; if that has
            // no row either, the timezone is stored as null.
            q.prepare(QStringLiteral("insert into network (name,country,timezone) values (?,?,coalesce((select "
                                     "zone from zone_choice where name = ?),(select value from settings where "
                                     "name = 'default_timezone')))"));
            q.addBindValue(name);
            q.addBindValue(country);
            q.addBindValue(name);
        }
        // The waiting choice is deleted only once the insert has succeeded, so a failed insert
        // leaves it for the next try.
        if (q.exec()) {
            q.prepare(QStringLiteral("delete from zone_choice where name = ?"));
            q.addBindValue(name);
            q.exec();
        }
    }

    // The zone returned is the stored one, which can differ from the `zone` passed in when the
    // network existed or a choice was waiting.
    q.prepare(QStringLiteral("select rowid, timezone from network where name = ? limit 1;"));
    q.addBindValue(name);
    q.exec();
    int networkId = 0;
    if (q.next()) {
        networkId = q.value(0).toInt();
        recorded.zone = q.value(1).toString();
    }
    q.finish();

    // Updating before inserting keeps an existing show's rowid, and with it the image and status
    // columns this statement doesn't name.
    q.prepare(QStringLiteral("update show set network_id = ?, airtime = ?, runtime = ? where subscription_id = ?;"));
    q.addBindValue(networkId);
    q.addBindValue(airtime);
    q.addBindValue(runtime);
    q.addBindValue(subId);
    q.exec();
    if (q.numRowsAffected() < 1) {
        q.prepare(QStringLiteral("insert into show (subscription_id, network_id, airtime, runtime)"
                                 "                       values (?, ?, ?, ?)"));
        q.addBindValue(subId);
        q.addBindValue(networkId);
        q.addBindValue(airtime);
        q.addBindValue(runtime);
        q.exec();
    }

    q.prepare(QStringLiteral("select rowid from show where subscription_id = ?;"));
    q.addBindValue(subId);
    q.exec();
    if (q.next())
        recorded.showId = q.value(0).toInt();
    q.finish();
    return recorded;
}

void recordShowImage(QSqlDatabase db, int subId, const QString &address)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update show set image = ? where subscription_id = ?"));
    // A null QString would bind as NULL; this stores an empty text instead.
    q.addBindValue(address.isNull() ? QString::fromLatin1("", 0) : address);
    q.addBindValue(subId);
    q.exec();
}

QString showImage(QSqlDatabase db, const QString &name)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select show.image from show, subscription where show.subscription_id = "
                             "subscription.rowid and subscription.name = ? limit 1;"));
    q.addBindValue(name);
    q.exec();
    return q.next() ? q.value(0).toString() : QString();
}

void recordGuideZone(QSqlDatabase db, const QString &networkName, const QString &zone)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update network set guide_zone = ? where name = ?"));
    q.addBindValue(zone);
    q.addBindValue(networkName);
    q.exec();
}

QStringList networkCountries(QSqlDatabase db)
{
    // The guide writes country codes as it pleases; "us" and "US" are one
    // country. Networks without one (web channels) come last, as "".
    QSqlQuery q(db);
    // The comparison code = '' yields 0 or 1, so sorting by it first puts the empty code after the
    // real ones, which the second key sorts by letter.
    q.exec(QStringLiteral("select distinct upper(coalesce(country, '')) as code from network order by code = '', "
                          "code;"));
    return queryRows::firstColumn(q);
}

QVector<networkZone> countryNetworks(QSqlDatabase db, const QString &country)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "select name, timezone from network where upper(coalesce(country, '')) = upper(?) order by name;"));
    // A null text would bind as NULL, which equals nothing.
    q.addBindValue(country.isEmpty() ? QString::fromLatin1("", 0) : country);
    q.exec();
    QVector<networkZone> found;
    while (q.next())
        found.append({ q.value(0).toString(), q.value(1).toString() });
    return found;
}

std::optional<networkPlace> placeOfNetwork(QSqlDatabase db, const QString &name)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select upper(coalesce(country, '')), timezone from network where name = ?;"));
    q.addBindValue(name);
    q.exec();
    if (!q.next())
        return std::nullopt;
    return networkPlace { q.value(0).toString(), q.value(1).toString() };
}

bool assignNetworkZone(QSqlDatabase db, const QString &network, const QString &zone)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update network set timezone = ? where name = ?"));
    q.addBindValue(zone);
    q.addBindValue(network);
    if (!q.exec())
        return false;
    // Finds the subscriptions through their show rows. A network without shows changes nothing
    // here and still gives true.
    q.prepare(QStringLiteral("update subscription set lastCached = '1900-01-01' where rowid in (select "
                             "subscription.rowid from show, network, subscription where network_id = network.rowid "
                             "and show.subscription_id = subscription.rowid and network.name = ?);"));
    q.addBindValue(network);
    return q.exec();
}

bool chooseZoneAhead(QSqlDatabase db, const QString &network, const QString &country, const QString &zone)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert or replace into zone_choice (name, country, zone) values (?, ?, ?)"));
    q.addBindValue(network);
    q.addBindValue(country.isNull() ? QString::fromLatin1("", 0) : country);
    q.addBindValue(zone);
    return q.exec();
}

QVector<chosenZone> chosenZones(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The inner "name is not null" matters: a single null in the list would make "not in" null for
    // names it doesn't hold, and drop the waiting choices. A network with equal timezone and
    // guide_zone is left out, and its name also keeps a waiting choice of the same name out of the
    // second half.
    q.exec(QStringLiteral("select name, coalesce(country, ''), timezone from network where name is not null and "
                          "timezone is not null and (guide_zone is null or guide_zone = '' or guide_zone != timezone) "
                          "union select name, coalesce(country, ''), zone from zone_choice where name not in (select "
                          "name from network where name is not null) order by 1"));
    QVector<chosenZone> found;
    while (q.next())
        found.append({ q.value(0).toString(), q.value(1).toString(), q.value(2).toString() });
    return found;
}

void recordStatus(QSqlDatabase db, int showId, const QString &status)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update show set status = ? where rowid = ?"));
    // Empty and null texts both end up as NULL, so "not known" has one stored form.
    q.addBindValue(status.isEmpty() ? QString() : status);
    q.addBindValue(showId);
    q.exec();
}

QVector<subscriptionStatus> subscriptionStatuses(QSqlDatabase db)
{
    QSqlQuery q(db);
    // The left join keeps subscriptions that have no show row yet; their status reads as null,
    // which statusOf turns into other.
    q.exec(QStringLiteral("select s.rowid, s.name, show.status from subscription as s left join show on "
                          "show.subscription_id = s.rowid order by s.name;"));
    QVector<subscriptionStatus> found;
    while (q.next()) {
        const QString status = q.value(2).toString();
        found.append({ q.value(0).toInt(), q.value(1).toString(), status, statusOf(status) });
    }
    return found;
}

QStringList endedShows(QSqlDatabase db)
{
    QStringList names;
    for (const subscriptionStatus &row : subscriptionStatuses(db)) {
        if (row.kind == showStatus::ended)
            names << row.name;
    }
    return names;
}

QStringList networkNames(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select distinct name from network order by name;"));
    return queryRows::firstColumn(q);
}

QStringList subscribedShows(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(subscribedShowsStatement);
    return queryRows::firstColumn(q);
}

QStringList subscribedShows(QSqlDatabase db, const QString &network)
{
    QSqlQuery q(db);
    q.prepare(subscribedShowsStatement + QStringLiteral(" and network.name = ?;"));
    q.addBindValue(network);
    q.exec();
    return queryRows::firstColumn(q);
}

} // namespace showTable
