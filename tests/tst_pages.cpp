#include <QFile>
#include <QUrlQuery>
#include <QtTest>
#include <time.h>

#include "guide/guideAddress.h"
#include "guide/guidePages.h"
#include "guide/tvrageSource.h"
#include "tz/timezoneConverter.h"

using namespace guidePages;
using namespace tvragePages;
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

    void searchAddress_data();
    void searchAddress();
    void pageAddressStaysOnSite();

private:
    static QString fixture(const QString &name);
};

void tst_pages::initTestCase()
{
    // Local-time results below are for Berlin.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    qunsetenv("KESTRO_GUIDE_URL");
    qunsetenv("KESTRO_FLAG_URL");
}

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

void tst_pages::extractBetweenMarkers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("pair then unclosed start") << u"<b>one</b> and <b>two"_s << QStringList { u"one"_s };
    QTest::newRow("two starts, one end") << u"<b>x<b>y</b>"_s << QStringList { u"x<b>y"_s, u"y"_s };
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

void tst_pages::decodeEntitiesOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("escaped gt decodes twice") << u"&amp;gt;"_s << u">"_s;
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

void tst_pages::siteSourceReadsSearchWithTitles()
{
    const tvrageSource site;
    const QVector<searchResult> results = site.readSearch(fixture(QStringLiteral("search_alpha.html")));
    QCOMPARE(results.size(), 3);
    QCOMPARE(results.at(0).title, u"Alpha Show"_s);
    QCOMPARE(results.at(0).key, u"shows/alpha"_s);
    QCOMPARE(results.at(2).title, u"Alpha Person"_s);
    QCOMPARE(site.showUrl(results.at(0).key).toString(), guideAddress::siteBase() + u"shows/alpha"_s);
    QCOMPARE(site.episodesUrl(results.at(0).key).toString(), guideAddress::siteBase() + u"shows/alpha/printable"_s);
    // A link cut off before its title still gives its key.
    const QVector<searchResult> cut = site.readSearch(u"'> <a  href='"_s + guideAddress::siteBase() + u"shows/x'"_s);
    QCOMPARE(cut.size(), 1);
    QCOMPARE(cut.at(0).key, u"shows/x"_s);
    QCOMPARE(cut.at(0).title, QString());
}

void tst_pages::searchResultsFirstIsFirst()
{
    const QStringList paths = searchResults(fixture(QStringLiteral("search_alpha.html")), guideAddress::siteBase());
    QCOMPARE(paths, (QStringList { u"shows/alpha"_s, u"shows/alpha-returns"_s, u"person/12345"_s }));
    // A page of another site's links gives nothing.
    QVERIFY(searchResults(fixture(QStringLiteral("search_alpha.html")), QStringLiteral("http://elsewhere/")).isEmpty());
}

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
    QTest::newRow("no airs cell") << network + runtime << true << u"00:00"_s << 60;
    QTest::newRow("no runtime cell") << network + airs << true << u"21:00"_s << 0;
    QTest::newRow("air text without at") << network + QStringLiteral("<b>Airs: </b></td><td>09:00 pm</td>") + runtime
                                         << true << u"21:00"_s << 60;
    QTest::newRow("morning") << network + QStringLiteral("<b>Airs: </b></td><td>Sundays at 07:05 am</td>") << true
                             << u"07:05"_s << 0;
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
    const showDetails page = readShowPage(html, guideAddress::flagBase());
    QCOMPARE(page.valid, valid);
    if (!valid)
        return;
    QCOMPARE(page.airtime.toString(QStringLiteral("hh:mm")), airtime);
    QCOMPARE(page.runtime, runtime);
    QCOMPARE(page.networkName, QStringLiteral("CBS"));
    QCOMPARE(page.country, QStringLiteral("us"));
}

void tst_pages::countryZones()
{
    QCOMPARE(countryZone(QStringLiteral("us")), QStringLiteral("America/New_York"));
    QCOMPARE(countryZone(QStringLiteral("GB")), QStringLiteral("Europe/London"));
    QCOMPARE(countryZone(QStringLiteral("XX")), QString());
    QCOMPARE(countryZone(QString()), QString());
}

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
    QTest::newRow("day 00 stops before the year") << u"Sep/00/2004"_s << 0 << 9 << 0 << 0;
    QTest::newRow("month alone") << u"Sep"_s << 0 << 9 << 0 << 0;
    QTest::newRow("month is case-sensitive") << u"sep/22/2004"_s << 22 << 0 << 2004 << 1;
    QTest::newRow("day over 31 is not a day") << u"Sep/45/2004"_s << 0 << 9 << 2004 << 2;
    QTest::newRow("further parts ignored") << u"Sep/22/2004/1999"_s << 22 << 9 << 2004 << 3;
    QTest::newRow("garbage") << u"to be announced"_s << 0 << 0 << 0 << 0;
}

