// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

#include "store/showStatus.h"

// The statements of the show and network tables: which network a resolved
// subscription airs on, at what time for how long, and each network's
// country and zone. Each takes the connection of the calling thread; the
// caller holds dbLock.
namespace showTable {

// The network of a show the guide gives none, as stored.
inline QString noNetwork()
{
    return QStringLiteral("(no network)");
}
// Records the network (a new one gets `zone`, or the default_timezone
// setting when that is empty; one that exists keeps its zone) and the
// subscription's show row. Without a network name the show keeps the
// network it had, else it goes under noNetwork().
struct recordedShow
{
    int showId = 0;
    QString zone; // the network's zone as stored
};
recordedShow recordShow(QSqlDatabase db, int subId, const QString &networkName, const QString &country,
    const QString &zone, const QString &airtime, int runtime);
// The poster's address the guide gave the subscription's show; empty for none.
void recordShowImage(QSqlDatabase db, int subId, const QString &address);
// The poster's address of the subscription called `name`; empty when there is none.
QString showImage(QSqlDatabase db, const QString &name);
// The zone the guide itself gives the network, beside the one in use.
void recordGuideZone(QSqlDatabase db, const QString &networkName, const QString &zone);
// The countries of the stored networks, upper case, each once; "" stands
// for the networks without a country, and comes last.
QStringList networkCountries(QSqlDatabase db);
struct networkZone
{
    QString name;
    QString zone; // stored form, with underscores
};
// The networks of `country`, in any letter case, by name; "" gives those
// without a country.
QVector<networkZone> countryNetworks(QSqlDatabase db, const QString &country);
struct networkPlace
{
    QString country; // upper case, as networkCountries gives it
    QString zone; // stored form
};
// Where the network called `name` is and its zone; nothing when there is no such network.
std::optional<networkPlace> placeOfNetwork(QSqlDatabase db, const QString &name);
// Gives the network `zone` and marks its subscriptions as never stored, so
// the next update fetches them again. False, at the first statement that
// failed, when one did; the caller's transaction then keeps neither.
bool assignNetworkZone(QSqlDatabase db, const QString &network, const QString &zone);
// A zone the user chose for a network no show has brought in yet (a
// backup's): the network takes it when recordShow makes it. False when the
// statement failed.
bool chooseZoneAhead(QSqlDatabase db, const QString &network, const QString &country, const QString &zone);
struct chosenZone
{
    QString name;
    QString country;
    QString zone; // stored form
};
// The networks whose zone the user may have chosen, by name: every stored
// one whose zone is not the one its guide gives (or whose guide gives none),
// and the zones still waiting for their network.
QVector<chosenZone> chosenZones(QSqlDatabase db);

// The guide's word on whether the show `showId` still runs, as it gives it;
// a null text stores "not known".
void recordStatus(QSqlDatabase db, int showId, const QString &status);
struct subscriptionStatus
{
    int subId = 0;
    QString name;
    QString status; // as the guide gave it; null when not known or not fetched yet
    showStatus kind = showStatus::other;
};
// Every subscription by name, with its show's status.
QVector<subscriptionStatus> subscriptionStatuses(QSqlDatabase db);
// The subscriptions whose shows have ended, by name.
QStringList endedShows(QSqlDatabase db);

QStringList networkNames(QSqlDatabase db);
// Subscriptions that have a show, on any network or on `network`.
QStringList subscribedShows(QSqlDatabase db);
QStringList subscribedShows(QSqlDatabase db, const QString &network);

} // namespace showTable
