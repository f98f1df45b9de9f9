// SPDX-License-Identifier: GPL-3.0-or-later
#include "subscriptionTable.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include "store/airTimes.h"
#include "store/localStore.h"
#include "store/queryRows.h"
#include "store/storeTransaction.h"
#include "store/storedForms.h"

namespace subscriptionTable {

namespace {

    // Reads by position, so the statement must select the rowid first and the name second, and
    // must already have been run. After a failed exec, next() is false and the list comes back
    // empty.
    QVector<subscriptionRef> subscriptionRefs(QSqlQuery &q)
    {
        QVector<subscriptionRef> found;
        while (q.next())
            found.append({ q.value(0).toInt(), q.value(1).toString() });
        return found;
    }

    // rememberedRows reads these columns by position, so the two must change together. The left
    // joins keep a subscription that has no show or network row yet; its missing columns are NULL
    // and read as 0 or empty. The text ends in a space because callers append their own where,
    // order and limit.
    const QString rememberedColumns
        = QStringLiteral("select s.rowid, s.name, s.lastCached, s.tvmaze_id, show.rowid, show.airtime, show.runtime, "
                         "n.timezone, n.guide_zone, show.status from subscription as s left join show on "
                         "show.subscription_id = s.rowid left join network as n on n.rowid = show.network_id ");

    QVector<rememberedShow> rememberedRows(QSqlQuery &q)
    {
        QVector<rememberedShow> found;
        while (q.next()) {
            // NULL reads as 0 here, so a missing id and one stored as 0 both give an empty
            // showKey.
            const qint64 key = q.value(3).toLongLong();
            // The values fill rememberedShow in the order its members are declared; a member added
            // in the middle would shift the rest.
            found.append({ q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
                key > 0 ? QString::number(key) : QString(), q.value(4).toInt(), q.value(5).toString(),
                q.value(6).toInt(), q.value(7).toString(), q.value(8).toString(), q.value(9).toString() });
        }
        return found;
    }

} // namespace

int subscriptionCount(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select count(name) from subscription;"));
    return q.next() ? q.value(0).toInt() : 0;
}

int lastSubscriptionId(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select max(rowid) from subscription"));
    // On an empty table max() still returns one row, holding NULL, which toInt() turns into 0.
    return q.next() ? q.value(0).toInt() : 0;
}

int staleCount(QSqlDatabase db, const QDateTime &threshold)
{
    QSqlQuery q(db);
    // This compares texts, not times, so the threshold has to be in cachedText's form. The bare
    // "1900-01-01" sorts before every full text of a later day, so a subscription never stored
    // counts as stale for any present-day threshold.
    q.prepare(QStringLiteral("select count(rowid) from subscription where lastCached <= ?"));
    q.addBindValue(storedForms::cachedText(threshold));
    q.exec();
    return q.next() ? q.value(0).toInt() : 0;
}

QVector<subscriptionRef> staleSubscriptions(QSqlDatabase db, const QDateTime &threshold)
{
    QSqlQuery q(db);
    // The condition is the same as staleCount's; if one changes without the other, the count no
    // longer matches the list.
    q.prepare(QStringLiteral("select rowid, name from subscription where lastCached <= ?"));
    q.addBindValue(storedForms::cachedText(threshold));
    q.exec();
    return subscriptionRefs(q);
}

QString oldestCached(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select lastCached from subscription order by lastCached asc"));
    // Only the first row is read. Text order is time order here, so that row is the oldest.
    return q.next() ? q.value(0).toString() : QString();
}

QVector<subscriptionRef> subscriptionsByName(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select rowid, name from subscription order by name"));
    return subscriptionRefs(q);
}

QVector<subscriptionRef> allSubscriptions(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select rowid, name from subscription"));
    return subscriptionRefs(q);
}

QStringList subscriptionNames(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select distinct name from subscription order by name;"));
    return queryRows::firstColumn(q);
}

bool isSubscribed(QSqlDatabase db, const QString &name)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select count(rowid) from subscription where name = ?"));
    q.addBindValue(name);
    q.exec();
    // A failed statement gives no row and so reads as not subscribed.
    return q.next() && q.value(0).toInt() != 0;
}

void forEachName(QSqlDatabase db, const std::function<void(const QString &)> &take)
{
    QSqlQuery q(db);
    // Forward-only spares Qt from keeping the rows already passed. The select is still open while
    // `take` runs, so `take` should not change the subscription table.
    q.setForwardOnly(true);
    q.exec(QStringLiteral("select name from subscription"));
    while (q.next())
        take(q.value(0).toString());
}

std::optional<int> idOf(QSqlDatabase db, const QString &name)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select rowid from subscription where name = ?"));
    q.addBindValue(name);
    // A failed statement and an unknown name both end as none; the caller cannot tell them apart.
    if (!q.exec() || !q.next())
        return std::nullopt;
    return q.value(0).toInt();
}

bool addSubscription(QSqlDatabase db, const QString &name)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into subscription (name) values (?)"));
    q.addBindValue(name);
    return q.exec();
}

