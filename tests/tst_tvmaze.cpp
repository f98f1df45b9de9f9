// TVmaze's API as the guide: its JSON readers, the update cycle against an
// API of our own on 127.0.0.1, politeness and faults, the question which shows
// changed, the choice in Preferences and the add dialog's namesakes.
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QThreadPool>
#include <QtTest>
#include <memory>
#include <time.h>

#include "app/kestro.h"
#include "dialogs/askUser.h"
#include "dialogs/preferences.h"
#include "dialogs/subUpdater.h"
#include "dialogs/subadd.h"
#include "guide/guideUpdater.h"
#include "guide/tvmazeSource.h"
#include "guideServer.h"
#include "schedule/myTextBrowser.h"
#include "schedule/treeViewEpisodes.h"
#include "storeFixture.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

namespace {

const QString neverCached = u"1900-01-01"_s;

const QString alphaSearch = u"/search/shows?q=Alpha"_s;
const QString alphaShow = u"/shows/101"_s;
const QString alphaEpisodes = u"/shows/101/episodes?specials=1"_s;

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(KESTRO_TEST_DATA "/tvmaze/") + name);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Alpha airs at 20:00 in New York; seen from Berlin.
const QStringList alphaRows {
    u"01x01|Pilot|The start.\nTom & Jerry's day out.|2011-07-05|02:00:00|03:00:00|3|true"_s,
    // TVmaze's own instant, an hour later than our conversion.
    u"01x02|Late Feed||2011-07-12|03:00:00|04:00:00|3|true"_s,
    u"01xS01|Holiday Special||2011-07-16|03:00:00|04:30:00|3|true"_s,
    // Undated: the next dated episode's day, as the site's undated ones.
    u"01x03|Undated|Soon.|2011-08-02|02:00:00|03:00:00|0|true"_s,
    // No air time: the day as given, not converted, no clock.
    u"01x04|Web Extra||2011-08-01|||3|false"_s,
    u"10x12|Finale|End.|2011-08-09|02:00:00|03:00:00|3|true"_s,
};

QString episodeQuery(int subId)
{
    return u"select e.no, e.name, e.summary, e.date, e.airFrom, e.airTo, e.mask, e.converted from episode as e, "
           "show where e.show_id = show.rowid and show.subscription_id = %1 order by e.rowid"_s.arg(subId);
}

} // namespace

class tst_tvmaze : public QObject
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

    // The cycle
    void wholeChainForTwoShows();
    void existingNetworkKeepsUsersZone();
    void tooManyRequestsThenOk();
    void tooManyRequestsFiveTimesFails();
    void failureLeavesStoreAlone_data();
    void failureLeavesStoreAlone();
    void onlyChangedShowsAreFetched();
    void threeHundredStaleTenChanged();
    void olderStoreOpens();

    // Preferences and the add dialog
    void preferencesSwitchSource();
    void addDialogTellsNamesakesApart();

private:
    int addSubscription(const QString &name, const QString &cached = neverCached, qint64 key = 0);
    // A subscription with a stored show on CBS and one episode.
    int storedShow(const QString &name, qint64 key, const QString &cached);
    void exec(const QString &sql);
    QStringList rows(const QString &sql);
    QString lastCached(int subId);
    void serveAlpha();
    void waitIdle();
    void restartWindow();

    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<guideServer> server;
    std::unique_ptr<kestro> window;
    guideUpdater *data = nullptr;
};

void tst_tvmaze::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    askUser::setQuestionHandler([](QWidget *, const QString &, const QString &) { return QMessageBox::Yes; });
}

void tst_tvmaze::init()
{
    home = std::make_unique<temporaryHome>();
    server = std::make_unique<guideServer>();
    server->useForTvmaze();
    requestPacer::retryWaitMs = 2000;
    tvmazeSource::spacingMs = 500;
    restartWindow();
}

void tst_tvmaze::restartWindow()
{
    window.reset();
    window = std::make_unique<kestro>(QStringList { u"-quiet"_s });
    data = window->updater();
}

