// SPDX-License-Identifier: GPL-3.0-or-later
// TVmaze's API as the guide, as the window shows it: a whole update cycle
// with its progress dialog and the schedule it fills, the choice in
// Preferences and the add dialog's namesakes. What needs no window is in
// tst_tvmazeCycle.
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QtTest>
#include <memory>
#include <time.h>

#include "app/kestro.h"
#include "cycleFixture.h"
#include "dialogs/askUser.h"
#include "dialogs/preferences.h"
#include "dialogs/subUpdater.h"
#include "dialogs/subadd.h"
#include "guide/guideUpdater.h"
#include "guide/tvmazeSource.h"
#include "guideServer.h"
#include "schedule/myTextBrowser.h"
#include "schedule/treeViewEpisodes.h"
#include "startedWindow.h"
#include "storeFixture.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;
using namespace cycleFixture::tvmaze;

namespace {

const QString neverCached = u"1900-01-01"_s;

} // namespace

// Each test gets its own home, TVmaze server and window. Subscriptions go straight into the store,
// a cycle or a dialog is run in the window, and the results are read from the store, the widgets
// and the server's list of requests. The helpers mostly pass this fixture's updater and server on
// to cycleFixture.
class tst_tvmaze : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // The cycle, watched
    void wholeChainForTwoShows();

    // Preferences and the add dialog
    void preferencesSwitchSource();
    void addDialogTellsNamesakesApart();
    void dialogSaysTheGuideAskedToWait();

private:
    // The defaults describe a show that is due and has no TVmaze id yet, so a cycle must search
    // for it by name.
    int addSubscription(const QString &name, const QString &cached = neverCached, qint64 key = 0);
    int storedShow(const QString &name, qint64 key, const QString &cached);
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
    // Answers Yes at once, so no message box holds up a test.
    askUser::setQuestionHandler([](QWidget *, const QString &, const QString &) { return QMessageBox::Yes; });
}

void tst_tvmaze::init()
{
    home = std::make_unique<temporaryHome>();
    server = std::make_unique<guideServer>();
    // The server has to be chosen before restartWindow() builds the window. The spacing of 500 ms
    // is what wholeChainForTwoShows measures between requests.
    server->useForTvmaze();
    requestPacer::retryWaitMs = 2000;
    tvmazeSource::spacingMs = 500;
    restartWindow();
}

void tst_tvmaze::restartWindow()
{
    window.reset();
    window = std::make_unique<startedWindow>(QStringList { u"-quiet"_s });
    data = window->updater();
}

void tst_tvmaze::cleanup()
{
    // The window goes first, while its server and home still exist.
    window.reset();
    server.reset();
    home.reset();
}

int tst_tvmaze::addSubscription(const QString &name, const QString &cached, qint64 key)
{
    return cycleFixture::addSubscription(*data, name, cached, key);
}

int tst_tvmaze::storedShow(const QString &name, qint64 key, const QString &cached)
{
    return cycleFixture::tvmaze::storedShow(*data, name, key, cached);
}

QStringList tst_tvmaze::rows(const QString &sql)
{
    return storeRows(data->dbLock, data->database(), sql);
}

QString tst_tvmaze::lastCached(int subId)
{
    return cycleFixture::lastCached(*data, subId);
}

void tst_tvmaze::serveAlpha()
{
    cycleFixture::tvmaze::serveAlpha(*server);
}

void tst_tvmaze::waitIdle()
{
    cycleFixture::waitIdle(*data, idleTimeoutMs);
}

