// SPDX-License-Identifier: GPL-3.0-or-later
#include "markTable.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <memory>

#include "store/localStore.h"
#include "store/storeTransaction.h"
#include "store/storedForms.h"
#include "store/subscriptionTable.h"
#include "text/episodeText.h"

namespace markTable {

namespace {

    // A missing value is bound as a typed null variant, which reaches the table as SQL NULL and
    // not as 0.
    QVariant nullable(const std::optional<qint64> &value)
    {
        return value ? QVariant(*value) : QVariant(QMetaType::fromType<qint64>());
    }

    QVariant nullable(const std::optional<int> &value)
    {
        return value ? QVariant(*value) : QVariant(QMetaType::fromType<int>());
    }

    // toLongLong turns a null into 0, so the null test comes first to keep "no guide id" apart
    // from an id of 0.
    std::optional<qint64> optionalId(const QVariant &value)
    {
        return value.isNull() ? std::nullopt : std::optional<qint64>(value.toLongLong());
    }

    // Whether a mark applies to the episode, as SQL over the row `episode`
    // and the subscription `sub`: the rule of the header, in one place.
    QString markApplies(const QString &sub)
    {
        // A shared guide id decides. The number counts only when the mark or the episode has no
        // guide id, so a mark with guide id 5 leaves an episode with guide id 7 alone even when
        // both bear the same number. `sub` is pasted in as SQL, so it may be a plain id or a
        // subquery on the episode row.
        return QStringLiteral("(exists (select 1 from mark as m where m.subscription_id = %1 and m.guide_id = "
                              "episode.guide_id) or exists (select 1 from mark as m where m.subscription_id = %1 "
                              "and m.no = episode.no and (m.guide_id is null or episode.guide_id is null)))")
            .arg(sub);
    }

    // The episodes of one subscription as "up to here" and "season" pick them.
    struct showEpisode
    {
        std::optional<qint64> guideId;
        QString no;
        qint64 order = 0;
        bool aired = false;
    };

    // Reads the rows in rowid order, which settles which of two rows with the same number find()
    // returns. A query that fails gives an empty list, and so an empty pick.
    QVector<showEpisode> episodesOf(QSqlDatabase db, int subId, const QString &now)
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // `now` must be text in the same "date time" form as the joined columns, since the two are
        // compared as text. A null date or time makes the comparison null, which is read below as
        // not aired.
        q.prepare(QStringLiteral("select e.guide_id, e.no, e.mask = 3 and e.date || ' ' || e.airTo < ? from episode "
                                 "as e, show as s where e.show_id = s.rowid and s.subscription_id = ? order by "
                                 "e.rowid"));
        q.addBindValue(now);
        q.addBindValue(subId);
        q.exec();
        QVector<showEpisode> rows;
        while (q.next()) {
            const QString no = q.value(1).toString();
            rows.append({ optionalId(q.value(0)), no, episodeText::numberOrder(no), q.value(2).toInt() != 0 });
        }
        return rows;
    }

    // The id in the key wins over the show's name. 0 means that no subscription was found.
    int subscriptionOf(QSqlDatabase db, const episodeKey &key)
    {
        if (key.subId > 0)
            return key.subId;
        return subscriptionTable::idOf(db, key.show).value_or(0);
    }

    // The stored episode `key` names: by its guide id, else by its number.
    const showEpisode *find(const QVector<showEpisode> &rows, const episodeKey &key)
    {
        // A guide id that no row has falls through to the search by number. The pointer returned
        // points into `rows`, which must outlive it unchanged.
        if (key.guideId) {
            for (const showEpisode &row : rows) {
                if (row.guideId == key.guideId)
                    return &row;
            }
        }
        for (const showEpisode &row : rows) {
            if (row.no == key.no)
                return &row;
        }
        return nullptr;
    }

    // The shared body of upToHere and seasonOf: finds the subscription, loads its episodes, finds
    // the one the key names and keeps the rows `keep` accepts when compared with it. An unknown
    // show or episode gives an empty list.
    template<typename Keep>
    QVector<episodeKey> pick(QSqlDatabase db, const episodeKey &key, const QString &now, Keep keep)
    {
        const int subId = subscriptionOf(db, key);
        if (subId == 0)
            return {};
        const QVector<showEpisode> rows = episodesOf(db, subId, now);
        const showEpisode *target = find(rows, key);
        if (!target)
            return {};
        QVector<episodeKey> keys;
        for (const showEpisode &row : rows) {
            // The target is told by its address, so it is picked even when `keep` would refuse it,
            // but an episode that has not aired is left out, the target included. The keys carry
            // subId, which spares writeKeys the lookup by name.
            if (row.aired && (&row == target || keep(row, *target)))
                keys.append({ key.show, subId, row.guideId, row.no });
        }
        return keys;
    }

