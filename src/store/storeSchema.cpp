// SPDX-License-Identifier: GPL-3.0-or-later
// The store's schema: its tables, indexes and columns added since, and the
// default settings, all made at every start where missing.
#include "localStore.h"

#include <QSqlQuery>

#include <array>

#include "store/markTable.h"
#include "store/settingsTable.h"

namespace {

// A default as the insert spells it: text quoted, a number bare.
QString insertLiteral(const settingDeclaration &row, QString text)
{
    if (row.storedAsNumber)
        return text;
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// Adds a nullable column unless the table has it already. Names are our own.
void addColumn(QSqlDatabase db, const QString &table, const QString &column, const QString &type)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("pragma table_info(%1)").arg(table));
    while (q.next()) {
        if (q.value(1).toString() == column)
            return;
    }
    q.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, type));
}

// By date for the schedule; by start or end moment for the minute tick.
constexpr std::array<std::pair<const char *, const char *>, 3> timeIndexes { {
    { "episode_date", "episode (date)" },
    { "episode_start", "episode (date || ' ' || airFrom)" },
    { "episode_end", "episode (date || ' ' || airTo)" },
} };

} // namespace

void localStore::createTables(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS episode (show_id INTEGER NOT NULL, no TEXT NOT NULL, "
                          "name TEXT NOT NULL, summary TEXT NOT NULL, date DATETIME NOT NULL, "
                          "airFrom DATETIME NOT NULL, airTo DATETIME NOT NULL, mask INTEGER NOT NULL, "
                          "converted BOOL NOT NULL, announced BOOL DEFAULT 'false')"));
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS network (name TEXT, country TEXT, timezone TEXT)"));
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS settings (name PRIMARY KEY NOT NULL, value)"));
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS show (subscription_id INT NOT NULL, network_id NOT NULL, "
                          "airtime NOT NULL, runtime NOT NULL)"));
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS subscription (name TEXT PRIMARY KEY NOT NULL, "
                          "lastCached DATETIME DEFAULT '1900-01-01' NOT NULL)"));
    // Added later: a guarded ALTER keeps older files readable, and older
    // programs read the new ones, as the columns may be null.
    addColumn(db, QStringLiteral("subscription"), QStringLiteral("tvmaze_id"), QStringLiteral("INTEGER"));
    addColumn(db, QStringLiteral("network"), QStringLiteral("guide_zone"), QStringLiteral("TEXT"));
    // A show's air-time offset in minutes, and a converted episode's instant,
    // from which its local columns are worked out again (store/airTimes.h).
    addColumn(db, QStringLiteral("subscription"), QStringLiteral("air_offset"), QStringLiteral("INTEGER"));
    addColumn(db, QStringLiteral("episode"), QStringLiteral("air_utc"), QStringLiteral("INTEGER"));
    // The address of the show's poster as the guide last gave it; null or empty: none.
    addColumn(db, QStringLiteral("show"), QStringLiteral("image"), QStringLiteral("TEXT"));
    // The guide's word on whether a show still runs, as it gives it; null: not known.
    addColumn(db, QStringLiteral("show"), QStringLiteral("status"), QStringLiteral("TEXT"));
    // What the calendar file kept from the rows was written from (store/calendarMark.h).
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS calendar_mark (file TEXT NOT NULL)"));
    // The user's watched marks: written by no update, so they outlive every
    // refetch (store/markTable.h). An episode keeps the guide's own id where
    // the source gives one, and a copy of its mark the schedule reads for
    // free; null watched means not worked out yet (rows an older program
    // inserted), which the start does from the marks.
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS mark (subscription_id INTEGER NOT NULL, guide_id INTEGER, "
                          "no TEXT NOT NULL, season INTEGER, number INTEGER, watched_at TEXT NOT NULL)"));
    q.exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS mark_guide ON mark (subscription_id, guide_id) WHERE "
                          "guide_id IS NOT NULL"));
    q.exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS mark_number ON mark (subscription_id, no) WHERE "
                          "guide_id IS NULL"));
    q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS mark_no ON mark (subscription_id, no)"));
    // Zones the user chose for networks whose shows are not stored yet, as a
    // backup brings them in: the network takes its zone from here when made.
    q.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS zone_choice (name TEXT PRIMARY KEY NOT NULL, country TEXT, zone TEXT NOT NULL)"));
    addColumn(db, QStringLiteral("episode"), QStringLiteral("guide_id"), QStringLiteral("INTEGER"));
    addColumn(db, QStringLiteral("episode"), QStringLiteral("watched"), QStringLiteral("BOOL"));
    q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS episode_without_watched ON episode (show_id) WHERE watched IS "
                          "NULL"));
    markTable::deriveWatched(db, 0);
    // The schedule looks episodes up by date and by show; the sweep and the
    // joins look shows up by subscription and networks by name.
    q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS episode_show ON episode (show_id)"));
    q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS show_subscription ON show (subscription_id)"));
    q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS network_name ON network (name)"));
    createTimeIndexes(db);
    // Converted rows an older program stored without their instant: at most a
    // few, found at every start without reading the whole table.
    q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS episode_without_instant ON episode (converted) WHERE "
                          "converted = 'true' AND air_utc IS NULL"));
}

bool localStore::createTimeIndexes(QSqlDatabase db)
{
    QSqlQuery q(db);
    for (const auto &[name, on] : timeIndexes) {
        if (!q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2").arg(QLatin1String(name), QLatin1String(on))))
            return false;
    }
    return true;
}

bool localStore::dropTimeIndexes(QSqlDatabase db)
{
    QSqlQuery q(db);
    for (const auto &index : timeIndexes) {
        if (!q.exec(QStringLiteral("DROP INDEX IF EXISTS ") + QLatin1String(index.first)))
            return false;
    }
    return true;
}

void localStore::insertDefaults(QSqlDatabase db, const QLocale &locale)
{
    QSqlQuery q(db);
    // A store made now takes the locale's week and clock; in one that has its
    // rows, a row removed since comes back as declared.
    q.exec(QStringLiteral("select count(*) from settings"));
    const bool made = q.next() && q.value(0).toInt() == 0;
    // In the table's order at every start; an existing row keeps its value.
    for (const settingDeclaration &row : settingsTable::all()) {
        const QString text = made ? settingsTable::firstStartText(row, locale) : row.defaultText;
        q.exec(QStringLiteral("INSERT INTO \"settings\" VALUES('%1',%2);").arg(row.name, insertLiteral(row, text)));
    }
}
