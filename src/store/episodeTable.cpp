// SPDX-License-Identifier: GPL-3.0-or-later
#include "episodeTable.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include "store/airTimes.h"
#include "store/localStore.h"
#include "store/markTable.h"
#include "store/storeTransaction.h"

namespace episodeTable {

namespace {

    // What of a show's old rows and of the user's marks the new rows keep:
    // read in the transaction that replaces the rows.
    struct keptState
    {
        // Marks by guide id (with their rowid and number) and by number.
        QHash<qint64, std::pair<qint64, QString>> markedIds;
        QSet<QString> markedNumbers; // of marks without a guide id
        QSet<QString> numbersOfMarked; // of every mark
        // Announced old rows by their key, with the times they had.
        QHash<QString, QVector<airTimes::localTimes>> announced;
    };

    // The '#' keeps the two kinds of key apart: guide id 12 gives "12", while number 12 of a row
    // without an id gives "#12". Old and new rows go through this same function, so a row that
    // gains or loses its guide id gets another key and no longer finds its old announcement.
    QString rowKey(const std::optional<qint64> &guideId, const QString &no)
    {
        return guideId ? QString::number(*guideId) : QLatin1Char('#') + no;
    }

    QString textOf(sqlite3_stmt *q, int column)
    {
        // The QString is a copy, so it outlives the next step, which SQLite's own buffer does not.
        // A NULL cell comes back as a null pointer with length 0 and makes a null string.
        return QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(q, column)), sqlite3_column_bytes(q, column));
    }

    std::optional<qint64> idOf(sqlite3_stmt *q, int column)
    {
        // The type is asked for first because SQLite reads a NULL as the integer 0, which would
        // pass for a guide id.
        if (sqlite3_column_type(q, column) == SQLITE_NULL)
            return std::nullopt;
        return sqlite3_column_int64(q, column);
    }

    // Steps `sql` with the show's id bound, handing each row to `take`.
    template<typename Take> bool eachRow(sqlite3 *handle, const char *sql, int showId, Take take)
    {
        // Stays null when the prepare fails; finalizing a null statement does nothing, so success
        // and failure share one way out.
        sqlite3_stmt *q = nullptr;
        int code = sqlite3_prepare_v2(handle, sql, -1, &q, nullptr);
        if (code == SQLITE_OK) {
            sqlite3_bind_int(q, 1, showId);
            // `code` ends as SQLITE_DONE only when the rows were read to the end. An error halfway
            // also leaves the loop, after `take` has seen some of the rows, so the caller must
            // drop what it gathered when this returns false.
            while ((code = sqlite3_step(q)) == SQLITE_ROW)
                take(q);
        }
        sqlite3_finalize(q);
        return code == SQLITE_DONE;
    }

    bool readKept(sqlite3 *handle, int showId, keptState &kept)
    {
        // The inner select turns the show row into its subscription, since marks belong to the
        // subscription and episodes to the show. A show row that is not there matches no mark,
        // which is no error.
        const bool marks = eachRow(handle,
            "select rowid, guide_id, no from mark where subscription_id = (select subscription_id from show where "
            "rowid = ?)",
            showId, [&kept](sqlite3_stmt *q) {
                const QString no = textOf(q, 2);
                kept.numbersOfMarked.insert(no);
                // A mark goes into just one of the two: under its id when it has one, else under
                // its number. Its number is in numbersOfMarked either way.
                if (const std::optional<qint64> guideId = idOf(q, 1))
                    kept.markedIds.insert(*guideId, { sqlite3_column_int64(q, 0), no });
                else
                    kept.markedNumbers.insert(no);
            });
        return marks
            && eachRow(handle,
                "select guide_id, no, date, airFrom, airTo from episode where show_id = ? and announced = 'true'",
                showId, [&kept](sqlite3_stmt *q) {
                    // A list per key, because several old rows can share one, such as two without
                    // a guide id and with the same number; the times of each are kept.
                    kept.announced[rowKey(idOf(q, 0), textOf(q, 1))].append(
                        { textOf(q, 2), textOf(q, 3), textOf(q, 4) });
                });
    }

    // The rule of markTable.h, on the marks read.
    bool watchedBy(const keptState &kept, const storedEpisode &row)
    {
        if (row.guideId && kept.markedIds.contains(*row.guideId))
            return true;
        // Two marks show the difference. One with id 9 and number "5" does not make a new row with
        // id 7 and number "5" watched, as the ids disagree; it does so for a row "5" without an
        // id, which has only its number to go by. A mark "5" without an id covers both rows.
        return kept.markedNumbers.contains(row.no) || (!row.guideId && kept.numbersOfMarked.contains(row.no));
    }

    // Whether a new row is announced already: an old one of its key was at
    // the same times. One the guide moved is announced again at its new
    // time unless that has ended by `clock`, as airTimes moves rows.
    bool announcedBy(const keptState &kept, const storedEpisode &row, const QDateTime &clock)
    {
        const auto found = kept.announced.constFind(rowKey(row.guideId, row.no));
        if (found == kept.announced.constEnd())
            return false;
        // One old row of the key with the same date, start and end is enough; a change in any of
        // the three counts as a move.
        for (const airTimes::localTimes &times : *found) {
            if (times.date == row.date && times.airFrom == row.airFrom && times.airTo == row.airTo)
                return true;
        }
        // UTC has no skipped or repeated hours, so adding the duration is plain arithmetic on the
        // stored wall time, whatever zone the machine is in.
        const QDateTime start(storedForms::parseDate(row.date), storedForms::parseTime(row.airFrom), Qt::UTC);
        // A row moved to 20:00 with a duration of 3600 seconds is announced again while `clock` is
        // before 21:00:00; from 21:00:00 on it counts as announced, and dueEpisodes passes it
        // over. A start that cannot be parsed counts as announced too, as there is no time to
        // announce it for.
        return !start.isValid() || start.addSecs(airTimes::durationOf(row.airFrom, row.airTo)) <= clock;
    }

    // A mark follows its episode when the guide numbers it anew.
    bool renumberMarks(QSqlDatabase db, const keptState &kept, const QVector<storedEpisode> &rows)
    {
        QSqlQuery q(db);
        // The update is prepared at the first mark that needs it, so the usual run, where no
        // number changed, prepares no statement.
        bool prepared = false;
        for (const storedEpisode &row : rows) {
            if (!row.guideId)
                continue;
            const auto found = kept.markedIds.constFind(*row.guideId);
            if (found == kept.markedIds.constEnd() || found->second == row.no)
                continue;
            if (!prepared) {
                q.prepare(QStringLiteral("update mark set no = ?, season = ?, number = ? where rowid = ?"));
                prepared = true;
            }
            // markOf works out season and number from the new number, so the three columns of the
            // mark change together.
            const markTable::mark renumbered = markTable::markOf({ QString(), 0, row.guideId, row.no }, {});
            q.bindValue(0, row.no);
            // A typed null QVariant is bound as NULL, so a number without a season clears the old
            // one rather than leaving it or storing 0.
            q.bindValue(1, renumbered.season ? QVariant(*renumbered.season) : QVariant(QMetaType::fromType<int>()));
            q.bindValue(2, renumbered.number ? QVariant(*renumbered.number) : QVariant(QMetaType::fromType<int>()));
            // The rowid read by readKept is still good here, since the same transaction read it
            // and nobody else can write in between.
            q.bindValue(3, found->first);
            if (!q.exec())
                return false;
        }
        return true;
    }

} // namespace

