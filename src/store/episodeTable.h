// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QString>
#include <QTime>
#include <QVariantList>
#include <QVector>

#include <atomic>
#include <functional>
#include <optional>

#include "store/storedForms.h"
#include "store/subscriptionTable.h"

// The statements of the episode table: a show's episodes stored whole, and
// what the tray, the notifications and the calendar file read of them. Each
// takes the connection of the calling thread; the caller holds dbLock.
namespace episodeTable {

// Stores a show's episodes in place of the old ones, and `cached` with
// them, in one transaction that takes the write lock before it deletes.
// Converted rows with an instant are put on the clock the stored rows are
// on, moved by the show's offset, both as that transaction reads them: a
// zone or offset that changes meanwhile either reaches these rows or waits
// for them. False, with the old rows kept and `error` telling why, when
// any statement fails.
bool replaceEpisodes(QSqlDatabase db, int showId, const QVector<storedEpisode> &rows, QString *error = nullptr,
    const subscriptionTable::cachedMark &cached = {});
// The same for a worker that holds dbLock (`held`): while another program
// keeps the write lock, dbLock is let go until the transaction begins
// (storeTransaction's worker form), so the window never waits for the other
// program. The clock and offset are read once it has begun.
bool replaceEpisodes(QSqlDatabase db, QMutexLocker<QMutex> &held, const std::atomic<bool> &stop, int showId,
    const QVector<storedEpisode> &rows, QString *error = nullptr, const subscriptionTable::cachedMark &cached = {});

// An episode the tray's overview lists.
struct trayEpisode
{
    QString name; // the subscription's
    QString no;
};
// Every episode stored for `day`, in order of start, network, name, number.
QVector<trayEpisode> trayEpisodes(QSqlDatabase db, const QDate &day);
// Converted episodes not yet announced nor marked watched whose start (`before`) or end lies
// between the two "yyyy-MM-dd hh:mm:ss" limits, both included. An end
// earlier in the day than the start is on the day after the start.
struct dueEpisode
{
    qint64 rowId = 0;
    QString name;
    QString no;
    QString network;
    QTime airFrom;
    QTime airTo;
};
QVector<dueEpisode> dueEpisodes(QSqlDatabase db, bool before, const QString &from, const QString &to);
void markAnnounced(QSqlDatabase db, const QVariantList &rowIds);
// The first converted episode that starts at `from` or later, in the
// overview's order; none when nothing is to come.
struct upcomingEpisode
{
    QString name;
    QString no;
    QString title;
    QDate date;
    QTime airFrom;
};
std::optional<upcomingEpisode> nextEpisode(QSqlDatabase db, const QDateTime &from);
// Whether the show row `showId` has an episode that ends at `from` or later.
bool anyToCome(QSqlDatabase db, int showId, const QDateTime &from);
// Hands every stored episode of a subscribed show to `add`, for the
// calendar file: by show name, each show's in the order the guide gave
// them. Returns SQLite's words when the store could not be read through.
QString eachCalendarEpisode(QSqlDatabase db, const std::function<bool(const storedEpisodeBytes &)> &add);

} // namespace episodeTable
