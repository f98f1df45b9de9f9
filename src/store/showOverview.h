// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

#include <optional>

#include "store/showStatus.h"

// Every subscription at once, as the list of the user's shows reads it: the
// show and its network as stored, how far the user has watched, and when it
// airs next or last aired. One statement, one pass over the episodes. The
// caller holds dbLock.
namespace showOverview {

struct row
{
    int subId = 0;
    QString name;
    std::optional<qint64> tvmazeId;
    // Null until the first update stores the show.
    QString network;
    QString country;
    QString zone; // stored form, with underscores
    QString status; // as the guide gave it; null when not known
    showStatus kind = showStatus::other;
    QString image;
    int offsetMinutes = 0;
    // Aired as the schedule's Aired query reads it: a known date whose end
    // is before `now`.
    int aired = 0;
    int watched = 0; // of the aired ones
    // The start of the first episode not aired yet, or else of the last one
    // aired, on the rows' clock; a null date when the show has no dated episode.
    QDate date;
    QTime time;
    bool upcoming = false;
};

// By name. `now` is a reading on the clock the rows are on.
QVector<row> rows(QSqlDatabase db, const QDateTime &now);

} // namespace showOverview
