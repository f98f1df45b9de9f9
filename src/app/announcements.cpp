#include "announcements.h"

namespace announcements {

span tickSpan(const QDateTime &now, int delayMinutes, bool before)
{
    const qint64 delay = qint64(delayMinutes) * 60;
    const QDateTime second = now.addMSecs(-now.time().msec());
    if (before)
        return { storedForms::momentText(second), storedForms::momentText(second.addSecs(delay)) };
    const QDateTime minute = second.addSecs(-now.time().second());
    return { storedForms::momentText(minute.addSecs(-delay - 60)), storedForms::momentText(minute.addSecs(-delay)) };
}

message compose(const QVector<localStore::dueEpisode> &rows, bool before, const QString &timeFormat)
{
    message m;
    const QString verb = before ? QStringLiteral("] airs on ") : QStringLiteral("] finished airing on ");
    for (const localStore::dueEpisode &row : rows) {
        const QTime at = before ? row.airFrom : row.airTo;
        m.lines << row.name + QStringLiteral(" [") + row.no + verb + row.network + QStringLiteral(" at ")
                + at.toString(timeFormat);
        m.rowIds << row.rowId;
    }
    return m;
}

} // namespace announcements