    // `q` must be prepared with the six columns in the order bound here, as writeKeys and
    // writeMarks do. Both use "insert or ignore": a row that clashes with a unique one already
    // there is skipped and still counts as success.
    bool insertMark(QSqlQuery &q, int subId, const mark &m)
    {
        q.bindValue(0, subId);
        q.bindValue(1, nullable(m.guideId));
        q.bindValue(2, m.no);
        q.bindValue(3, nullable(m.season));
        q.bindValue(4, nullable(m.number));
        q.bindValue(5, watchedAtText(m.watchedAt));
        return q.exec();
    }

    // Adds or deletes the marks of `keys`, then brings episode.watched into line with them.
    // `subscriptions` collects the ids touched. The first statement that fails ends the work with
    // false, so the caller has to supply the transaction.
    bool writeKeys(
        QSqlDatabase db, const QVector<episodeKey> &keys, bool watched, const QDateTime &at, QSet<int> &subscriptions)
    {
        QSqlQuery q(db);
        QSqlQuery byNumber(db);
        if (watched) {
            q.prepare(QStringLiteral("insert or ignore into mark (subscription_id, guide_id, no, season, number, "
                                     "watched_at) values (?, ?, ?, ?, ?, ?)"));
        } else {
            // Every mark that applies to the episode.
            q.prepare(QStringLiteral(
                "delete from mark where subscription_id = ? and (guide_id = ? or (no = ? and guide_id is null))"));
            // For an episode without a guide id, markApplies accepts any mark with its number,
            // whatever guide id the mark has. The delete above would leave those with a guide id
            // behind, and the episode would still count as watched.
            byNumber.prepare(QStringLiteral("delete from mark where subscription_id = ? and no = ?"));
        }
        // Each show name is looked up once per call. Unknown names are remembered too, as 0.
        QHash<QString, int> ids;
        for (const episodeKey &key : keys) {
            int subId = key.subId;
            if (subId <= 0) {
                auto found = ids.constFind(key.show);
                if (found == ids.constEnd())
                    found = ids.insert(key.show, subscriptionTable::idOf(db, key.show).value_or(0));
                subId = *found;
            }
            // A key whose show has no subscription is passed over and does not make the call fail.
            if (subId <= 0)
                continue;
            subscriptions.insert(subId);
            if (watched) {
                if (!insertMark(q, subId, markOf(key, at)))
                    return false;
                continue;
            }
            if (!key.guideId) {
                byNumber.bindValue(0, subId);
                byNumber.bindValue(1, key.no);
                if (!byNumber.exec())
                    return false;
                continue;
            }
            q.bindValue(0, subId);
            q.bindValue(1, *key.guideId);
            q.bindValue(2, key.no);
            if (!q.exec())
                return false;
        }
        // The watched copies are worked out from the mark rows, so this has to follow all the
        // inserts and deletes. Doing it here also costs one update per subscription instead of one
        // per key.
        for (const int subId : qAsConst(subscriptions)) {
            if (!deriveWatched(db, subId))
                return false;
        }
        return true;
    }

    // Lets a unique_ptr own the SQLite statement, so that it is finalized on every way out of the
    // functions using it.
    struct finalizer
    {
        void operator()(sqlite3_stmt *q) const { sqlite3_finalize(q); }
    };
    using statement = std::unique_ptr<sqlite3_stmt, finalizer>;

    // `sql` must take `now` as its first parameter. The result is null when the statement cannot
    // be prepared, which callers test before stepping.
    statement prepared(sqlite3 *handle, const char *sql, const QString &now)
    {
        sqlite3_stmt *q = nullptr;
        if (sqlite3_prepare_v2(handle, sql, -1, &q, nullptr) != SQLITE_OK) {
            sqlite3_finalize(q);
            return nullptr;
        }
        const QByteArray bytes = now.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because `bytes` is gone
        // once this function returns.
        sqlite3_bind_text(q, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return statement(q);
    }

    // The view points into SQLite's own memory and ends with the next step or the finalizing of
    // `q`, so whatever must last longer is copied. The text is asked for before the length, so
    // that the length is that of the UTF-8 form.
    QByteArrayView bytesOf(sqlite3_stmt *q, int column)
    {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(q, column));
        return QByteArrayView(text, sqlite3_column_bytes(q, column));
    }

    // The aired episodes not watched of subscribed shows. Most episodes have
    // aired: the table is walked, not the end index, and each row's show is
    // looked up in a list of them made once.
    const char airedUnwatched[] = " from episode as e NOT INDEXED where e.watched is not 'true' and e.mask = 3 and "
                                  "e.date || ' ' || e.airTo < ?1 and e.show_id in (select s.rowid from show as s, "
                                  "subscription as su where su.rowid = s.subscription_id)";

