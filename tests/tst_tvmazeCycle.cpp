// SPDX-License-Identifier: GPL-3.0-or-later
// TVmaze's API as the guide, without a window: its JSON readers, and the
// update cycle against an API of our own on 127.0.0.1, its politeness and
// faults, the question which shows changed, and an older store.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>
#include <memory>
#include <optional>
#include <time.h>

#include "cycleFixture.h"
#include "guide/guideUpdater.h"
#include "guide/tvmazeSource.h"
#include "guideServer.h"
#include "schedule/scheduleRows.h"
#include "store/airTimes.h"
#include "store/markTable.h"
#include "store/showTable.h"
#include "store/storedForms.h"
#include "storeFixture.h"
#include "storeRefusal.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;
using namespace cycleFixture::tvmaze;

// Checks how TVmaze's JSON turns into shows and episodes, and what a whole update cycle then
// leaves in the store. The reader tests hand small bodies straight to tvmazePages. The cycle tests
// put answers on the local server, subscribe to shows, start recacheAll and wait for the updater
// to go idle; then they compare stored rows, the requests that reached the server and the
// updater's signals. Answers and subscriptions must be in place before recacheAll. The home,
// server and updater are made anew around each data row, and the static waits are set back with
// them, so no test sees another's store or timing.
Q_DECLARE_METATYPE(showStatus)

namespace {

// Both the lastCached a test subscription starts with and the proof that nothing was stored: a
// cycle that succeeds moves the value on, one that fails leaves it. It matches the column default
// in the table olderStoreOpens creates.
const QString neverCached = u"1900-01-01"_s;

} // namespace

// Qt Test runs the private slots as tests, pairs each with the slot of the same name ending in
// _data, and calls init and cleanup around every data row. A slot added here without a _data
// partner runs once.
class tst_tvmazeCycle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Readers
    void plainText_data();
    void plainText();
    void airstamp_data();
    void airstamp();
    void episodeNumbers_data();
    void episodeNumbers();
    void wrongShapesReadAsNothing_data();
    void wrongShapesReadAsNothing();
    void episodeFieldTypes_data();
    void episodeFieldTypes();

    // The cycle
    void existingNetworkKeepsUsersZone();
    void showWithoutNetworkKeepsOne_data();
    void showWithoutNetworkKeepsOne();
    void tooManyRequestsThenOk();
    void tooManyRequestsFiveTimesFails();
    void guideAsksToWait_data();
    void guideAsksToWait();
    void newSubscriptionCostsTwoRequests_data();
    void newSubscriptionCostsTwoRequests();
    void failureLeavesStoreAlone_data();
    void failureLeavesStoreAlone();
    void onlyChangedShowsAreFetched();
    void threeHundredStaleTenChanged();
    void refusedUnchangedMarkIsNotSaved_data();
    void refusedUnchangedMarkIsNotSaved();
    void storingLetsTheLockGoWhileAnotherProgramWrites_data();
    void storingLetsTheLockGoWhileAnotherProgramWrites();
    void olderStoreOpens();
    void posterAddressFollowsTheGuide();
    void offsetAppliesToLaterUpdates();
    void statusStoredAsGiven_data();
    void statusStoredAsGiven();
    void seasonSpansItsDatesInAnyOrder_data();
    void endedShowsOnlyWhenChanged_data();
    void endedShowsOnlyWhenChanged();
    void changedShowWithNothingToComeRereadsItsPage();
    void seasonSpansItsDatesInAnyOrder();
    void marksFollowTheGuidesIds();

private:
    // With key 0 the show's TVmaze id is still unknown and the cycle has to search by name first.
    // A key such as 101 goes straight to the show.
    int addSubscription(const QString &name, const QString &cached = neverCached, qint64 key = 0);
    // Unlike addSubscription, this leaves a show that was fetched before: it has its key and one
    // old episode, 01x01 "Kept" of 2011. Tests recognise an untouched show by that single row.
    int storedShow(const QString &name, qint64 key, const QString &cached);
    void exec(const QString &sql);
    QStringList rows(const QString &sql);
    QString lastCached(int subId);
    void serveAlpha();
    void waitIdle();
    void restartUpdater();

    // The updater's store lies inside this home, and the updater talks to the server below, so
    // both have to outlive it. Declared in this order, they would also be destroyed in the right
    // one, the updater first.
    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<guideServer> server;
    std::unique_ptr<guideUpdater> data;
};

void tst_tvmazeCycle::initTestCase()
{
    // The expected rows are Berlin clock times, so the zone cannot be left to the machine. The C
    // library reads TZ again only at tzset. Example: 20:00 in New York on 4 July 2011 is 00:00 UTC
    // on the 5th, and 02:00 that day in Berlin.
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void tst_tvmazeCycle::init()
{
    // The home comes first because the updater opens its store there, and the server is set up
    // before the updater that will ask it.
    home = std::make_unique<temporaryHome>();
    server = std::make_unique<guideServer>();
    server->useForTvmaze();
    // These waits are static and outlive a test, and several tests shorten them: retryWaitMs to
    // 50, maxWaitMs to 6000, spacingMs to 1. Without setting all three here, a later test would
    // run with an earlier one's timing.
    requestPacer::retryWaitMs = 2000;
    requestPacer::maxWaitMs = 5 * 60 * 1000;
    tvmazeSource::spacingMs = 500;
    restartUpdater();
}

void tst_tvmazeCycle::restartUpdater()
{
    // The old updater has to be gone before the next is made. Assignment alone would build the new
    // one first, and for a moment two would work on the same store.
    data.reset();
    data = std::make_unique<cycleFixture::ownedCycle>();
    // Yes, as the user would answer when asked to update everything.
    data->setQuestionHandler([](const QString &) { return true; });
}

void tst_tvmazeCycle::cleanup()
{
    // The reverse of init: the updater goes while its server and its store's directory still
    // exist.
    data.reset();
    server.reset();
    home.reset();
}

int tst_tvmazeCycle::addSubscription(const QString &name, const QString &cached, qint64 key)
{
    return cycleFixture::addSubscription(*data, name, cached, key);
}

int tst_tvmazeCycle::storedShow(const QString &name, qint64 key, const QString &cached)
{
    return cycleFixture::tvmaze::storedShow(*data, name, key, cached);
}

void tst_tvmazeCycle::exec(const QString &sql)
{
    cycleFixture::exec(*data, sql);
}

// Gives one string per row, its columns joined by '|'. A null column comes out as empty text, as
// in "Lost|2999-01-01T00:00:00|" for a show without a tvmaze_id, so a test that must tell null
// from empty uses coalesce in its SQL. It is handed dbLock, which is why the tests let go of their
// own lock before calling it.
QStringList tst_tvmazeCycle::rows(const QString &sql)
{
    return storeRows(data->dbLock, data->database(), sql);
}

QString tst_tvmazeCycle::lastCached(int subId)
{
    return cycleFixture::lastCached(*data, subId);
}

void tst_tvmazeCycle::serveAlpha()
{
    cycleFixture::tvmaze::serveAlpha(*server);
}

void tst_tvmazeCycle::waitIdle()
{
    cycleFixture::waitIdle(*data, idleTimeoutMs);
}

void tst_tvmazeCycle::plainText_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    // A paragraph's end followed by the next one's start gives a single line break, and the last
    // paragraph's end gives none.
    QTest::newRow("paragraphs") << u"<p>One <b>bold</b> line.</p><p>Two.</p>"_s << u"One bold line.\nTwo."_s;
    QTest::newRow("entities") << u"Tom &amp; Jerry&#39;s &quot;day&quot;&nbsp;&#x2014; out &hellip;"_s
                              << u"Tom & Jerry's \"day\" \u2014 out \u2026"_s;
    // One pass over the entities: "&amp;lt;" becomes "&lt;" and stays that way. A second pass
    // would make it "<".
    QTest::newRow("decoded once") << u"&amp;lt;b&amp;gt;"_s << u"&lt;b&gt;"_s;
    // Tags have to be taken out before entities are decoded. In the other order the decoded
    // "<script>" would count as a tag and vanish from the text.
    QTest::newRow("markup as text stays text") << u"&lt;script&gt;x&lt;/script&gt;"_s << u"<script>x</script>"_s;
    // Neither an entity the reader does not know nor a bare '&' is an error; both stay as they
    // were written.
    QTest::newRow("unknown entity kept") << u"a &bogus; b & c"_s << u"a &bogus; b & c"_s;
    // Line breaks and tabs in the source count as blanks and a run of them shrinks to one, whereas
    // <br/> gives a real line break. Blanks at both ends and beside the break are dropped.
    QTest::newRow("break and blanks") << u"  a<br/>b \n\t c  "_s << u"a\nb c"_s;
    // A '<' that is never closed takes the rest of the text with it, and the blank before it is
    // trimmed.
    QTest::newRow("tag cut short") << u"text <p class="_s << u"text"_s;
    QTest::newRow("empty") << QString() << QString();
}

