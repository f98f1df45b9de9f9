// SPDX-License-Identifier: GPL-3.0-or-later
#include "airTimes.h"

#include <QHash>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QThread>

#include <sqlite3.h>

#include <memory>

#include "store/localStore.h"
#include "store/settingsTable.h"
#include "store/storeTransaction.h"
#include "store/subscriptionTable.h"

namespace airTimes {

int offsetFrom(const QVariant &stored)
{
    bool whole = false;
    const qint64 minutes = stored.isNull() ? 0 : stored.toLongLong(&whole);
    return whole && offsetAllowed(minutes) ? int(minutes) : 0;
}

namespace {

    // A zone's clock at instants, each instant worked out once: a store
    // holds few distinct air times, as a show airs in its slot every week.
    class localClock
    {
    public:
        explicit localClock(const localZone &zone)
            : zone(zone)
        {
        }
        // Seconds since 1970 on the zone's clock at `utc`.
        qint64 at(qint64 utc)
        {
            auto found = readings.constFind(utc);
            if (found == readings.cend())
                found = readings.insert(utc, zone.readingAt(utc));
            return *found;
        }

    private:
        const localZone &zone;
        QHash<qint64, qint64> readings;
    };

    // A show a channel airs a day later airs at the same clock time, summer
    // time or not: the offset moves the clock, not the instant.
    localTimes onClock(qint64 clock, int offsetMinutes, int durationSeconds)
    {
        const QDateTime local = QDateTime::fromSecsSinceEpoch(clock + qint64(offsetMinutes) * 60, Qt::UTC);
        const QTime time = local.time();
        return { storedForms::dateText(local.date()), storedForms::timeText(time),
            storedForms::timeText(time.addSecs(durationSeconds)) };
    }

} // namespace

localTimes derive(qint64 airUtc, int offsetMinutes, int durationSeconds, const localZone &zone)
{
    return onClock(zone.readingAt(airUtc), offsetMinutes, durationSeconds);
}

qint64 clockReading(qint64 airUtc, int offsetMinutes, const localZone &zone)
{
    return zone.readingAt(airUtc) + qint64(offsetMinutes) * 60;
}

int durationOf(const QString &airFrom, const QString &airTo)
{
    const QTime from = storedForms::parseTime(airFrom);
    const QTime to = storedForms::parseTime(airTo);
    if (!from.isValid() || !to.isValid())
        return 0;
    const int seconds = from.secsTo(to);
    return seconds < 0 ? seconds + 24 * 60 * 60 : seconds;
}

std::optional<qint64> instantOf(const QString &date, const QString &airFrom, const localZone &zone)
{
    const QDate day = storedForms::parseDate(date);
    const QTime time = storedForms::parseTime(airFrom);
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return zone.instantOf(day, time).toSecsSinceEpoch();
}

void putOnClock(QVector<storedEpisode> &rows, const localZone &zone, int offsetMinutes)
{
    localClock clock(zone);
    for (storedEpisode &row : rows) {
        if (!row.converted || !row.airUtc)
            continue;
        const localTimes moved = onClock(clock.at(*row.airUtc), offsetMinutes, durationOf(row.airFrom, row.airTo));
        row.date = moved.date;
        row.airFrom = moved.airFrom;
        row.airTo = moved.airTo;
    }
}

QByteArray computerZone()
{
    return localZone::computer().id();
}

namespace {

    // A converted row without its instant, with its show's offset.
    struct unsettledRow
    {
        qint64 rowId = 0;
        QString date;
        QString airFrom;
        QString airTo;
        int offset = 0;
    };

    struct movedRow
    {
        qint64 rowId = 0;
        localTimes times;
        bool announceAgain = false;
    };