namespace {

    // replaceEpisodes in `transaction`, begun or not; it is committed here.
    bool replaceIn(storeTransaction &transaction, QSqlDatabase db, int showId, const QVector<storedEpisode> &rows,
        QString *error, const subscriptionTable::cachedMark &cached)
    {
        // Tells `error` when the caller wants it and gives false, so a step can fail in one
        // return. Leaving before the commit is what keeps the old rows.
        const auto failed = [&](const QSqlError &why) {
            if (error)
                *error = why.text();
            return false;
        };
        if (!transaction.begun())
            return failed(transaction.error());
        const localZone clock = airTimes::storedClock(db);
        // A copy, as the caller's rows are const and putOnClock changes them. It must also outlive
        // the inserts, which bind its strings without copying them.
        QVector<storedEpisode> onClock = rows;
        airTimes::putOnClock(onClock, clock, subscriptionTable::offsetOfShowRow(db, showId));
        // Stepped through SQLite's own calls: thousands of rows, each read and
        // bound without a QVariant per value.
        sqlite3 *handle = localStore::sqliteHandle(db);
        // Null until the insert is prepared, so sqliteFailed can be used for failures before that
        // as well.
        sqlite3_stmt *insert = nullptr;
        const auto sqliteFailed = [&] {
            // The words are copied before the finalize, because SQLite's message lasts only until
            // a later call on the handle.
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(handle));
            sqlite3_finalize(insert);
            return false;
        };
        if (!handle)
            return failed(db.lastError());
        // The user's marks and the announcements are kept by the episode's key.
        keptState kept;
        // This must come before the delete, which removes the announced rows it reads, and before
        // renumberMarks, which compares the marks' old numbers with the new rows.
        if (!readKept(handle, showId, kept))
            return sqliteFailed();
        if (!renumberMarks(db, kept, onClock))
            return failed(db.lastError());
        // Read once, so that all rows are judged against the same moment however long the inserts
        // take.
        const QDateTime now = clock.readingAt(QDateTime::currentDateTimeUtc());
        {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("delete from episode where show_id = ?"));
            q.addBindValue(showId);
            if (!q.exec())
                return failed(q.lastError());
        }
        // One statement serves all rows. Its parameters count from 1 in the order of the columns
        // named here, so a column added in the middle shifts the numbers in the loop below.
        if (sqlite3_prepare_v2(handle,
                "INSERT INTO episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted, air_utc, "
                "guide_id, watched, announced) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                -1, &insert, nullptr)
            != SQLITE_OK)
            return sqliteFailed();
        // As the Qt driver binds them: a null text as NULL.
        const auto bindText = [&insert](int at, const QString &text) {
            // An empty text that is not null is stored as '' and not as NULL. The length below is
            // in bytes: five UTF-16 units make 10. SQLITE_STATIC lets SQLite read the string's own
            // buffer, so the string must stay unchanged until the row has been stepped.
            if (text.isNull())
                sqlite3_bind_null(insert, at);
            else
                sqlite3_bind_text16(insert, at, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_STATIC);
        };
        const auto bindBool = [&insert](int at, bool value) {
            // Flags are stored as the words 'true' and 'false', which the queries here compare
            // with; a bound 1 or 0 would match neither. 4 and 5 are the lengths of the words.
            sqlite3_bind_text(insert, at, value ? "true" : "false", value ? 4 : 5, SQLITE_STATIC);
        };
        const auto bindId = [&insert](int at, const std::optional<qint64> &value) {
            if (value)
                sqlite3_bind_int64(insert, at, *value);
            else
                sqlite3_bind_null(insert, at);
        };
        // A reset keeps the bindings, so each row binds all thirteen parameters; one left out
        // would store the previous row's value. qAsConst keeps the loop from detaching the vector.
        for (const storedEpisode &row : qAsConst(onClock)) {
            sqlite3_bind_int(insert, 1, showId);
            bindText(2, row.no);
            bindText(3, row.name);
            bindText(4, row.summary);
            bindText(5, row.date);
            bindText(6, row.airFrom);
            bindText(7, row.airTo);
            sqlite3_bind_int(insert, 8, row.mask);
            bindBool(9, row.converted);
            // An instant is stored only for a converted row; one that came with an unconverted row
            // is dropped.
            bindId(10, row.converted ? row.airUtc : std::nullopt);
            bindId(11, row.guideId);
            bindBool(12, watchedBy(kept, row));
            // With nothing announced before, the empty check saves building a key for each of the
            // rows.
            bindBool(13, !kept.announced.isEmpty() && announcedBy(kept, row, now));
            if (sqlite3_step(insert) != SQLITE_DONE)
                return sqliteFailed();
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            sqlite3_reset(insert);
        }
        // From here on sqliteFailed must not be used, as it would finalize the statement a second
        // time.
        sqlite3_finalize(insert);
        // Within the same transaction, so the cached mark is never committed without the rows it
        // speaks for. recordCached is handed `error` itself, so nothing is added to it here.
        if (cached.subId > 0 && !subscriptionTable::recordCached(db, cached.subId, cached.at, error))
            return false;
        return transaction.commit() || failed(transaction.error());
    }

} // namespace