void tst_tvmazeCycle::plainText()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(tvmazePages::plainText(html), text);
}

// Covers which of two sources sets an episode's time: airdate and airtime converted from the
// network's zone, or the airstamp's instant. The stamp wins where the zone in use is the guide's
// own or the guide tells none; a zone of the user's beats the stamp. The last column says whether
// the two were reported as differing.
void tst_tvmazeCycle::airstamp_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("sourceZone");
    QTest::addColumn<QString>("airdate");
    QTest::addColumn<QString>("airtime");
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<QString>("row"); // date|airFrom|airTo|converted
    QTest::addColumn<bool>("disagrees");

    const QString ny = u"America/New_York"_s;
    // 20:00 in New York's summer is 00:00 UTC the next day, which is the stamp, and 02:00 in
    // Berlin. With 60 minutes to run it ends at 03:00.
    QTest::newRow("agrees") << ny << ny << u"2011-07-04"_s << u"20:00"_s << u"2011-07-05T00:00:00+00:00"_s
                            << u"2011-07-05|02:00:00|03:00:00|true"_s << false;
    QTest::newRow("an hour later") << ny << ny << u"2011-07-04"_s << u"20:00"_s << u"2011-07-05T01:00:00+00:00"_s
                                   << u"2011-07-05|03:00:00|04:00:00|true"_s << true;
    // The stamp wins over the date as well as the time: 00:00 UTC on the 4th is 02:00 in Berlin on
    // the 4th, while the airdate and airtime would have given the 5th.
    QTest::newRow("a day earlier") << ny << ny << u"2011-07-04"_s << u"20:00"_s << u"2011-07-04T00:00:00+00:00"_s
                                   << u"2011-07-04|02:00:00|03:00:00|true"_s << true;
    // 20:00 at -04:00 is 00:00 UTC, so it is instants that are compared and not the stamps' text.
    QTest::newRow("stamp in another offset, same instant")
        << ny << ny << u"2011-07-04"_s << u"20:00"_s << u"2011-07-04T20:00:00-04:00"_s
        << u"2011-07-05|02:00:00|03:00:00|true"_s << false;
    // New York is already on summer time that evening and Berlin is not yet. 20:00 is 00:00 UTC
    // and 01:00 in Berlin, five hours on instead of the usual six.
    QTest::newRow("on the day clocks change")
        << ny << ny << u"2011-03-13"_s << u"20:00"_s << u"2011-03-14T00:00:00+00:00"_s
        << u"2011-03-14|01:00:00|02:00:00|true"_s << false;
    // In December 20:00 in New York is 01:00 UTC, or 02:00 in Berlin. The stamp is an hour short
    // of that; its 01:00 is stored and the difference reported.
    QTest::newRow("winter, stamp off by the summer hour")
        << ny << ny << u"2011-12-05"_s << u"20:00"_s << u"2011-12-06T00:00:00+00:00"_s
        << u"2011-12-06|01:00:00|02:00:00|true"_s << true;
    // With nothing to compare, the converted airdate and airtime are stored and no difference is
    // reported.
    QTest::newRow("no stamp") << ny << ny << u"2011-07-04"_s << u"20:00"_s << QString()
                              << u"2011-07-05|02:00:00|03:00:00|true"_s << false;
    // Without a zone from the guide the stamp still decides. It is checked against 20:00 converted
    // from the network's zone, and the hour between them is reported.
    QTest::newRow("zone the guide does not tell")
        << ny << QString() << u"2011-07-04"_s << u"20:00"_s << u"2011-07-05T01:00:00+00:00"_s
        << u"2011-07-05|03:00:00|04:00:00|true"_s << true;
    // The user chose Chicago for the network: our conversion there stands.
    QTest::newRow("user's zone") << u"America/Chicago"_s << ny << u"2011-07-04"_s << u"20:00"_s
                                 << u"2011-07-05T00:00:00+00:00"_s << u"2011-07-05|03:00:00|04:00:00|true"_s << false;
    // The stamp names noon, but without an airtime it is not used: the row keeps the airdate, has
    // no times and is not marked as converted.
    QTest::newRow("no air time") << ny << ny << u"2011-07-04"_s << QString() << u"2011-07-04T12:00:00+00:00"_s
                                 << u"2011-07-04|||false"_s << false;
}

void tst_tvmazeCycle::airstamp()
{
    QFETCH(QString, zone);
    QFETCH(QString, sourceZone);
    QFETCH(QString, airdate);
    QFETCH(QString, airtime);
    QFETCH(QString, stamp);
    QFETCH(QString, row);
    QFETCH(bool, disagrees);

    // The stamp goes in without quotes when it is empty, since a missing one must be JSON's null
    // and not the text "null".
    const QString json = uR"([{"season": 1, "number": 1, "name": "E", "airdate": "%1", "airtime": "%2", "airstamp": %3,
        "runtime": 60, "summary": null}])"_s.arg(
        airdate, airtime, stamp.isEmpty() ? u"null"_s : u"\""_s + stamp + u"\""_s);
    const timezoneConverter converter;
    // The 30 handed in beside 20:00 does not set the end: the JSON's own runtime of 60 does, which
    // is why rows run from 02:00 to 03:00.
    const guidePages::episodeRows read = tvmazePages::storedRows(
        tvmazePages::readEpisodes(json.toUtf8()), { QTime(20, 0), 30, zone, sourceZone }, converter, 2011);
    QVERIFY(read.valid);
    QCOMPARE(read.rows.size(), 1);
    const storedEpisode &e = read.rows.first();
    QCOMPARE(QStringList({ e.date, e.airFrom, e.airTo, storedForms::boolText(e.converted) }).join(u'|'), row);
    QCOMPARE(read.disagreements, disagrees ? QStringList { u"01x01"_s } : QStringList());
}

// A special has no number of its own, which the rows give as -1; its place among the specials is
// the third value. Ordinary episodes carry 0 there.
void tst_tvmazeCycle::episodeNumbers_data()
{
    QTest::addColumn<int>("season");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("special");
    QTest::addColumn<QString>("text");
    QTest::newRow("padded") << 1 << 5 << 0 << u"01x05"_s;
    QTest::newRow("two digits") << 12 << 23 << 0 << u"12x23"_s;
    // Two digits are the least, not the most: 100 is written out in full.
    QTest::newRow("hundred") << 2 << 100 << 0 << u"02x100"_s;
    QTest::newRow("special") << 3 << -1 << 2 << u"03xS02"_s;
    QTest::newRow("special, season 0") << 0 << -1 << 1 << u"00xS01"_s;
}

void tst_tvmazeCycle::episodeNumbers()
{
    QFETCH(int, season);
    QFETCH(int, number);
    QFETCH(int, special);
    QFETCH(QString, text);
    const QString no = tvmazePages::episodeNumber(season, number, special);
    QCOMPARE(no, text);
    // Season mode reads the season before the 'x'; a special stays in its season.
    QCOMPARE(no.section(u'x', 0, 0).toInt(), season);
    // A special sorts after the numbered episodes of its season, before the next one.
    if (number < 0) {
        // Plain text order does the sorting. "03x999" comes before "03xS02" because '9' is less
        // than 'S', and "03xS02" before "04x01" because the season is compared first. This relies
        // on seasons being padded to two digits.
        QVERIFY(tvmazePages::episodeNumber(season, 999, 0) < no);
        QVERIFY(no < tvmazePages::episodeNumber(season + 1, 1, 0));
    }
}

