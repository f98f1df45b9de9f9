// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QUrlQuery>
#include <QtTest>
#include <time.h>

#include "guide/guideAddress.h"
#include "guide/guidePages.h"
#include "guide/siteSource.h"
#include "tz/timezoneConverter.h"

using namespace guidePages;
using namespace sitePages;
using namespace Qt::StringLiterals;

// The guide page readers: text in, values out.
class tst_pages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void extractBetweenMarkers_data();
    void extractBetweenMarkers();
    void decodeEntitiesOrder_data();
    void decodeEntitiesOrder();
    void decodeEntitiesAsFiveSteps();
    void extractBetweenAsPlainSearch_data();
    void extractBetweenAsPlainSearch();

    void searchResultsFirstIsFirst();
    void siteSourceReadsSearchWithTitles();
    void readShow_data();
    void readShow();
    void countryZones();

    void airDateMasks_data();
    void airDateMasks();
    void lastDays_data();
    void lastDays();
    void titles_data();
    void titles();
    void estimates_data();
    void estimates();
    void episodePageFixture();
    void unequalCountsAreNotStored();

    void conversion_data();
    void conversion();
    void airToWrapsPastMidnight();
    void dateAndTimeAsDateTime_data();
    void dateAndTimeAsDateTime();
    void localTimesAroundClockChanges();

    void searchAddress_data();
    void searchAddress();
    void pageAddressStaysOnSite();

private:
    // Returns a stored page with its address placeholders filled in.
    static QString fixture(const QString &name);
};

// Runs once, before the first test. Both overrides are removed because the address tests expect
// the built-in sites, and the flag addresses written out in readShow_data() have to match
// flagBase().
void tst_pages::initTestCase()
{
    // Local-time results below are for Berlin.
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read TZ again; setting the variable alone need not change a zone it has
    // already loaded.
    tzset();
    qunsetenv("KESTRO_GUIDE_URL");
    qunsetenv("KESTRO_FLAG_URL");
}

// A file that can't be opened gives an empty text, which then shows up as a wrong number of
// results in the tests that count them. The placeholders take the addresses in force at the time
// of the call, so links in a page match what the readers are told to look for.
QString tst_pages::fixture(const QString &name)
{
    QFile file(QStringLiteral(KESTRO_TEST_DATA "/guide/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("@BASE@"), guideAddress::siteBase());
    text.replace(QStringLiteral("@FLAGS@"), guideAddress::flagBase());
    return text;
}

// After a start marker the search goes on right behind it, not behind the end that was found. Two
// starts can therefore share one end, and a start with no end after it gives nothing.
void tst_pages::extractBetweenMarkers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("pair then unclosed start") << u"<b>one</b> and <b>two"_s << QStringList { u"one"_s };
    // The first start reaches to the only end and takes the inner marker along as text; the second
    // start then finds that same end.
    QTest::newRow("two starts, one end") << u"<b>x<b>y</b>"_s << QStringList { u"x<b>y"_s, u"y"_s };
    // Blanks are cut off the ends and entities decoded. An empty pair still counts and gives an
    // empty text, so positions in the result keep matching the pairs on the page.
    QTest::newRow("trimmed and decoded") << u"<b>  a &amp; b \n</b><b></b>"_s << QStringList { u"a & b"_s, u""_s };
    QTest::newRow("none") << u"nothing here"_s << QStringList();
    QTest::newRow("end before start is skipped") << u"</b><b>z</b>"_s << QStringList { u"z"_s };
}

void tst_pages::extractBetweenMarkers()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(extractBetween(QStringLiteral("<b>"), QStringLiteral("</b>"), text), expected);
}

// The order of the replacements can be seen in the result: "&lt;" is handled before "&amp;", the
// other three after it.
void tst_pages::decodeEntitiesOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The "&amp;" step turns this into "&gt;", and the later "&gt;" step finds it and makes ">".
    QTest::newRow("escaped gt decodes twice") << u"&amp;gt;"_s << u">"_s;
    // The "&lt;" step has already passed when "&amp;" is decoded, so the "&lt;" that appears is
    // left as it is.
    QTest::newRow("escaped lt stays escaped") << u"&amp;lt;"_s << u"&lt;"_s;
    QTest::newRow("all five") << u"&lt;&gt;&quot;&apos;&amp;"_s << u"<>\"'&"_s;
    QTest::newRow("case-sensitive") << u"&AMP;"_s << u"&AMP;"_s;
}

void tst_pages::decodeEntitiesOrder()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(decodeEntities(text), expected);
}

