// SPDX-License-Identifier: GPL-3.0-or-later
// The update cycle on its own, without a window: what it asks the guide site
// of our own, what it stores, and the signals it gives.
#include <QSqlQuery>
#include <QThreadPool>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <time.h>

#include "cycleFixture.h"
#include "guide/guideUpdater.h"
#include "guide/subscriptionQueue.h"
#include "guideServer.h"
#include "store/airTimes.h"
#include "store/markTable.h"
#include "store/showTable.h"
#include "storeFixture.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;
using namespace cycleFixture::site;

namespace {

// The tests wait for lastCached to move away from this value, which shows that an update has been
// stored.
const QString neverCached = u"1900-01-01"_s;
// Also stale, but different from neverCached, so that after a first update a test can tell whether
// a second one wrote the time again.
const QString longAgo = u"2000-01-01T00:00:00"_s;

} // namespace

// Each test runs against its own home, server and updater, which init() builds and cleanup() takes
// down. A test sets up the server's pages, adds subscriptions, starts a cycle with recacheAll()
// and then looks at the requests, the store and the signals. Data rows count as tests of their own
// here, so nothing carries over from one row to the next.
class tst_updateCycle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void networkZone_data();
    void networkZone();
    void newNetworkGetsPrincipalZone_data();
    void newNetworkGetsPrincipalZone();
    void failedReplyLeavesStoreAlone_data();
    void failedReplyLeavesStoreAlone();
    void unequalCountsRestartAtMostThrice();
    void replyAfterAbortAllIsIgnored();
    void pageWithoutEpisodesEmptiesShow();
    void staleSelection_data();
    void staleSelection();
    void questionAndCycleSignals();
    void destroyedMidCycle();
    void chainsRunFewAtATime_data();
    void chainsRunFewAtATime();
    void tricklingReplyEndsAtItsDeadline();
    void stuckShowHoldsBackNoOther();
    void offsetAppliesToLaterUpdates();
    void lastCachedOnlyWithItsEpisodes();
    void refusedStoreToldInItsWords();
    void storedAtOnceShownOnceClosed();
    void statusFromTheShowPage();
    void endedShowWaitsForUpdateNow();
    void marksOutliveRefetches();

private:
    int addSubscription(const QString &name, const QString &cached = neverCached);
    QStringList rows(const QString &sql);
    QString lastCached(int subId);
    void setLastCached(int subId, const QString &value);
    void serveAlpha();
    void waitIdle();

    // The updater depends on the two before it. Declared in this order, the members would also be
    // destroyed in the order cleanup() uses, with the updater first.
    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<guideServer> server;
    std::unique_ptr<guideUpdater> data;
    // The texts the question handler was given, in order. An empty list means that recacheAll()
    // found something stale and did not need to ask.
    QStringList questions;
    // What the handler replies. It is read at the time of the question, so a test can change it
    // between two cycles.
    bool answer = false;
};

