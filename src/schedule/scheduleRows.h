// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QUrl>
#include <QVector>

#include <optional>

#include "schedule/scheduleNavigation.h"
#include "store/markTable.h"
#include "store/settingsTable.h"
#include "tz/localZone.h"

class QMutex;
class QSqlDatabase;

// One schedule row: the seven cells of the view plus the air date, which the
// Airdate column sorts by.
struct scheduleRow
{
    QString network;
    QString show;
    QString number;
    QString title;
    QString airdate; // text by mask
    QString airtime; // "from-to", "*" when not converted
    QString summary;
    QDate date;
    // What the Airtime column sorts by: the times themselves, whatever the
    // format shows (see airtimeOrder).
    qint64 airtimeOrder = 0;
    // The guide's own id of the episode, where its source gives one: with
    // the show and number, what finds the episode again after a refetch
    // (episodeKeyOf).
    std::optional<qint64> guideId;
    // The user marked it watched (store/markTable.h).
    bool watched = false;
    // Which parts of the date are known: 0 to 2 as stored, 3 the whole date.
    qint8 mask = 3;
    // Aired/Unaired: the show has ended and nothing of it is to come.
    bool ended = false;
    // Up Next: how many aired episodes of the show are not watched, this one
    // among them; 0 in the other modes.
    int waiting = 0;
};

// Rows are moved around in bulk when read and sorted.
Q_DECLARE_TYPEINFO(scheduleRow, Q_RELOCATABLE_TYPE);

// Everything the schedule's rows depend on: where the navigation stands, the
// time format and the moment the rows are read at, in one value so the rows
// can be worked out without any control.
struct scheduleQuery : scheduleNavigation
{
    QString timeFormat = setting::defaults::timeFormat;
    // On the computer's clock, as the rows are.
    QDateTime now = localZone::computer().now();
};

// What the view sorts a refresh's rows by, worked out while they were read.
struct rowKeys
{
    // Per sortable column, in the order of scheduleRow's cells (Network to
    // Airtime), each row's rank among the column's different values in the
    // order the column sorts by; empty where not worked out (Title: its texts
    // differ row by row).
    QVector<qint64> ranks[6];
    qint64 rankCount[6] = {};
    // When the rows stand in table order: the key that puts them in the order
    // the statement returns them, ties keeping table order; empty when they
    // already stand in it.
    QVector<qint64> queryOrder;
};

// A show of the filters that Aired/Unaired gave no row, and why.
struct leftOutShow
{
    enum reason
    {
        nothingToCome, // and no aired episode asked for
        nothingAired, // and no episode to come asked for
        noEpisodes, // neither aired nor to come
        hidden, // by Hide aired or Hide unaired
    };
    QString name;
    reason why = noEpisodes;
};

struct scheduleResult
{
    QVector<scheduleRow> rows;
    // Filled by readForView only, and only where the rows were stepped directly.
    rowKeys keys;
    // What the range pickers show afterwards; an invalid date leaves its
    // picker as it is.
    QDate from;
    QDate to;
    // The query's offset, kept within the seasons the show has.
    double seasonOffset = 0;
    // The season shown in Season mode, else 0.
    int currentSeason = 0;
    // Season mode needs one show.
    bool seasonEnabled = false;
    // Season mode with every show: no rows and nothing to sort.
    bool nothing = false;
    // Aired/Unaired: the shows it gave no row, by name.
    QVector<leftOutShow> leftOut;

    // What the navigation takes from this run.
    navigationFound found() const { return { from, to, seasonOffset, seasonEnabled }; }
};

namespace scheduleRows {

// Puts `items` in the order `order` gives (entry i: the old place of the item
// that goes to place i), in place: a copy of tens of thousands of rows would
// cost more than the move.
template<typename T> void applyOrder(QVector<T> &items, QVector<int> order)
{
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (order[i] < 0 || order[i] == i) {
            order[i] = -1;
            continue;
        }
        T held = std::move(items[i]);
        qsizetype at = i;
        while (order[at] != i) {
            const int from = order[at];
            items[at] = std::move(items[from]);
            order[at] = -1;
            at = from;
        }
        items[at] = std::move(held);
        order[at] = -1;
    }
}

// Runs the schedule's statements for `query` on `db`, holding `dbLock` for
// each group of statements only.
scheduleResult read(const scheduleQuery &query, const QSqlDatabase &db, QMutex &dbLock);
// The same rows for the view, with the keys it sorts them by: in table order
// where keys.queryOrder is given. `expectedRows` is room to reserve.
scheduleResult readForView(const scheduleQuery &query, const QSqlDatabase &db, QMutex &dbLock, qsizetype expectedRows);
// The same rows read through QSqlQuery alone with the statements as they
// stand, in the order SQLite returns them: what read() is held to.
scheduleResult readThroughDriver(const scheduleQuery &query, const QSqlDatabase &db, QMutex &dbLock);

// The row's episode as the watched marks name it.
inline markTable::episodeKey episodeKeyOf(const scheduleRow &row)
{
    return { row.show, 0, row.guideId, row.number };
}

// Where an Airtime cell sorts: by start, then end, a converted time before
// the same one unconverted; a cell without a time before all others. A
// 12-hour "10:00 PM" so sorts after "7:00 AM", as a 24-hour text would.
qint64 airtimeOrder(const QTime &from, const QTime &to, bool converted);
// Where a No. cell sorts: by season, then the episode's number in it, the
// season's specials ("01xS02") after its numbered episodes in their own
// order, and any other text (N/A) after every numbered episode. So "01x100"
// comes after "01x99" and "2x01" before "10x01".
qint64 numberOrder(const QString &number); // episodeText::numberOrder
// -1, 0 or 1 as No. text `a` sorts before, with or after `b`: by numberOrder,
// then by the texts themselves, so that only equal texts tie.
int compareNumbers(const QString &a, const QString &b);

// The summary panel's HTML for an episode's summary under `heading`: the texts
// shown as text, never as markup, each line of the summary a paragraph in the
// direction of its own script, then the source named and linked, and the
// disclaimer. With neither a summary nor a heading: "No summary available.".
QString summaryHtml(
    const QString &summary, const QString &creditName, const QUrl &creditHome, const QString &heading = QString());

} // namespace scheduleRows