void tst_pages::decodeEntitiesAsFiveSteps()
{
    // Every text of up to four pieces, against the five replace-all steps
    // applied one after the other.
    const QStringList pieces { u"&"_s, u"amp;"_s, u"lt;"_s, u"gt;"_s, u"quot;"_s, u"apos;"_s, u"&amp;"_s, u"a"_s };
    // The reference for the result. The order of these lines is the rule being tested: moving the
    // "&amp;" line changes what doubly escaped texts decode to.
    const auto stepwise = [](QString text) {
        text.replace(u"&lt;"_s, u"<"_s);
        text.replace(u"&amp;"_s, u"&"_s);
        text.replace(u"&gt;"_s, u">"_s);
        text.replace(u"&quot;"_s, u"\""_s);
        text.replace(u"&apos;"_s, u"'"_s);
        return text;
    };
    // Starts with the empty text; every round adds each piece to each text of the round before.
    // The pieces hold entities whole and in halves, so "&", "amp;" and "gt;" join to "&amp;gt;",
    // which has to come out as ">".
    QStringList texts { QString() };
    int checked = 0;
    for (int length = 1; length <= 4; ++length) {
        QStringList longer;
        for (const QString &text : std::as_const(texts)) {
            for (const QString &piece : pieces) {
                const QString next = text + piece;
                QCOMPARE(decodeEntities(next), stepwise(next));
                longer << next;
                ++checked;
            }
        }
        // The next round extends just the texts of this length, so no combination of pieces is
        // tried twice.
        texts = longer;
    }
    // With eight pieces, the four lengths give 8, 64, 512 and 4096 combinations. The sum proves
    // that the loops really ran through them.
    QCOMPARE(checked, 8 + 64 + 512 + 4096);
}

void tst_pages::extractBetweenAsPlainSearch_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::newRow("one character") << u"<"_s << u">"_s;
    QTest::newRow("two characters") << u"<b"_s << u"b>"_s;
    QTest::newRow("three characters") << u"<b>"_s << u"</b>"_s;
    // Markers can overlap. In "babab" the start at 0 ends at 3 and the "b" at 4 closes it, giving
    // "a"; the "bab" at 2 is passed over, since the search goes on from 3.
    QTest::newRow("same first and last character") << u"bab"_s << u"b"_s;
    QTest::newRow("longer than a block") << u"<b><b><b>"_s << u"</b></b>"_s;
    // An empty end is found right where the content begins, so each start gives an empty text.
    QTest::newRow("empty end") << u"<b>"_s << QString();
}

void tst_pages::extractBetweenAsPlainSearch()
{
    // Pages of markers' pieces at every offset, read as the plain search of
    // the markers reads them: the start found at or after p, the end after
    // it, the search going on right after the start marker.
    QFETCH(QString, start);
    QFETCH(QString, end);
    // The reference: a straightforward search whose results extractBetween() has to match in
    // number, order and content.
    const auto plain = [&](const QString &text) {
        QStringList found;
        qsizetype p = 0;
        for (;;) {
            const qsizetype s = text.indexOf(start, p);
            if (s < 0)
                return found;
            // Moves on whether or not an end follows, so the loop gets closer to the end of the
            // text each time and stops when no start is left.
            p = s + start.size();
            const qsizetype e = text.indexOf(end, p);
            // A start without an end adds nothing, and the search still goes on to the next start.
            if (e >= 0)
                found << decodeEntities(text.mid(p, e - p).trimmed());
        }
    };
    const QStringList pieces { u"<"_s, u"b"_s, u">"_s, u"</b>"_s, u"<b>"_s, u" "_s, u"a"_s, u"&amp;"_s, u"ba"_s };
    // A fixed seed builds the same 3000 pages in each run, so a failure can be repeated.
    quint32 seed = 12345;
    for (int page = 0; page < 3000; ++page) {
        QString text;
        // Pages have 0 to 39 pieces, and each length comes up 75 times. The first page is empty.
        const int count = page % 40;
        for (int k = 0; k < count; ++k) {
            // The unsigned product wraps at 32 bits, which is well defined. The low bits of such a
            // generator repeat after short cycles, so the piece is picked from the upper half.
            seed = seed * 1103515245u + 12345u;
            text += pieces.at(int((seed >> 16) % quint32(pieces.size())));
        }
        QCOMPARE(extractBetween(start, end, text), plain(text));
    }
}

// A result's key is its path below the site's base address. showUrl() and episodesUrl() put the
// base back in front, the latter with the page of episodes added.
void tst_pages::siteSourceReadsSearchWithTitles()
{
    const siteSource site;
    const QVector<searchResult> results = site.readSearch(fixture(QStringLiteral("search_alpha.html")));
    QCOMPARE(results.size(), 3);
    QCOMPARE(results.at(0).title, u"Alpha Show"_s);
    QCOMPARE(results.at(0).key, u"shows/alpha"_s);
    // Not every hit is a show: the third one is a person and is kept in the list.
    QCOMPARE(results.at(2).title, u"Alpha Person"_s);
    QCOMPARE(site.showUrl(results.at(0).key).toString(), guideAddress::siteBase() + u"shows/alpha"_s);
    QCOMPARE(site.episodesUrl(results.at(0).key).toString(), guideAddress::siteBase() + u"shows/alpha/printable"_s);
    // A link cut off before its title still gives its key.
    const QVector<searchResult> cut = site.readSearch(u"'> <a  href='"_s + guideAddress::siteBase() + u"shows/x'"_s);
    QCOMPARE(cut.size(), 1);
    QCOMPARE(cut.at(0).key, u"shows/x"_s);
    // A null and an empty QString compare equal, so either passes as the missing title.
    QCOMPARE(cut.at(0).title, QString());
}