void tst_updateCycle::initTestCase()
{
    // The expected air times in this file are Berlin wall-clock times, so the machine's own zone
    // must not count. tzset() makes the C library take up the new value.
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void tst_updateCycle::init()
{
    // The throw-away home and the server are in place before the updater is built, so that it
    // starts out with this test's surroundings.
    home = std::make_unique<temporaryHome>();
    server = std::make_unique<guideServer>();
    server->useForGuide();
    questions.clear();
    answer = false;
    data = std::make_unique<cycleFixture::ownedCycle>();
    data->setQuestionHandler([this](const QString &text) {
        questions << text;
        return answer;
    });
}

void tst_updateCycle::cleanup()
{
    // These limits are static and outlive the updater. They are put back here rather than in the
    // tests that change them, because cleanup() also runs after a check has failed and left the
    // test early.
    guideUpdater::maxChains = 8;
    guideUpdater::replyDeadlineMs = 120000;
    subscriptionQueue::batchSize = 64;
    // The updater goes first, while the server and the home it works with still exist.
    data.reset();
    server.reset();
    home.reset();
}

int tst_updateCycle::addSubscription(const QString &name, const QString &cached)
{
    return cycleFixture::addSubscription(*data, name, cached);
}

QStringList tst_updateCycle::rows(const QString &sql)
{
    // Each row comes back as one string with its columns joined by "|". The lock is handed over
    // along with the database, so the tests call this outside the blocks in which they hold dbLock
    // themselves.
    return storeRows(data->dbLock, data->database(), sql);
}

QString tst_updateCycle::lastCached(int subId)
{
    return cycleFixture::lastCached(*data, subId);
}

void tst_updateCycle::setLastCached(int subId, const QString &value)
{
    cycleFixture::setLastCached(*data, subId, value);
}

void tst_updateCycle::serveAlpha()
{
    cycleFixture::site::serveAlpha(*server);
}

void tst_updateCycle::waitIdle()
{
    cycleFixture::waitIdle(*data);
}

void tst_updateCycle::networkZone_data()
{
    QTest::addColumn<QString>("showFixture");
    QTest::addColumn<QString>("existingNetwork"); // name|country|zone, or empty
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("firstEpisode");
    // 20:00 in New York in July is 00:00 UTC and so 02:00 in Berlin, which moves the episode to
    // the next day, 5 July.
    QTest::newRow("new network gets its country's zone")
        << u"show_alpha.html"_s << QString() << u"CBS|US|America/New_York"_s << u"2011-07-05|02:00:00|03:00:00"_s;
    // The country is corrected from "xx" to "US" but the zone stays. 20:00 in Paris is 20:00 in
    // Berlin too, so the times show that the stored zone was used for the conversion.
    QTest::newRow("a network that exists keeps its zone")
        << u"show_alpha.html"_s << u"CBS|xx|Europe/Paris"_s << u"CBS|US|Europe/Paris"_s
        << u"2011-07-04|20:00:00|21:00:00"_s;
    // 20:00 in Tokyo is 11:00 UTC, which is 13:00 in Berlin.
    QTest::newRow("unknown country gets default_timezone")
        << u"show_nowhere.html"_s << QString() << u"Nowhere TV|XX|Asia/Tokyo"_s << u"2011-07-04|13:00:00|13:30:00"_s;
}

void tst_updateCycle::networkZone()
{
    QFETCH(QString, showFixture);
    QFETCH(QString, existingNetwork);
    serveAlpha();
    server->page(alphaShow, showFixture);
    {
        // The lock is held for this block only, because the cycle started below has to write to
        // the same store.
        QMutexLocker lock(&data->dbLock);
        QSqlQuery q(data->database());
        // Set for all rows, so the two with a known country also prove that the default does not
        // displace the country's zone or the stored one.
        q.exec(u"update settings set value = 'Asia/Tokyo' where name = 'default_timezone'"_s);
        if (!existingNetwork.isEmpty()) {
            const QStringList parts = existingNetwork.split(u'|');
            q.prepare(u"insert into network (name, country, timezone) values (?, ?, ?)"_s);
            for (const QString &part : parts)
                q.addBindValue(part);
            q.exec();
        }
    }
    const int alpha = addSubscription(u"Alpha Show"_s);
    data->recacheAll(false, true);
    QTRY_VERIFY_WITH_TIMEOUT(lastCached(alpha) != neverCached, 10000);

    // The whole table is joined into one string, so a second network row would fail the comparison
    // as well.
    QTEST(rows(u"select name, country, timezone from network"_s).join(u','), "network");
    // Rows are stored in the order of the page, so the lowest rowid is the first episode listed.
    QTEST(rows(u"select date, airFrom, airTo from episode order by rowid limit 1"_s).value(0), "firstEpisode");
}

void tst_updateCycle::newNetworkGetsPrincipalZone_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("storedZone"); // a zone the network has already, or empty
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("firstEpisode"); // 20:00 there on 4 July 2011, in Berlin
    QTest::newRow("CA") << u"CA"_s << QString() << u"America/Toronto"_s << u"2011-07-05|02:00:00"_s;
    // July is winter in Sydney, ten hours ahead of UTC: 20:00 there is 10:00 UTC and 12:00 in
    // Berlin.
    QTest::newRow("AU") << u"AU"_s << QString() << u"Australia/Sydney"_s << u"2011-07-04|12:00:00"_s;
    // São Paulo is three hours behind UTC in July: 20:00 is 23:00 UTC and 01:00 the next day in
    // Berlin.
    QTest::newRow("BR") << u"BR"_s << QString() << u"America/Sao_Paulo"_s << u"2011-07-05|01:00:00"_s;
    // Moscow was four hours ahead of UTC in 2011, not three as in later years: 20:00 is 16:00 UTC
    // and 18:00 in Berlin. A conversion that ignored the zone's history would give 19:00.
    QTest::newRow("RU") << u"RU"_s << QString() << u"Europe/Moscow"_s << u"2011-07-04|18:00:00"_s;
    QTest::newRow("UA") << u"UA"_s << QString() << u"Europe/Kyiv"_s << u"2011-07-04|19:00:00"_s;
    QTest::newRow("US") << u"US"_s << QString() << u"America/New_York"_s << u"2011-07-05|02:00:00"_s;
    QTest::newRow("GB") << u"GB"_s << QString() << u"Europe/London"_s << u"2011-07-04|21:00:00"_s;
    QTest::newRow("DE") << u"DE"_s << QString() << u"Europe/Berlin"_s << u"2011-07-04|20:00:00"_s;
    // A zone stored before the table changed is the user's, whatever it is.
    QTest::newRow("CA, zone already stored")
        << u"CA"_s << u"America/St_Johns"_s << u"America/St_Johns"_s << u"2011-07-05|00:30:00"_s;
}