void tst_tvmaze::cleanup()
{
    window.reset();
    server.reset();
    home.reset();
}

int tst_tvmaze::addSubscription(const QString &name, const QString &cached, qint64 key)
{
    QMutexLocker lock(&data->dbLock);
    QSqlQuery q(data->database());
    q.prepare(u"insert into subscription (name, lastCached, tvmaze_id) values (?, ?, ?)"_s);
    q.addBindValue(name);
    q.addBindValue(cached);
    q.addBindValue(key > 0 ? QVariant(key) : QVariant());
    q.exec();
    return q.lastInsertId().toInt();
}

int tst_tvmaze::storedShow(const QString &name, qint64 key, const QString &cached)
{
    const int sub = addSubscription(name, cached, key);
    exec(u"insert into network (name, country, timezone, guide_zone) select 'CBS', 'us', 'America/New_York', "
         "'America/New_York' where not exists (select 1 from network where name = 'CBS')"_s);
    exec(u"insert into show (subscription_id, network_id, airtime, runtime) values (%1, (select rowid from network "
         "where name = 'CBS'), '20:00', 60)"_s.arg(sub));
    exec(u"insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values ((select "
         "rowid from show where subscription_id = %1), '01x01', 'Kept', 'Old.', '2011-01-01', '02:00:00', "
         "'03:00:00', 3, 'true')"_s.arg(sub));
    return sub;
}

void tst_tvmaze::exec(const QString &sql)
{
    QMutexLocker lock(&data->dbLock);
    QSqlQuery q(data->database());
    QVERIFY2(q.exec(sql), qPrintable(sql));
}

QStringList tst_tvmaze::rows(const QString &sql)
{
    return storeRows(data->dbLock, data->database(), sql);
}

QString tst_tvmaze::lastCached(int subId)
{
    return rows(u"select lastCached from subscription where rowid = %1"_s.arg(subId)).value(0);
}

void tst_tvmaze::serveAlpha()
{
    server->json(alphaSearch, fixture(u"search_alpha.json"_s));
    server->json(alphaShow, fixture(u"show_alpha.json"_s));
    server->json(alphaEpisodes, fixture(u"episodes_alpha.json"_s));
}

void tst_tvmaze::waitIdle()
{
    const auto idle = [this] { return !data->busy() && QThreadPool::globalInstance()->activeThreadCount() == 0; };
    for (int settled = 0; settled < 3; ++settled) {
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 30000);
        QTest::qWait(50);
    }
}

void tst_tvmaze::plainText_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QTest::newRow("paragraphs") << u"<p>One <b>bold</b> line.</p><p>Two.</p>"_s << u"One bold line.\nTwo."_s;
    QTest::newRow("entities") << u"Tom &amp; Jerry&#39;s &quot;day&quot;&nbsp;&#x2014; out &hellip;"_s
                              << u"Tom & Jerry's \"day\" \u2014 out \u2026"_s;
    QTest::newRow("decoded once") << u"&amp;lt;b&amp;gt;"_s << u"&lt;b&gt;"_s;
    QTest::newRow("markup as text stays text") << u"&lt;script&gt;x&lt;/script&gt;"_s << u"<script>x</script>"_s;
    QTest::newRow("unknown entity kept") << u"a &bogus; b & c"_s << u"a &bogus; b & c"_s;
    QTest::newRow("break and blanks") << u"  a<br/>b \n\t c  "_s << u"a\nb c"_s;
    QTest::newRow("tag cut short") << u"text <p class="_s << u"text"_s;
    QTest::newRow("empty") << QString() << QString();
}

void tst_tvmaze::plainText()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(tvmazePages::plainText(html), text);
}

