// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QUrl>
#include <QVector>

#include "store/storedForms.h"
#include "tz/localZone.h"
#include "tz/timezoneConverter.h"

// What every guide source shares: the values a source reads from its pages,
// the completion of partial air dates, the conversion to local time and the
// rows as the store keeps them. Text and values in, values out: no state, no
// database, no network, so the worker tasks, the tests and the fuzzer all
// call the same code.
namespace guidePages {

// Every text between `start` and the next `end`, trimmed and entity-decoded.
// The next start is searched right after the previous start marker, so texts
// may overlap; when together they would grow far beyond the page (many starts
// before one end), the page is malformed: nothing is returned and `overflow`,
// when given, is set.
QStringList extractBetween(const QString &start, const QString &end, const QString &text, bool *overflow = nullptr);
// The same texts trimmed but not yet decoded, as views into `text`, for
// readers that take most of them apart in place.
QVector<QStringView> textsBetween(
    const QString &start, const QString &end, const QString &text, bool *overflow = nullptr);
QString decodeEntities(QString text);
// decodeEntities of a text that is not a string of its own.
QString decodeEntities(QStringView text);

struct showDetails
{
    bool valid = false;
    QString networkName;
    QString country; // code as the source gives it
    QString zone; // the network's zone when the source knows it, else empty
    QTime airtime;
    int runtime = 0; // minutes
    QString image; // the poster's address as the source gives it; empty: none
    // Whether the show still runs, in the source's words; null when not given.
    QString status;
};

struct searchResult
{
    QString title;
    QString key; // what a source's showUrl and episodesUrl take
    // What tells namesakes apart, where the source gives it.
    int premiered = 0; // year
    QString network;
    // The show as its own page would give it, where the search answer holds
    // it whole: adding it then costs no request for its page. Else invalid.
    showDetails show;
};

struct attribution
{
    QString name;
    QUrl home;
};

// The first zone that the country list gives for `country` (any case); empty when none.
QString countryZone(const QString &country);

// One air date as a source gives it: which parts were given, and which are
// known (mask 3 = full date).
struct airDate
{
    int day = 0;
    int month = 0;
    int year = 0;
    int mask = 0;
};
int lastDayNumber(int month, int year);
bool isLastDayOfMonth(const QDate &date);

// One episode as the source lists it, its air date possibly partial.
struct episodeRecord
{
    QString no;
    QString name;
    QString summary; // line feeds removed
    airDate date;
};

// A source's list of a show's episodes, as it lists them.
struct listedEpisodes
{
    // False when the page did not hold one of each part per episode (unequal
    // numbers of titles, dates and summaries): it is not to be stored.
    bool countsAgree = true;
    // The page's markers could not be read in bounded time and memory.
    bool malformed = false;
    QVector<episodeRecord> records;
};

struct episodeEntry
{
    QString no;
    QString name;
    QString summary; // line feeds removed
    int mask = 0;
    QDate date; // the page's date, completed where it was partial
    // The span the estimate could really lie in; conversion counts only when
    // the local clock time is the same at both ends.
    QDate rangeStart;
    QDate rangeEnd;
};

struct episodePage
{
    bool countsAgree = true;
    QVector<episodeEntry> entries;
};
// The records with their dates completed; currentYear stands in for the year
// of entries when the list has no date at all.
episodePage completeEpisodes(const listedEpisodes &list, int currentYear);
// Completed dates and their ranges for the page's records, in page order.
void estimateDates(const QVector<airDate> &records, int currentYear, QVector<episodeEntry> &entries);

// An episode as stored: local date and clock (the computer's, as
// localZone reads it) when `converted`, else the network's clock and the UTC
// date.
struct episodeTimes
{
    QDate date;
    QTime airFrom;
    QTime airTo;
    bool converted = false;
    // The instant of a converted time, seconds since 1970 UTC.
    qint64 airUtc = 0;
};
episodeTimes localTimes(const episodeEntry &entry, const QTime &airtime, int runtimeSeconds, const QString &zone,
    const timezoneConverter &converter);
// The same with the zones looked up once for a whole page: the network's
// and the computer's.
episodeTimes localTimes(const episodeEntry &entry, const QTime &airtime, int runtimeSeconds,
    const timezoneConverter::resolvedZone &zone, const timezoneConverter &converter,
    const localZone &local = localZone::computer());

QVector<storedEpisode> storedEpisodes(const episodePage &page, const QTime &airtime, int runtimeSeconds,
    const QString &zone, const timezoneConverter &converter);

} // namespace guidePages
