// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <optional>

#include "store/storedForms.h"
#include "tz/localZone.h"

// The local date and times of converted episodes. Each converted row keeps the
// instant it airs at (episode.air_utc, seconds since 1970 UTC, before any
// offset), so its local columns can be worked out again without the guide:
// when the user moves a show's air time (subscription.air_offset, minutes on
// the local clock) and when the computer's zone changes (the local_zone
// setting holds the zone the rows were worked out in, as localZone::id()
// names it; every conversion here is on that zone's clock).
namespace airTimes {

// An offset moves a show by at most two days either way.
constexpr int maxOffsetMinutes = 2 * 24 * 60;
inline bool offsetAllowed(qint64 minutes)
{
    return minutes >= -maxOffsetMinutes && minutes <= maxOffsetMinutes;
}
// A stored air_offset in minutes: 0 for null, for anything but a whole number
// and for one beyond two days, which no dialog of ours stores.
int offsetFrom(const QVariant &stored);

struct localTimes
{
    QString date; // "yyyy-MM-dd"
    QString airFrom; // "hh:mm:ss"
    QString airTo;
};
// The instant `airUtc` read on the clock of `zone`, moved by `offsetMinutes`
// on that clock (so a day later is the same clock time across a change of
// summer time), ending `durationSeconds` later.
localTimes derive(qint64 airUtc, int offsetMinutes, int durationSeconds, const localZone &zone);
// The local date and start derive() gives, as seconds since 1970 on the clock.
qint64 clockReading(qint64 airUtc, int offsetMinutes, const localZone &zone);
// airTo after airFrom, past midnight when it is earlier; 0 when either is unreadable.
int durationOf(const QString &airFrom, const QString &airTo);
// The instant of a stored local date and time read in `zone`. None when the
// texts are no date and time.
std::optional<qint64> instantOf(const QString &date, const QString &airFrom, const localZone &zone);
// The converted rows with an instant on the clock of `zone`, moved by their
// show's offset.
void putOnClock(QVector<storedEpisode> &rows, const localZone &zone, int offsetMinutes);

// The id of the computer's zone as it is now (localZone::computer()).
QByteArray computerZone();

// The store's side; the caller holds dbLock unless a function says otherwise.
// The offsets themselves are read and written in store/subscriptionTable.h.

// The clock the stored rows are on: the remembered zone, or the computer's
// while none is remembered. Read it in the transaction that writes rows.
localZone storedClock(QSqlDatabase db);

// Gives the subscription `name` the offset `minutes` and moves every converted
// row of its show at once, in one transaction, on the stored clock. Rows
// whose end is after the instant `now` are announced again at their new
// time. False, with nothing changed, when the offset is out of bounds or a
// statement fails.
bool setShowOffset(QSqlDatabase db, const QString &name, int minutes, const QDateTime &now);
// The same within a transaction the caller holds open.
bool offsetShow(QSqlDatabase db, const QString &name, int minutes, const QDateTime &now);

// What following the computer's zone did.
struct followResult
{
    // The zone the rows are now worked out for; empty when the work was cut short.
    QByteArray zone;
    // Rows given their instant from their local date and time.
    qint64 settled = 0;
    // Rows whose local date or times changed.
    qint64 moved = 0;
};
// Gives rows without an instant one (read in the remembered zone, or in
// `current` when none is remembered yet) and moves them by their show's
// offset: only a program that knew no offsets stores a converted row without
// its instant, so none of them holds one. That takes `dbLock`, a chunk of
// `chunk` rows at a time, each chunk its own transaction, with `dbLock` let
// go while another program keeps the file's write lock. Then, when the
// remembered zone is not `current` (a localZone::id()), works every
// converted row out again on the clock of `current` and remembers it, all in
// one transaction. When
// the file keeps a write-ahead log that one runs without `dbLock`: others
// read the rows as they were until it commits and their writes wait for it.
// Every step can be run again: a run cut short by `stop` leaves the old zone
// remembered and the next run finishes the work.
constexpr int followChunk = 400;
followResult followZone(
    QMutex &dbLock, QSqlDatabase db, const QByteArray &current, const std::atomic<bool> &stop, int chunk = followChunk);

} // namespace airTimes