bool replaceEpisodes(QSqlDatabase db, int showId, const QVector<storedEpisode> &rows, QString *error,
    const subscriptionTable::cachedMark &cached)
{
    // IMMEDIATE: another writer between the delete and the inserts would
    // otherwise leave old and new rows mixed.
    storeTransaction transaction(db);
    // Whether the transaction began is checked in replaceIn, for both overloads; they differ only
    // in how they wait for the write lock.
    return replaceIn(transaction, db, showId, rows, error, cached);
}

bool replaceEpisodes(QSqlDatabase db, QMutexLocker<QMutex> &held, const std::atomic<bool> &stop, int showId,
    const QVector<storedEpisode> &rows, QString *error, const subscriptionTable::cachedMark &cached)
{
    storeTransaction transaction(db, held, stop);
    return replaceIn(transaction, db, showId, rows, error, cached);
}

QVector<trayEpisode> trayEpisodes(QSqlDatabase db, const QDate &day)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "select subscription.name, e.no                  from episode as e, show, subscription, network as n "
        "                 where show.subscription_id=subscription.rowid and show.network_id = n.rowid and e.s"
        "how_id=show.rowid                                                                                   "
        "                         and date = ? order by e.airFrom, n.name, subscription.name, e.no, e.rowid"));
    // The date column holds text, so the day is bound in the same stored form and compared as
    // text.
    q.addBindValue(storedForms::dateText(day));
    // A query that fails leaves next() false, so the caller gets an empty list, just as for a day
    // without episodes.
    q.exec();
    QVector<trayEpisode> entries;
    while (q.next())
        entries.append({ q.value(0).toString(), q.value(1).toString() });
    return entries;
}