void tst_tvmaze::airstamp_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("sourceZone");
    QTest::addColumn<QString>("airdate");
    QTest::addColumn<QString>("airtime");
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<QString>("row"); // date|airFrom|airTo|converted
    QTest::addColumn<bool>("disagrees");

    const QString ny = u"America/New_York"_s;
    QTest::newRow("agrees") << ny << ny << u"2011-07-04"_s << u"20:00"_s << u"2011-07-05T00:00:00+00:00"_s
                            << u"2011-07-05|02:00:00|03:00:00|true"_s << false;
    QTest::newRow("an hour later") << ny << ny << u"2011-07-04"_s << u"20:00"_s << u"2011-07-05T01:00:00+00:00"_s
                                   << u"2011-07-05|03:00:00|04:00:00|true"_s << true;
    QTest::newRow("a day earlier") << ny << ny << u"2011-07-04"_s << u"20:00"_s << u"2011-07-04T00:00:00+00:00"_s
                                   << u"2011-07-04|02:00:00|03:00:00|true"_s << true;
    QTest::newRow("stamp in another offset, same instant")
        << ny << ny << u"2011-07-04"_s << u"20:00"_s << u"2011-07-04T20:00:00-04:00"_s
        << u"2011-07-05|02:00:00|03:00:00|true"_s << false;
    QTest::newRow("on the day clocks change")
        << ny << ny << u"2011-03-13"_s << u"20:00"_s << u"2011-03-14T00:00:00+00:00"_s
        << u"2011-03-14|01:00:00|02:00:00|true"_s << false;
    QTest::newRow("winter, stamp off by the summer hour")
        << ny << ny << u"2011-12-05"_s << u"20:00"_s << u"2011-12-06T00:00:00+00:00"_s
        << u"2011-12-06|01:00:00|02:00:00|true"_s << true;
    QTest::newRow("no stamp") << ny << ny << u"2011-07-04"_s << u"20:00"_s << QString()
                              << u"2011-07-05|02:00:00|03:00:00|true"_s << false;
    QTest::newRow("zone the guide does not tell")
        << ny << QString() << u"2011-07-04"_s << u"20:00"_s << u"2011-07-05T01:00:00+00:00"_s
        << u"2011-07-05|03:00:00|04:00:00|true"_s << true;
    // The user chose Chicago for the network: our conversion there stands.
    QTest::newRow("user's zone") << u"America/Chicago"_s << ny << u"2011-07-04"_s << u"20:00"_s
                                 << u"2011-07-05T00:00:00+00:00"_s << u"2011-07-05|03:00:00|04:00:00|true"_s << false;
    QTest::newRow("no air time") << ny << ny << u"2011-07-04"_s << QString() << u"2011-07-04T12:00:00+00:00"_s
                                 << u"2011-07-04|||false"_s << false;
}

void tst_tvmaze::airstamp()
{
    QFETCH(QString, zone);
    QFETCH(QString, sourceZone);
    QFETCH(QString, airdate);
    QFETCH(QString, airtime);
    QFETCH(QString, stamp);
    QFETCH(QString, row);
    QFETCH(bool, disagrees);

    const QString json = uR"([{"season": 1, "number": 1, "name": "E", "airdate": "%1", "airtime": "%2", "airstamp": %3,
        "runtime": 60, "summary": null}])"_s.arg(
        airdate, airtime, stamp.isEmpty() ? u"null"_s : u"\""_s + stamp + u"\""_s);
    const timezoneConverter converter;
    const guidePages::episodeRows read = tvmazePages::storedRows(
        tvmazePages::readEpisodes(json.toUtf8()), { QTime(20, 0), 30, zone, sourceZone }, converter, 2011);
    QVERIFY(read.valid);
    QCOMPARE(read.rows.size(), 1);
    const storedEpisode &e = read.rows.first();
    QCOMPARE(QStringList({ e.date, e.airFrom, e.airTo, localStore::boolText(e.converted) }).join(u'|'), row);
    QCOMPARE(read.disagreements, disagrees ? QStringList { u"01x01"_s } : QStringList());
}