// The marks are deleted first because the inner select needs the subscription's row to find its
// rowid. If that statement fails, the subscription is kept.
bool removeSubscription(QSqlDatabase db, const QString &name)
{
    QSqlQuery q(db);
    // Its marks go with it: a later subscription may be given its rowid.
    q.prepare(QStringLiteral("delete from mark where subscription_id in (select rowid from subscription where name "
                             "= ?)"));
    q.addBindValue(name);
    if (!q.exec())
        return false;
    q.prepare(QStringLiteral("delete from subscription where name = ?;"));
    q.addBindValue(name);
    return q.exec();
}

bool removeAllSubscriptions(QSqlDatabase db)
{
    QSqlQuery q(db);
    // The && stops at a failure, so the subscriptions are deleted only once the marks are gone.
    return q.exec(QStringLiteral("delete from mark")) && q.exec(QStringLiteral("delete from subscription"));
}

void mergeSubscriptions(QSqlDatabase db, const QStringList &names)
{
    if (names.isEmpty())
        return;
    // One transaction: a file of thousands of names is one write, not thousands.
    storeTransaction::run(db, [&] { return addNewSubscriptions(db, names); });
}

bool addNewSubscriptions(QSqlDatabase db, const QStringList &names)
{
    if (names.isEmpty())
        return true;
    // The same list is bound to both placeholders, one for the value inserted and one for the
    // existence test. The statement runs once for each entry, so later entries see earlier
    // inserts: for "A", "B", "A" the third finds "A" and adds nothing.
    const QVariantList values(names.cbegin(), names.cend());
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "insert into subscription (name) select ? where not exists (select 1 from subscription where name = ?);"));
    q.addBindValue(values);
    q.addBindValue(values);
    return q.execBatch();
}

nameAdder::nameAdder(QSqlDatabase db)
{
    // The name is the table's key: a name there already is ignored, exactly
    // as it reads, and nothing else could be.
    static const char sql[] = "insert or ignore into subscription (name) values (?)";
    // If there is no handle or the prepare fails, `statement` stays null and each add() returns
    // false. The length passed includes the closing zero, which SQLite allows. The statement
    // belongs to this connection, so the adder must be destroyed before the connection is closed.
    if (sqlite3 *handle = localStore::sqliteHandle(db))
        sqlite3_prepare_v2(handle, sql, int(sizeof sql), &statement, nullptr);
}

nameAdder::~nameAdder()
{
    // Finalizing a null statement does nothing, so a failed prepare needs no check here.
    sqlite3_finalize(statement);
}

bool nameAdder::add(QByteArrayView name)
{
    if (!statement)
        return false;
    // SQLITE_STATIC makes SQLite use the caller's bytes without copying them. They need to last
    // only through the step below, because the next add() binds anew before it steps.
    sqlite3_bind_text(statement, 1, name.data(), int(name.size()), SQLITE_STATIC);
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    // An ignored name also ends in SQLITE_DONE, so success alone does not mean a new row.
    // sqlite3_changes gives 1 for an insert and 0 for an ignored one: adding "A", "B", "A" leaves
    // `count` at 2.
    if (done)
        count += sqlite3_changes(sqlite3_db_handle(statement));
    // The reset is needed after failure as well as success: it ends the run so that the statement
    // can be bound and stepped again.
    sqlite3_reset(statement);
    return done;
}

bool recordCached(QSqlDatabase db, int subId, const QDateTime &when, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update subscription set lastCached=? where rowid = ?"));
    q.addBindValue(storedForms::cachedText(when));
    q.addBindValue(subId);
    // An update that matches no row still succeeds, so true does not prove that `subId` exists.
    if (q.exec())
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

bool markAllStale(QSqlDatabase db)
{
    QSqlQuery q(db);
    // This must stay the same text as storedForms::neverCached, because oldestRememberedByStatus
    // leaves out never-stored rows by comparing with that constant.
    return q.exec(QStringLiteral("update subscription set lastCached = '1900-01-01'"));
}

bool markStale(QSqlDatabase db, int subId)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update subscription set lastCached = '1900-01-01' where rowid = ?"));
    q.addBindValue(subId);
    return q.exec();
}

bool addSubscription(QSqlDatabase db, const QString &name, const QString &showKey)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into subscription (name, tvmaze_id) values (?, ?)"));
    q.addBindValue(name);
    // An empty key is stored as NULL. A text that is not a number becomes 0, which rememberedRows
    // and keptSubscriptions also take as no id.
    q.addBindValue(showKey.isEmpty() ? QVariant() : QVariant(showKey.toLongLong()));
    return q.exec();
}

void rememberShowKey(QSqlDatabase db, int subId, const QString &showKey)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update subscription set tvmaze_id = ? where rowid = ?"));
    // Unlike addSubscription, an empty key is written as 0 here rather than NULL; the readers in
    // this file treat both as no id.
    q.addBindValue(showKey.toLongLong());
    q.addBindValue(subId);
    q.exec();
}