// Each body goes through every reader, and the three flags say which of them may accept it. A body
// can fit more than one reader: what tells them apart is the outer shape and, for a show, an id.
void tst_tvmazeCycle::wrongShapesReadAsNothing_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("isShow");
    QTest::addColumn<bool>("isList");
    QTest::addColumn<bool>("isMap");
    QTest::newRow("truncated") << fixture(u"show_alpha.json"_s).left(60) << false << false << false;
    // An episode with nothing but an id still makes a valid list, since absent fields are allowed.
    QTest::newRow("array for object") << QByteArray("[{\"id\": 1}]") << false << true << false;
    // Valid as a show because it has an id, and valid as a map of changes because it is an object.
    // The changes stay empty all the same: "id" is not taken for a show's key.
    QTest::newRow("object for array") << QByteArray("{\"id\": 1}") << true << false << true;
    QTest::newRow("show without id") << QByteArray("{\"name\": \"A\"}") << false << false << true;
    QTest::newRow("scalar") << QByteArray("42") << false << false << false;
    QTest::newRow("html") << QByteArray("<html><body>Not found</body></html>") << false << false << false;
    QTest::newRow("empty") << QByteArray() << false << false << false;
}

void tst_tvmazeCycle::wrongShapesReadAsNothing()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, isShow);
    QFETCH(bool, isList);
    QFETCH(bool, isMap);
    QCOMPARE(tvmazePages::readShow(body).valid, isShow);
    QCOMPARE(tvmazePages::readEpisodes(body).valid, isList);
    QHash<QString, qint64> changed;
    QCOMPARE(tvmazePages::readUpdates(body, changed), isMap);
    QVERIFY(changed.isEmpty());
    // Holds even for the body that is an array, as its item carries no show.
    QVERIFY(tvmazePages::readSearch(body).isEmpty());
    // Items of the wrong shape inside a list: the list is not read.
    QVERIFY(!tvmazePages::readEpisodes("[{\"season\": 1}, 7]").valid);
}

// The rule behind the rows: a field that is null or left out is read as unknown, while one of
// another type makes the answer something other than the list the reader knows. Converting quietly
// instead would store a name of 12345 or lose a season.
void tst_tvmazeCycle::episodeFieldTypes_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value"); // as JSON; empty leaves the field out
    QTest::addColumn<bool>("read");
    // What TVmaze really sends for what it does not know.
    QTest::newRow("as sent") << u"name"_s << u"\"Pilot\""_s << true;
    // The value is a JSON string without characters, quotes included, so the test sets the field.
    // Only a value without any text at all removes it.
    QTest::newRow("airtime empty") << u"airtime"_s << u"\"\""_s << true;
    QTest::newRow("airdate empty") << u"airdate"_s << u"\"\""_s << true;
    QTest::newRow("summary null") << u"summary"_s << u"null"_s << true;
    QTest::newRow("runtime null") << u"runtime"_s << u"null"_s << true;
    QTest::newRow("number null (a special)") << u"number"_s << u"null"_s << true;
    QTest::newRow("airstamp null") << u"airstamp"_s << u"null"_s << true;
    QTest::newRow("name left out") << u"name"_s << QString() << true;
    // Fields of another type: not the list we know.
    QTest::newRow("name a number") << u"name"_s << u"12345"_s << false;
    QTest::newRow("name true") << u"name"_s << u"true"_s << false;
    QTest::newRow("airdate a number") << u"airdate"_s << u"20110704"_s << false;
    QTest::newRow("season a string") << u"season"_s << u"\"1\""_s << false;
    QTest::newRow("number a string") << u"number"_s << u"\"1\""_s << false;
    QTest::newRow("airtime an object") << u"airtime"_s << u"{\"at\": \"20:00\"}"_s << false;
    QTest::newRow("airstamp a number") << u"airstamp"_s << u"1309824000"_s << false;
    QTest::newRow("runtime a string") << u"runtime"_s << u"\"60\""_s << false;
    QTest::newRow("summary an array") << u"summary"_s << u"[\"<p>A.</p>\"]"_s << false;
}

void tst_tvmazeCycle::episodeFieldTypes()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, read);
    QMap<QString, QString> fields { { u"id"_s, u"1"_s }, { u"name"_s, u"\"Pilot\""_s }, { u"season"_s, u"1"_s },
        { u"number"_s, u"1"_s }, { u"airdate"_s, u"\"2011-07-04\""_s }, { u"airtime"_s, u"\"20:00\""_s },
        { u"airstamp"_s, u"\"2011-07-05T00:00:00+00:00\""_s }, { u"runtime"_s, u"60"_s },
        { u"summary"_s, u"\"<p>The start.</p>\""_s } };
    const auto json = [](const QMap<QString, QString> &object) -> QString {
        QStringList members;
        for (auto it = object.cbegin(); it != object.cend(); ++it)
            members << u"\"%1\": %2"_s.arg(it.key(), it.value());
        return u"{"_s + members.join(u", "_s) + u"}"_s;
    };
    // Built before the field is changed, so the list starts with an episode that is always
    // readable and a failure can come only from the second.
    const QString good = json(fields);
    if (value.isEmpty())
        fields.remove(field);
    else
        fields[field] = value;
    // One odd episode among good ones spoils the whole list.
    const QByteArray body = (u"["_s + good + u", "_s + json(fields) + u"]"_s).toUtf8();
    const tvmazePages::apiEpisodes list = tvmazePages::readEpisodes(body);
    QCOMPARE(list.valid, read);
    // All or nothing: on a bad field even the good first episode is not handed on, so a caller
    // cannot store half a list.
    QCOMPARE(list.episodes.size(), read ? 2 : 0);
    if (read)
        QCOMPARE(list.episodes.at(0).name, u"Pilot"_s);
}

// A zone the user chose for a network survives the guide's answer, which is kept beside it in
// guide_zone. The stored times follow the user's zone: 20:00 in Chicago is 01:00 UTC and 03:00 in
// Berlin, an hour later than New York's 20:00.
void tst_tvmazeCycle::existingNetworkKeepsUsersZone()
{
    serveAlpha();
    exec(u"insert into subscription (name) values ('Other')"_s);
    exec(u"insert into network (name, country, timezone) values ('CBS', 'us', 'America/Chicago')"_s);
    // The ones are the row ids of the subscription and network just inserted, which holds because
    // the store is new and these are its first rows.
    exec(u"insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60)"_s);
    // Done before Alpha is added, since it has no condition: run afterwards, it would make Alpha
    // look fresh too and the cycle would have nothing to fetch.
    exec(u"update subscription set lastCached = '2999-01-01'"_s);
    const int alpha = addSubscription(u"Alpha"_s);

    data->recacheAll(false, true);
    waitIdle();
    QVERIFY(lastCached(alpha) != neverCached);
    QCOMPARE(rows(u"select name, country, timezone, guide_zone from network"_s),
        QStringList { u"CBS|us|America/Chicago|America/New_York"_s });
    // 20:00 in Chicago, whatever TVmaze's New York instants say.
    QCOMPARE(rows(episodeQuery(alpha)).first(),
        u"01x01|Pilot|The start.\nTom & Jerry's day out.|2011-07-05|03:00:00|04:00:00|3|true"_s);
    QCOMPARE(rows(episodeQuery(alpha)).at(1), u"01x02|Late Feed||2011-07-12|03:00:00|04:00:00|3|true"_s);
}

void tst_tvmazeCycle::showWithoutNetworkKeepsOne_data()
{
    QTest::addColumn<bool>("storedBefore");
    QTest::addColumn<QString>("network"); // name|country|zone of the show's network afterwards
    QTest::newRow("stored on CBS before") << true << u"CBS|us|America/New_York"_s;
    QTest::newRow("new") << false << u"(no network)||America/New_York"_s;
}