    // The oldest so far of one show.
    struct candidate
    {
        qint64 rowId = 0;
        QByteArray date;
        QString no;
        qint64 order = 0;
        // Counts every waiting episode of the show, not only those that became the candidate. 0
        // marks an entry the hash has just made.
        int waiting = 0;
    };

} // namespace

QString watchedAtText(const QDateTime &utc)
{
    // The Z in the format is literal text, so the time has to be converted first: 20:00 at two
    // hours ahead of UTC is written as 18:00:00Z.
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QDateTime watchedAtTime(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    // The quoted Z is only matched, not understood, so the parsed time comes out as local. This
    // relabels it as UTC without moving the clock reading.
    t.setTimeSpec(Qt::UTC);
    return t;
}

// Splits the episode's number into season and number where its order has a season. Otherwise both
// stay empty and the mark rests on the guide id and the number's text.
mark markOf(const episodeKey &key, const QDateTime &at)
{
    mark m { key.guideId, key.no, std::nullopt, std::nullopt, at };
    const qint64 order = episodeText::numberOrder(key.no);
    const int season = episodeText::seasonOf(order);
    if (season >= 0) {
        m.season = season;
        // Bit 30 of the order rules out a plain number. With it clear, the 30 bits below are the
        // number: low bits of 5 give 5, while 5 with bit 30 set leaves m.number empty. At most
        // 2^30 - 1, the value fits an int.
        if (!(order & (qint64(1) << 30)))
            m.number = int(order & ((qint64(1) << 30) - 1));
    }
    return m;
}

// `written` may be null. It is replaced with the subscriptions touched only when the transaction
// succeeded, and is left as it was otherwise.
storeProblem setWatched(
    QSqlDatabase db, const QVector<episodeKey> &keys, bool watched, const QDateTime &at, QSet<int> *written)
{
    QSet<int> subscriptions;
    const storeProblem problem
        = storeTransaction::runBriefly(db, [&] { return writeKeys(db, keys, watched, at, subscriptions); });
    if (!problem && written)
        *written = subscriptions;
    return problem;
}

QVector<episodeKey> upToHere(QSqlDatabase db, const episodeKey &key, const QString &now)
{
    return pick(db, key, now, [](const showEpisode &row, const showEpisode &target) {
        // "Up to" follows the order of the numbers, not the air dates. Numbers of equal order are
        // told apart by their text, so that the cut falls at one definite place.
        return row.order < target.order
            || (row.order == target.order && QString::compare(row.no, target.no, Qt::CaseSensitive) <= 0);
    });
}

QVector<episodeKey> seasonOf(QSqlDatabase db, const episodeKey &key, const QString &now)
{
    return pick(db, key, now, [](const showEpisode &row, const showEpisode &target) {
        const int season = episodeText::seasonOf(target.order);
        // Without the test for a negative season, all episodes that have none would count as one
        // season. With it, such a target is picked alone.
        return season >= 0 && episodeText::seasonOf(row.order) == season;
    });
}

upNextList upNext(QSqlDatabase db, const QString &now)
{
    upNextList list;
    sqlite3 *handle = localStore::sqliteHandle(db);
    if (!handle)
        return list;
    // One walk over the unwatched rows keeps each show's oldest; only those
    // few are read whole afterwards. A subscription has one show.
    const QByteArray walk = QByteArrayLiteral("select e.show_id, e.rowid, e.date, e.no") + airedUnwatched;
    const statement q = prepared(handle, walk.constData(), now);
    if (!q)
        return list;
    QHash<int, candidate> oldest;
    while (sqlite3_step(q.get()) == SQLITE_ROW) {
        ++list.waiting;
        // The hash makes an empty candidate at a show's first row. The reference holds for this
        // pass because nothing else is inserted before it ends.
        candidate &best = oldest[sqlite3_column_int(q.get(), 0)];
        const qint64 rowId = sqlite3_column_int64(q.get(), 1);
        const QByteArrayView date = bytesOf(q.get(), 2);
        // The count goes up here for each row, including those then skipped. A later date is
        // dropped before its number is read, which spares most of the decoding. Dates are compared
        // as bytes, so their stored form has to sort by time.
        if (best.waiting++ > 0 && date > QByteArrayView(best.date))
            continue;
        const QString no = QString::fromUtf8(bytesOf(q.get(), 3));
        const qint64 order = episodeText::numberOrder(no);
        // The count already includes this row, so more than 1 means there is an earlier candidate
        // to compare with. On the same date the lower order wins, then the text, then the row id,
        // so the result does not hang on the order of the walk: orders 7, 5 and 9 on one date
        // leave 5, with waiting at 3.
        if (best.waiting > 1 && date == QByteArrayView(best.date)) {
            const int byText = QString::compare(no, best.no, Qt::CaseSensitive);
            if (order > best.order || (order == best.order && (byText > 0 || (byText == 0 && rowId > best.rowId))))
                continue;
        }
        best.rowId = rowId;
        // Copied, since the view is void after the next step.
        best.date = date.toByteArray();
        best.no = no;
        best.order = order;
    }
    QSqlQuery row(db);
    row.prepare(QStringLiteral("select su.name, e.guide_id, e.no, n.name, e.name, e.summary, e.date, e.airFrom, "
                               "e.airTo, e.converted, su.rowid from episode as e, show as s, subscription as su, "
                               "network as n where e.rowid = ? and e.show_id = s.rowid and s.subscription_id = "
                               "su.rowid and s.network_id = n.rowid"));
    for (auto it = oldest.cbegin(); it != oldest.cend(); ++it) {
        row.bindValue(0, it->rowId);
        // The joins need the show, its subscription and its network. A candidate lacking one is
        // left out of the list, though its episodes stay counted in list.waiting.
        if (!row.exec() || !row.next())
            continue;
        const int subId = row.value(10).toInt();
        list.shows.append(
            { subId, { row.value(0).toString(), subId, optionalId(row.value(1)), row.value(2).toString() },
                row.value(3).toString(), row.value(4).toString(), row.value(5).toString(),
                storedForms::parseDate(row.value(6).toString()), storedForms::parseTime(row.value(7).toString()),
                storedForms::parseTime(row.value(8).toString()), row.value(9).toString() == storedForms::boolText(true),
                it->waiting });
    }
    // The hash gives its entries in no fixed order, so the list is sorted by show name to stay the
    // same between calls.
    std::sort(list.shows.begin(), list.shows.end(),
        [](const upNextEpisode &a, const upNextEpisode &b) { return a.key.show < b.key.show; });
    return list;
}

// Uses the same condition as upNext, so for the same rows and `now` it equals that list's
// `waiting`, without reading any episode whole. A failure gives 0, just as when nothing waits.
int waitingCount(QSqlDatabase db, const QString &now)
{
    sqlite3 *handle = localStore::sqliteHandle(db);
    if (!handle)
        return 0;
    const QByteArray sql = QByteArrayLiteral("select count(*)") + airedUnwatched;
    const statement q = prepared(handle, sql.constData(), now);
    return q && sqlite3_step(q.get()) == SQLITE_ROW ? sqlite3_column_int(q.get(), 0) : 0;
}

QVector<mark> marksOf(QSqlDatabase db, int subId)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select guide_id, no, season, number, watched_at from mark where subscription_id = ? "
                             "order by rowid"));
    q.addBindValue(subId);
    q.exec();
    QVector<mark> marks;
    const auto optionalInt
        = [](const QVariant &value) { return value.isNull() ? std::nullopt : std::optional<int>(value.toInt()); };
    while (q.next()) {
        marks.append({ optionalId(q.value(0)), q.value(1).toString(), optionalInt(q.value(2)), optionalInt(q.value(3)),
            watchedAtTime(q.value(4).toString()) });
    }
    return marks;
}