QVector<dueEpisode> dueEpisodes(QSqlDatabase db, bool before, const QString &from, const QString &to)
{
    // Limits and moments are compared as text, which gives the order in time because the fields
    // have fixed widths and run from year to second. An episode of 31 March from 23:30 to 00:15
    // has its start compared as 31 March 23:30 and its end as 1 April 00:15. `is not 'true'` also
    // lets a NULL in watched through, where `= 'false'` would drop the row.
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
                  "select e.rowid, su.name, e.no, n.name, e.airFrom, e.airTo from episode as e, show as s, subscription"
                  " as su,              network as n where e.show_id = s.rowid and s.subscription_id = su.rowid and n.r"
                  "owid = s.network_id                                                                                 "
                  "                   and e.announced = 'false' and e.converted='true' and e.watched is not 'true' ")
        + (before ? QStringLiteral("and date || ' ' || airFrom between ? and ?")
                  // An end before the start is on the next day.
                  : QStringLiteral("and (case when airTo < airFrom then date(date, '+1 day') else date end) "
                                   "|| ' ' || airTo between ? and ?"))
        + QStringLiteral(" order by e.date || ' ' || e.airFrom, n.name, su.name, e.no, e.rowid"));
    // Both forms of the condition take the lower limit first; BETWEEN with the limits swapped
    // matches nothing.
    q.addBindValue(from);
    q.addBindValue(to);
    q.exec();
    QVector<dueEpisode> due;
    while (q.next()) {
        due.append({ q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
            storedForms::parseTime(q.value(4).toString()), storedForms::parseTime(q.value(5).toString()) });
    }
    return due;
}

std::optional<upcomingEpisode> nextEpisode(QSqlDatabase db, const QDateTime &from)
{
    QSqlQuery q(db);
    // The start's expression is the one the episode_start index holds.
    q.prepare(QStringLiteral("select su.name, e.no, e.name, e.date, e.airFrom from episode as e, show as s, "
                             "subscription as su, network as n where e.show_id = s.rowid and s.subscription_id = "
                             "su.rowid and n.rowid = s.network_id and e.converted = 'true' and e.date || ' ' || "
                             "e.airFrom >= ? order by e.date || ' ' || e.airFrom, n.name, su.name, e.no, e.rowid "
                             "limit 1"));
    q.addBindValue(storedForms::momentText(from));
    // A failed query and a store with nothing to come look the same to the caller. Watched and
    // announced episodes are not left out, so either can be the one returned.
    if (!q.exec() || !q.next())
        return std::nullopt;
    return upcomingEpisode { q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
        storedForms::parseDate(q.value(3).toString()), storedForms::parseTime(q.value(4).toString()) };
}

bool anyToCome(QSqlDatabase db, int showId, const QDateTime &from)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select 1 from episode where show_id = ? and date || ' ' || airTo >= ? limit 1"));
    q.addBindValue(showId);
    q.addBindValue(storedForms::momentText(from));
    // One row is enough for the answer, so the search stops at the first. A failed query reads as
    // false, like a show with nothing to come.
    return q.exec() && q.next();
}

void markAnnounced(QSqlDatabase db, const QVariantList &rowIds)
{
    if (rowIds.isEmpty())
        return;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update episode set announced = 'true' where rowid = ?"));
    // The whole list is bound to the single placeholder; execBatch then runs the update once for
    // each rowid in it.
    q.addBindValue(rowIds);
    q.execBatch();
}

