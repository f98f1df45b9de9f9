// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QVector>

#include <mutex>

// Converts a wall-clock reading in a named tz zone to UTC, using the tz tables
// compiled into the program (":/tz/zones", ":/tz/rules", ":/tz/links").
// Loaded once, when first needed; read-only and safe to use from any thread.
class timezoneConverter
{
public:
    // One line of ":/tz/zones", in file order.
    struct zoneLine
    {
        QString name;
        int offset = 0; // standard offset, seconds east of UTC
        QString rule; // "-", a rule-set name or a fixed saving such as "1:00"
        QDateTime until; // no zone attached; "u" times moved to the standard clock
        bool untilStandard = false; // an "s" or "u" UNTIL: on the standard clock, not the line's own
    };

    // One line of ":/tz/rules", in file order.
    struct ruleLine
    {
        QString name;
        int from = 0;
        int to = 0;
        int month = 0;
        QString day; // a day number, or the ON text when it depends on the year
        QString time; // AT as written, suffix included
        int save = 0;
    };

    timezoneConverter();
    ~timezoneConverter();
    timezoneConverter(const timezoneConverter &) = delete;
    timezoneConverter &operator=(const timezoneConverter &) = delete;

    // A zone looked up once for many conversions: its name or alias resolved
    // and its clock changes from 1900 to 2100 laid out for a binary search.
    class resolvedZone
    {
    public:
        bool isKnown() const { return lineCount > 0; }

    private:
        friend class timezoneConverter;
        int firstLine = 0;
        int lineCount = 0;
        // The shift (offset plus saving) in force from each start on, on the
        // reading's clock; readings outside the table take the long way.
        QVector<qint64> starts;
        QVector<int> shifts;
        // The UTC instant each shift takes over at, as the clock moves.
        QVector<qint64> utcStarts;
    };
    // The zone `zone` (a zone name or alias); an unknown one converts nothing.
    resolvedZone resolve(const QString &zone) const;
    // The same instant as toUtc(t, name) for the name `zone` was resolved from.
    QDateTime toUtc(const QDateTime &t, const resolvedZone &zone) const;
    // The same in seconds: `reading` is the wall clock in `zone` as seconds
    // since 1970-01-01 00:00, the result the UTC instant as seconds since the
    // epoch. An unknown zone returns the reading unchanged.
    qint64 toUtc(qint64 reading, const resolvedZone &zone) const;
    // The same for the reading `date` at `time`, as toUtc(QDateTime(date, time,
    // Qt::UTC), zone) gives it without building that date-time: a page's
    // conversions go through here.
    QDateTime toUtc(const QDate &date, const QTime &time, const resolvedZone &zone) const;
    // The other way: the wall clock in `zone` at the UTC instant `utc`, both
    // in seconds since 1970. Every instant has one reading, so at a change
    // of the clock this is what the zone's clock showed, whichever way the
    // readings of toUtc lean. An unknown zone returns the instant unchanged.
    qint64 toReading(qint64 utc, const resolvedZone &zone) const;

    // The UTC instant of the wall-clock reading `t` in `zone` (a zone name or
    // alias). Any zone mark `t` carries is ignored. An unknown zone returns the
    // reading unchanged, marked UTC.
    QDateTime toUtc(const QDateTime &t, const QString &zone) const;

    static int parseOffset(const QString &text);
    static int monthNumber(QStringView text);
    static int weekdayNumber(const QString &text);
    static int resolveDay(int year, int month, const QString &spec);
    // The moment of a rule's AT on `date`, on the zone's standard-time clock for
    // "u" times and as written otherwise; returned with no zone attached (UTC mark).
    static QDateTime transitionTime(const QDate &date, const QString &at, int offset);

    const QHash<QString, QString> &linkTable() const
    {
        ensureLoaded();
        return links;
    }
    const QVector<zoneLine> &zoneTable() const
    {
        ensureLoaded();
        return zones;
    }
    const QVector<ruleLine> &ruleTable() const
    {
        ensureLoaded();
        return rules;
    }

private:
    // Rule and zone fields pre-parsed into numbers, so a conversion does no text work.
    struct compiledRule
    {
        int from;
        int to;
        int month;
        int dayKind; // dayFixed, dayLast or dayOnOrAfter
        int weekday; // 1 (Mon) to 7 (Sun)
        int dayNumber;
        int atSeconds;
        bool atUniversal;
        bool atStandard; // "s" or "u": on the standard clock
        int save;
    };
    struct compiledLine
    {
        qint64 until; // seconds on the reading's clock since 1970-01-01 00:00
        int offset;
        bool untilStandard;
        int saveKind; // saveNone, saveFixed or saveRules
        int fixedSave;
        int ruleSet; // index into ruleSets
    };
    struct lineRange
    {
        int first;
        int count;
    };

    // Reads the tables on first use: a start that converts nothing never pays.
    void ensureLoaded() const;
    void loadLinks() const;
    void loadZones() const;
    void loadRules() const;
    void buildIndex() const;
    int savingAt(const compiledLine &line, qint64 reading, int year) const;
    // The moment of a rule's change in year `y`, on the clock of a line with
    // standard offset `offset`, in seconds since 1970-01-01 00:00.
    static qint64 ruleMoment(const compiledRule &rule, int y, int offset);
    // The shift of a reading in the zone whose lines start at `begin`.
    int shiftAt(const compiledLine *begin, int count, qint64 reading, int year) const;
    resolvedZone buildZone(const lineRange &range) const;
    // The index of the line in force at `reading` among `count` lines; `count` past the last.
    static int lineAt(const compiledLine *begin, int count, qint64 reading);
    // The UTC instant of a reading given as its date and time: marked UTC
    // when either is invalid or the zone is unknown.
    QDateTime fromReading(const QDate &date, const QTime &time, const resolvedZone &zone) const;

    mutable std::once_flag loaded;
    mutable QHash<QString, QString> links;
    mutable QVector<zoneLine> zones;
    mutable QVector<ruleLine> rules;

    mutable QHash<QString, lineRange> zoneIndex;
    mutable QVector<compiledLine> lines;
    mutable QVector<QVector<compiledRule>> ruleSets;

    // Zones resolved so far, shared by every thread that converts.
    mutable QMutex resolvedLock;
    mutable QHash<QString, resolvedZone> resolvedZones;
};