// The order of the page is kept, so its first link is the first result. The base address is cut
// off, and links that don't start with it are ignored.
void tst_pages::searchResultsFirstIsFirst()
{
    const QStringList paths = searchResults(fixture(QStringLiteral("search_alpha.html")), guideAddress::siteBase());
    // The parentheses keep the macro from taking the commas inside the braces as separators of its
    // own arguments.
    QCOMPARE(paths, (QStringList { u"shows/alpha"_s, u"shows/alpha-returns"_s, u"person/12345"_s }));
    // A page of another site's links gives nothing.
    QVERIFY(searchResults(fixture(QStringLiteral("search_alpha.html")), QStringLiteral("http://elsewhere/")).isEmpty());
}

// The network cell is required, exactly once, and has to give both a name, from its link, and a
// country, from the flag's file name. The other two cells may be missing. In rows marked invalid,
// the airtime and runtime are fillers that readShow() never compares.
void tst_pages::readShow_data()
{
    const QString network = QStringLiteral("<b>Network: </b></td><td><a href='x'>CBS</a> (<img src='"
                                           "http://images.tvrage.com/flags/us.gif'>)</td>");
    const QString airs = QStringLiteral("<b>Airs: </b></td><td>Fridays at 09:00 pm</td>");
    const QString runtime = QStringLiteral("<b>Runtime: </b></td><td>60 Minutes</td>");

    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("airtime");
    QTest::addColumn<int>("runtime");
    QTest::newRow("complete") << network + airs + runtime << true << u"21:00"_s << 60;
    // A missing air cell is accepted and counts as midnight, unlike a cell whose text can't be
    // read, further down.
    QTest::newRow("no airs cell") << network + runtime << true << u"00:00"_s << 60;
    QTest::newRow("no runtime cell") << network + airs << true << u"21:00"_s << 0;
    // The weekday and "at" are optional; 09:00 pm alone still gives 21:00.
    QTest::newRow("air text without at") << network + QStringLiteral("<b>Airs: </b></td><td>09:00 pm</td>") + runtime
                                         << true << u"21:00"_s << 60;
    QTest::newRow("morning") << network + QStringLiteral("<b>Airs: </b></td><td>Sundays at 07:05 am</td>") << true
                             << u"07:05"_s << 0;
    // The cell is there but holds no time, and that makes the whole page invalid instead of
    // falling back to 00:00.
    QTest::newRow("not a time") << network + QStringLiteral("<b>Airs: </b></td><td>Sundays at noon</td>") << false
                                << u""_s << 0;
    QTest::newRow("two network cells") << network + network + airs + runtime << false << u""_s << 0;
    QTest::newRow("no network cell") << airs + runtime << false << u""_s << 0;
    QTest::newRow("network without link")
        << QStringLiteral("<b>Network: </b></td><td>CBS (<img src='http://images.tvrage.com/flags/us.gif'>)</td>")
            + airs
        << false << u""_s << 0;
    QTest::newRow("network without flag")
        << QStringLiteral("<b>Network: </b></td><td><a href='x'>CBS</a></td>") + airs << false << u""_s << 0;
}

void tst_pages::readShow()
{
    QFETCH(QString, html);
    QFETCH(bool, valid);
    QFETCH(QString, airtime);
    QFETCH(int, runtime);
    // The flag base tells the reader where a country code starts: what follows it, up to the file
    // ending, is "us" in these rows.
    const showDetails page = readShowPage(html, guideAddress::flagBase());
    QCOMPARE(page.valid, valid);
    if (!valid)
        return;
    QCOMPARE(page.airtime.toString(QStringLiteral("hh:mm")), airtime);
    QCOMPARE(page.runtime, runtime);
    QCOMPARE(page.networkName, QStringLiteral("CBS"));
    QCOMPARE(page.country, QStringLiteral("us"));
}

// The code is found in small and in capital letters. An unknown or empty code gives an empty zone
// name, not a default.
void tst_pages::countryZones()
{
    QCOMPARE(countryZone(QStringLiteral("us")), QStringLiteral("America/New_York"));
    QCOMPARE(countryZone(QStringLiteral("GB")), QStringLiteral("Europe/London"));
    QCOMPARE(countryZone(QStringLiteral("XX")), QString());
    QCOMPARE(countryZone(QString()), QString());
}