void tst_tvmazeCycle::showWithoutNetworkKeepsOne()
{
    QFETCH(bool, storedBefore);
    QFETCH(QString, network);
    serveAlpha();
    // Neither a network nor a web channel, on the show's page and in the
    // search answer that carries the show.
    const QByteArray bare = fixture(u"show_alpha_no_network.json"_s);
    server->json(alphaShow, bare);
    // The search answer wraps the same show, because a new subscription takes the show from there
    // and one stored before reads its page.
    server->json(alphaSearch, "[{\"score\": 0.9, \"show\": " + bare + "}]");
    const int alpha = storedBefore ? storedShow(u"Alpha"_s, 101, neverCached) : addSubscription(u"Alpha"_s);

    data->recacheAll(false, true);
    waitIdle();
    QVERIFY(lastCached(alpha) != neverCached);
    {
        // The block ends the lock before rows is called with the same mutex.
        QMutexLocker lock(&data->dbLock);
        localStore::sweepOrphans(data->database());
    }
    QCOMPARE(rows(u"select n.name, n.country, n.timezone from show, network as n where n.rowid = show.network_id "
                  "and show.subscription_id = %1"_s.arg(alpha)),
        QStringList { network });
    // The sweep left the show's network in place, and the update did not add a second one beside
    // it.
    QCOMPARE(rows(u"select count(*) from network"_s), QStringList { u"1"_s });
    // Listed in the All view and the Show filter.
    QCOMPARE(rows(episodeQuery(alpha)).size(), alphaRows.size());
    QMutexLocker lock(&data->dbLock);
    QCOMPARE(showTable::subscribedShows(data->database()), QStringList { u"Alpha"_s });
}

// A 429 is waited out, not counted as a failure: the first names its wait, the second does not,
// and the third answer is stored as usual.
void tst_tvmazeCycle::tooManyRequestsThenOk()
{
    serveAlpha();
    requestPacer::retryWaitMs = 300;
    guideServer::answer busy;
    busy.status = 429;
    guideServer::answer busyFor1s = busy;
    busyFor1s.retryAfter = "1";
    guideServer::answer ok;
    ok.body = fixture(u"episodes_alpha.json"_s);
    server->sequence(alphaEpisodes, { busyFor1s, busy, ok });
    const int alpha = addSubscription(u"Alpha"_s);

    data->recacheAll(false, true);
    waitIdle();
    QCOMPARE(server->hits(alphaEpisodes), 3);
    QCOMPARE(rows(episodeQuery(alpha)).size(), alphaRows.size());
    QVERIFY(lastCached(alpha) != neverCached);
    // Retry-After's second, then the first of the doubling waits.
    const qsizetype first = server->requests.indexOf(alphaEpisodes);
    // One second as asked, less 50 ms for the timers' inaccuracy.
    QVERIFY(server->arrivals.at(first + 1) - server->arrivals.at(first) >= 950);
    // 450 is more than the 300 ms retry wait set above. It is the 500 ms spacing between requests,
    // less the same 50 ms, that holds here.
    QVERIFY(server->arrivals.at(first + 2) - server->arrivals.at(first + 1) >= 450);
}

void tst_tvmazeCycle::tooManyRequestsFiveTimesFails()
{
    serveAlpha();
    // Kept small because the wait doubles from try to try.
    requestPacer::retryWaitMs = 50;
    guideServer::answer busy;
    busy.status = 429;
    server->set(alphaEpisodes, busy);
    const int alpha = addSubscription(u"Alpha"_s);
    QSignalSpy failed(data.get(), &guideUpdater::failureReported);

    data->recacheAll(false, true);
    waitIdle();
    // The limit counts every request, the first included.
    QCOMPARE(server->hits(alphaEpisodes), requestPacer::maxTries);
    QCOMPARE(rows(episodeQuery(alpha)), QStringList());
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().at(0).toInt(), alpha);
    // Left as it was, the show stays stale and a later cycle asks for it again.
    QCOMPARE(lastCached(alpha), neverCached);
}

void tst_tvmazeCycle::guideAsksToWait_data()
{
    // Retry-After of each 429 in turn, before the list comes; "+N": an
    // HTTP-date N seconds from now.
    QTest::addColumn<QByteArrayList>("retryAfters");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("reason");
    QTest::newRow("HTTP-date five seconds on") << QByteArrayList { "+5" } << true << QString();
    // 999999999 seconds divided by 86400 are 11574 whole days. That is beyond the limit of 6
    // seconds, so the show fails without waiting at all.
    QTest::newRow("a wait of years fails at once")
        << QByteArrayList { "999999999" } << false
        << u"the guide asked us to wait 11574 days, more than the 6 seconds we wait for a show"_s;
    // 315400000 / 86400 is about 3650.5 days, so the few seconds between making the date and
    // reading it cannot change the 3650 in the message.
    QTest::newRow("a date years on fails at once")
        << QByteArrayList { "+315400000" } << false
        << u"the guide asked us to wait 3650 days, more than the 6 seconds we wait for a show"_s;
    // The first 4 seconds fit into the 6 and are waited; the next 4 would make 8. The message
    // names the wait just asked for, not the sum.
    QTest::newRow("the waits of one show add up") << QByteArrayList { "4",
        "4" } << false << u"the guide asked us to wait 4 seconds, more than the 6 seconds we wait for a show"_s;
}

void tst_tvmazeCycle::guideAsksToWait()
{
    QFETCH(QByteArrayList, retryAfters);
    QFETCH(bool, stored);
    QFETCH(QString, reason);
    // init puts back the five minutes before the next row.
    requestPacer::maxWaitMs = 6000;
    serveAlpha();
    QList<guideServer::answer> answers;
    for (const QByteArray &retryAfter : retryAfters) {
        guideServer::answer busy;
        busy.status = 429;
        busy.retryAfter = retryAfter;
        // The date is made here and not in the data function, which runs before all the rows: by
        // the time this row came round, five seconds might have passed.
        if (retryAfter.startsWith('+')) {
            const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(retryAfter.mid(1).toLongLong());
            // An HTTP-date has English day and month names whatever the computer's language, hence
            // the C locale. It has no fractions of a second, so the wait read from it can come out
            // shorter than N.
            busy.retryAfter = QLocale::c().toString(when, u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s).toLatin1();
        }
        answers << busy;
    }
    guideServer::answer ok;
    ok.body = fixture(u"episodes_alpha.json"_s);
    server->sequence(alphaEpisodes, answers << ok);
    const int alpha = addSubscription(u"Alpha"_s);
    QSignalSpy failed(data.get(), &guideUpdater::failureReported);
    QSignalSpy waits(data.get(), &guideUpdater::waitRequested);

    data->recacheAll(false, true);
    waitIdle();
    QCOMPARE(lastCached(alpha) != neverCached, stored);
    QCOMPARE(failed.size(), stored ? 0 : 1);
    if (!stored) {
        QCOMPARE(failed.first().at(1).toString(), reason);
        QCOMPARE(server->hits(alphaEpisodes), retryAfters.size());
        // The last 429 is the one refused, so it is never announced as a wait: none for a single
        // answer, one for two.
        QCOMPARE(waits.size(), retryAfters.size() - 1);
        return;
    }
    // The date counted from the moment of the answer, whole seconds: made
    // before the cycle began, so somewhat less than five.
    QCOMPARE(waits.size(), 1);
    QCOMPARE(waits.first().at(0).toInt(), alpha);
    const qint64 waitMs = waits.first().at(1).toLongLong();
    QVERIFY2(waitMs >= 1000 && waitMs <= 5000 && waitMs % 1000 == 0, qPrintable(QString::number(waitMs)));
    const qsizetype first = server->requests.indexOf(alphaEpisodes);
    // A coarse timer may fire up to 5% early.
    QVERIFY(server->arrivals.at(first + 1) - server->arrivals.at(first) >= waitMs * 9 / 10);
}

void tst_tvmazeCycle::newSubscriptionCostsTwoRequests_data()
{
    QTest::addColumn<int>("names");
    QTest::addColumn<bool>("wholeShow");
    QTest::addColumn<int>("requestsEach");
    QTest::newRow("three names") << 3 << true << 2;
    QTest::newRow("an import of 300 names") << 300 << true << 2;
    // What decides is whether the search answer's show is complete. Without its schedule the page
    // is fetched too, which makes search, page and episodes.
    QTest::newRow("a search answer without the schedule: its page too") << 3 << false << 3;
}