void tst_pages::airDateMasks()
{
    QFETCH(QString, text);
    const airDate date = readAirDate(text);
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
    QTest::newRow("no such month") << 13 << 2011 << 0;
}

void tst_pages::lastDays()
{
    QFETCH(int, month);
    QFETCH(int, year);
    QTEST(lastDayNumber(month, year), "day");
}

void tst_pages::titles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("no");
    QTest::addColumn<QString>("name");
    QTest::newRow("season x episode") << u"1x01 - Pilot"_s << u"1x01"_s << u"Pilot"_s;
    QTest::newRow("running count first") << u"12:02x05 - The Name"_s << u"02x05"_s << u"The Name"_s;
    QTest::newRow("neither") << u"Holiday Special"_s << u"N/A"_s << u"Holiday Special"_s;
    QTest::newRow("season 0 is no number") << u"0x01 - Pre"_s << u"N/A"_s << u"0x01 - Pre"_s;
    QTest::newRow("no dash gives no name") << u"2x03 Name"_s << u"2x03"_s << u""_s;
    QTest::newRow("dash at the end") << u"2x03 -"_s << u"2x03"_s << u""_s;
    QTest::newRow("name keeps later dashes") << u"10x11 - Part - Two"_s << u"10x11"_s << u"Part - Two"_s;
    QTest::newRow("x without blank after") << u"1x01-Pilot"_s << u"N/A"_s << u"1x01-Pilot"_s;
    QTest::newRow("short") << u"1x"_s << u"N/A"_s << u"1x"_s;
}

void tst_pages::titles()
{
    QFETCH(QString, title);
    const titleParts parts = splitTitle(title);
    QTEST(parts.no, "no");
    QTEST(parts.name, "name");
}

void tst_pages::estimates_data()
{
    QTest::addColumn<QStringList>("airDates");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("rangeStart");
    QTest::addColumn<QString>("rangeEnd");
    const QString none;
    QTest::newRow("full date as given") << QStringList { u"Sep/22/2004"_s } << 0 << u"2004-09-22"_s << none << none;
    QTest::newRow("month alone: second-to-last day")
        << QStringList { u"Sep/2004"_s } << 0 << u"2004-09-29"_s << u"2004-09-01"_s << u"2004-09-30"_s;
    QTest::newRow("month after a full date in another month") << QStringList { u"Aug/02/2004"_s, u"Sep/2004"_s } << 1
                                                              << u"2004-09-29"_s << u"2004-09-01"_s << u"2004-09-30"_s;
    QTest::newRow("month with a full date of that month after it")
        << QStringList { u"Sep/2004"_s, u"Sep/10/2004"_s } << 0 << u"2004-09-10"_s << u"2004-09-01"_s
        << u"2004-09-30"_s;
    QTest::newRow("month with a full date on its last day before it") << QStringList { u"Sep/30/2004"_s,
        u"Sep/2004"_s } << 1 << u"2004-09-30"_s << u"2004-09-01"_s << u"2004-09-30"_s;
    QTest::newRow("month with the next full date on the 1st") << QStringList { u"Sep/2004"_s, u"Sep/01/2004"_s } << 0
                                                              << u"2004-09-01"_s << u"2004-09-01"_s << u"2004-09-30"_s;
    QTest::newRow("year alone") << QStringList { u"2004"_s } << 0 << u"2004-12-30"_s << u"2004-01-01"_s
                                << u"2004-12-31"_s;
    QTest::newRow("year with a full date of that year after it")
        << QStringList { u"Mar/10/2004"_s, u"2004"_s, u"Jun/05/2004"_s } << 1 << u"2004-06-05"_s << u"2004-03-10"_s
        << u"2004-06-05"_s;
    QTest::newRow("year with a full date of another year after it")
        << QStringList { u"2004"_s, u"Jun/05/2005"_s } << 0 << u"2004-12-30"_s << u"2004-01-01"_s << u"2004-12-31"_s;
    QTest::newRow("nothing, next full date on a 1st")
        << QStringList { u""_s, u"Jan/01/2005"_s } << 0 << u"2005-01-01"_s << u"2005-01-01"_s << u"2005-01-01"_s;
    QTest::newRow("nothing, next full date on a month's end")
        << QStringList { u""_s, u"Jan/31/2005"_s } << 0 << u"2005-01-30"_s << u"2005-01-01"_s << u"2005-01-31"_s;
    QTest::newRow("nothing after the last full date: Dec 30 of the largest year") << QStringList { u"2006"_s,
        u"Sep/22/2004"_s, u""_s } << 2 << u"2006-12-30"_s << u"2006-01-01"_s << u"2006-12-31"_s;
    QTest::newRow("nothing after a Dec 31 of the largest year")
        << QStringList { u"Dec/31/2004"_s, u""_s } << 1 << u"2004-12-31"_s << u"2004-12-31"_s << u"2004-12-31"_s;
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
    estimateDates(records, 2011, entries);
    QCOMPARE(entries.size(), airDates.size());
    const episodeEntry &entry = entries.at(index);
    QTEST(entry.date.toString(Qt::ISODate), "date");
    QTEST(entry.rangeStart.toString(Qt::ISODate), "rangeStart");
    QTEST(entry.rangeEnd.toString(Qt::ISODate), "rangeEnd");
}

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
    QCOMPARE(page.entries.at(3).date, QDate(2011, 12, 30));

    const episodePage empty = readEpisodePage(fixture(QStringLiteral("printable_empty.html")), 2011);
    QVERIFY(empty.countsAgree);
    QVERIFY(empty.entries.isEmpty());
}