// The mask tells how much of the date is known: 3 for day, month and year, 2 for month and year, 1
// for the year alone, 0 for no year. A part that was read keeps its value even when the mask
// doesn't count it.
void tst_pages::airDateMasks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("mask");
    QTest::newRow("full") << u"Sep/22/2004"_s << 22 << 9 << 2004 << 3;
    QTest::newRow("month and year") << u"Sep/2004"_s << 0 << 9 << 2004 << 2;
    QTest::newRow("year") << u"2004"_s << 0 << 0 << 2004 << 1;
    QTest::newRow("empty") << u""_s << 0 << 0 << 0 << 0;
    // A day of 00 ends the reading. The month stays at 9, but the year is never reached, so the
    // mask is 0 and not 2.
    QTest::newRow("day 00 stops before the year") << u"Sep/00/2004"_s << 0 << 9 << 0 << 0;
    QTest::newRow("month alone") << u"Sep"_s << 0 << 9 << 0 << 0;
    // The month is not recognised, so day 22 is of no use without it and the mask falls to 1.
    QTest::newRow("month is case-sensitive") << u"sep/22/2004"_s << 22 << 0 << 2004 << 1;
    // 45 is skipped without ending the reading, unlike 00, so the year still counts.
    QTest::newRow("day over 31 is not a day") << u"Sep/45/2004"_s << 0 << 9 << 2004 << 2;
    QTest::newRow("further parts ignored") << u"Sep/22/2004/1999"_s << 22 << 9 << 2004 << 3;
    QTest::newRow("garbage") << u"to be announced"_s << 0 << 0 << 0 << 0;
    // Reading does not consult the calendar: mask 3 promises three parts, not a date that exists.
    QTest::newRow("no such day is still a full date") << u"Feb/30/2011"_s << 30 << 2 << 2011 << 3;
    // The blank in front spoils the month's name, while the one behind the year does no harm.
    QTest::newRow("blanks around") << u" Jan/05/2011 "_s << 5 << 0 << 2011 << 1;
    QTest::newRow("blank before the year") << u"Jan/05/ 2011"_s << 5 << 1 << 2011 << 3;
    // A single digit is not taken as a day, yet "+5" two rows below is. The year is still read,
    // which leaves mask 2.
    QTest::newRow("one-digit day") << u"Jan/5/2011"_s << 0 << 1 << 2011 << 2;
    QTest::newRow("signed day") << u"Jan/+5/2011"_s << 5 << 1 << 2011 << 3;
    QTest::newRow("empty day stops") << u"Jan//2011"_s << 0 << 1 << 0 << 0;
    QTest::newRow("hexadecimal day stops") << u"Jan/0x1F/2011"_s << 0 << 1 << 0 << 0;
    // The last part ends up as the year, so 05 means year 5. Month and year are then known and the
    // day is not, hence 2.
    QTest::newRow("year then a day-like part") << u"Jan/2011/05"_s << 0 << 1 << 5 << 2;
    QTest::newRow("negative year") << u"Jan/05/-2011"_s << 5 << 1 << 0 << 0;
    QTest::newRow("five-digit year") << u"Jan/99999"_s << 0 << 1 << 0 << 0;
    QTest::newRow("trailing slash") << u"Jan/05/2011/"_s << 5 << 1 << 2011 << 3;
    // A month's name counts in first place only, so here the year is all that remains.
    QTest::newRow("year first") << u"2011/Jan"_s << 0 << 0 << 2011 << 1;
    QTest::newRow("slash alone") << u"/"_s << 0 << 0 << 0 << 0;
}

void tst_pages::airDateMasks()
{
    QFETCH(QString, text);
    const airDate date = readAirDate(text);
    // QTEST compares with the current row's value in the named column, so those columns need no
    // QFETCH.
    QTEST(date.day, "day");
    QTEST(date.month, "month");
    QTEST(date.year, "year");
    QTEST(date.mask, "mask");
}

void tst_pages::lastDays_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("day");
    QTest::newRow("leap February") << 2 << 2004 << 29;
    QTest::newRow("February") << 2 << 2005 << 28;
    QTest::newRow("April") << 4 << 2011 << 30;
    QTest::newRow("December") << 12 << 2011 << 31;
    // A month out of range gives 0, which is no valid day number, so a caller can tell it from a
    // real length.
    QTest::newRow("no such month") << 13 << 2011 << 0;
}

void tst_pages::lastDays()
{
    QFETCH(int, month);
    QFETCH(int, year);
    QTEST(lastDayNumber(month, year), "day");
}

// A number is season, x and episode with a blank behind it, and the name is what follows the first
// dash. If no number is recognised, it becomes "N/A" and the whole title serves as the name.
void tst_pages::titles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("no");
    QTest::addColumn<QString>("name");
    // A name the title does not give is stored as NULL, a blank one as "".
    QTest::addColumn<bool>("nameNull");
    QTest::newRow("season x episode") << u"1x01 - Pilot"_s << u"1x01"_s << u"Pilot"_s << false;
    // The running count and its colon are dropped, and the number keeps its leading zero.
    QTest::newRow("running count first") << u"12:02x05 - The Name"_s << u"02x05"_s << u"The Name"_s << false;
    QTest::newRow("neither") << u"Holiday Special"_s << u"N/A"_s << u"Holiday Special"_s << false;
    QTest::newRow("season 0 is no number") << u"0x01 - Pre"_s << u"N/A"_s << u"0x01 - Pre"_s << false;
    QTest::newRow("no dash gives no name") << u"2x03 Name"_s << u"2x03"_s << u""_s << true;
    // Nothing at all follows the dash, so the name is null. In the next row blanks follow it, and
    // the name is empty but not null.
    QTest::newRow("dash at the end") << u"2x03 -"_s << u"2x03"_s << u""_s << true;
    QTest::newRow("blanks after the dash") << u"2x03 -  "_s << u"2x03"_s << u""_s << false;
    QTest::newRow("name keeps later dashes") << u"10x11 - Part - Two"_s << u"10x11"_s << u"Part - Two"_s << false;
    QTest::newRow("x without blank after") << u"1x01-Pilot"_s << u"N/A"_s << u"1x01-Pilot"_s << false;
    QTest::newRow("short") << u"1x"_s << u"N/A"_s << u"1x"_s << false;
    // The number is taken from between the colon and the blank after it. That stretch is empty
    // here, so the result is an empty text and not "N/A", while the name is still split off.
    QTest::newRow("blank right after the colon") << u"7: 0x05 - A"_s << u""_s << u"A"_s << false;
}