void tst_updateCycle::newNetworkGetsPrincipalZone()
{
    QFETCH(QString, country);
    QFETCH(QString, storedZone);
    QFETCH(QString, zone);
    QFETCH(QString, firstEpisode);
    server->page(alphaSearch, u"search_alpha.html"_s);
    server->page(u"/shows/alpha/printable"_s, u"printable_alpha.html"_s);
    guideServer::answer showPage;
    // The page names the country only through its flag image, so changing that file name moves the
    // network to another country. The new name "Channel" matches the network inserted below when a
    // zone is already stored.
    showPage.body = server->fixtureText(u"show_alpha.html"_s)
                        .replace(u"/US.gif"_s, u"/%1.gif"_s.arg(country))
                        .replace(u">CBS<"_s, u">Channel<"_s)
                        .toUtf8();
    server->set(u"/shows/alpha"_s, showPage);
    if (!storedZone.isEmpty()) {
        QMutexLocker lock(&data->dbLock);
        QSqlQuery q(data->database());
        q.prepare(u"insert into network (name, country, timezone) values ('Channel', ?, ?)"_s);
        q.addBindValue(country);
        q.addBindValue(storedZone);
        QVERIFY(q.exec());
    }

    const int alpha = addSubscription(u"Alpha Show"_s, neverCached);
    data->recacheAll(false, true);
    QTRY_VERIFY_WITH_TIMEOUT(lastCached(alpha) != neverCached, 10000);
    waitIdle();
    // Exactly one row is expected: a network that was stored beforehand must be found again, not
    // added a second time.
    QCOMPARE(
        rows(u"select name, country, timezone from network"_s), QStringList { u"Channel|%1|%2"_s.arg(country, zone) });
    QCOMPARE(rows(u"select date, airFrom from episode order by rowid limit 1"_s), QStringList { firstEpisode });
}

// A row either spoils one page of the chain, named by target, or leaves the pages alone and makes
// the whole server unreachable. In the second case target is empty.
void tst_updateCycle::failedReplyLeavesStoreAlone_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("hangUp");
    QTest::addColumn<bool>("refused");
    QTest::newRow("printable page: HTTP 500") << alphaPrintable << 500 << false << false;
    QTest::newRow("printable page: 404") << alphaPrintable << 404 << false << false;
    // Followed, the redirect would lead to a page without episodes.
    QTest::newRow("printable page: redirect") << alphaPrintable << 302 << false << false;
    // The status is 200 here, so the hang-up alone has to make the reply count as failed.
    QTest::newRow("printable page: connection closed") << alphaPrintable << 200 << true << false;
    QTest::newRow("show page: redirect") << alphaShow << 301 << false << false;
    QTest::newRow("search page: HTTP 500") << alphaSearch << 500 << false << false;
    QTest::newRow("connection refused") << QString() << 0 << false << true;
}

void tst_updateCycle::failedReplyLeavesStoreAlone()
{
    QFETCH(QString, target);
    QFETCH(int, status);
    QFETCH(bool, hangUp);
    QFETCH(bool, refused);

    serveAlpha();
    // A readable page without episodes would empty the show, as pageWithoutEpisodesEmptiesShow()
    // checks. Following the redirect would therefore do visible damage.
    server->page(u"/elsewhere/printable"_s, u"printable_empty.html"_s);
    const int alpha = addSubscription(u"Alpha Show"_s);
    data->recacheAll(false, true);
    QTRY_VERIFY_WITH_TIMEOUT(lastCached(alpha) != neverCached, 10000);
    waitIdle();
    // A good update first, so that there are episodes to lose when the next one fails.
    const QStringList before = rows(u"select * from episode order by rowid"_s);
    QCOMPARE(before.size(), 4);
    // Makes the show stale again, so that the second cycle really asks the site. The same value
    // must still be there at the end.
    setLastCached(alpha, longAgo);

    guideServer::answer failure;
    failure.status = status;
    failure.hangUp = hangUp;
    failure.body = "<html>error</html>";
    // Integer division, so 301 and 302 both give 3 and get a place to redirect to.
    if (status / 100 == 3)
        failure.location = (server->base() + u"elsewhere/printable"_s).toUtf8();
    if (!target.isEmpty())
        server->set(target, failure);
    if (refused) {
        // Listening on port 0 gets a free port from the system. Once it is closed again nobody
        // answers there, and a connection is refused at once.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        // The updater already exists at this point, so the new address only counts because it is
        // looked up again for later requests. The unchanged request count below would show it if
        // the old one were still used.
        qputenv("KESTRO_GUIDE_URL", u"http://127.0.0.1:%1/"_s.arg(port).toUtf8());
    }

    const int hitsBefore = server->requests.size();
    data->recacheAll(false, true);
    waitIdle();
    if (!refused)
        QVERIFY(server->hits(target) >= 2);
    else
        QCOMPARE(server->requests.size(), hitsBefore);
    QCOMPARE(server->hits(u"/elsewhere/printable"_s), 0);
    QCOMPARE(rows(u"select * from episode order by rowid"_s), before);
    // The time has to stay old: a new one would make the failed show look fresh and keep it from
    // being tried again.
    QCOMPARE(lastCached(alpha), longAgo);
}