namespace {

    // A stored air_offset as airTimes::offsetFrom reads it, from the column
    // of a row: almost always null or a whole number.
    int offsetOf(sqlite3_stmt *q, int column)
    {
        // SQLite types each cell, not the column, so any kind can turn up here. The type has to be
        // asked for before the value is read, as reading it in another form may convert the cell.
        switch (sqlite3_column_type(q, column)) {
        case SQLITE_NULL:
            return 0;
        case SQLITE_INTEGER: {
            // Checked at 64 bits before it is narrowed to int, so a huge stored number cannot wrap
            // round into the allowed range; one outside it counts as no offset.
            const qint64 minutes = sqlite3_column_int64(q, column);
            return airTimes::offsetAllowed(minutes) ? int(minutes) : 0;
        }
        case SQLITE_FLOAT:
            return airTimes::offsetFrom(sqlite3_column_double(q, column));
        // Text, and a blob read as text, is left to offsetFrom to parse. SQLite ends the text with
        // a zero, so no length is needed.
        default:
            return airTimes::offsetFrom(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q, column))));
        }
    }

} // namespace

// SQLite does not reorder tables joined with `cross join`: it goes from subscription to show to
// episode to network as written, which is what lets the order by be met without a sort. Plain
// joins would leave the nesting to the planner.
QString eachCalendarEpisode(QSqlDatabase db, const std::function<bool(const storedEpisodeBytes &)> &add)
{
    // By name, then as stored: the order the indexes walk in, so the rows
    // with their summaries are never sorted.
    static const char sql[] = "select s.name, n.name, e.no, e.name, e.summary, e.date, e.airFrom, e.airTo, e.mask, "
                              "e.converted, e.air_utc, s.air_offset from subscription as s cross join show cross join "
                              "episode as e cross join network as n where show.subscription_id = s.rowid and "
                              "e.show_id = show.rowid and show.network_id = n.rowid order by s.name, show.rowid, "
                              "e.rowid";
    sqlite3 *handle = localStore::sqliteHandle(db);
    if (!handle)
        return db.lastError().text();
    sqlite3_stmt *q = nullptr;
    // A failed prepare skips the loop, and its code leads to SQLite's message at the end.
    int code = sqlite3_prepare_v2(handle, sql, -1, &q, nullptr);
    // A cell's text is asked for before its length, as SQLite wants it.
    const auto bytes = [&q](int column) {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(q, column));
        // The view points into SQLite's own memory, which lasts only until the next step. `add`
        // must copy whatever it wants to keep after it returns.
        return QByteArrayView(text, sqlite3_column_bytes(q, column));
    };
    static const QByteArray yes = storedForms::boolText(true).toUtf8();
    // The code goes round with the loop: a row sets it to SQLITE_ROW, the end of the body puts it
    // back to SQLITE_OK so that the next step runs, and the step after the last row leaves
    // SQLITE_DONE. Any other code ends the loop as an error.
    while (code == SQLITE_OK && (code = sqlite3_step(q)) == SQLITE_ROW) {
        const QByteArrayView show = bytes(0);
        const QByteArrayView network = bytes(1);
        const QByteArrayView no = bytes(2);
        const QByteArrayView title = bytes(3);
        const QByteArrayView summary = bytes(4);
        const QByteArrayView date = bytes(5);
        const QByteArrayView airFrom = bytes(6);
        const QByteArrayView airTo = bytes(7);
        const QByteArrayView converted = bytes(9);
        // Only an integer cell counts as an instant; NULL, or text in its place, gives none rather
        // than 0, which would be a real moment.
        const std::optional<qint64> airUtc = sqlite3_column_type(q, 10) == SQLITE_INTEGER
            ? std::optional<qint64>(sqlite3_column_int64(q, 10))
            : std::nullopt;
        if (!add({ show, network, no, title, summary, date, airFrom, airTo, sqlite3_column_int(q, 8), converted == yes,
                airUtc, offsetOf(q, 11) })) {
            // Stopping at the wish of `add` is no failure of the store, so it ends like a full
            // read and returns no message. A caller whose `add` gave false has to remember that
            // itself.
            code = SQLITE_DONE;
            break;
        }
        code = SQLITE_OK;
    }
    // Taken before the finalize, while the message still belongs to the step or prepare that
    // failed.
    const QString problem = code == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_finalize(q);
    return problem;
}

} // namespace episodeTable