void tst_tvmaze::episodeNumbers_data()
{
    QTest::addColumn<int>("season");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("special");
    QTest::addColumn<QString>("text");
    QTest::newRow("padded") << 1 << 5 << 0 << u"01x05"_s;
    QTest::newRow("two digits") << 12 << 23 << 0 << u"12x23"_s;
    QTest::newRow("hundred") << 2 << 100 << 0 << u"02x100"_s;
    QTest::newRow("special") << 3 << -1 << 2 << u"03xS02"_s;
    QTest::newRow("special, season 0") << 0 << -1 << 1 << u"00xS01"_s;
}

void tst_tvmaze::episodeNumbers()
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
        QVERIFY(tvmazePages::episodeNumber(season, 999, 0) < no);
        QVERIFY(no < tvmazePages::episodeNumber(season + 1, 1, 0));
    }
}

void tst_tvmaze::wrongShapesReadAsNothing_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("isShow");
    QTest::addColumn<bool>("isList");
    QTest::addColumn<bool>("isMap");
    QTest::newRow("truncated") << fixture(u"show_alpha.json"_s).left(60) << false << false << false;
    QTest::newRow("array for object") << QByteArray("[{\"id\": 1}]") << false << true << false;
    QTest::newRow("object for array") << QByteArray("{\"id\": 1}") << true << false << true;
    QTest::newRow("show without id") << QByteArray("{\"name\": \"A\"}") << false << false << true;
    QTest::newRow("scalar") << QByteArray("42") << false << false << false;
    QTest::newRow("html") << QByteArray("<html><body>Not found</body></html>") << false << false << false;
    QTest::newRow("empty") << QByteArray() << false << false << false;
}

void tst_tvmaze::wrongShapesReadAsNothing()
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
    QVERIFY(tvmazePages::readSearch(body).isEmpty());
    // Items of the wrong shape inside a list: the list is not read.
    QVERIFY(!tvmazePages::readEpisodes("[{\"season\": 1}, 7]").valid);
}

void tst_tvmaze::wholeChainForTwoShows()
{
    serveAlpha();
    server->json(u"/search/shows?q=Beta"_s, fixture(u"search_beta.json"_s));
    server->json(u"/shows/202"_s, fixture(u"show_beta.json"_s));
    server->json(u"/shows/202/episodes?specials=1"_s, fixture(u"episodes_beta.json"_s));
    const int alpha = addSubscription(u"Alpha"_s);
    const int beta = addSubscription(u"Beta"_s);

    QTest::ignoreMessage(QtDebugMsg, "The guide's own air time differs from ours; its own is kept: Alpha 01x02");
    data->recacheAll(false, true);
    const QList<subUpdater *> dialogs = window->findChildren<subUpdater *>();
    QCOMPARE(dialogs.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(dialogs.first()->windowTitle().startsWith(u"Update "_s), 20000);
    QCOMPARE(dialogs.first()->failed, (QMap<int, QString>()));
    QCOMPARE(dialogs.first()->windowTitle(), u"Update Complete"_s);
    QVERIFY(lastCached(alpha) != neverCached);
    QVERIFY(lastCached(beta) != neverCached);

    QCOMPARE(rows(u"select name, country, timezone, guide_zone from network order by name"_s),
        (QStringList { u"CBS|us|America/New_York|America/New_York"_s, u"Netflix||America/New_York|"_s }));
    QCOMPARE(rows(u"select subscription_id, airtime, runtime from show order by subscription_id"_s),
        (QStringList { u"%1|20:00|60"_s.arg(alpha), u"%1||45"_s.arg(beta) }));
    QCOMPARE(rows(episodeQuery(alpha)), alphaRows);
    // A web release: no air time anywhere, so nothing is converted.
    QCOMPARE(rows(episodeQuery(beta)),
        (QStringList {
            u"01x01|Drop One|All at once.|2019-03-01|||3|false"_s, u"01x02|Drop Two||2019-03-01|||3|false"_s }));
    // The ids found are remembered; the second search result is never followed.
    QCOMPARE(rows(u"select name, tvmaze_id from subscription order by name"_s),
        (QStringList { u"Alpha|101"_s, u"Beta|202"_s }));
    QCOMPARE(server->hits(u"/shows/977"_s), 0);

    // Polite: six requests, none closer than the spacing to the one before,
    // each naming Kestro and its version.
    QCOMPARE(server->requests.size(), 6);
    for (int k = 1; k < server->arrivals.size(); ++k)
        QVERIFY2(server->arrivals.at(k) - server->arrivals.at(k - 1) >= 450, qPrintable(server->requests.at(k)));
    for (const QByteArray &agent : server->userAgents)
        QCOMPARE(agent, QByteArray("Kestro/" KESTRO_VERSION));

    // The summary panel credits TVmaze with its link.
    window->updateCombos(false);
    window->parts().actionAll->trigger();
    QVERIFY(window->parts().episodes->model()->rowCount() > 0);
    // The schedule shows no time for an episode that has none, and a special's number.
    const QAbstractItemModel *model = window->parts().episodes->model();
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 1).data().toString() == u"Alpha"_s)
            shown << model->index(row, 2).data().toString() + u"|"_s + model->index(row, 5).data().toString();
    }
    QVERIFY2(shown.contains(u"01x04|"_s), qPrintable(shown.join(u", "_s)));
    QVERIFY2(shown.contains(u"01xS01|03:00-04:30"_s), qPrintable(shown.join(u", "_s)));
    window->parts().episodes->setSummary(window->parts().episodes->model()->index(0, 0));
    const QString summary = window->parts().summaryPanel->toHtml();
    QVERIFY(summary.contains(u"https://www.tvmaze.com/"_s));
    QVERIFY(summary.contains(u"TVmaze</a>"_s) || summary.contains(u"TVmaze</span></a>"_s));
}

