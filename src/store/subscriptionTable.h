// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

struct sqlite3_stmt;

// The statements of the subscription table: the shows the user follows, when
// each was last stored, the show a guide knows it by and its air-time offset.
// Each takes the connection of the calling thread; the caller holds dbLock.
namespace subscriptionTable {

struct subscriptionRef
{
    int id = 0;
    QString name;
};
int subscriptionCount(QSqlDatabase db);
// The highest rowid: a subscription added later has a higher one. 0 when none.
int lastSubscriptionId(QSqlDatabase db);
// Subscriptions whose guide was last stored at or before `threshold`.
int staleCount(QSqlDatabase db, const QDateTime &threshold);
QVector<subscriptionRef> staleSubscriptions(QSqlDatabase db, const QDateTime &threshold);
// The oldest lastCached, null when there is no subscription.
QString oldestCached(QSqlDatabase db);
QVector<subscriptionRef> subscriptionsByName(QSqlDatabase db);
// In the table's own order.
QVector<subscriptionRef> allSubscriptions(QSqlDatabase db);
// Every subscribed name, sorted, as the Remove menu and an export list them.
QStringList subscriptionNames(QSqlDatabase db);
// Hands every subscribed name to `take`, in the table's order, without holding them all.
void forEachName(QSqlDatabase db, const std::function<void(const QString &)> &take);
bool isSubscribed(QSqlDatabase db, const QString &name);
// The rowid of the subscription `name`; none when there is no such one.
std::optional<int> idOf(QSqlDatabase db, const QString &name);
// A new subscription, never refreshed; false when the name is there already.
bool addSubscription(QSqlDatabase db, const QString &name);
// False when the statement failed.
bool removeSubscription(QSqlDatabase db, const QString &name);
bool removeAllSubscriptions(QSqlDatabase db);
// Adds the names not subscribed yet, in list order, in one transaction;
// a name twice in `names` is added once.
void mergeSubscriptions(QSqlDatabase db, const QStringList &names);
// The same within a transaction the caller holds open; false when a
// statement failed.
bool addNewSubscriptions(QSqlDatabase db, const QStringList &names);
// Adds names one at a time through one statement, for a list too long to
// hold, within a transaction the caller holds open. A name subscribed
// already, or added before, is passed over.
class nameAdder
{
public:
    explicit nameAdder(QSqlDatabase db);
    ~nameAdder();
    nameAdder(const nameAdder &) = delete;
    nameAdder &operator=(const nameAdder &) = delete;

    // `name` in UTF-8; false when the store refused it.
    bool add(QByteArrayView name);
    // How many names were new.
    qint64 added() const { return count; }

private:
    sqlite3_stmt *statement = nullptr;
    qint64 count = 0;
};
// False, with `error` telling why, when the statement failed.
bool recordCached(QSqlDatabase db, int subId, const QDateTime &when, QString *error = nullptr);
// A subscription's lastCached, written with its episodes
// (episodeTable::replaceEpisodes). Value-initialised ({}): subId 0, and none
// is written.
struct cachedMark
{
    int subId;
    QDateTime at;
};
// Every subscription as never stored, so the next update fetches them all;
// false when the statement failed.
bool markAllStale(QSqlDatabase db);
// The subscription `subId` alone; false when the statement failed.
bool markStale(QSqlDatabase db, int subId);

// A new subscription to the show the guide knows as `showKey`; false when
// the name is there already.
bool addSubscription(QSqlDatabase db, const QString &name, const QString &showKey);
// The show a subscription follows at a guide that keeps lasting ids.
void rememberShowKey(QSqlDatabase db, int subId, const QString &showKey);
struct rememberedShow
{
    int subId = 0;
    QString name;
    QString lastCached;
    QString showKey; // empty when none is remembered
    int showId = 0; // 0 when the show row is not stored yet
    QString airtime;
    int runtime = 0;
    QString zone; // the network's zone as stored
    QString guideZone; // the zone the guide gives the network, empty when not known
    QString status; // the show's status as the guide gave it (showTable), null when not known
};
// An update cycle reads its subscriptions a batch at a time, each with
// what is stored of its show. Stale at `threshold`, by rowid, after `afterId`:
QVector<rememberedShow> staleShowsAfter(QSqlDatabase db, const QDateTime &threshold, int afterId, int limit);
// Every one, by name, after `afterName` (from the first when it is null):
QVector<rememberedShow> showsByNameAfter(QSqlDatabase db, const QString &afterName, int limit);
// The oldest lastCached, stale at `threshold`, of the shows that are stored
// and remembered at the guide, for each status they have as stored; empty
// when there is none.
struct oldestOfStatus
{
    QString status;
    QString oldest;
};
QVector<oldestOfStatus> oldestRememberedByStatus(QSqlDatabase db, const QDateTime &threshold);

// A show's air-time offset in minutes on the local clock (store/airTimes.h
// moves its episodes by it), as airTimes::offsetFrom reads the stored value.
// The offset of the subscription `subId`.
int showOffset(QSqlDatabase db, int subId);
// The offset of `name`; 0 when it has none or is not subscribed.
int showOffset(QSqlDatabase db, const QString &name);
// The offset of the subscription the show row `showId` belongs to.
int offsetOfShowRow(QSqlDatabase db, int showId);
// Every subscribed name with its offset, by name.
struct showOffsetEntry
{
    QString name;
    int minutes = 0;
};
QVector<showOffsetEntry> showOffsets(QSqlDatabase db);
// Every subscription's offset by its rowid.
QHash<qint64, int> offsetsById(QSqlDatabase db);
// What the user made of every subscription, by name, as a backup keeps it.
struct keptSubscription
{
    int id = 0;
    QString name;
    std::optional<qint64> tvmazeId;
    int offset = 0; // minutes
};
QVector<keptSubscription> keptSubscriptions(QSqlDatabase db);
// Stores `minutes` as the offset of `subId`, none for 0; false when the statement failed.
bool writeOffset(QSqlDatabase db, int subId, int minutes);

} // namespace subscriptionTable