void tst_pages::titles()
{
    QFETCH(QString, title);
    const titleParts parts = splitTitle(title);
    QTEST(parts.no, "no");
    QTEST(parts.name, "name");
    // QTEST on the name can't tell null from empty, as the two compare equal, so this has its own
    // check.
    QTEST(parts.name.isNull(), "nameNull");
    QVERIFY(!parts.no.isNull());
}

// An incomplete date gets a guess along with the range it may lie in. Neighbouring episodes narrow
// both, so a row gives the whole list and the index of the entry to look at. Entries follow the
// order of the page.
void tst_pages::estimates_data()
{
    QTest::addColumn<QStringList>("airDates");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("rangeStart");
    QTest::addColumn<QString>("rangeEnd");
    // Matches the empty text that an invalid QDate turns into: a full date has no range.
    const QString none;
    QTest::newRow("full date as given") << QStringList { u"Sep/22/2004"_s } << 0 << u"2004-09-22"_s << none << none;
    // September has 30 days, so the guess is the 29th and the range is the whole month.
    QTest::newRow("month alone: second-to-last day")
        << QStringList { u"Sep/2004"_s } << 0 << u"2004-09-29"_s << u"2004-09-01"_s << u"2004-09-30"_s;
    QTest::newRow("month after a full date in another month") << QStringList { u"Aug/02/2004"_s, u"Sep/2004"_s } << 1
                                                              << u"2004-09-29"_s << u"2004-09-01"_s << u"2004-09-30"_s;
    // The known episode of 10 September comes later on the page, so the guess moves up from the
    // 29th to the 10th. The range still covers the month.
    QTest::newRow("month with a full date of that month after it")
        << QStringList { u"Sep/2004"_s, u"Sep/10/2004"_s } << 0 << u"2004-09-10"_s << u"2004-09-01"_s
        << u"2004-09-30"_s;
    // The usual guess, the 29th, would lie before the preceding episode of the 30th, so the 30th
    // is taken.
    QTest::newRow("month with a full date on its last day before it") << QStringList { u"Sep/30/2004"_s,
        u"Sep/2004"_s } << 1 << u"2004-09-30"_s << u"2004-09-01"_s << u"2004-09-30"_s;
    QTest::newRow("month with the next full date on the 1st") << QStringList { u"Sep/2004"_s, u"Sep/01/2004"_s } << 0
                                                              << u"2004-09-01"_s << u"2004-09-01"_s << u"2004-09-30"_s;
    QTest::newRow("year alone") << QStringList { u"2004"_s } << 0 << u"2004-12-30"_s << u"2004-01-01"_s
                                << u"2004-12-31"_s;
    // Here the neighbours narrow the range as well: it runs from the full date before, 10 March,
    // to the one after, 5 June, and the guess is its end.
    QTest::newRow("year with a full date of that year after it")
        << QStringList { u"Mar/10/2004"_s, u"2004"_s, u"Jun/05/2004"_s } << 1 << u"2004-06-05"_s << u"2004-03-10"_s
        << u"2004-06-05"_s;
    // A full date in 2005 says nothing about an episode of 2004, so the range stays the whole
    // year.
    QTest::newRow("year with a full date of another year after it")
        << QStringList { u"2004"_s, u"Jun/05/2005"_s } << 0 << u"2004-12-30"_s << u"2004-01-01"_s << u"2004-12-31"_s;
    QTest::newRow("nothing, next full date on a 1st")
        << QStringList { u""_s, u"Jan/01/2005"_s } << 0 << u"2005-01-01"_s << u"2005-01-01"_s << u"2005-01-01"_s;
    // The range ends on the 31st, the last day of its month, and the guess is the day before. In
    // the row above the range is a single day, so there is no room to step back.
    QTest::newRow("nothing, next full date on a month's end")
        << QStringList { u""_s, u"Jan/31/2005"_s } << 0 << u"2005-01-30"_s << u"2005-01-01"_s << u"2005-01-31"_s;
    // The largest year in the whole list counts, even though it stands in the first entry and the
    // last full date is of 2004.
    QTest::newRow("nothing after the last full date: Dec 30 of the largest year") << QStringList { u"2006"_s,
        u"Sep/22/2004"_s, u""_s } << 2 << u"2006-12-30"_s << u"2006-01-01"_s << u"2006-12-31"_s;
    // The range can't start before the last full date, so it shrinks to 31 December and the guess
    // falls on that day.
    QTest::newRow("nothing after a Dec 31 of the largest year")
        << QStringList { u"Dec/31/2004"_s, u""_s } << 1 << u"2004-12-31"_s << u"2004-12-31"_s << u"2004-12-31"_s;
    // Without any year in the list, the year passed to estimateDates() is used.
    QTest::newRow("no dates at all: this year")
        << QStringList { u""_s, u""_s } << 1 << QStringLiteral("%1-12-30").arg(2011)
        << QStringLiteral("%1-01-01").arg(2011) << QStringLiteral("%1-12-31").arg(2011);
}