void tst_updateCycle::unequalCountsRestartAtMostThrice()
{
    serveAlpha();
    server->page(alphaPrintable, u"printable_mismatch.html"_s);
    const int alpha = addSubscription(u"Alpha Show"_s);
    data->recacheAll(false, true);
    waitIdle();
    // One first attempt and three restarts make four. The search page is counted too, so a restart
    // goes through the whole chain again and not just through the last page.
    QCOMPARE(server->hits(alphaSearch), 4);
    QCOMPARE(server->hits(alphaPrintable), 4);
    QCOMPARE(lastCached(alpha), neverCached);
    QVERIFY(rows(u"select * from episode"_s).isEmpty());

    // The next cycle gets its own three restarts.
    data->recacheAll(false, true);
    waitIdle();
    // Four more, eight in all. A count of restarts that outlived its cycle would leave fewer here.
    QCOMPARE(server->hits(alphaSearch), 8);
}

void tst_updateCycle::replyAfterAbortAllIsIgnored()
{
    serveAlpha();
    guideServer::answer slow;
    slow.body = server->fixtureText(u"printable_alpha.html"_s).toUtf8();
    // Long enough for abortAll() to come between the arrival of the request and its reply.
    slow.delayMs = 400;
    server->set(alphaPrintable, slow);
    const int alpha = addSubscription(u"Alpha Show"_s);
    data->recacheAll(false, true);
    // Waits until the server has the request, so that the abort hits a reply on its way and not a
    // chain still at an earlier page.
    QTRY_COMPARE_WITH_TIMEOUT(server->hits(alphaPrintable), 1, 10000);
    data->abortAll();
    // Longer than the delay of 400 ms, so a reply that was still listened to would have been
    // stored by now.
    QTest::qWait(600);
    waitIdle();
    QVERIFY(rows(u"select * from episode"_s).isEmpty());
    QCOMPARE(lastCached(alpha), neverCached);
}

void tst_updateCycle::pageWithoutEpisodesEmptiesShow()
{
    serveAlpha();
    const int alpha = addSubscription(u"Alpha Show"_s);
    data->recacheAll(false, true);
    QTRY_VERIFY_WITH_TIMEOUT(lastCached(alpha) != neverCached, 10000);
    QCOMPARE(rows(u"select count(*) from episode"_s), QStringList { u"4"_s });

    // The show has to be stale again, and the value must differ from what the first update wrote
    // for the wait below to mean anything.
    setLastCached(alpha, longAgo);
    server->page(alphaPrintable, u"printable_empty.html"_s);
    data->recacheAll(false, true);
    QTRY_VERIFY_WITH_TIMEOUT(lastCached(alpha) != longAgo, 10000);
    // A page that arrives whole and lists nothing is believed, unlike the failed replies above:
    // the four episodes go and lastCached moves on.
    QCOMPARE(rows(u"select count(*) from episode"_s), QStringList { u"0"_s });
}

void tst_updateCycle::staleSelection_data()
{
    QTest::addColumn<bool>("autoUpdate");
    QTest::addColumn<int>("hoursAgo");
    QTest::addColumn<bool>("stale");
    QTest::newRow("auto: 5 days is stale") << true << 5 * 24 << true;
    // 5 * 24 - 1 is 119 hours, an hour short of the limit, which leaves room for the time the test
    // itself takes.
    QTest::newRow("auto: just under 5 days is not") << true << 5 * 24 - 1 << false;
    // The five days in the preferences count only with automatic updates. Without them one day is
    // the limit.
    QTest::newRow("manual: a day is stale") << false << 24 << true;
    QTest::newRow("manual: 23 hours is not") << false << 23 << false;
}

void tst_updateCycle::staleSelection()
{
    QFETCH(bool, autoUpdate);
    QFETCH(int, hoursAgo);
    QFETCH(bool, stale);
    data->setPreferences({ autoUpdate, 5 });
    // The age is reckoned back from now, in UTC: 120 hours are 432000 seconds. The moments until
    // recacheAll() looks only add to it, so the rows right on the limit are stale for certain.
    addSubscription(
        u"Alpha Show"_s, storedForms::cachedText(QDateTime::currentDateTimeUtc().addSecs(-3600 * hoursAgo)));
    // Counts the requests the updater gives out, so no reply from the server is needed.
    QSignalSpy asked(data.get(), &guideUpdater::safeGet);
    data->recacheAll(false, true);
    // Stale shows are updated without a question. With nothing stale the handler is asked, and as
    // answer is still false no request follows. Both have happened by the time recacheAll()
    // returns, hence no waiting.
    QCOMPARE(questions.isEmpty(), stale);
    QCOMPARE(asked.size(), stale ? 1 : 0);
}