// The search answer carries the whole show, so a name costs its search and
// its episode list.
void tst_tvmazeCycle::newSubscriptionCostsTwoRequests()
{
    QFETCH(int, names);
    QFETCH(bool, wholeShow);
    QFETCH(int, requestsEach);
    // At the usual 500 ms, the 600 requests of the import row would take five minutes.
    tvmazeSource::spacingMs = 1;
    QByteArray search = fixture(u"search_alpha.json"_s);
    if (!wholeShow)
        search.replace(R"("schedule": {"time": "20:00", "days": ["Monday"]},)", "");
    for (int k = 1; k <= names; ++k) {
        // Gives each name a show of its own by putting the new key where the fixtures say 101; the
        // first name gets 1001. The search body is copied before that, as replace changes it in
        // place.
        const QByteArray key = QByteArray::number(1000 + k);
        addSubscription(u"Show %1"_s.arg(k));
        server->json(u"/search/shows?q=Show %1"_s.arg(k), QByteArray(search).replace("101", key));
        // Served even where it should not be needed, so that an extra request would succeed and
        // show up in the count alone.
        server->json(u"/shows/%1"_s.arg(1000 + k), fixture(u"show_alpha.json"_s).replace("101", key));
        server->json(u"/shows/%1/episodes?specials=1"_s.arg(1000 + k), fixture(u"episodes_alpha.json"_s));
    }
    QSignalSpy failed(data.get(), &guideUpdater::failureReported);

    data->recacheAll(false, true);
    waitIdle();
    QCOMPARE(failed.size(), 0);
    QCOMPARE(server->requests.size(), requestsEach * names);
    QCOMPARE(
        rows(u"select count(*) from subscription where lastCached > '1900-01-01'"_s).value(0), QString::number(names));
    // All shows have the same air time and runtime, so grouping leaves one row whose count must be
    // the number of names.
    QCOMPARE(rows(u"select airtime, runtime, count(*) from show group by 1, 2"_s),
        QStringList { u"20:00|60|%1"_s.arg(names) });
}

// Faults of the connection and faults of the content side by side. Status 200 with a body that
// cannot be read must do as little to the store as a 500.
void tst_tvmazeCycle::failureLeavesStoreAlone_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("location");

    QTest::newRow("500 for the show") << alphaShow << 500 << QByteArray("{}") << QByteArray();
    QTest::newRow("500 for the episodes") << alphaEpisodes << 500 << QByteArray("[]") << QByteArray();
    // The address it points to is served, see below, so zero hits there prove the redirect was not
    // followed and not merely that it failed.
    QTest::newRow("redirect") << alphaShow << 301 << QByteArray() << QByteArray("/shows/101?moved");
    QTest::newRow("truncated episodes") << alphaEpisodes << 200 << fixture(u"episodes_alpha.json"_s).left(300)
                                        << QByteArray();
    QTest::newRow("array for the show") << alphaShow << 200 << QByteArray("[]") << QByteArray();
    QTest::newRow("object for the episodes") << alphaEpisodes << 200 << QByteArray("{\"id\": 1}") << QByteArray();
    QTest::newRow("an episode's name a number")
        << alphaEpisodes << 200 << fixture(u"episodes_alpha.json"_s).replace("\"Pilot\"", "12345") << QByteArray();
    QTest::newRow("an airdate a number") << alphaEpisodes << 200
                                         << fixture(u"episodes_alpha.json"_s).replace("\"2011-07-11\"", "20110711")
                                         << QByteArray();
}

void tst_tvmazeCycle::failureLeavesStoreAlone()
{
    QFETCH(QString, target);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, location);
    serveAlpha();
    server->json(u"/shows/101?moved"_s, fixture(u"show_alpha.json"_s));
    guideServer::answer bad;
    bad.status = status;
    bad.body = body;
    bad.location = location;
    // Replaces the answer serveAlpha gave for this address and leaves the others good, so that the
    // one fault is all that can fail the show.
    server->set(target, bad);
    // Moved to another zone by the user, so both show and episodes are asked for.
    const int alpha = storedShow(u"Alpha"_s, 101, neverCached);
    const QStringList before = rows(episodeQuery(alpha));
    QSignalSpy failed(data.get(), &guideUpdater::failureReported);

    data->recacheAll(false, true);
    waitIdle();
    QCOMPARE(failed.size(), 1);
    // The progress dialog lists the show with this reason.
    if (target == alphaEpisodes && status == 200)
        QCOMPARE(failed.first().at(1).toString(), u"its episode list could not be read"_s);
    QCOMPARE(rows(episodeQuery(alpha)), before);
    QCOMPARE(lastCached(alpha), neverCached);
    QCOMPARE(server->hits(u"/shows/101?moved"_s), 0);
    // The key is known, so a failure does not send the cycle back to searching by name.
    QCOMPARE(server->hits(alphaSearch), 0);
}

// The guide's list of changes is compared with the time each show was stored, so one request can
// spare those for the unchanged shows.
void tst_tvmazeCycle::onlyChangedShowsAreFetched()
{
    // Stored six days ago: stale, and "week" reaches back that far.
    const QDateTime stored = QDateTime::currentDateTimeUtc().addDays(-6);
    const QString cached = storedForms::cachedText(stored);
    const int one = storedShow(u"One"_s, 1, cached);
    const int two = storedShow(u"Two"_s, 2, cached);
    const int three = storedShow(u"Three"_s, 3, cached);
    // With an episode still to come the show's page is not read again, which leaves one request
    // for it. changedShowWithNothingToComeRereadsItsPage covers the other case.
    episodeToCome(*data, one);
    const qint64 since = stored.toSecsSinceEpoch();
    // One changed an hour after it was stored and is fetched. Two changed an hour before, so the
    // store already has it. Three is not listed, and 99 is listed but not subscribed to.
    server->json(u"/updates/shows?since=week"_s,
        u"{\"1\": %1, \"2\": %2, \"99\": %1}"_s.arg(since + 3600).arg(since - 3600).toUtf8());
    server->json(u"/shows/1/episodes?specials=1"_s, fixture(u"episodes_alpha.json"_s));

    data->recacheAll(false, true);
    waitIdle();
    QCOMPARE(server->requests, (QStringList { u"/updates/shows?since=week"_s, u"/shows/1/episodes?specials=1"_s }));
    QCOMPARE(rows(episodeQuery(one)), alphaRows);
    // The unchanged shows move on too, though nothing was fetched for them. Otherwise they would
    // be stale again at once.
    for (int sub : { one, two, three })
        QVERIFY(lastCached(sub) > cached);
    QCOMPARE(rows(episodeQuery(two)).first(), u"01x01|Kept|Old.|2011-01-01|02:00:00|03:00:00|3|true"_s);
}

void tst_tvmazeCycle::threeHundredStaleTenChanged()
{
    tvmazeSource::spacingMs = 20;
    const QDateTime stored = QDateTime::currentDateTimeUtc().addDays(-6);
    const QString cached = storedForms::cachedText(stored);
    QStringList changed;
    for (int k = 1; k <= 300; ++k) {
        const int sub = storedShow(u"Show %1"_s.arg(k), k, cached);
        // True for 30, 60 and so on up to 300, which makes ten shows.
        if (k % 30 == 0) {
            episodeToCome(*data, sub);
            changed << u"\"%1\": %2"_s.arg(k).arg(stored.toSecsSinceEpoch() + 60);
            server->json(u"/shows/%1/episodes?specials=1"_s.arg(k), fixture(u"episodes_alpha.json"_s));
        }
    }
    server->json(u"/updates/shows?since=week"_s, (u"{"_s + changed.join(u", "_s) + u"}"_s).toUtf8());

    data->recacheAll(false, true);
    waitIdle();
    // One question which shows changed, then one request per changed show.
    QCOMPARE(server->requests.size(), 11);
    QCOMPARE(rows(u"select count(*) from subscription where lastCached > '%1'"_s.arg(cached)).value(0), u"300"_s);
}

void tst_tvmazeCycle::refusedUnchangedMarkIsNotSaved_data()
{
    refusalRows();
}