void tst_tvmaze::existingNetworkKeepsUsersZone()
{
    serveAlpha();
    exec(u"insert into subscription (name) values ('Other')"_s);
    exec(u"insert into network (name, country, timezone) values ('CBS', 'us', 'America/Chicago')"_s);
    exec(u"insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60)"_s);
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

void tst_tvmaze::tooManyRequestsThenOk()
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
    QVERIFY(server->arrivals.at(first + 1) - server->arrivals.at(first) >= 950);
    QVERIFY(server->arrivals.at(first + 2) - server->arrivals.at(first + 1) >= 450);
}

void tst_tvmaze::tooManyRequestsFiveTimesFails()
{
    serveAlpha();
    requestPacer::retryWaitMs = 50;
    guideServer::answer busy;
    busy.status = 429;
    server->set(alphaShow, busy);
    const int alpha = addSubscription(u"Alpha"_s);
    QSignalSpy failed(data, &guideUpdater::failureReported);

    data->recacheAll(false, true);
    waitIdle();
    QCOMPARE(server->hits(alphaShow), requestPacer::maxTries);
    QCOMPARE(server->hits(alphaEpisodes), 0);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().at(0).toInt(), alpha);
    QCOMPARE(lastCached(alpha), neverCached);
}

void tst_tvmaze::failureLeavesStoreAlone_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("location");

    QTest::newRow("500 for the show") << alphaShow << 500 << QByteArray("{}") << QByteArray();
    QTest::newRow("500 for the episodes") << alphaEpisodes << 500 << QByteArray("[]") << QByteArray();
    QTest::newRow("redirect") << alphaShow << 301 << QByteArray() << QByteArray("/shows/101?moved");
    QTest::newRow("truncated episodes") << alphaEpisodes << 200 << fixture(u"episodes_alpha.json"_s).left(300)
                                        << QByteArray();
    QTest::newRow("array for the show") << alphaShow << 200 << QByteArray("[]") << QByteArray();
    QTest::newRow("object for the episodes") << alphaEpisodes << 200 << QByteArray("{\"id\": 1}") << QByteArray();
}