// With nobody watching, a cycle still says when it starts and when a newer
// call cuts it off, and the question goes to the handler alone.
void tst_updateCycle::questionAndCycleSignals()
{
    serveAlpha();
    const int alpha = addSubscription(u"Alpha Show"_s);
    QSignalSpy started(data.get(), &guideUpdater::cycleStarted);
    QSignalSpy cutOff(data.get(), &guideUpdater::cycleCutOff);
    data->recacheAll(true, true);
    // The cut-off is announced even though no cycle was running before this one.
    QCOMPARE(cutOff.size(), 1);
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.first().at(1).toBool(), false);
    QCOMPARE(started.first().at(2).toBool(), true);
    // Without a progress dialog the updater records the store itself.
    QTRY_VERIFY_WITH_TIMEOUT(lastCached(alpha) != neverCached, 10000);
    waitIdle();
    QVERIFY(questions.isEmpty());

    // Nothing stale: the handler is asked, and No starts nothing.
    data->recacheAll(false, true);
    // The answer is still false, so the question is recorded and the count of started cycles stays
    // at one.
    QCOMPARE(questions, QStringList { guideUpdater::stalenessQuestion(1) });
    QCOMPARE(started.size(), 1);
    // Yes updates every subscription, watched.
    answer = true;
    // Nothing has become stale in between: it is the Yes alone that brings the fresh show into the
    // cycle.
    data->recacheAll(false, true);
    QCOMPARE(started.size(), 2);
    QCOMPARE(started.last().at(1).toBool(), true);
    QCOMPARE(started.last().at(2).toBool(), false);
    waitIdle();
    // One search for each of the two cycles that ran. The question answered with No asked the site
    // for nothing.
    QCOMPARE(server->hits(alphaSearch), 2);

    // Without a handler nobody can say Yes.
    data->setQuestionHandler({});
    data->recacheAll(false, true);
    // With no handler set, the question counts as answered with No.
    QCOMPARE(started.size(), 2);
}

void tst_updateCycle::destroyedMidCycle()
{
    serveAlpha();
    // Five shows stay under the limit of eight chains, so they can all be under way together when
    // the updater is destroyed. Their searches give the same result page and so lead to the same
    // show.
    for (int round = 0; round < 5; ++round) {
        addSubscription(u"Alpha Show %1"_s.arg(round));
        server->page(u"/search.php?search=Alpha Show %1"_s.arg(round), u"search_alpha.html"_s);
    }
    data->recacheAll(false, true);
    // Tasks are reading pages and asking for the next ones while the updater goes.
    QTRY_VERIFY_WITH_TIMEOUT(server->hits(alphaPrintable) > 0, 10000);
    data.reset();
    // Checked straight after the reset, without waiting: the destructor itself has to see the
    // running tasks out, because they work with the updater's data.
    QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
    // Whatever the tasks still asked for went with the updater.
    QTest::qWait(200);
}

void tst_updateCycle::chainsRunFewAtATime_data()
{
    QTest::addColumn<bool>("all");
    QTest::newRow("stale ones, in the store's order") << false;
    QTest::newRow("all of them, in name order") << true;
}

// The cycle holds a few chains and one batch of the store, however many
// subscriptions wait: one chain at a time here, batches of three.
void tst_updateCycle::chainsRunFewAtATime()
{
    QFETCH(bool, all);
    // Both limits are set before the cycle starts. Seven names in batches of three need three
    // reads of the store, 3 + 3 + 1, so the order is also tested across the borders between
    // batches.
    guideUpdater::maxChains = 1;
    subscriptionQueue::batchSize = 3;
    // Only the second row needs this: its subscriptions are cached far in the future, so none is
    // stale and the cycle starts through the question.
    answer = true;
    const QStringList names { u"Golf"_s, u"Alpha"_s, u"Foxtrot"_s, u"Charlie"_s, u"Echo"_s, u"Bravo"_s, u"Delta"_s };
    guideServer::answer slow;
    // A 404 on the search page ends the chain there, so each name stands for exactly one request.
    // It also shows that a failed chain makes room for the next.
    slow.status = 404;
    // Several times the sampler's interval of 5 ms, so that two replies pending together would be
    // noticed.
    slow.delayMs = 30;
    for (const QString &name : names) {
        addSubscription(name, all ? u"2999-01-01T00:00:00"_s : neverCached);
        server->set(u"/search.php?search="_s + name, slow);
    }
    QSignalSpy failed(data.get(), &guideUpdater::failureReported);
    qsizetype mostAtOnce = 0;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, this, [&] { mostAtOnce = qMax(mostAtOnce, data->pendingReplies.size()); });
    sampler.start(5);

    data->recacheAll(false, true);
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), names.size(), 10000);
    waitIdle();
    // Exactly one: zero would mean that the sampler saw no reply at all and the test proved
    // nothing.
    QCOMPARE(mostAtOnce, 1);
    QStringList expected = names;
    // The names were added out of order, so sorted they begin with Alpha, while the store's own
    // order begins with Golf.
    if (all)
        expected.sort();
    for (QString &name : expected)
        name.prepend(u"/search.php?search="_s);
    // Comparing the whole list finds a wrong order, a name left out at a batch border and a name
    // asked for twice.
    QCOMPARE(server->requests, expected);
    QVERIFY(!data->cycleInProgress());
}