void tst_tvmazeCycle::refusedUnchangedMarkIsNotSaved()
{
    QFETCH(refusal, how);
    const QDateTime stored = QDateTime::currentDateTimeUtc().addDays(-6);
    const QString cached = storedForms::cachedText(stored);
    const int one = storedShow(u"One"_s, 1, cached);
    // Unchanged since it was stored: only its lastCached would move on.
    server->json(u"/updates/shows?since=week"_s, u"{\"1\": %1}"_s.arg(stored.toSecsSinceEpoch() - 3600).toUtf8());
    QSignalSpy failed(data.get(), &guideUpdater::failureReported);
    QSignalSpy reported(data.get(), &guideUpdater::statusReported);
    {
        // The block bounds how long the store refuses writes: it ends before waitIdle, and
        // lastCached is read afterwards from a store that works again.
        refusingStore refusing(how, data->dbLock, data->database(), std::chrono::seconds(4));
        data->recacheAll(false, true);
        QTRY_COMPARE(failed.count(), 1);
        // Refused while the other program still holds its lock: the cycle, on
        // the GUI thread here, did not wait for it.
        QVERIFY(refusing.refusing());
    }
    waitIdle();
    QCOMPARE(failed.first().value(0).toInt(), one);
    QVERIFY2(failed.first().value(1).toString().startsWith(u"could not be saved: "_s),
        qPrintable(failed.first().value(1).toString()));
    // A show whose new mark could not be written must not be reported as up to date as well.
    QCOMPARE(reported.count(), 0);
    QCOMPARE(lastCached(one), cached);
}

// Each row aims at a different write in the cycle. With key 0 the first write is the key the
// search found; with key 101 it is the show itself; and taking the file only once the episode list
// is asked for leaves the episodes as the write that has to wait.
void tst_tvmazeCycle::storingLetsTheLockGoWhileAnotherProgramWrites_data()
{
    QTest::addColumn<qint64>("key");
    // The request after whose arrival the other program takes the file;
    // empty: before the cycle starts.
    QTest::addColumn<QString>("takenAt");
    QTest::newRow("remembering the show's key") << qint64(0) << QString();
    QTest::newRow("recording the show") << qint64(101) << QString();
    QTest::newRow("storing the episodes") << qint64(101) << alphaEpisodes;
}

void tst_tvmazeCycle::storingLetsTheLockGoWhileAnotherProgramWrites()
{
    QFETCH(qint64, key);
    QFETCH(QString, takenAt);
    serveAlpha();
    const int alpha = addSubscription(u"Alpha"_s, neverCached, key);
    // Optional because the other program starts at one of two moments, and because reset can end
    // it before the test does.
    std::optional<otherProgram> other;
    if (takenAt.isEmpty()) {
        other.emplace(std::chrono::minutes(1));
    } else {
        // Held back a moment, so the file is taken before the answer is read.
        guideServer::answer late;
        late.body = fixture(u"episodes_alpha.json"_s);
        // Long enough for the test to see the request arrive and take the file while the answer is
        // still on its way.
        late.delayMs = 100;
        server->set(takenAt, late);
    }
    QSignalSpy failed(data.get(), &guideUpdater::failureReported);
    QSignalSpy reported(data.get(), &guideUpdater::statusReported);
    data->recacheAll(false, true);
    if (!takenAt.isEmpty()) {
        QTRY_COMPARE(server->hits(takenAt), 1);
        other.emplace(std::chrono::minutes(1));
    }
    QVERIFY(other->holding());
    // The watch ends when the show has either failed or been reported, whichever signal comes
    // first.
    lockStaysFree(data->dbLock, *other, [&] { return !failed.isEmpty() || !reported.isEmpty(); });
    // Gives the file back, so that the waiting write can go through. Left in place, the other
    // program could hold it for up to a minute and the cycle could not finish.
    other.reset();
    waitIdle();
    // A failed check inside a helper only returns from that helper, so the test has to look for
    // itself and stop.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(failed.size(), 0);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(rows(u"select tvmaze_id from subscription where rowid = %1"_s.arg(alpha)), QStringList { u"101"_s });
    QCOMPARE(rows(episodeQuery(alpha)), alphaRows);
}

void tst_tvmazeCycle::posterAddressFollowsTheGuide()
{
    serveAlpha();
    const int alpha = addSubscription(u"Alpha"_s);
    const QByteArray plain = fixture(u"show_alpha.json"_s);
    // Each update gives the show as the guide has it then: a poster, another, none.
    const QList<QByteArray> images {
        R"("image": {"medium": "https://static.tvmaze.com/m/1.jpg", "original": "o/1.jpg"})",
        R"("image": {"medium": "https://static.tvmaze.com/m/2.jpg", "original": "o/2.jpg"})", R"("image": null)"
    };
    // The last entry is empty: an image of null clears the address stored before, it does not
    // leave the old one standing.
    const QStringList stored { u"https://static.tvmaze.com/m/1.jpg"_s, u"https://static.tvmaze.com/m/2.jpg"_s, u""_s };
    for (qsizetype i = 0; i < images.size(); ++i) {
        QByteArray show = plain;
        show.replace(
            QByteArray("\"webChannel\": null"), QByteArray(QByteArray("\"webChannel\": null, ") + images.at(i)));
        server->json(alphaShow, show);
        // The first round takes the show from the search; later rounds know its key and read the
        // page. Both therefore have to carry the same image.
        server->json(alphaSearch, "[{\"score\": 0.9, \"show\": " + show + "}]");
        // The round before has just made the show fresh, so it is set back to stale for this one.
        exec(u"update subscription set lastCached = '1900-01-01'"_s);
        data->recacheAll(false, true);
        waitIdle();
        QVERIFY(lastCached(alpha) != neverCached);
        QCOMPARE(rows(u"select image from show where subscription_id = %1"_s.arg(alpha)), QStringList { stored.at(i) });
        QMutexLocker lock(&data->dbLock);
        QCOMPARE(showTable::showImage(data->database(), u"Alpha"_s), stored.at(i));
    }
}

void tst_tvmazeCycle::olderStoreOpens()
{
    // A store made before the guide could be chosen: no column, no setting.
    data.reset();
    // The old HOME goes first: it puts back the HOME it found.
    home.reset();
    home = std::make_unique<temporaryHome>();
    // SQLite creates a missing database file but not its directory.
    QDir().mkpath(home->path() + u"/.kestro"_s);
    {
        // The connection and its query live in this block so that both are gone when
        // removeDatabase is called below. Qt requires that no copy is still in use then.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"old"_s);
        db.setDatabaseName(home->path() + u"/.kestro/kestro.db"_s);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(u"CREATE TABLE subscription (name TEXT PRIMARY KEY NOT NULL, lastCached DATETIME DEFAULT "
                       "'1900-01-01' NOT NULL)"_s));
        QVERIFY(q.exec(u"CREATE TABLE settings (name PRIMARY KEY NOT NULL, value)"_s));
        QVERIFY(q.exec(u"insert into subscription values ('Lost', '2999-01-01T00:00:00')"_s));
        db.close();
    }
    QSqlDatabase::removeDatabase(u"old"_s);
    restartUpdater();
    QCOMPARE(data->sourceName(), u"tvmaze"_s);
    QCOMPARE(rows(u"select value from settings where name = 'guide_source'"_s), QStringList { u"tvmaze"_s });
    // The old row survives with its date, and the added column is null for it, shown as nothing
    // after the last '|'.
    QCOMPARE(rows(u"select name, lastCached, tvmaze_id from subscription"_s),
        QStringList { u"Lost|2999-01-01T00:00:00|"_s });
    // What an older program writes still goes in.
    exec(u"insert into subscription (name) values ('Fringe')"_s);
    // Opened again: the column is not added twice.
    restartUpdater();
    QCOMPARE(rows(u"select count(*) from pragma_table_info('subscription') where name = 'tvmaze_id'"_s),
        QStringList { u"1"_s });
}