void tst_tvmaze::wholeChainForTwoShows()
{
    serveAlpha();
    server->json(u"/search/shows?q=Beta"_s, fixture(u"search_beta.json"_s));
    server->json(u"/shows/202"_s, fixture(u"show_beta.json"_s));
    server->json(u"/shows/202/episodes?specials=1"_s, fixture(u"episodes_beta.json"_s));
    const int alpha = addSubscription(u"Alpha"_s);
    const int beta = addSubscription(u"Beta"_s);

    // Has to be announced before the cycle starts. It also works as a check: the test fails if
    // this message does not turn up.
    QTest::ignoreMessage(QtDebugMsg, "The guide's own air time differs from ours; its own is kept: Alpha 01x02");
    data->recacheAll(false, true);
    const QList<subUpdater *> dialogs = window->findChildren<subUpdater *>();
    QCOMPARE(dialogs.size(), 1);
    // "Updating 'Alpha'" does not begin with "Update ", so this waits for a final title, whatever
    // the outcome. The failed shows are compared next, as they tell more than a wrong title would.
    QTRY_VERIFY_WITH_TIMEOUT(dialogs.first()->windowTitle().startsWith(u"Update "_s), 20000);
    QCOMPARE(dialogs.first()->failed, (QMap<int, QString>()));
    QCOMPARE(dialogs.first()->windowTitle(), u"Update Complete"_s);
    QVERIFY(lastCached(alpha) != neverCached);
    QVERIFY(lastCached(beta) != neverCached);

    // Netflix comes without a country or a zone of its own: guide_zone stays empty and the
    // network's timezone falls back to New York.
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

    // Polite: four requests (each search answer holds its show), none closer
    // than the spacing to the one before, each naming Kestro and its version.
    QCOMPARE(server->requests.size(), 4);
    // Starts at 1, as the first request has none before it. The limit is 450 and not 500 ms, to
    // leave room for uneven timers and delivery. Arrivals and requests run in parallel, so the
    // same index names the request that came too early.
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
        // Column 1 is the show, 2 the episode number and 5 the time. An entry reads
        // "01xS01|03:00-04:30", or "01x04|" when there is no time.
        if (model->index(row, 1).data().toString() == u"Alpha"_s)
            shown << model->index(row, 2).data().toString() + u"|"_s + model->index(row, 5).data().toString();
    }
    QVERIFY2(shown.contains(u"01x04|"_s), qPrintable(shown.join(u", "_s)));
    QVERIFY2(shown.contains(u"01xS01|03:00-04:30"_s), qPrintable(shown.join(u", "_s)));
    window->parts().episodes->setSummary(window->parts().episodes->model()->index(0, 0));
    const QString summary = window->parts().summaryPanel->toHtml();
    QVERIFY(summary.contains(u"https://www.tvmaze.com/"_s));
    // The rich text export may wrap the link's text in a span for its style, so both forms are
    // accepted.
    QVERIFY(summary.contains(u"TVmaze</a>"_s) || summary.contains(u"TVmaze</span></a>"_s));
}