void tst_pages::unequalCountsAreNotStored()
{
    const episodePage page = readEpisodePage(fixture(QStringLiteral("printable_mismatch.html")), 2011);
    QVERIFY(!page.countsAgree);
    QVERIFY(page.entries.isEmpty());
}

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
    QTest::newRow("mask 1, whole year") << QStringList { u"2011"_s } << u"Asia/Tokyo"_s << true << u"2011-12-30"_s
                                        << u"12:00:00"_s;
    QTest::newRow("mask 1, winter to summer")
        << QStringList { u"2011"_s, u"Jul/04/2011"_s } << u"Asia/Tokyo"_s << false << u"2011-07-04"_s << u"20:00:00"_s;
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
    const episodeTimes times = localTimes(entries.at(0), QTime(20, 0), 3600, zone, converter);
    QTEST(times.converted, "converted");
    QTEST(times.date.toString(Qt::ISODate), "date");
    QTEST(times.airFrom.toString(QStringLiteral("hh:mm:ss")), "airFrom");
    QCOMPARE(times.airTo, times.airFrom.addSecs(3600));
}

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

void tst_pages::searchAddress_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("searched");
    QTest::newRow("plain") << u"Lost"_s << u"Lost"_s;
    QTest::newRow("reserved characters") << u"Law & Order: SVU #1+2/3=4?x"_s << u"Law & Order: SVU #1+2/3=4?x"_s;
    QTest::newRow("Latin-1 kept") << QStringLiteral("Caf\u00e9 Crime") << QStringLiteral("Caf\u00e9 Crime");
    QTest::newRow("outside Latin-1 reduced") << QStringLiteral("\u65e5\u672c Show") << u"?? Show"_s;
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
    QVERIFY(!url.hasFragment());
    const QUrlQuery query(url);
    QCOMPARE(query.queryItems().size(), 1);
    QTEST(query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded), "searched");

    // A mirror replaces the site; the name is still only the query value.
    qputenv("KESTRO_GUIDE_URL", "http://127.0.0.1:8123/guide/");
    const QUrl mirrored = guideAddress::searchUrl(name);
    qunsetenv("KESTRO_GUIDE_URL");
    QCOMPARE(mirrored.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(mirrored.port(), 8123);
    QCOMPARE(mirrored.path(), QStringLiteral("/guide/search.php"));
    QTEST(QUrlQuery(mirrored).queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded), "searched");
}

void tst_pages::pageAddressStaysOnSite()
{
    QCOMPARE(guideAddress::pageUrl(QStringLiteral("shows/alpha"), QStringLiteral("/printable")).toString(),
        QStringLiteral("http://www.tvrage.com/shows/alpha/printable"));
    QCOMPARE(guideAddress::pageUrl(QStringLiteral("@evil.example/x")).host(), QStringLiteral("www.tvrage.com"));
    qputenv("KESTRO_FLAG_URL", "http://127.0.0.1:1/flags/");
    QCOMPARE(guideAddress::flagBase(), QStringLiteral("http://127.0.0.1:1/flags/"));
    // A mirror given without its final '/' still gets paths appended below it.
    qputenv("KESTRO_FLAG_URL", "http://127.0.0.1:1/flags");
    QCOMPARE(guideAddress::flagBase(), QStringLiteral("http://127.0.0.1:1/flags/"));
    qunsetenv("KESTRO_FLAG_URL");
}

QTEST_GUILESS_MAIN(tst_pages)
#include "tst_pages.moc"