// An offset moves the times shown, not the instant the guide gave, so it can be changed or taken
// back without fetching again.
void tst_tvmazeCycle::offsetAppliesToLaterUpdates()
{
    serveAlpha();
    const int alpha = addSubscription(u"Alpha"_s);
    exec(u"update subscription set air_offset = -150"_s);
    data->recacheAll(false, true);
    waitIdle();

    // Two and a half hours earlier on the clock, past midnight; the row
    // without a time stays as the guide gives it.
    QCOMPARE(rows(episodeQuery(alpha)),
        QStringList({ u"01x01|Pilot|The start.\nTom & Jerry's day out.|2011-07-04|23:30:00|00:30:00|3|true"_s,
            u"01x02|Late Feed||2011-07-12|00:30:00|01:30:00|3|true"_s,
            u"01xS01|Holiday Special||2011-07-16|00:30:00|02:00:00|3|true"_s,
            u"01x03|Undated|Soon.|2011-08-01|23:30:00|00:30:00|0|true"_s, u"01x04|Web Extra||2011-08-01|||3|false"_s,
            u"10x12|Finale|End.|2011-08-08|23:30:00|00:30:00|3|true"_s }));
    // The instant is kept without the offset: 00:00 UTC on 5 July is 02:00 in Berlin, and 150
    // minutes less give the 23:30 on the 4th seen above.
    QCOMPARE(rows(u"select air_utc from episode order by rowid limit 1"_s),
        QStringList { QString::number(QDateTime(QDate(2011, 7, 5), QTime(0, 0), Qt::UTC).toSecsSinceEpoch()) });
    // That one is 01x04, which has a date but no air time and so no instant to move.
    QCOMPARE(rows(u"select count(*) from episode where air_utc is null"_s), QStringList { u"1"_s });

    // The instants kept give the guide's own times back.
    {
        QMutexLocker lock(&data->dbLock);
        QVERIFY(airTimes::setShowOffset(data->database(), u"Alpha"_s, 0, QDateTime::currentDateTime()));
    }
    QCOMPARE(rows(episodeQuery(alpha)), alphaRows);
}

void tst_tvmazeCycle::statusStoredAsGiven_data()
{
    QTest::addColumn<QByteArray>("status"); // in the search answer; empty: none given
    QTest::addColumn<QString>("stored");
    // A type of our own can be a column here because of the metatype declaration at the top.
    QTest::addColumn<showStatus>("kind");
    QTest::newRow("running") << QByteArray("Running") << u"Running"_s << showStatus::running;
    QTest::newRow("ended") << QByteArray("Ended") << u"Ended"_s << showStatus::ended;
    QTest::newRow("to be determined") << QByteArray("To Be Determined") << u"To Be Determined"_s << showStatus::other;
    QTest::newRow("a word we do not know") << QByteArray("On Ice") << u"On Ice"_s << showStatus::other;
    // No status at all is stored as null and not as empty text. It counts as other, like a word
    // that is not known.
    QTest::newRow("none given") << QByteArray() << u"(null)"_s << showStatus::other;
}

// As the search answer gives it, and again as the show's page gives it at
// the next update of everything.
void tst_tvmazeCycle::statusStoredAsGiven()
{
    QFETCH(QByteArray, status);
    QFETCH(QString, stored);
    QFETCH(showStatus, kind);
    serveAlpha();
    QByteArray search = fixture(u"search_alpha.json"_s);
    // For an empty status the whole member is cut out, comma included, so that the JSON stays
    // valid.
    search.replace(R"("status": "Running",)", status.isEmpty() ? QByteArray() : R"("status": ")" + status + R"(",)");
    server->json(alphaSearch, search);
    const int alpha = addSubscription(u"Alpha"_s);
    const QString statusQuery = u"select coalesce(status, '(null)') from show where subscription_id = %1"_s.arg(alpha);

    data->recacheAll(false, true);
    waitIdle();
    QCOMPARE(rows(statusQuery), QStringList { stored });
    {
        QMutexLocker lock(&data->dbLock);
        const QVector<showTable::subscriptionStatus> listed = showTable::subscriptionStatuses(data->database());
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().name, u"Alpha"_s);
        QCOMPARE(listed.first().status.isNull(), status.isEmpty());
        QCOMPARE(listed.first().kind, kind);
    }

    // The show ended since: its page says so, and so does the store.
    server->json(alphaShow, fixture(u"show_alpha.json"_s).replace(R"("status": "Running")", R"("status": "Ended")"));
    // Alpha was stored a moment ago and is not stale. It is updated again because the question
    // handler set in restartUpdater answers yes to updating everything.
    data->recacheAll(false, true);
    waitIdle();
    // One hit over both cycles: the first took the show from the search answer and needed no page.
    QCOMPARE(server->hits(alphaShow), 1);
    QCOMPARE(rows(statusQuery), QStringList { u"Ended"_s });
}

void tst_tvmazeCycle::seasonSpansItsDatesInAnyOrder_data()
{
    QTest::addColumn<double>("offset");
    QTest::addColumn<int>("season");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("episodes");
    // Listed first, the season's special airs a week after its finale.
    QTest::newRow("the latest, its special listed first") << 0.0 << 8 << QDate(2019, 4, 15) << QDate(2019, 5, 27) << 7;
    // A season with a single episode begins and ends on the same day. 21:00 in New York on 27
    // August is 03:00 in Berlin on the 28th.
    QTest::newRow("the one before") << -1.0 << 7 << QDate(2017, 8, 28) << QDate(2017, 8, 28) << 1;
}

// Cut from TVmaze's list of a show whose post-finale special it lists
// before the season's first episode; 21:00 in New York, seen from Berlin.
void tst_tvmazeCycle::seasonSpansItsDatesInAnyOrder()
{
    QFETCH(double, offset);
    QFETCH(int, season);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, episodes);
    serveAlpha();
    server->json(alphaEpisodes, fixture(u"episodes_thrones.json"_s));
    addSubscription(u"Alpha"_s);
    data->recacheAll(false, true);
    waitIdle();

    scheduleQuery query;
    query.mode = scheduleQuery::seasonMode;
    query.show = u"Alpha"_s;
    query.seasonOffset = offset;
    // A fixed moment after the last date in the fixture, so that the latest season does not depend
    // on the day the test runs.
    query.now = QDateTime(QDate(2019, 6, 1), QTime(12, 0));
    const scheduleResult result = scheduleRows::read(query, data->database(), data->dbLock);
    QCOMPARE(result.currentSeason, season);
    QCOMPARE(result.from, from);
    QCOMPARE(result.to, to);
    QCOMPARE(result.rows.size(), episodes);
}

void tst_tvmazeCycle::endedShowsOnlyWhenChanged_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<int>("runningAge"); // days since each show was stored
    QTest::addColumn<int>("endedAge");
    QTest::addColumn<QString>("changed"); // the answer which shows changed; "fails": status 500
    QTest::addColumn<QStringList>("requests");
    const QString week = u"/updates/shows?since=week"_s;
    const QString running = u"/shows/1/episodes?specials=1"_s;
    const QString ended = u"/shows/2/episodes?specials=1"_s;
    // Both shows are stale, but the answer lists only the running one, so the ended show costs no
    // request.
    QTest::newRow("automatic, ended unchanged") << true << 6 << 6 << u"1"_s << QStringList { week, running };
    // Listed with nothing to come: its page and status first.
    QTest::newRow("automatic, ended changed")
        << true << 6 << 6 << u"1,2"_s << QStringList { week, running, u"/shows/2"_s, ended };
    // Beyond what the answer covers the running show is fetched by age; the ended one is not.
    QTest::newRow("automatic, both beyond a month") << true << 40 << 40 << QString() << QStringList { running };
    // The question is asked for the ended show's sake alone. The answer does not list it, and that
    // settles the matter without a fetch.
    QTest::newRow("automatic, only the ended one stale, long ago")
        << true << 0 << 40 << QString() << QStringList { u"/updates/shows?since=month"_s };
    // Without an answer the running show is fetched by age as if it had changed, and the ended one
    // is left alone.
    QTest::newRow("automatic, the question fails") << true << 6 << 6 << u"fails"_s << QStringList { week, running };
    QTest::newRow("Update Now, both beyond a month")
        << false << 40 << 40 << QString() << QStringList { running, ended };
}

