#pragma once

#include <QDateTime>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include "store/localStore.h"

// What the minute tick announces: which start or end times a tick covers, and
// the message lines for the episodes found in that span. No widgets, no store.
namespace announcements {

// Both limits included, as "yyyy-MM-dd hh:mm:ss" local time, compared as text
// with "date || ' ' || airFrom" (before) or "... airTo" (after).
struct span
{
    QString from;
    QString to;
    bool covers(const QString &moment) const { return from <= moment && moment <= to; }
};

// Before: from now to now plus the delay, so the first tick at or after
// start minus delay announces it. After: the one whole minute that lies the
// delay behind the clock, so each end time falls in exactly one tick's span.
span tickSpan(const QDateTime &now, int delayMinutes, bool before);

struct message
{
    QStringList lines;
    QVariantList rowIds;
};
message compose(const QVector<localStore::dueEpisode> &rows, bool before, const QString &timeFormat);

} // namespace announcements