void tst_pages::estimates()
{
    QFETCH(QStringList, airDates);
    QFETCH(int, index);
    QVector<airDate> records;
    for (const QString &text : airDates)
        records.append(readAirDate(text));
    QVector<episodeEntry> entries;
    // The year is passed in and not read from the clock, so the results don't depend on when the
    // test runs.
    estimateDates(records, 2011, entries);
    QCOMPARE(entries.size(), airDates.size());
    const episodeEntry &entry = entries.at(index);
    QTEST(entry.date.toString(Qt::ISODate), "date");
    QTEST(entry.rangeStart.toString(Qt::ISODate), "rangeStart");
    QTEST(entry.rangeEnd.toString(Qt::ISODate), "rangeEnd");
}

// Takes one page through all the steps: titles split, entities decoded, dates read and estimated.
void tst_pages::episodePageFixture()
{
    const episodePage page = readEpisodePage(fixture(QStringLiteral("printable_alpha.html")), 2011);
    QVERIFY(page.countsAgree);
    QCOMPARE(page.entries.size(), 4);
    QCOMPARE(page.entries.at(0).no, QStringLiteral("1x01"));
    QCOMPARE(page.entries.at(0).name, QStringLiteral("Pilot"));
    QCOMPARE(page.entries.at(0).summary, QStringLiteral("The start.Second line."));
    QCOMPARE(page.entries.at(1).name, QStringLiteral("Second & Third"));
    QCOMPARE(page.entries.at(2).no, QStringLiteral("01x03"));
    QCOMPARE(page.entries.at(3).no, QStringLiteral("N/A"));
    QCOMPARE(page.entries.at(3).mask, 2);
    // This date was given as a month, mask 2, so it is an estimate: December's second-to-last day.
    QCOMPARE(page.entries.at(3).date, QDate(2011, 12, 30));

    const episodePage empty = readEpisodePage(fixture(QStringLiteral("printable_empty.html")), 2011);
    // A page without episodes is a valid answer. The flag is what tells it from the mismatch
    // below, where the list is empty too.
    QVERIFY(empty.countsAgree);
    QVERIFY(empty.entries.isEmpty());
}

// When the counts differ, the parts can't be matched up reliably, so no entries come back at all.
// Callers need to look at countsAgree before they take an empty list for a show without episodes.
void tst_pages::unequalCountsAreNotStored()
{
    const episodePage page = readEpisodePage(fixture(QStringLiteral("printable_mismatch.html")), 2011);
    QVERIFY(!page.countsAgree);
    QVERIFY(page.entries.isEmpty());
}

// A full date is converted as it is. An estimate is converted only if the airtime reads the same
// in Berlin at both ends of its range; otherwise the network's time is kept together with the date
// in UTC.
void tst_pages::conversion_data()
{
    QTest::addColumn<QStringList>("airDates"); // the first is the episode looked at
    QTest::addColumn<QString>("zone");
    QTest::addColumn<bool>("converted");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("airFrom");
    // Every episode airs at 20:00 on its network's clock.
    QTest::newRow("mask 3: New York evening is Berlin's night")
        << QStringList { u"Jul/04/2011"_s } << u"America/New_York"_s << true << u"2011-07-05"_s << u"02:00:00"_s;
    // Both places change clocks within March; the Berlin reading is the same
    // at both ends of the month, so the estimate converts.
    QTest::newRow("mask 2, same clock at both ends")
        << QStringList { u"Mar/2011"_s } << u"America/New_York"_s << true << u"2011-03-31"_s << u"02:00:00"_s;
    // New York leaves summer time a week after Berlin: the ends differ, so the
    // network's clock and the UTC date are kept.
    QTest::newRow("mask 2, clocks differ")
        << QStringList { u"Nov/2011"_s } << u"America/New_York"_s << false << u"2011-11-30"_s << u"20:00:00"_s;
    // Tokyo is nine hours ahead of UTC, so 20:00 there is 11:00 UTC and 12:00 in Berlin on 1
    // January as well as on 31 December. The summer in between is not looked at.
    QTest::newRow("mask 1, whole year") << QStringList { u"2011"_s } << u"Asia/Tokyo"_s << true << u"2011-12-30"_s
                                        << u"12:00:00"_s;
    // The later full date cuts the range to 1 January to 4 July. Berlin reads 12:00 at one end and
    // 13:00 at the other, so 20:00 stays.
    QTest::newRow("mask 1, winter to summer")
        << QStringList { u"2011"_s, u"Jul/04/2011"_s } << u"Asia/Tokyo"_s << false << u"2011-07-04"_s << u"20:00:00"_s;
    // The network is in Berlin itself, so both ends agree.
    QTest::newRow("mask 0, whole year") << QStringList { u""_s } << u"Europe/Berlin"_s << true << u"2011-12-30"_s
                                        << u"20:00:00"_s;
    QTest::newRow("mask 0, winter to summer")
        << QStringList { u""_s, u"Jul/04/2011"_s } << u"Asia/Tokyo"_s << false << u"2011-07-04"_s << u"20:00:00"_s;
}