QVector<rememberedShow> staleShowsAfter(QSqlDatabase db, const QDateTime &threshold, int afterId, int limit)
{
    QSqlQuery q(db);
    // Each batch starts after a rowid instead of at a row count. Subscriptions refreshed between
    // batches leave the stale set, and a counted offset would then skip others. The caller passes
    // the last subId it received, so after a batch ending at 40 the next begins with the first
    // stale rowid above 40.
    q.prepare(rememberedColumns + QStringLiteral("where s.lastCached <= ? and s.rowid > ? order by s.rowid limit ?"));
    q.addBindValue(storedForms::cachedText(threshold));
    q.addBindValue(afterId);
    q.addBindValue(limit);
    q.exec();
    return rememberedRows(q);
}

QVector<rememberedShow> showsByNameAfter(QSqlDatabase db, const QString &afterName, int limit)
{
    QSqlQuery q(db);
    // Two statements, so that each reads the name's index.
    const QString after = afterName.isNull() ? QString() : QStringLiteral("where s.name > ? ");
    q.prepare(rememberedColumns + after + QStringLiteral("order by s.name limit ?"));
    // The first placeholder exists only when there is a name to start after, so the binding
    // follows the same test and `limit` is always bound last. An empty but non-null name still
    // takes the form with the where clause.
    if (!afterName.isNull())
        q.addBindValue(afterName);
    q.addBindValue(limit);
    q.exec();
    return rememberedRows(q);
}

QVector<oldestOfStatus> oldestRememberedByStatus(QSqlDatabase db, const QDateTime &threshold)
{
    QSqlQuery q(db);
    // The inner join drops subscriptions without a stored show. Never-stored rows are excluded
    // because their "1900-01-01" would otherwise be the minimum of every status that has one.
    // Shows with a NULL status form a group of their own.
    q.prepare(QStringLiteral("select show.status, min(s.lastCached) from subscription as s join show on "
                             "show.subscription_id = s.rowid where s.lastCached <= ? and s.lastCached <> ? and "
                             "s.tvmaze_id > 0 group by show.status"));
    q.addBindValue(storedForms::cachedText(threshold));
    q.addBindValue(storedForms::neverCached);
    q.exec();
    QVector<oldestOfStatus> found;
    while (q.next())
        found.append({ q.value(0).toString(), q.value(1).toString() });
    return found;
}

int showOffset(QSqlDatabase db, int subId)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select air_offset from subscription where rowid = ?"));
    q.addBindValue(subId);
    q.exec();
    // An unknown `subId` or a failed statement gives 0, the same as no offset.
    return q.next() ? airTimes::offsetFrom(q.value(0)) : 0;
}

int showOffset(QSqlDatabase db, const QString &name)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select air_offset from subscription where name = ?"));
    q.addBindValue(name);
    q.exec();
    return q.next() ? airTimes::offsetFrom(q.value(0)) : 0;
}

int offsetOfShowRow(QSqlDatabase db, int showId)
{
    QSqlQuery q(db);
    // `showId` is a rowid of the show table, not of subscription, so the offset is reached through
    // the show's subscription_id.
    q.prepare(QStringLiteral("select su.air_offset from show as s join subscription as su on su.rowid = "
                             "s.subscription_id where s.rowid = ?"));
    q.addBindValue(showId);
    q.exec();
    return q.next() ? airTimes::offsetFrom(q.value(0)) : 0;
}

QVector<showOffsetEntry> showOffsets(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select name, air_offset from subscription order by name"));
    QVector<showOffsetEntry> entries;
    while (q.next())
        entries.append({ q.value(0).toString(), airTimes::offsetFrom(q.value(1)) });
    return entries;
}

QHash<qint64, int> offsetsById(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select rowid, air_offset from subscription"));
    QHash<qint64, int> offsets;
    // The rowid is unique, so no insert replaces an earlier entry. A lookup for an id not in the
    // hash gives 0 through value().
    while (q.next())
        offsets.insert(q.value(0).toLongLong(), airTimes::offsetFrom(q.value(1)));
    return offsets;
}

QVector<keptSubscription> keptSubscriptions(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.exec(QStringLiteral("select rowid, name, tvmaze_id, air_offset from subscription order by name"));
    QVector<keptSubscription> found;
    while (q.next()) {
        const QVariant id = q.value(2);
        // A NULL, zero or negative id becomes nullopt, so a value that is present is always
        // positive.
        found.append({ q.value(0).toInt(), q.value(1).toString(),
            id.isNull() || id.toLongLong() <= 0 ? std::nullopt : std::optional<qint64>(id.toLongLong()),
            airTimes::offsetFrom(q.value(3)) });
    }
    return found;
}

bool writeOffset(QSqlDatabase db, int subId, int minutes)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update subscription set air_offset = ? where rowid = ?"));
    // Zero is stored as NULL, so having no offset has a single stored form whether it was never
    // set or was set back to 0.
    q.addBindValue(minutes == 0 ? QVariant() : QVariant(minutes));
    q.addBindValue(subId);
    return q.exec();
}

} // namespace subscriptionTable