// Bytes that keep coming, each within the transfer timeout, still end.
void tst_updateCycle::tricklingReplyEndsAtItsDeadline()
{
    // Short enough to wait for. It also ends up in the message checked below, where 2000 ms are
    // told as 2 seconds.
    guideUpdater::replyDeadlineMs = 2000;
    serveAlpha();
    guideServer::answer drip;
    drip.body = server->fixtureText(u"printable_alpha.html"_s).toUtf8();
    // The pauses are far shorter than the deadline, so only a limit on the whole reply can end it.
    drip.dripMs = 100;
    server->set(alphaPrintable, drip);
    const int alpha = addSubscription(u"Alpha Show"_s);
    QSignalSpy failed(data.get(), &guideUpdater::failureReported);
    data->recacheAll(false, true);
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 15000);
    QCOMPARE(failed.first().at(0).toInt(), alpha);
    QCOMPARE(failed.first().at(1).toString(), u"the guide's reply did not come whole within 2 seconds"_s);
    // The chain that ran out of time must also give up its place, or the cycle would not come to
    // an end.
    QVERIFY(!data->cycleInProgress());
    QCOMPARE(lastCached(alpha), neverCached);
    QVERIFY(rows(u"select * from episode"_s).isEmpty());
}

// While one show's list trickles in, the minute tick still updates the
// shows that have gone stale since.
void tst_updateCycle::stuckShowHoldsBackNoOther()
{
    serveAlpha();
    guideServer::answer drip;
    drip.body = server->fixtureText(u"printable_alpha.html"_s).toUtf8();
    // The reply deadline stays at its usual two minutes here, so Alpha's list is still coming in
    // when the checks at the end are made.
    drip.dripMs = 200;
    server->set(alphaPrintable, drip);
    serveBeta(*server);
    const int alpha = addSubscription(u"Alpha Show"_s);
    data->recacheAll(false, true);
    // Alpha has to be at its episode list before Beta is added, so that the second call meets a
    // chain in flight.
    QTRY_COMPARE_WITH_TIMEOUT(server->hits(alphaPrintable), 1, 10000);

    const int beta = addSubscription(u"Beta & Co"_s);
    // The first argument marks the call as automatic. Alpha is still stale in the store at this
    // moment, as nothing of it has been saved, so the updater must know by itself that it is
    // already being fetched.
    data->recacheAll(true, true);
    QTRY_VERIFY_WITH_TIMEOUT(lastCached(beta) != neverCached, 10000);
    // Counted through the show for Beta alone, so nothing of Alpha's could make up the number.
    QCOMPARE(rows(u"select count(*) from episode, show where episode.show_id = show.rowid and "
                  "show.subscription_id = %1"_s.arg(beta)),
        QStringList { u"2"_s });
    // Alpha's chain was left alone: still in flight, neither cut off nor asked for twice.
    QCOMPARE(lastCached(alpha), neverCached);
    QVERIFY(data->cycleInProgress());
    // A second search would mean that the tick had started Alpha's chain over.
    QCOMPARE(server->hits(alphaSearch), 1);
}

void tst_updateCycle::offsetAppliesToLaterUpdates()
{
    serveAlpha();
    const int alpha = addSubscription(u"Alpha Show"_s);
    {
        QMutexLocker lock(&data->dbLock);
        QSqlQuery q(data->database());
        QVERIFY(q.exec(u"update subscription set air_offset = 60"_s));
    }
    data->recacheAll(false, true);
    QTRY_VERIFY_WITH_TIMEOUT(lastCached(alpha) != neverCached, 10000);

    // 20:00 in New York is 02:00 in Berlin, and the show's hour on top.
    const QString first = u"select date, airFrom, airTo, air_utc from episode order by rowid limit 1"_s;
    // 20:00 in New York on 4 July is midnight UTC on the 5th. This is the true time of airing, and
    // the user's offset must not enter into it.
    const QString instant = QString::number(QDateTime(QDate(2011, 7, 5), QTime(0, 0), Qt::UTC).toSecsSinceEpoch());
    QCOMPARE(rows(first), QStringList { u"2011-07-05|03:00:00|04:00:00|"_s + instant });
    {
        QMutexLocker lock(&data->dbLock);
        // Changes the offset of a show already stored. The times are worked out anew without
        // asking the site.
        QVERIFY(airTimes::setShowOffset(data->database(), u"Alpha Show"_s, 0, QDateTime::currentDateTime()));
    }
    // The hour is gone from the displayed times while air_utc is the same as before, so the new
    // times start from the instant and not from times already shifted.
    QCOMPARE(rows(first), QStringList { u"2011-07-05|02:00:00|03:00:00|"_s + instant });
}