void tst_pages::conversion()
{
    QFETCH(QStringList, airDates);
    QFETCH(QString, zone);
    const timezoneConverter converter;
    QVector<airDate> records;
    for (const QString &text : airDates)
        records.append(readAirDate(text));
    QVector<episodeEntry> entries;
    estimateDates(records, 2011, entries);
    // Only the first entry is converted; the others are there to narrow its range. The length is
    // given in seconds.
    const episodeTimes times = localTimes(entries.at(0), QTime(20, 0), 3600, zone, converter);
    QTEST(times.converted, "converted");
    QTEST(times.date.toString(Qt::ISODate), "date");
    QTEST(times.airFrom.toString(QStringLiteral("hh:mm:ss")), "airFrom");
    // Holds for converted and kept times alike: the end is worked out from the start that is
    // returned, not converted by itself.
    QCOMPARE(times.airTo, times.airFrom.addSecs(3600));
}

// London's 22:30 is 23:30 in Berlin in January. An hour later the clock wraps to 00:30, while the
// date stays that of the start, so an airTo below airFrom means the following day.
void tst_pages::airToWrapsPastMidnight()
{
    const timezoneConverter converter;
    QVector<episodeEntry> entries;
    estimateDates({ readAirDate(QStringLiteral("Jan/10/2011")) }, 2011, entries);
    const episodeTimes times
        = localTimes(entries.at(0), QTime(22, 30), 3600, QStringLiteral("Europe/London"), converter);
    QCOMPARE(times.airFrom, QTime(23, 30));
    QCOMPARE(times.airTo, QTime(0, 30));
    QCOMPARE(times.date, QDate(2011, 1, 10));
}

void tst_pages::dateAndTimeAsDateTime_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("airtime");
    QTest::newRow("evening") << QDate(2011, 7, 4) << QTime(20, 0);
    QTest::newRow("milliseconds") << QDate(2011, 7, 4) << QTime(20, 0, 59, 999);
    // New York's clocks jump from 02:00 to 03:00 on this day, so 02:30 never occurs there.
    QTest::newRow("in the spring gap") << QDate(2011, 3, 13) << QTime(2, 30);
    // 01:30 comes twice in New York on this day. Both ways of calling have to settle on the same
    // one.
    QTest::newRow("in the autumn overlap") << QDate(2011, 11, 6) << QTime(1, 30);
    QTest::newRow("before 1900") << QDate(1850, 1, 1) << QTime(20, 0);
    QTest::newRow("after 2100") << QDate(2150, 7, 1) << QTime(20, 0);
    QTest::newRow("first day of year 1") << QDate(1, 1, 1) << QTime(0, 0);
    // QDate has no year 0: the day before 1 January of year 1 lies in year -1.
    QTest::newRow("last day before year 1") << QDate(-1, 12, 31) << QTime(23, 59, 59);
    QTest::newRow("last day of 9999") << QDate(9999, 12, 31) << QTime(23, 59, 59);
    QTest::newRow("first day of 10000") << QDate(10000, 1, 1) << QTime(0, 0);
    // An invalid date or time is a legal input here; both calls have to answer it in the same way.
    QTest::newRow("no such day") << QDate(2011, 2, 30) << QTime(20, 0);
    QTest::newRow("no time") << QDate(2011, 7, 4) << QTime();
}

void tst_pages::dateAndTimeAsDateTime()
{
    // The reading handed over as seconds gives the instant the reading marked
    // UTC gives.
    QFETCH(QDate, date);
    QFETCH(QTime, airtime);
    const timezoneConverter converter;
    // The third zone does not exist, which covers a failed lookup as well.
    for (const QString &zone : { u"America/New_York"_s, u"Europe/London"_s, u"No/Such_Zone"_s }) {
        // UTC is a mere label here: the date and time are the reading of a clock in the zone,
        // which toUtc() then turns into an instant.
        const QDateTime expected = converter.toUtc(QDateTime(date, airtime, Qt::UTC), zone);
        const QDateTime moment = converter.toUtc(date, airtime, converter.resolve(zone));
        // QDateTime compares instants, so two values can be equal and still differ in how they are
        // marked. Validity and time spec are therefore compared too.
        QCOMPARE(moment, expected);
        QCOMPARE(moment.isValid(), expected.isValid());
        QCOMPARE(moment.timeSpec(), expected.timeSpec());
    }
}