// An automatic cycle asks for an ended show only when TVmaze lists it as
// changed; Update Now asks for it by age as for every other.
void tst_tvmazeCycle::endedShowsOnlyWhenChanged()
{
    QFETCH(bool, automatic);
    QFETCH(int, runningAge);
    QFETCH(int, endedAge);
    QFETCH(QString, changed);
    QFETCH(QStringList, requests);
    tvmazeSource::spacingMs = 1;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString runningCached = storedForms::cachedText(now.addDays(-runningAge));
    const QString endedCached = storedForms::cachedText(now.addDays(-endedAge));
    // Stored first, so its subscription id is the 1 the status update below relies on. The episode
    // to come keeps its page from being read.
    episodeToCome(*data, storedShow(u"Running"_s, 1, runningCached));
    const int over = storedShow(u"Over"_s, 2, endedCached);
    exec(u"update show set status = 'Running' where subscription_id = 1"_s);
    exec(u"update show set status = 'Ended' where subscription_id = %1"_s.arg(over));
    QStringList listed;
    for (const QString &key : changed.split(u',', Qt::SkipEmptyParts))
        listed << u"\"%1\": %2"_s.arg(key).arg(now.toSecsSinceEpoch() - 60);
    // Both periods are served alike, so it is the expected requests that pin which one is asked
    // for.
    for (const QString &period : { u"week"_s, u"month"_s }) {
        guideServer::answer answer;
        answer.status = changed == u"fails"_s ? 500 : 200;
        answer.body = (u"{"_s + listed.join(u", "_s) + u"}"_s).toUtf8();
        server->set(u"/updates/shows?since="_s + period, answer);
    }
    server->json(u"/shows/1/episodes?specials=1"_s, fixture(u"episodes_alpha.json"_s));
    server->json(u"/shows/2/episodes?specials=1"_s, fixture(u"episodes_alpha.json"_s));
    server->json(
        u"/shows/2"_s, fixture(u"show_alpha.json"_s).replace(R"("status": "Running")", R"("status": "Ended")"));
    QSignalSpy failed(data.get(), &guideUpdater::failureReported);

    data->recacheAll(automatic, true);
    waitIdle();
    // Requests a millisecond apart on connections of their own may arrive in
    // either order; what is pinned is which are sent, the changed-shows
    // question first, and an ended show's page before its episodes.
    QStringList sent = server->requests;
    QStringList expected = requests;
    if (expected.value(0).startsWith(u"/updates/shows"_s))
        QCOMPARE(sent.value(0), expected.value(0));
    if (expected.contains(u"/shows/2"_s))
        QVERIFY(sent.indexOf(u"/shows/2"_s) < sent.indexOf(u"/shows/2/episodes?specials=1"_s));
    sent.sort();
    expected.sort();
    QCOMPARE(sent, expected);
    // The failed question is not held against any show, as the row with status 500 comes through
    // here as well.
    QCOMPARE(failed.count(), 0);
    // Settled either way: not stale at the next tick.
    QVERIFY(lastCached(over) > endedCached);
    // Fetched, the show has Alpha's rows; otherwise it still has the one old episode storedShow
    // gave it.
    const bool fetched = requests.contains(u"/shows/2/episodes?specials=1"_s);
    QCOMPARE(rows(episodeQuery(over)).size(), fetched ? alphaRows.size() : 1);
    QCOMPARE(rows(u"select status from show where subscription_id = %1"_s.arg(over)), QStringList { u"Ended"_s });
}

// A show listed as changed whose stored episodes have all aired may have
// ended: its page is read again, and the status with it.
void tst_tvmazeCycle::changedShowWithNothingToComeRereadsItsPage()
{
    const QDateTime stored = QDateTime::currentDateTimeUtc().addDays(-6);
    // Its one stored episode is from 2011 and no later one is added, so the show has nothing to
    // come.
    const int one = storedShow(u"One"_s, 1, storedForms::cachedText(stored));
    exec(u"update show set status = 'Running'"_s);
    server->json(u"/updates/shows?since=week"_s, u"{\"1\": %1}"_s.arg(stored.toSecsSinceEpoch() + 60).toUtf8());
    server->json(
        u"/shows/1"_s, fixture(u"show_alpha.json"_s).replace(R"("status": "Running")", R"("status": "Ended")"));
    server->json(u"/shows/1/episodes?specials=1"_s, fixture(u"episodes_alpha.json"_s));

    data->recacheAll(true, true);
    waitIdle();
    // The page has to come before the episodes, and the search is not needed, since the key is
    // known.
    QCOMPARE(server->requests,
        (QStringList { u"/updates/shows?since=week"_s, u"/shows/1"_s, u"/shows/1/episodes?specials=1"_s }));
    QCOMPARE(rows(u"select status from show where subscription_id = %1"_s.arg(one)), QStringList { u"Ended"_s });
    QCOMPARE(rows(episodeQuery(one)), alphaRows);
}

// Marks follow TVmaze's episode ids through an answer that renumbers,
// reorders and leaves one out, through an offset and a move of the
// computer's zone, and apply again when the episode is back.
void tst_tvmazeCycle::marksFollowTheGuidesIds()
{
    serveAlpha();
    const int alpha = addSubscription(u"Alpha"_s);
    // The show is fresh after each cycle, so it is made stale before the next. The check at the
    // end proves that the answer was really stored, and that the marks are not read from old rows.
    const auto refetch = [&] {
        cycleFixture::setLastCached(*data, alpha, neverCached);
        data->recacheAll(false, true);
        waitIdle();
        QVERIFY(lastCached(alpha) != neverCached);
    };
    data->recacheAll(false, true);
    waitIdle();
    QCOMPARE(rows(u"select group_concat(guide_id) from (select guide_id from episode order by rowid)"_s),
        QStringList { u"1,2,3,4,5,6"_s });
    {
        QMutexLocker lock(&data->dbLock);
        // Each mark names its episode by guide id and by number: 2 is 01x02, 5 is 01x04 and 6 is
        // 10x12. The lists below show that the id is what counts.
        QVERIFY(!markTable::setWatched(data->database(),
            { { u"Alpha"_s, 0, 2, u"01x02"_s }, { u"Alpha"_s, 0, 5, u"01x04"_s }, { u"Alpha"_s, 0, 6, u"10x12"_s } },
            true, QDateTime::currentDateTimeUtc()));
    }
    const QString marked = u"select no || '|' || guide_id from episode where watched = 'true' order by guide_id"_s;

    QJsonArray changed;
    for (const QJsonValue &entry : QJsonDocument::fromJson(fixture(u"episodes_alpha.json"_s)).array()) {
        QJsonObject episode = entry.toObject();
        // Episode 5 is left out of the new list although it is marked, so its mark has no episode
        // to apply to.
        if (episode.value(u"id"_s).toInt() == 5)
            continue;
        // Episode 2 keeps its id and gets number 5, which turns 01x02 into 01x05.
        if (episode.value(u"id"_s).toInt() == 2)
            episode.insert(u"number"_s, 5);
        // Prepending turns the order round, so a mark tied to an episode's place in the list would
        // end up on the wrong one.
        changed.prepend(episode);
    }
    server->json(alphaEpisodes, QJsonDocument(changed).toJson());
    refetch();
    QCOMPARE(rows(u"select no from episode order by rowid"_s).first(), u"10x12"_s);
    QCOMPARE(rows(marked), QStringList({ u"01x05|2"_s, u"10x12|6"_s }));
    // The mark of the absent episode stays with its last known number, while that of episode 2 has
    // taken on the new one.
    QCOMPARE(rows(u"select guide_id || '|' || no from mark order by guide_id"_s),
        QStringList({ u"2|01x05"_s, u"5|01x04"_s, u"6|10x12"_s }));

    const QString times = u"select date || ' ' || airFrom from episode order by rowid"_s;
    const QStringList timesBefore = rows(times);
    {
        QMutexLocker lock(&data->dbLock);
        QVERIFY(airTimes::setShowOffset(data->database(), u"Alpha"_s, 90, QDateTime::currentDateTime()));
    }
    const std::atomic<bool> stop { false };
    QCOMPARE(airTimes::followZone(data->dbLock, data->database(), "America/New_York", stop).zone,
        QByteArray("America/New_York"));
    // Guards the check after it: unless the times really moved, unchanged marks would prove
    // nothing. The pilot goes from 02:00 in Berlin to 21:30 in New York on the day before, 90
    // minutes after its 20:00.
    QVERIFY(rows(times) != timesBefore);
    QCOMPARE(rows(marked), QStringList({ u"01x05|2"_s, u"10x12|6"_s }));

    serveAlpha();
    refetch();
    // Episode 5 is watched again without being marked anew, and episode 2 is back under its old
    // number.
    QCOMPARE(rows(marked), QStringList({ u"01x02|2"_s, u"01x04|5"_s, u"10x12|6"_s }));
}

// A core application is enough: there are no widgets, but the timers, signals and sockets need its
// event loop.
QTEST_GUILESS_MAIN(tst_tvmazeCycle)
#include "tst_tvmazeCycle.moc"