void tst_updateCycle::lastCachedOnlyWithItsEpisodes()
{
    serveAlpha();
    const int alpha = addSubscription(u"Alpha Show"_s);
    // A store that refuses the new lastCached keeps the old episodes too:
    // the two are one write.
    cycleFixture::exec(*data,
        u"create trigger keepCached before update of lastCached on subscription begin select raise(abort, "
        "'lastCached is kept'); end"_s);
    QSignalSpy failed(data.get(), &guideUpdater::failureReported);
    data->recacheAll(false, false);
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
    // Only the beginning is compared, because the database driver may add words of its own after
    // the trigger's message.
    QVERIFY2(failed.at(0).at(1).toString().startsWith(u"could not be saved: lastCached is kept"_s),
        qPrintable(failed.at(0).at(1).toString()));
    waitIdle();
    QCOMPARE(rows(u"select count(*) from episode"_s), QStringList { u"0"_s });
    QCOMPARE(lastCached(alpha), neverCached);

    // Without the trigger both land, whoever follows the cycle.
    cycleFixture::exec(*data, u"drop trigger keepCached"_s);
    // The show is still stale, since the failed save left neverCached in place, so this call
    // fetches it again without a question.
    data->recacheAll(false, false);
    waitIdle();
    QCOMPARE(rows(u"select count(*) from episode"_s), QStringList { u"4"_s });
    QVERIFY(lastCached(alpha) != neverCached);
}

void tst_updateCycle::refusedStoreToldInItsWords()
{
    serveAlpha();
    addSubscription(u"Alpha Show"_s);
    cycleFixture::exec(*data,
        u"create trigger keepCached before update of lastCached on subscription begin select raise(abort, "
        "'lastCached is kept'); end"_s);
    QSignalSpy failed(data.get(), &guideUpdater::failureReported);
    // The same failure is told twice: failureReported puts "could not be saved:" before the
    // reason, while saveFailed carries the reason by itself.
    QSignalSpy notSaved(data.get(), &guideUpdater::saveFailed);
    data->recacheAll(false, false);
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
    waitIdle();
    // Told by what failed, not by how its reason reads: the warning gets the
    // store's own words, whatever language the reason is in.
    QCOMPARE(notSaved.size(), 1);
    QVERIFY2(notSaved.at(0).at(1).toString().startsWith(u"lastCached is kept"_s),
        qPrintable(notSaved.at(0).at(1).toString()));
}

void tst_updateCycle::storedAtOnceShownOnceClosed()
{
    serveAlpha();
    serveBeta(*server);
    const int alpha = addSubscription(u"Alpha Show"_s);
    const int beta = addSubscription(u"Beta & Co"_s);
    QSignalSpy stored(&data->storeChanges(), &storeEvents::episodesStored);
    QSignalSpy changed(&data->storeChanges(), &storeEvents::episodesChanged);
    data->recacheAll(false, false);
    waitIdle();
    // Each subscription as it is stored; what is shown waits for the cycle's end.
    QList<int> ids;
    // The first argument of the signal is the subscription's id.
    for (const QList<QVariant> &signal : std::as_const(stored))
        ids << signal.at(0).toInt();
    // The two chains run side by side and may finish in either order.
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, (QList<int> { alpha, beta }));
    // The cycle is over, but nobody has closed it yet, so the signal that refreshes what is shown
    // must not have come.
    QCOMPARE(changed.size(), 0);

    // There is no window here to close the cycle, so the test gives the signal itself.
    emit data->cycleClosed();
    QCOMPARE(changed.size(), 1);
    // One signal serves both shows, and it carries 0 instead of the id of either.
    QCOMPARE(changed.at(0).at(0).toInt(), 0);
}

// The site's show page tells the status in a cell of its own, which not
// every page has: without it the status is not known, even where it was.
void tst_updateCycle::statusFromTheShowPage()
{
    serveAlpha();
    cycleFixture::site::serveBeta(*server);
    addSubscription(u"Alpha Show"_s);
    addSubscription(u"Beta & Co"_s);
    // coalesce() makes a missing status visible as "(null)", which keeps it apart from an empty
    // text.
    const QString statuses = u"select s.name || '|' || coalesce(show.status, '(null)') from subscription as s, show "
                             "where show.subscription_id = s.rowid order by s.name"_s;
    data->recacheAll(false, true);
    waitIdle();
    QCOMPARE(rows(statuses), (QStringList { u"Alpha Show|(null)"_s, u"Beta & Co|Canceled/Ended"_s }));
    {
        QMutexLocker lock(&data->dbLock);
        QCOMPARE(showTable::endedShows(data->database()), QStringList { u"Beta & Co"_s });
    }

    QString alphaPage = server->fixtureText(u"show_alpha.html"_s);
    // The cell is padded with spaces and holds an entity, so the stored "Returning & Renewed"
    // shows that the text is trimmed and decoded.
    alphaPage.replace(u"</table>"_s, u"<tr><td><b>Status: </b></td><td> Returning &amp; Renewed </td></tr></table>"_s);
    server->json(alphaShow, alphaPage.toUtf8());
    // Beta's page is swapped for one without a status cell, to see whether its "Canceled/Ended" is
    // taken back.
    server->page(u"/shows/beta"_s, u"show_alpha.html"_s);
    // Both shows were updated a moment ago, so the next cycle only comes about through a Yes.
    answer = true;
    data->recacheAll(false, true);
    waitIdle();
    QCOMPARE(rows(statuses), (QStringList { u"Alpha Show|Returning & Renewed"_s, u"Beta & Co|(null)"_s }));
    QMutexLocker lock(&data->dbLock);
    // With its status gone, Beta is no longer among the ended shows either.
    QCOMPARE(showTable::endedShows(data->database()), QStringList());
}