void tst_tvmaze::failureLeavesStoreAlone()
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
    server->set(target, bad);
    // Moved to another zone by the user, so both show and episodes are asked for.
    const int alpha = storedShow(u"Alpha"_s, 101, neverCached);
    const QStringList before = rows(episodeQuery(alpha));
    QSignalSpy failed(data, &guideUpdater::failureReported);

    data->recacheAll(false, true);
    waitIdle();
    QCOMPARE(failed.size(), 1);
    QCOMPARE(rows(episodeQuery(alpha)), before);
    QCOMPARE(lastCached(alpha), neverCached);
    QCOMPARE(server->hits(u"/shows/101?moved"_s), 0);
    QCOMPARE(server->hits(alphaSearch), 0);
}

void tst_tvmaze::onlyChangedShowsAreFetched()
{
    // Stored six days ago: stale, and "week" reaches back that far.
    const QDateTime stored = QDateTime::currentDateTimeUtc().addDays(-6);
    const QString cached = storedForms::cachedText(stored);
    const int one = storedShow(u"One"_s, 1, cached);
    const int two = storedShow(u"Two"_s, 2, cached);
    const int three = storedShow(u"Three"_s, 3, cached);
    const qint64 since = stored.toSecsSinceEpoch();
    server->json(u"/updates/shows?since=week"_s,
        u"{\"1\": %1, \"2\": %2, \"99\": %1}"_s.arg(since + 3600).arg(since - 3600).toUtf8());
    server->json(u"/shows/1/episodes?specials=1"_s, fixture(u"episodes_alpha.json"_s));

    data->recacheAll(false, true);
    waitIdle();
    QCOMPARE(server->requests, (QStringList { u"/updates/shows?since=week"_s, u"/shows/1/episodes?specials=1"_s }));
    QCOMPARE(rows(episodeQuery(one)), alphaRows);
    for (int sub : { one, two, three })
        QVERIFY(lastCached(sub) > cached);
    QCOMPARE(rows(episodeQuery(two)).first(), u"01x01|Kept|Old.|2011-01-01|02:00:00|03:00:00|3|true"_s);
}

