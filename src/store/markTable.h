// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QTime>
#include <QVector>

#include <optional>

#include "store/storeProblem.h"

// The user's watched marks. A mark names its episode by the subscription
// and the guide's own episode id where the source gives one, else by the
// episode's number text; no update writes this table, so a mark outlives
// every refetch, and an episode that left the guide is watched again when
// it comes back. A mark goes only with its subscription.
//
// A mark applies to an episode of its subscription when their guide ids are
// equal, or when their numbers are equal and either has no guide id. Each
// episode row keeps a copy of that (episode.watched) for the schedule to read
// at no cost; every writer here brings the copy up to date in its own
// transaction, and episodeTable::replaceEpisodes works it out for new rows.
//
// Each function takes the connection of the calling thread; the caller holds
// dbLock. "Aired" is as the schedule's Aired query reads it: a known date
// (mask 3) whose "date airTo" is before `now`, a moment on the clock the
// rows are on ("yyyy-MM-dd hh:mm:ss" of storedForms::momentText).
namespace markTable {

// An episode as a schedule row can name it, and as a refetch leaves it
// findable: never its rowid, which every refetch changes.
struct episodeKey
{
    QString show; // the subscription's name, read when subId is 0
    int subId = 0;
    std::optional<qint64> guideId;
    QString no;

    bool operator==(const episodeKey &other) const
    {
        return show == other.show && subId == other.subId && guideId == other.guideId && no == other.no;
    }
};

// A stored mark, as the backup reads and writes them.
struct mark
{
    std::optional<qint64> guideId;
    QString no;
    // Read from `no` when written (episodeText::numberOrder); none for "N/A".
    std::optional<int> season;
    std::optional<int> number;
    QDateTime watchedAt; // UTC
};

// "yyyy-MM-ddTHH:mm:ssZ", UTC.
QString watchedAtText(const QDateTime &utc);
// Invalid when `text` is not that form.
QDateTime watchedAtTime(const QString &text);

// The mark `key`'s episode gets when watched at `at`.
mark markOf(const episodeKey &key, const QDateTime &at);

// Marks the episodes of `keys` watched at `at` (an episode watched already
// keeps its first time), or unwatched (every mark that applies to it goes),
// in one transaction that waits out another program's lock only briefly
// (storeTransaction::runBriefly): the store's refusal is returned, with
// nothing written. Keys of a subscription that is gone are passed over.
// `written` gets the subscriptions whose marks were written, for
// storeEvents::marksChanged.
storeProblem setWatched(
    QSqlDatabase db, const QVector<episodeKey> &keys, bool watched, const QDateTime &at, QSet<int> *written = nullptr);

// The episode of `key` and every earlier one of its show by season and
// number (episodeText::numberOrder, then the number's text) that has aired
// by `now`; never one that has not. Empty when the episode is not stored.
QVector<episodeKey> upToHere(QSqlDatabase db, const episodeKey &key, const QString &now);
// The aired episodes of the season of `key`'s episode; just that episode,
// when aired, if its number names no season.
QVector<episodeKey> seasonOf(QSqlDatabase db, const episodeKey &key, const QString &now);

// Per subscribed show with an aired episode not watched: the oldest such
// episode, by air date, then number (episodeText::numberOrder), then table
// order; and how many of that show's aired episodes are not watched.
struct upNextEpisode
{
    int subId = 0;
    episodeKey key;
    QString network;
    QString title;
    QString summary;
    QDate date;
    QTime airFrom;
    QTime airTo;
    bool converted = false;
    int waiting = 0;
};
struct upNextList
{
    // By show name.
    QVector<upNextEpisode> shows;
    // Aired episodes not watched, of every show: the tray's tooltip count.
    int waiting = 0;
};
upNextList upNext(QSqlDatabase db, const QString &now);
// upNext(...).waiting alone.
int waitingCount(QSqlDatabase db, const QString &now);

// Every mark of the subscription `subId`, in the order they were made.
QVector<mark> marksOf(QSqlDatabase db, int subId);
// How many marks there are of subscriptions that are there; -1 when the
// statement failed.
qint64 markCount(QSqlDatabase db);
// Adds `marks` to the subscription `subId` within the caller's transaction:
// a mark already there keeps its time. False when a statement failed; the
// caller then rolls back.
bool writeMarks(QSqlDatabase db, int subId, const QVector<mark> &marks);

// Works the watched copy of the episodes of `subId` out again from the marks
// (0: of the rows never worked out, such as an older program inserts).
bool deriveWatched(QSqlDatabase db, int subId);

} // namespace markTable