void tst_pages::localTimesAroundClockChanges()
{
    // Every day of the months in which New York or Berlin change clocks, at
    // times on both sides of Berlin's change, full and estimated: local date
    // and time as Qt's own conversion of the instant gives them.
    const timezoneConverter converter;
    const QString zone = u"America/New_York"_s;
    // Looked up once and used for the whole loop; this also tries the overload of localTimes()
    // that takes a resolved zone.
    const timezoneConverter::resolvedZone resolved = converter.resolve(zone);
    // The expected values: the instant comes from the same converter, but the step to local time
    // is Qt's.
    const auto local = [&](const QDate &date, const QTime &airtime) {
        return converter.toUtc(QDateTime(date, airtime, Qt::UTC), zone).toLocalTime();
    };
    // In 2011 both cities change in March, Berlin alone in October and New York alone in November.
    for (const int month : { 3, 10, 11 }) {
        // Builds a text such as "Mar/2011", which reads as mask 2, so the estimate's range is the
        // whole month.
        const QStringList dates { QDate(2011, month, 1).toString(u"MMM/yyyy"_s) };
        QVector<airDate> records { readAirDate(dates.at(0)) };
        QVector<episodeEntry> estimated;
        estimateDates(records, 2011, estimated);
        for (int day = 1; day <= QDate(2011, month, 1).daysInMonth(); ++day) {
            // Berlin changes at 01:00 UTC, which is 21:00 in New York while summer time holds
            // there. On 26 March, 20:59:59 gives 01:59:59 in Berlin and 21:00 gives 03:00.
            for (const QTime &airtime :
                { QTime(19, 30), QTime(20, 0), QTime(20, 59, 59), QTime(21, 0), QTime(22, 15) }) {
                episodeEntry entry;
                entry.mask = 3;
                entry.date = QDate(2011, month, day);
                const episodeTimes times = localTimes(entry, airtime, 1800, resolved, converter);
                const QDateTime expected = local(entry.date, airtime);
                QCOMPARE(times.date, expected.date());
                QCOMPARE(times.airFrom, expected.time());
                QVERIFY(times.converted);

                // The month estimated at this day: both ends of the month decide.
                episodeEntry guess = estimated.at(0);
                // Only the guessed day moves; the range stays that of the month, so the decision
                // to convert must not change from day to day.
                guess.date = entry.date;
                const episodeTimes guessed = localTimes(guess, airtime, 1800, resolved, converter);
                // In March the cities are six hours apart at both ends, so the times agree. In
                // October the gap goes from six hours to five, in November from five to six, and
                // nothing is converted.
                const bool same = local(guess.rangeStart, airtime).time() == local(guess.rangeEnd, airtime).time();
                QCOMPARE(guessed.converted, same);
                // When kept, the date is that of the instant in UTC, which for an evening in New
                // York can already be the next day.
                QCOMPARE(guessed.date, same ? expected.date() : expected.toUTC().date());
                QCOMPARE(guessed.airFrom, same ? expected.time() : airtime);
            }
        }
    }
}

void tst_pages::searchAddress_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("searched");
    QTest::newRow("plain") << u"Lost"_s << u"Lost"_s;
    // Characters with a meaning of their own in an address have to arrive as part of the name.
    QTest::newRow("reserved characters") << u"Law & Order: SVU #1+2/3=4?x"_s << u"Law & Order: SVU #1+2/3=4?x"_s;
    QTest::newRow("Latin-1 kept") << QStringLiteral("Caf\u00e9 Crime") << QStringLiteral("Caf\u00e9 Crime");
    QTest::newRow("outside Latin-1 reduced") << QStringLiteral("\u65e5\u672c Show") << u"?? Show"_s;
    // A name that looks percent-encoded is not: "%25" must not come back as "%".
    QTest::newRow("percent stays text") << u"100%25 Real"_s << u"100%25 Real"_s;
}

void tst_pages::searchAddress()
{
    QFETCH(QString, name);
    const QUrl url = guideAddress::searchUrl(name);
    QVERIFY(url.isValid());
    QCOMPARE(url.scheme(), QStringLiteral("http"));
    QCOMPARE(url.host(), QStringLiteral("www.tvrage.com"));
    QCOMPARE(url.path(), QStringLiteral("/search.php"));
    // An unescaped "#" in the name would begin a fragment here and cut the search short.
    QVERIFY(!url.hasFragment());
    const QUrlQuery query(url);
    // An unescaped "&" would split the name into a second item.
    QCOMPARE(query.queryItems().size(), 1);
    QTEST(query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded), "searched");

    // A mirror replaces the site; the name is still only the query value.
    qputenv("KESTRO_GUIDE_URL", "http://127.0.0.1:8123/guide/");
    const QUrl mirrored = guideAddress::searchUrl(name);
    // Removed before the checks, because a failing QCOMPARE leaves the function at once and the
    // mirror would stay set for later tests.
    qunsetenv("KESTRO_GUIDE_URL");
    QCOMPARE(mirrored.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(mirrored.port(), 8123);
    // The mirror's own folder is kept in front of the page's name.
    QCOMPARE(mirrored.path(), QStringLiteral("/guide/search.php"));
    QTEST(QUrlQuery(mirrored).queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded), "searched");
}

void tst_pages::pageAddressStaysOnSite()
{
    QCOMPARE(guideAddress::pageUrl(QStringLiteral("shows/alpha"), QStringLiteral("/printable")).toString(),
        QStringLiteral("http://www.tvrage.com/shows/alpha/printable"));
    // An "@" before the first slash of an address would make what follows it the host. The key has
    // to land behind that slash, where it is just part of the path.
    QCOMPARE(guideAddress::pageUrl(QStringLiteral("@evil.example/x")).host(), QStringLiteral("www.tvrage.com"));
    qputenv("KESTRO_FLAG_URL", "http://127.0.0.1:1/flags/");
    QCOMPARE(guideAddress::flagBase(), QStringLiteral("http://127.0.0.1:1/flags/"));
    // A mirror given without its final '/' still gets paths appended below it.
    qputenv("KESTRO_FLAG_URL", "http://127.0.0.1:1/flags");
    QCOMPARE(guideAddress::flagBase(), QStringLiteral("http://127.0.0.1:1/flags/"));
    // Later callers get the built-in address again, as the variable is read anew on each call.
    qunsetenv("KESTRO_FLAG_URL");
}

// Sets up a QCoreApplication only. The readers take text and return values without any widgets, so
// these tests can run without a display.
QTEST_GUILESS_MAIN(tst_pages)
#include "tst_pages.moc"
