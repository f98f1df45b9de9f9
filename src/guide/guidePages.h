#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVector>

class timezoneConverter;

// Reading the guide site's pages: text in, plain values out. No state, no
// database, no network, so the worker tasks, the tests and the fuzzer all call
// the same code.
namespace guidePages {

// Every text between `start` and the next `end`, trimmed and entity-decoded.
// The next start is searched right after the previous start marker.
QStringList extractBetween(const QString &start, const QString &end, const QString &text);
QString decodeEntities(QString text);

// The paths of the search page's results, in page order.
QStringList searchResults(const QString &html, const QString &siteBase);

struct showPage
{
    bool valid = false;
    QString networkName;
    QString country; // as the flag address writes it
    QTime airtime;
    int runtime = 0; // minutes
};
showPage readShowPage(const QString &html, const QString &flagBase);

// The first zone that the country list gives for `country` (any case); empty when none.
QString countryZone(const QString &country);

// One page air date: which parts were given, and which are known (mask 3 = full date).
struct airDate
{
    int day = 0;
    int month = 0;
    int year = 0;
    int mask = 0;
};
void parseAirDate(const QString &text, int &day, int &month, int &year);
airDate readAirDate(const QString &text);
int lastDayNumber(int month, int year);
bool isLastDayOfMonth(const QDate &date);

struct titleParts
{
    QString no;
    QString name;
};
titleParts splitTitle(const QString &title);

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
    // False when the page gave unequal numbers of titles, dates and summaries:
    // it is not to be stored.
    bool countsAgree = true;
    QVector<episodeEntry> entries;
};
// currentYear stands in for the year of entries when the page has no date at all.
episodePage readEpisodePage(const QString &html, int currentYear);
// Completed dates and their ranges for the page's records, in page order.
void estimateDates(const QVector<airDate> &records, int currentYear, QVector<episodeEntry> &entries);

// An episode as stored: local date and clock when `converted`, else the
// network's clock and the UTC date.
struct episodeTimes
{
    QDate date;
    QTime airFrom;
    QTime airTo;
    bool converted = false;
};
episodeTimes localTimes(const episodeEntry &entry, const QTime &airtime, int runtimeSeconds, const QString &zone,
    const timezoneConverter &converter);

// An episode row as the episode table keeps it.
struct storedEpisode
{
    QString no;
    QString name;
    QString summary;
    QString date; // "yyyy-MM-dd"
    QString airFrom; // "hh:mm:ss"
    QString airTo;
    int mask = 0;
    bool converted = false;
};
QVector<storedEpisode> storedEpisodes(const episodePage &page, const QTime &airtime, int runtimeSeconds,
    const QString &zone, const timezoneConverter &converter);

// lastCached's stored form: UTC, "yyyy-MM-ddTHH:mm:ss". Writing and comparing
// use the same form so the text comparison orders by time.
QString cachedText(const QDateTime &utc);

} // namespace guidePages