    // At most `limit` (-1: all) converted rows without an instant after
    // rowid `after`, by rowid, of every show or of the subscription `subId`.
    QVector<unsettledRow> rowsAfter(QSqlDatabase db, qint64 after, int limit, int subId, bool *ok)
    {
        QSqlQuery q(db);
        q.prepare(
            QStringLiteral("select e.rowid, e.date, e.airFrom, e.airTo, su.air_offset from episode as e left join "
                           "show as s on s.rowid = e.show_id left join subscription as su on su.rowid = "
                           "s.subscription_id where e.converted = 'true' and e.rowid > ? and e.air_utc is null ")
            + (subId != 0 ? QStringLiteral("and s.subscription_id = ? ") : QString())
            + QStringLiteral("order by e.rowid limit ?"));
        q.addBindValue(after);
        if (subId != 0)
            q.addBindValue(subId);
        q.addBindValue(limit);
        *ok = q.exec();
        QVector<unsettledRow> rows;
        while (q.next()) {
            rows.append({ q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                offsetFrom(q.value(4)) });
        }
        return rows;
    }

    bool moveRows(QSqlDatabase db, const QVector<movedRow> &rows)
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("update episode set date = ?, airFrom = ?, airTo = ?, announced = case when ? then "
                                 "'false' else announced end where rowid = ?"));
        for (const movedRow &row : rows) {
            q.bindValue(0, row.times.date);
            q.bindValue(1, row.times.airFrom);
            q.bindValue(2, row.times.airTo);
            q.bindValue(3, int(row.announceAgain));
            q.bindValue(4, row.rowId);
            if (!q.exec())
                return false;
        }
        return true;
    }

    // Gives the rows after `after` their instants, read in `zone`, and moves
    // them by their show's offset; `last` gets the last rowid read. False when
    // a statement failed.
    bool settleRows(QSqlDatabase db, const localZone &zone, qint64 after, int limit, int subId, qint64 *last, int *read,
        followResult *counts)
    {
        bool ok = false;
        const QVector<unsettledRow> rows = rowsAfter(db, after, limit, subId, &ok);
        *read = int(rows.size());
        if (!ok)
            return false;
        QSqlQuery q(db);
        q.prepare(QStringLiteral("update episode set air_utc = ? where rowid = ?"));
        QVector<movedRow> moved;
        for (const unsettledRow &row : rows) {
            *last = row.rowId;
            // A row without a readable date and time keeps no instant and is left as it is.
            const std::optional<qint64> instant = instantOf(row.date, row.airFrom, zone);
            if (!instant)
                continue;
            q.bindValue(0, *instant);
            q.bindValue(1, row.rowId);
            if (!q.exec())
                return false;
            ++counts->settled;
            if (row.offset != 0)
                moved.append(
                    { row.rowId, derive(*instant, row.offset, durationOf(row.airFrom, row.airTo), zone), false });
        }
        counts->moved += moved.size();
        return moveRows(db, moved);
    }

    struct finalizer
    {
        void operator()(sqlite3_stmt *q) const { sqlite3_finalize(q); }
    };
    using statement = std::unique_ptr<sqlite3_stmt, finalizer>;

    statement prepared(sqlite3 *handle, const char *sql)
    {
        sqlite3_stmt *q = nullptr;
        if (sqlite3_prepare_v2(handle, sql, -1, &q, nullptr) != SQLITE_OK) {
            sqlite3_finalize(q);
            return nullptr;
        }
        return statement(q);
    }

    QString textOf(sqlite3_stmt *q, int column)
    {
        return QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(q, column)), sqlite3_column_bytes(q, column));
    }

    void bindText(sqlite3_stmt *q, int at, const QString &text)
    {
        sqlite3_bind_text16(q, at, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_STATIC);
    }

    qint64 episodeCount(sqlite3 *handle)
    {
        const statement q = prepared(handle, "select count(*) from episode");
        return q && sqlite3_step(q.get()) == SQLITE_ROW ? sqlite3_column_int64(q.get(), 0) : 0;
    }

    // Works the converted rows with an instant out again on the clock of
    // `zone`, every show's or (`subId` not 0) those of one subscription; rows
    // that end after the instant `now` (when valid) are announced again.
    // Reads and writes through the SQLite handle: this runs over the whole
    // table when the zone changes. False when a statement failed or `stop`
    // was set.
    bool rederive(QSqlDatabase db, const localZone &zone, int subId, const QDateTime &now,
        const std::atomic<bool> *stop, qint64 *moved)
    {
        sqlite3 *handle = localStore::sqliteHandle(db);
        if (!handle)
            return false;
        const QHash<qint64, int> offsets = subscriptionTable::offsetsById(db);
        const statement read = prepared(handle,
            subId != 0 ? "select e.rowid, e.air_utc, e.date, e.airFrom, e.airTo, s.subscription_id from show as s "
                         "join episode as e on e.show_id = s.rowid where s.subscription_id = ?1 and e.converted = "
                         "'true' and e.air_utc is not null"
                       : "select e.rowid, e.air_utc, e.date, e.airFrom, e.airTo, s.subscription_id from episode as e "
                         "left join show as s on s.rowid = e.show_id where e.converted = 'true' and e.air_utc is "
                         "not null");
        if (!read)
            return false;
        if (subId != 0)
            sqlite3_bind_int(read.get(), 1, subId);
        const QDateTime clock = now.isValid() ? zone.readingAt(now) : QDateTime();
        localClock local(zone);
        QVector<movedRow> changed;
        int code = SQLITE_ROW;
        for (int count = 0; (code = sqlite3_step(read.get())) == SQLITE_ROW; ++count) {
            if (stop && count % 4096 == 0 && *stop)
                return false;
            const QString date = textOf(read.get(), 2);
            const QString airFrom = textOf(read.get(), 3);
            const QString airTo = textOf(read.get(), 4);
            const int duration = durationOf(airFrom, airTo);
            const localTimes times = onClock(local.at(sqlite3_column_int64(read.get(), 1)),
                offsets.value(sqlite3_column_int64(read.get(), 5)), duration);
            if (times.date == date && times.airFrom == airFrom && times.airTo == airTo)
                continue;
            bool again = false;
            if (clock.isValid()) {
                const QDateTime start(
                    storedForms::parseDate(times.date), storedForms::parseTime(times.airFrom), Qt::UTC);
                again = start.addSecs(duration) > clock;
            }
            changed.append({ sqlite3_column_int64(read.get(), 0), times, again });
        }
        if (code != SQLITE_DONE)
            return false;
        *moved += changed.size();
        if (changed.isEmpty())
            return true;
        // Most of the table moved: its time indexes are built again in one
        // sorted pass rather than kept up a row at a time.
        const bool rebuild = changed.size() > 5000 && changed.size() * 5 > episodeCount(handle);
        if (rebuild && !localStore::dropTimeIndexes(db))
            return false;
        const statement write = prepared(handle,
            "update episode set date = ?1, airFrom = ?2, airTo = ?3, announced = case when ?4 then 'false' else "
            "announced end where rowid = ?5");
        if (!write)
            return false;
        for (const movedRow &row : qAsConst(changed)) {
            bindText(write.get(), 1, row.times.date);
            bindText(write.get(), 2, row.times.airFrom);
            bindText(write.get(), 3, row.times.airTo);
            sqlite3_bind_int(write.get(), 4, int(row.announceAgain));
            sqlite3_bind_int64(write.get(), 5, row.rowId);
            const int stepped = sqlite3_step(write.get());
            sqlite3_reset(write.get());
            if (stepped != SQLITE_DONE)
                return false;
        }
        return !rebuild || localStore::createTimeIndexes(db);
    }

    QByteArray rememberedZone(QSqlDatabase db)
    {
        return settingsTable::settingRows(db, { setting::localZone }).value(setting::localZone).toString().toUtf8();
    }

    bool rememberZone(QSqlDatabase db, const QByteArray &zone)
    {
        return settingsTable::writeSetting(db, setting::localZone, QString::fromUtf8(zone));
    }

    // The zone the rows are on: the remembered one, else `current`.
    localZone settledIn(const QByteArray &remembered, const QByteArray &current)
    {
        return localZone::named(remembered.isEmpty() ? current : remembered);
    }

    // Runs `step` on chunks of rows, each in its own transaction under
    // `dbLock`, until a chunk reads fewer than `chunk` rows. False when a
    // statement failed or `stop` was set.
    template<typename Step>
    bool inChunks(QMutex &dbLock, QSqlDatabase db, int chunk, const std::atomic<bool> &stop, Step step)
    {
        qint64 after = 0;
        for (;;) {
            if (stop)
                return false;
            int read = 0;
            {
                QMutexLocker lock(&dbLock);
                storeTransaction transaction(db, lock, stop);
                if (!transaction.begun() || !step(after, &after, &read) || !transaction.commit())
                    return false;
            }
            if (read < chunk)
                return true;
            // Lets a thread that waits for the lock have it before the next chunk.
            QThread::yieldCurrentThread();
        }
    }

} // namespace