// Marks whose subscription is gone are not counted. -1 means the count failed, which keeps it
// apart from a store without marks.
qint64 markCount(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select count(*) from mark where subscription_id in (select rowid from subscription)"))
        || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// `subId` must be a real subscription, because 0 has another meaning for deriveWatched. No
// transaction is opened here: after a false return, the marks inserted before the failure stay
// unless the caller rolls them back.
bool writeMarks(QSqlDatabase db, int subId, const QVector<mark> &marks)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert or ignore into mark (subscription_id, guide_id, no, season, number, watched_at) "
                             "values (?, ?, ?, ?, ?, ?)"));
    for (const mark &m : marks) {
        if (!insertMark(q, subId, m))
            return false;
    }
    return deriveWatched(db, subId);
}

// episode.watched is a copy of what the mark table says, so this must run after a subscription's
// marks change. An id works out that subscription's episodes again; 0 fills in the rows of all
// shows that have no value yet.
bool deriveWatched(QSqlDatabase db, int subId)
{
    QSqlQuery q(db);
    if (subId == 0) {
        // The rows never worked out, found through their partial index.
        return q.exec(QStringLiteral("update episode set watched = case when %1 then 'true' else 'false' end where "
                                     "watched is null")
                          .arg(markApplies(QStringLiteral("(select s.subscription_id from show as s where s.rowid "
                                                          "= episode.show_id)"))));
    }
    const QString sub = QString::number(subId);
    // Only rows whose copy changes are written.
    q.prepare(QStringLiteral("update episode set watched = case when %1 then 'true' else 'false' end where show_id in "
                             "(select rowid from show where subscription_id = %2) and watched is not (case when %1 "
                             "then 'true' else 'false' end)")
                  .arg(markApplies(sub), sub));
    return q.exec();
}

} // namespace markTable