void tst_tvmaze::preferencesSwitchSource()
{
    // A second server plays the guide site while the one from init() remains TVmaze, so requests
    // to the two can be told apart. The window is built again because the first one was made
    // before this address was set.
    guideServer site;
    qputenv("KESTRO_GUIDE_URL", site.base().toUtf8());
    restartWindow();
    // Stored as fresh until far in the future, so a request for these shows can come from nothing
    // but the change of source.
    const int alpha = storedShow(u"Alpha"_s, 101, u"2999-01-01T00:00:00"_s);
    storedShow(u"Beta"_s, 202, u"2999-01-01T00:00:00"_s);

    window->slotPreferences();
    auto *dialog = window->findChild<preferences *>();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    auto *tvmaze = dialog->findChild<QRadioButton *>(u"guideTvmaze"_s);
    auto *siteChoice = dialog->findChild<QRadioButton *>(u"guideSite"_s);
    auto *address = dialog->findChild<QLabel *>(u"siteAddress"_s);
    QVERIFY(address);
    QVERIFY(tvmaze->isChecked());
    // "Guide site" with G as its mnemonic.
    QCOMPARE(siteChoice->text(), u"&Guide site"_s);
    QCOMPARE(address->text(), site.base());
    // Shown as text, which the user cannot edit.
    QCOMPARE(address->textFormat(), Qt::PlainText);

    siteChoice->setChecked(true);
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(rows(u"select value from settings where name = 'guide_source'"_s), QStringList { u"site"_s });
    QCOMPARE(data->sourceName(), u"site"_s);
    // Every subscription stale, and a cycle under way at the site.
    QCOMPARE(rows(u"select distinct lastCached from subscription"_s), QStringList { neverCached });
    QTRY_VERIFY(site.hits(u"/search.php?search=Alpha"_s) == 1);
    // The TVmaze server was made for this test, so an empty list means that it was not asked at
    // all, before the switch or after.
    QCOMPARE(server->requests, QStringList());
    QCOMPARE(window->parts().episodes->credit().name, QUrl(site.base()).host());
    waitIdle();
    // No page was set at the site, so the cycle brings no episodes; the one Alpha had must still
    // be there.
    QCOMPARE(rows(episodeQuery(alpha)).size(), 1);

    // A new window reads the choice; the dialog shows it.
    restartWindow();
    QCOMPARE(data->sourceName(), u"site"_s);
    window->slotPreferences();
    // Looked up again, since the earlier dialog went with the old window.
    dialog = window->findChild<preferences *>();
    QVERIFY(dialog->findChild<QRadioButton *>(u"guideSite"_s)->isChecked());
    // The local server ends with this test, so the variable must not go on naming it for windows
    // built later.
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

    // Closing starts the update, which fetches the chosen show, not the first
    // namesake, as the search answer gave it: only its episodes are asked for.
    dialog->buttonClose->click();
    waitIdle();
    QCOMPARE(server->requests, (QStringList { u"/search/shows?q=The Office"_s, u"/shows/1036/episodes?specials=1"_s }));
    QCOMPARE(rows(u"select name, country, timezone from network"_s), QStringList { u"BBC Two|gb|Europe/London"_s });
    QCOMPARE(rows(episodeQuery(1)), QStringList { u"01x01|Downsize|Brent.|2001-07-09|22:30:00|23:00:00|3|true"_s });
}

// The dialog says, as plain text, that the guide asked to wait and how long.
void tst_tvmaze::dialogSaysTheGuideAskedToWait()
{
    serveAlpha();
    // Holds markup, so a label that took it for rich text would be noticed. The search for this
    // exact name needs its own answer, which gives the same show as "Alpha".
    const QString name = u"<b>Alpha</b>"_s;
    server->json(u"/search/shows?q="_s + name, fixture(u"search_alpha.json"_s));
    guideServer::answer busy;
    busy.status = 429;
    // Longer than the 2000 ms set in init(), so the "3 seconds" in the message must come from this
    // answer and not from the built-in wait. The second answer in the sequence then lets the cycle
    // finish.
    busy.retryAfter = "3";
    guideServer::answer ok;
    ok.body = fixture(u"episodes_alpha.json"_s);
    server->sequence(alphaEpisodes, { busy, ok });
    const int alpha = addSubscription(name);

    data->recacheAll(false, true);
    const QList<subUpdater *> dialogs = window->findChildren<subUpdater *>();
    QCOMPARE(dialogs.size(), 1);
    QPointer<subUpdater> dialog = dialogs.first();
    // The text is there just while the cycle waits, so it is polled for during that time; the
    // title still names the show being fetched.
    QTRY_COMPARE_WITH_TIMEOUT(
        dialog->labelUpdated->text(), u"The guide asked us to wait 3 seconds ('<b>Alpha</b>')."_s, 10000);
    QCOMPARE(dialog->labelUpdated->textFormat(), Qt::PlainText);
    QCOMPARE(dialog->windowTitle(), u"Updating '<b>Alpha</b>'"_s);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->windowTitle(), u"Update Complete"_s, 10000);
    QVERIFY(lastCached(alpha) != neverCached);
}

QTEST_MAIN(tst_tvmaze)
#include "tst_tvmaze.moc"