localZone storedClock(QSqlDatabase db)
{
    const QByteArray remembered = rememberedZone(db);
    return remembered.isEmpty() ? localZone::computer() : localZone::named(remembered);
}

bool setShowOffset(QSqlDatabase db, const QString &name, int minutes, const QDateTime &now)
{
    return offsetAllowed(minutes) && storeTransaction::run(db, [&] { return offsetShow(db, name, minutes, now); });
}

bool offsetShow(QSqlDatabase db, const QString &name, int minutes, const QDateTime &now)
{
    if (!offsetAllowed(minutes))
        return false;
    const std::optional<int> subId = subscriptionTable::idOf(db, name);
    if (!subId)
        return false;
    // Rows an older program stored have no instant yet: they get it first,
    // read on the clock they were converted on.
    const localZone zone = storedClock(db);
    qint64 last = 0;
    int read = 0;
    followResult counts;
    if (!settleRows(db, zone, 0, -1, *subId, &last, &read, &counts))
        return false;
    if (!subscriptionTable::writeOffset(db, *subId, minutes))
        return false;
    return rederive(db, zone, *subId, now, nullptr, &counts.moved);
}

followResult followZone(
    QMutex &dbLock, QSqlDatabase db, const QByteArray &current, const std::atomic<bool> &stop, int chunk)
{
    QByteArray remembered;
    {
        QMutexLocker lock(&dbLock);
        remembered = rememberedZone(db);
        // The zone's write holds every page it changes at hand until it
        // commits rather than write some of them twice.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = -65536"));
    }
    followResult result;
    const localZone zone = settledIn(remembered, current);
    const bool settled = inChunks(dbLock, db, chunk, stop, [&](qint64 after, qint64 *last, int *read) {
        return settleRows(db, zone, after, chunk, 0, last, read, &result);
    });
    if (!settled)
        return {};
    if (remembered == current) {
        result.zone = current;
        return result;
    }
    // Nothing remembered: the rows are on the computer's clock already.
    if (remembered.isEmpty()) {
        QMutexLocker lock(&dbLock);
        storeTransaction transaction(db, lock, stop);
        if (!transaction.begun() || !rememberZone(db, current) || !transaction.commit())
            return {};
        result.zone = current;
        return result;
    }
    // One write: the schedule never shows rows of two zones at once, and each
    // page and index is written once. With the file's log others read the
    // rows as they were until it commits, and their writes wait for it;
    // without one they wait for the lock throughout, but for while another
    // program keeps the file.
    QMutexLocker lock(localStore::keepsLog(db) ? nullptr : &dbLock);
    const localZone target = localZone::named(current);
    storeTransaction transaction(db, lock, stop);
    const bool derived = transaction.begun() && rederive(db, target, 0, QDateTime(), &stop, &result.moved)
        && rememberZone(db, current) && transaction.commit();
    if (!derived)
        return {};
    result.zone = current;
    return result;
}

} // namespace airTimes