void tst_tvmaze::threeHundredStaleTenChanged()
{
    tvmazeSource::spacingMs = 20;
    const QDateTime stored = QDateTime::currentDateTimeUtc().addDays(-6);
    const QString cached = storedForms::cachedText(stored);
    QStringList changed;
    for (int k = 1; k <= 300; ++k) {
        storedShow(u"Show %1"_s.arg(k), k, cached);
        if (k % 30 == 0) {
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

void tst_tvmaze::olderStoreOpens()
{
    // A store made before the guide could be chosen: no column, no setting.
    window.reset();
    // The old HOME goes first: it puts back the HOME it found.
    home.reset();
    home = std::make_unique<temporaryHome>();
    QDir().mkpath(home->path() + u"/.kestro"_s);
    {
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
    restartWindow();
    QCOMPARE(data->sourceName(), u"tvmaze"_s);
    QCOMPARE(rows(u"select value from settings where name = 'guide_source'"_s), QStringList { u"tvmaze"_s });
    QCOMPARE(rows(u"select name, lastCached, tvmaze_id from subscription"_s),
        QStringList { u"Lost|2999-01-01T00:00:00|"_s });
    // What an older program writes still goes in.
    exec(u"insert into subscription (name) values ('Fringe')"_s);
    // Opened again: the column is not added twice.
    restartWindow();
    QCOMPARE(rows(u"select count(*) from pragma_table_info('subscription') where name = 'tvmaze_id'"_s),
        QStringList { u"1"_s });
}

void tst_tvmaze::preferencesSwitchSource()
{
    guideServer site;
    qputenv("KESTRO_GUIDE_URL", site.base().toUtf8());
    restartWindow();
    const int alpha = storedShow(u"Alpha"_s, 101, u"2999-01-01T00:00:00"_s);
    storedShow(u"Beta"_s, 202, u"2999-01-01T00:00:00"_s);

    window->slotPreferences();
    auto *dialog = window->findChild<preferences *>();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    auto *tvmaze = dialog->findChild<QRadioButton *>(u"guideTvmaze"_s);
    auto *siteChoice = dialog->findChild<QRadioButton *>(u"guideSite"_s);
    auto *address = dialog->findChild<QLineEdit *>(u"siteAddress"_s);
    QVERIFY(tvmaze->isChecked());
    QCOMPARE(siteChoice->text(), u"Guide site"_s);
    QCOMPARE(address->text(), site.base());
    QVERIFY(address->isReadOnly());

    siteChoice->setChecked(true);
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(rows(u"select value from settings where name = 'guide_source'"_s), QStringList { u"site"_s });
    QCOMPARE(data->sourceName(), u"site"_s);
    // Every subscription stale, and a cycle under way at the site.
    QCOMPARE(rows(u"select distinct lastCached from subscription"_s), QStringList { neverCached });
    QTRY_VERIFY(site.hits(u"/search.php?search=Alpha"_s) == 1);
    QCOMPARE(server->requests, QStringList());
    QCOMPARE(window->parts().episodes->credit().name, QUrl(site.base()).host());
    waitIdle();
    QCOMPARE(rows(episodeQuery(alpha)).size(), 1);

    // A new window reads the choice; the dialog shows it.
    restartWindow();
    QCOMPARE(data->sourceName(), u"site"_s);
    window->slotPreferences();
    dialog = window->findChild<preferences *>();
    QVERIFY(dialog->findChild<QRadioButton *>(u"guideSite"_s)->isChecked());
    qputenv("KESTRO_GUIDE_URL", "http://127.0.0.1:9/");
}

void tst_tvmaze::addDialogTellsNamesakesApart()
{
    server->json(u"/search/shows?q=The Office"_s, fixture(u"search_office.json"_s));
    server->json(u"/shows/1036"_s, fixture(u"show_office_uk.json"_s));
    server->json(u"/shows/1036/episodes?specials=1"_s, fixture(u"episodes_office_uk.json"_s));
    window->addSub();
    auto *dialog = window->findChild<subadd *>();
    QVERIFY(dialog);
    QTest::keyClicks(dialog->editSearch, u"The Office"_s);
    QTRY_COMPARE(dialog->results->rowCount(), 2);
    QCOMPARE(dialog->results->item(0)->text(), u"The Office (2005, NBC)"_s);
    QCOMPARE(dialog->results->item(1)->text(), u"The Office (2001, BBC Two)"_s);
    // Typing is not a request a key: one search once typing pauses.
    QCOMPARE(server->hits(u"/search/shows?q=The Office"_s), 1);
    QCOMPARE(server->requests.size(), 1);

    dialog->listShows->setCurrentIndex(dialog->results->index(1, 0));
    QCOMPARE(dialog->label->text(), u"<a href='https://www.tvmaze.com/shows/1036'>tvmaze.com/shows/1036</a>"_s);
    dialog->buttonAdd->click();
    QCOMPARE(rows(u"select name, tvmaze_id from subscription"_s), QStringList { u"The Office|1036"_s });
    QCOMPARE(dialog->buttonAdd->text(), u"Added"_s);

    // Closing starts the update, which fetches the chosen show, not the first namesake.
    dialog->buttonClose->click();
    waitIdle();
    QCOMPARE(server->requests,
        (QStringList { u"/search/shows?q=The Office"_s, u"/shows/1036"_s, u"/shows/1036/episodes?specials=1"_s }));
    QCOMPARE(rows(u"select name, country, timezone from network"_s), QStringList { u"BBC Two|gb|Europe/London"_s });
    QCOMPARE(rows(episodeQuery(1)), QStringList { u"01x01|Downsize|Brent.|2001-07-09|22:30:00|23:00:00|3|true"_s });
}

QTEST_MAIN(tst_tvmaze)
#include "tst_tvmaze.moc"