// The site cannot say which shows changed: an ended show comes again only
// when the user asks for it.
void tst_updateCycle::endedShowWaitsForUpdateNow()
{
    serveAlpha();
    cycleFixture::site::serveBeta(*server);
    const int alpha = addSubscription(u"Alpha Show"_s);
    const int beta = addSubscription(u"Beta & Co"_s);
    data->recacheAll(false, true);
    waitIdle();
    // The first round is the automatic one, which must pass Beta over. The second is the user's
    // own, which must fetch it.
    for (const bool automatic : { true, false }) {
        setLastCached(alpha, longAgo);
        setLastCached(beta, longAgo);
        // Cleared so that the hits below belong to this round alone.
        server->requests.clear();
        data->recacheAll(automatic, true);
        waitIdle();
        QCOMPARE(server->hits(u"/shows/beta/printable"_s), automatic ? 0 : 1);
        QCOMPARE(server->hits(alphaPrintable), 1);
        // Holds in both rounds: the automatic one moves Beta's time on as well, though it fetches
        // nothing for it. The times can be compared as text because they run from year to second.
        QVERIFY(lastCached(beta) > longAgo);
    }
}

// The site gives no episode ids: marks follow the numbers through a page
// that lists the episodes the other way round, on another zone and offset.
void tst_updateCycle::marksOutliveRefetches()
{
    serveAlpha();
    const int alpha = addSubscription(u"Alpha Show"_s);
    data->recacheAll(false, true);
    QTRY_VERIFY_WITH_TIMEOUT(lastCached(alpha) != neverCached, 10000);
    waitIdle();
    {
        QMutexLocker lock(&data->dbLock);
        // setWatched() gives a false value when all went well, hence the negation. One mark is on
        // a numbered episode and one on "N/A", which is no number at all.
        QVERIFY(!markTable::setWatched(data->database(),
            { { u"Alpha Show"_s, 0, std::nullopt, u"1x02"_s }, { u"Alpha Show"_s, 0, std::nullopt, u"N/A"_s } }, true,
            QDateTime::currentDateTimeUtc()));
    }
    const QString watched = u"select no from episode where watched = 'true' order by no"_s;
    const QString times = u"select no, date, airFrom from episode order by no"_s;
    QCOMPARE(rows(watched), QStringList({ u"1x02"_s, u"N/A"_s }));
    const QStringList timesBefore = rows(times);

    // Each episode has a table of its own. What stands before the first one is kept as the head,
    // the rest is turned round, and the "<table>" that split() removed is put back in front of
    // each piece.
    QStringList tables = server->fixtureText(u"printable_alpha.html"_s).split(u"<table>"_s);
    const QString head = tables.takeFirst();
    std::reverse(tables.begin(), tables.end());
    guideServer::answer reversed;
    reversed.body = (head + u"<table>"_s + tables.join(u"<table>"_s)).toUtf8();
    server->set(alphaPrintable, reversed);
    // Together the two changes move the first listed episode: 20:00 in London is 21:00 in Berlin,
    // and the offset makes it 21:30 instead of 02:00.
    cycleFixture::exec(*data, u"update network set timezone = 'Europe/London'"_s);
    cycleFixture::exec(*data, u"update subscription set air_offset = 30"_s);
    setLastCached(alpha, neverCached);
    data->recacheAll(false, true);
    QTRY_VERIFY_WITH_TIMEOUT(lastCached(alpha) != neverCached, 10000);
    waitIdle();
    // The former last episode now has the lowest rowid, which proves that the rows were written
    // afresh and a mark could not survive by its place.
    QCOMPARE(rows(u"select no from episode order by rowid"_s).first(), u"N/A"_s);
    // Shows that the new zone and offset took effect, so the marks below cannot have been found by
    // date and time.
    QVERIFY(rows(times) != timesBefore);
    QCOMPARE(rows(watched), QStringList({ u"1x02"_s, u"N/A"_s }));
}

QTEST_GUILESS_MAIN(tst_updateCycle)
#include "tst_updateCycle.moc"
