// SPDX-License-Identifier: GPL-3.0-or-later
// The update cycle against a guide site of our own: search page, show page,
// printable page, stored episodes in local time, lastCached, progress dialog.
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThreadPool>
#include <QTranslator>
#include <QtTest>
#include <memory>
#include <time.h>

#include "app/kestro.h"
#include "app/updateDialogs.h"
#include "cycleFixture.h"
#include "dialogs/askUser.h"
#include "dialogs/subUpdater.h"
#include "guide/guidePages.h"
#include "guide/guideUpdater.h"
#include "guideServer.h"
#include "schedule/filterBox.h"
#include "schedule/treeViewEpisodes.h"
#include "startedWindow.h"
#include "storeFixture.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;
using namespace cycleFixture::site;

namespace {

// The value a subscription starts with when a test gives no other. A test sees that a store was
// recorded when lastCached no longer equals it.
const QString neverCached = u"1900-01-01"_s;
// Old enough to be stale, yet different from neverCached, so a test can tell "stored before, stale
// again" from "never stored".
const QString longAgo = u"2000-01-01T00:00:00"_s;

// Alpha airs Mondays 20:00 in New York for 60 minutes; seen from Berlin.
const QStringList alphaEpisodes {
    u"1x01|Pilot|The start.Second line.|2011-07-05|02:00:00|03:00:00|3|true|false"_s,
    u"1x02|Second & Third|More.|2011-07-12|02:00:00|03:00:00|3|true|false"_s,
    u"01x03|Gone||2011-07-19|02:00:00|03:00:00|3|true|false"_s,
    u"N/A|Holiday Special|Snow.|2011-12-31|02:00:00|03:00:00|2|true|false"_s,
};

} // namespace

// Runs the real window and its updater against a local server, with fresh surroundings for each
// test function and data row. Most tests add subscriptions, start a cycle with recacheAll() or
// feed reports in by hand, then compare the dialog, the stored rows and the server's hit counts.
// The first argument of recacheAll() marks an automatic call, and the second lets it ask the user
// when nothing is stale. Work goes on in the event loop after such a call returns, so tests wait
// for a title, a value or waitIdle() before they judge the result.
class tst_guide : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void wholeChainForTwoSubscriptions();
    void stalenessQuestion_data();
    void stalenessQuestion();
    void yesUpdatesAllInNameOrder();
    void automaticCycleRunsHiddenAndGoes();
    void automaticDialogsDoNotPileUp();
    void reportWithoutDialogIsRecorded();
    void minuteRoutineAndStartUpUpdate();
    void progressDialogStates();
    void escapeOnAFinishedCycleCloses();
    void cancelAbortsAndCloseDoesNot();
    void buttonActsTheSameTranslated();
    void emptySelectionDialogGoes();
    void nothingAfterShutdown();
    void hostileReplyFailsCleanly_data();
    void hostileReplyFailsCleanly();
    void automaticTickLeavesRunningCycleAlone();
    void lockedStoreIsNotRecordedAsSaved();
    void scheduleFollowsTheCycleAsItStores();
    void storesInABurstAreShownOnce();
    void addedWhileACycleRunsJoinsIt_data();
    void addedWhileACycleRunsJoinsIt();

private:
    int addSubscription(const QString &name, const QString &cached = neverCached);
    QStringList rows(const QString &sql);
    QString lastCached(int subId);
    void setLastCached(int subId, const QString &value);
    void serveAlpha();
    void waitIdle();
    void restartWindow();
    // A manual cycle's dialog, complete, beside a second one whose request
    // for Alpha Show waits a minute for its answer.
    struct cycles
    {
        int alpha = 0;
        // Both dialogs can be deleted while a test still holds them. A QPointer turns null then,
        // and the tests use that to see that a dialog has gone.
        QPointer<subUpdater> done;
        QPointer<subUpdater> running;
    };
    cycles finishedBesideRunning();
    QStringList storeAlphaOnce(int alpha);
    subUpdater *onlyDialog();

    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<guideServer> server;
    std::unique_ptr<kestro> window;
    // Points into the current window, so it is good only until that window is reset;
    // restartWindow() sets it anew.
    guideUpdater *data = nullptr;
    // What the program asked since init(), one "title|text" entry for each question.
    QStringList questions;
    // The reply the question handler gives. A test that wants Yes must set it before it starts the
    // cycle.
    QMessageBox::StandardButton answer = QMessageBox::No;
};

void tst_guide::initTestCase()
{
    // The expected episode times are Berlin times, so the zone is fixed before any window exists.
    // tzset() makes the C library take up the changed variable.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // Questions are answered here at once, so none waits for a user. The handler reads the answer
    // at the time of the question, which lets each test choose its own.
    askUser::setQuestionHandler([this](QWidget *, const QString &title, const QString &text) {
        questions << title + u"|"_s + text;
        return answer;
    });
}

void tst_guide::init()
{
    // The home and the server come before the window, because a starting window may open the store
    // and fetch stale subscriptions at once.
    home = std::make_unique<temporaryHome>();
    server = std::make_unique<guideServer>();
    server->useForGuide();
    questions.clear();
    answer = QMessageBox::No;
    restartWindow();
}

void tst_guide::restartWindow()
{
    // The old window has to go first. With the assignment below alone, the new one would be built
    // while the old one still existed.
    window.reset();
    window = std::make_unique<startedWindow>(QStringList { u"-quiet"_s });
    data = window->updater();
}

void tst_guide::cleanup()
{
    // The reverse of init(): the window goes while the server and the home it works with still
    // exist.
    window.reset();
    server.reset();
    home.reset();
}

int tst_guide::addSubscription(const QString &name, const QString &cached)
{
    return cycleFixture::addSubscription(*data, name, cached);
}

QStringList tst_guide::rows(const QString &sql)
{
    return storeRows(data->dbLock, data->database(), sql);
}

QString tst_guide::lastCached(int subId)
{
    return cycleFixture::lastCached(*data, subId);
}

void tst_guide::setLastCached(int subId, const QString &value)
{
    cycleFixture::setLastCached(*data, subId, value);
}

void tst_guide::serveAlpha()
{
    cycleFixture::site::serveAlpha(*server);
}

void tst_guide::waitIdle()
{
    cycleFixture::waitIdle(*data);
}

static QString episodeQuery(int showRow)
{
    // The columns stand in the order of the fields in alphaEpisodes. The argument is the rowid of
    // the show row, not the subscription's id, and sorting by rowid gives the episodes in the
    // order they were inserted.
    return u"select no, name, summary, date, airFrom, airTo, mask, converted, announced from episode "
           "where show_id = %1 order by rowid"_s.arg(showRow);
}

void tst_guide::wholeChainForTwoSubscriptions()
{
    serveAlpha();
    serveBeta(*server);
    const int alpha = addSubscription(u"Alpha Show"_s);
    const int beta = addSubscription(u"Beta & Co"_s);

    // Both subscriptions are stale, so even a manual call that may ask starts straight away.
    data->recacheAll(false, true);
    QVERIFY(questions.isEmpty());
    const QList<subUpdater *> dialogs = window->findChildren<subUpdater *>();
    QCOMPARE(dialogs.size(), 1);
    QPointer<subUpdater> dialog = dialogs.first();
    QVERIFY(dialog->isVisible());

    QTRY_COMPARE_WITH_TIMEOUT(dialog->windowTitle(), u"Update Complete"_s, 10000);
    QCOMPARE(dialog->buttonClose->text(), u"&Close"_s);
    QVERIFY(lastCached(alpha) != neverCached);
    QVERIFY(lastCached(beta) != neverCached);
    // lastCached is the UTC time of the store, to the second.
    QDateTime cached = QDateTime::fromString(lastCached(alpha), u"yyyy-MM-dd'T'HH:mm:ss"_s);
    // fromString() gives a local time, and this keeps the clock reading but declares it UTC.
    // Without it the comparison below would be off by one or two hours in Berlin.
    cached.setTimeSpec(Qt::UTC);
    QVERIFY(qAbs(cached.secsTo(QDateTime::currentDateTimeUtc())) < 60);

    // The name is the query value: '&' and blanks encoded, nothing else changed.
    QVERIFY(server->rawRequests.contains(u"/search.php?search=Beta%20%26%20Co"_s));
    // Only the first search result is followed.
    QCOMPARE(server->hits(u"/shows/alpha-returns"_s), 0);

    QCOMPARE(rows(u"select name, country, timezone from network order by name"_s),
        (QStringList { u"BBC One|GB|Europe/London"_s, u"CBS|US|America/New_York"_s }));
    // The show keeps its air time as the network states it, 20:00 in New York, while its episodes
    // are stored in local time.
    QCOMPARE(rows(u"select subscription_id, airtime, runtime from show order by subscription_id"_s),
        (QStringList { u"%1|20:00|60"_s.arg(alpha), u"%1|23:30|60"_s.arg(beta) }));
    // Episodes refer to the show's rowid, so it is looked up from the subscription first. With no
    // such row value(0) gives an empty string, which becomes 0.
    const QString alphaShowRow = rows(u"select rowid from show where subscription_id = %1"_s.arg(alpha)).value(0);
    const QString betaShowRow = rows(u"select rowid from show where subscription_id = %1"_s.arg(beta)).value(0);
    // 20:00 in New York is 02:00 in Berlin on the next day, in summer and winter alike: Monday 4
    // July 2011 is stored as 2011-07-05, and the special of 30 December as 2011-12-31.
    QCOMPARE(rows(episodeQuery(alphaShowRow.toInt())), alphaEpisodes);
    // 23:30 in London is past midnight in Berlin, before and after both change clocks.
    QCOMPARE(rows(episodeQuery(betaShowRow.toInt())),
        (QStringList { u"1x01|Uno|One.|2011-03-27|00:30:00|01:30:00|3|true|false"_s,
            u"1x02|Dos|Two.|2011-04-03|00:30:00|01:30:00|3|true|false"_s }));
    // Booleans are stored as text.
    QCOMPARE(rows(u"select distinct typeof(converted) from episode"_s), QStringList { u"text"_s });
}

void tst_guide::stalenessQuestion_data()
{
    // The expected text changes from hours to days somewhere between 23 and 30 hours. Ten minutes
    // still reads as 1 hour, 23 hours stays 23, and a full 48 hours reads as 3 days.
    QTest::addColumn<int>("minutesAgo"); // -1: no subscription at all
    QTest::addColumn<QString>("text");
    QTest::newRow("10 minutes") << 10 << u"All subscriptions were updated less than 1 hour(s) ago.\nContinue?"_s;
    QTest::newRow("23 hours") << 23 * 60 << u"All subscriptions were updated less than 23 hour(s) ago.\nContinue?"_s;
    QTest::newRow("30 hours") << 30 * 60 << u"All subscriptions were updated less than 2 day(s) ago.\nContinue?"_s;
    QTest::newRow("48 hours") << 48 * 60 << u"All subscriptions were updated less than 3 day(s) ago.\nContinue?"_s;
    QTest::newRow("no subscriptions") << -1 << u"All subscriptions were updated less than 1 hour(s) ago.\nContinue?"_s;
}

void tst_guide::stalenessQuestion()
{
    QFETCH(int, minutesAgo);
    QFETCH(QString, text);
    // The row with -1 leaves the store empty, and the question must come even then.
    if (minutesAgo >= 0) {
        // For the 30 hour row this is 1800 minutes, so 108000 seconds are taken off. Beta gets a
        // time one minute later, so the two subscriptions are not equally old.
        const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
        addSubscription(u"Alpha Show"_s, storedForms::cachedText(at));
        addSubscription(u"Beta"_s, storedForms::cachedText(at.addSecs(60)));
    }
    data->recacheAll(false, true);
    // The title of the question is a single blank, which the handler puts in front of the bar.
    QCOMPARE(questions, QStringList { u" |"_s + text });
    // No: nothing happens.
    QVERIFY(window->findChildren<subUpdater *>().isEmpty());
    // Lets work that was queued by mistake reach the server before the requests are counted.
    waitIdle();
    QVERIFY(server->requests.isEmpty());

    // Neither an automatic call nor an import asks.
    data->recacheAll(true, true);
    data->recacheAll(false, false);
    // Still the one question from the first call.
    QCOMPARE(questions.size(), 1);
    QVERIFY(window->findChildren<subUpdater *>().isEmpty());
}

void tst_guide::yesUpdatesAllInNameOrder()
{
    // Both are fresh, so only the Yes below makes the cycle fetch them. Beta is added before Alpha
    // Show, so the order checked further down cannot come from the order of adding.
    const QString recent = storedForms::cachedText(QDateTime::currentDateTimeUtc());
    const int beta = addSubscription(u"Beta"_s, recent);
    addSubscription(u"Alpha Show"_s, recent);
    serveAlpha();
    answer = QMessageBox::Yes;
    // Records each request as it is handed over. Both must be there when recacheAll() returns,
    // before any reply has been handled.
    QSignalSpy asked(data, &guideUpdater::safeGet);
    data->recacheAll(false, true);
    QCOMPARE(questions.size(), 1);
    QCOMPARE(asked.size(), 2);
    // The second argument of the signal is the request. Its query is compared decoded, so the
    // blank in Alpha Show appears as a blank.
    const auto searched
        = [&](int i) { return asked.at(i).at(1).value<QNetworkRequest>().url().query(QUrl::FullyDecoded); };
    QCOMPARE(searched(0), u"search=Alpha Show"_s);
    QCOMPARE(searched(1), u"search=Beta"_s);
    subUpdater *dialog = window->findChild<subUpdater *>();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->total, 2);
    waitIdle();
    // Beta has no page on the site: its chain stops, it keeps its time and stays listed.
    QCOMPARE(lastCached(beta), recent);
    // A failed subscription is not taken off the remaining list, which is how the dialog can end
    // without claiming that all were updated.
    QCOMPARE(dialog->remaining.values(), QStringList { u"Beta"_s });
    // The dialog says so and ends, instead of waiting for ever.
    QCOMPARE(dialog->windowTitle(), u"Update Incomplete"_s);
    QCOMPARE(dialog->buttonClose->text(), u"&Close"_s);
    QCOMPARE(dialog->labelFailed->text(), u"Not updated:\n'Beta': the guide answered with HTTP status 404"_s);
}

void tst_guide::automaticCycleRunsHiddenAndGoes()
{
    serveAlpha();
    const int alpha = addSubscription(u"Alpha Show"_s);
    data->recacheAll(true, true);
    QPointer<subUpdater> dialog = window->findChild<subUpdater *>();
    // An automatic cycle has a dialog object like any other, only not shown. It must remove
    // itself, since there is no button in sight to press.
    QVERIFY(dialog);
    QVERIFY(!dialog->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(lastCached(alpha) != neverCached, 10000);
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(rows(u"select count(*) from episode"_s), QStringList { u"4"_s });
    QVERIFY(questions.isEmpty());
}

void tst_guide::automaticDialogsDoNotPileUp()
{
    serveAlpha();
    guideServer::answer never;
    // A minute is far longer than this test runs, so the first cycle is still waiting for its
    // search reply at every later call.
    never.delayMs = 60000;
    server->set(alphaSearch, never);
    addSubscription(u"Alpha Show"_s);
    // Five automatic calls in a row stand for five minutes of the timer. The short wait lets the
    // event loop run between them, as it would in the program.
    for (int minute = 0; minute < 5; ++minute) {
        data->recacheAll(true, true);
        QTest::qWait(20);
    }
    QCOMPARE(window->findChildren<subUpdater *>().size(), 1);
    // A manual cycle cuts the automatic one off, and its dialog goes.
    data->recacheAll(false, true);
    // Gives the event loop the chance to delete the dialog of the cycle that was cut off; only the
    // manual one may be left.
    QTest::qWait(20);
    const QList<subUpdater *> left = window->findChildren<subUpdater *>();
    QCOMPARE(left.size(), 1);
    QVERIFY(left.first()->isVisible());
}

void tst_guide::reportWithoutDialogIsRecorded()
{
    serveAlpha();
    const int alpha = addSubscription(u"Alpha Show"_s);
    // A cycle nobody follows: no progress dialog opens for it.
    disconnect(data, &guideUpdater::cycleStarted, window->progressDialogs(), nullptr);
    // With no dialog connected, lastCached must still be written, so recording a store may not
    // depend on a dialog being there.
    data->recacheAll(false, false);
    waitIdle();
    QVERIFY(window->findChildren<subUpdater *>().isEmpty());
    QVERIFY(lastCached(alpha) != neverCached);
}

void tst_guide::minuteRoutineAndStartUpUpdate()
{
    serveAlpha();
    const int alpha = addSubscription(u"Alpha Show"_s);
    {
        // The preferences are changed in a copy and take effect through applyPreferences(). The
        // same is done below to switch updates on again.
        userPreferences changed = window->currentPreferences();
        changed.autoUpdate = false;
        window->applyPreferences(changed);
    }
    // Called directly, so the test need not wait for a real minute to pass.
    window->timerMinute();
    waitIdle();
    QVERIFY(server->requests.isEmpty());

    {
        userPreferences changed = window->currentPreferences();
        changed.autoUpdate = true;
        window->applyPreferences(changed);
    }
    window->timerMinute();
    QTRY_VERIFY_WITH_TIMEOUT(lastCached(alpha) != neverCached, 10000);

    // At start-up (here with -quiet) a stale subscription is fetched at once.
    setLastCached(alpha, longAgo);
    // The first cycle must be quite over before its searches are counted, or a late one would be
    // taken for the start-up update.
    waitIdle();
    const int searches = server->hits(alphaSearch);
    // The home stays the same, so the new window finds the subscription with its old time. From
    // here on data, and with it lastCached(), belongs to the new window.
    restartWindow();
    QTRY_VERIFY_WITH_TIMEOUT(lastCached(alpha) != longAgo, 10000);
    QCOMPARE(server->hits(alphaSearch), searches + 1);
    QVERIFY(!window->isVisible());
}

void tst_guide::progressDialogStates()
{
    // No page is fetched in this test. Reports are fed in by hand, so each state of the dialog can
    // be checked between two of them.
    const int a = addSubscription(u"A"_s, longAgo);
    const int b = addSubscription(u"B"_s, longAgo);
    // A time in the future is later than the limit of five days ago, so this one is not counted
    // and the total below is 2.
    addSubscription(u"Fresh"_s, u"2100-01-01T00:00:00"_s);
    QPointer<subUpdater> dialog
        = window->progressDialogs()->openProgress(QDateTime::currentDateTimeUtc().addDays(-5), false);
    QCOMPARE(dialog->objectName(), u"subUpdater"_s);
    QCOMPARE(dialog->windowTitle(), u"Updating 'A'"_s);
    QCOMPARE(dialog->labelUpdated->text(), u"Connecting (please be patient)..."_s);
    QCOMPARE(dialog->buttonClose->text(), u"&Cancel"_s);
    // A maximum of 0 makes a QProgressBar show a busy sweep without a value. The first report
    // gives it the real range, here 1 of 2.
    QCOMPARE(dialog->progressBar->maximum(), 0);
    QCOMPARE(dialog->progressBar->format(), u"%v/%m"_s);
    QVERIFY(!dialog->progressBar->isTextVisible());
    QCOMPARE(dialog->total, 2);
    QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));

    data->reportUnchanged(a);
    QCOMPARE(dialog->progressBar->maximum(), 2);
    QCOMPARE(dialog->progressBar->value(), 1);
    QCOMPARE(dialog->labelUpdated->text(), u"Updated 'A' (1/2)"_s);
    QCOMPARE(dialog->windowTitle(), u"Updating 'B'"_s);
    QVERIFY(lastCached(a) != longAgo);

    // A report from an overlapping cycle still counts and is recorded.
    const int other = addSubscription(u"Other"_s, longAgo);
    data->reportUnchanged(other);
    // Other was added after the dialog had made its list, so the dialog has no name for it but
    // still raises the count.
    QCOMPARE(dialog->labelUpdated->text(), u"Updated '' (2/2)"_s);
    QVERIFY(lastCached(other) != longAgo);
    // The count has reached 2 of 2 but B is still outstanding. The end of a cycle is decided by
    // what remains, not by the number of reports.
    QCOMPARE(dialog->windowTitle(), u"Updating 'B'"_s);

    // Escape only hides it: the cycle goes on and reports are still recorded.
    QSignalSpy closed(dialog.data(), &subUpdater::closed);
    dialog->show();
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    // Had Escape closed the dialog, a deletion put off to the event loop would happen during this
    // wait and the check below would find a null pointer.
    QTest::qWait(20);
    QVERIFY(dialog);
    QCOMPARE(closed.size(), 0);

    data->reportUnchanged(b);
    QVERIFY(lastCached(b) != longAgo);
    // Reports for A, Other and B make three against a total of two, so the count may pass the
    // total.
    QCOMPARE(dialog->labelUpdated->text(), u"Updated 'B' (3/2)"_s);
    QCOMPARE(dialog->windowTitle(), u"Update Complete"_s);
    QCOMPARE(dialog->buttonClose->text(), u"&Close"_s);
    // Put away with Escape, it still tells the window the cycle is over, so the
    // schedule shows what came in.
    QCOMPARE(closed.size(), 1);
    // A manual dialog stays until its button is pressed.
    QTest::qWait(20);
    QVERIFY(dialog);
    dialog->buttonClose->click();
    QTRY_VERIFY(dialog.isNull());
}

void tst_guide::escapeOnAFinishedCycleCloses()
{
    const int a = addSubscription(u"A"_s, longAgo);
    QPointer<subUpdater> dialog
        = window->progressDialogs()->openProgress(QDateTime::currentDateTimeUtc().addDays(-5), false);
    QSignalSpy cycleClosed(data, &guideUpdater::cycleClosed);
    dialog->show();
    data->reportUnchanged(a);
    QCOMPARE(dialog->windowTitle(), u"Update Complete"_s);
    // While the dialog is in sight, completion alone does not report the cycle as closed. Escape
    // then does so, exactly once.
    QCOMPARE(cycleClosed.size(), 0);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCOMPARE(cycleClosed.size(), 1);
    QTRY_VERIFY(dialog.isNull());
}

tst_guide::cycles tst_guide::finishedBesideRunning()
{
    serveAlpha();
    // Holds back the search reply for a minute, so the second cycle cannot get any further while a
    // test looks at both dialogs.
    guideServer::answer slow;
    slow.delayMs = 60000;
    server->set(alphaSearch, slow);
    cycles both;
    both.alpha = addSubscription(u"Alpha Show"_s);
    // Its only entry is Alpha, so the single report below completes it without any network
    // traffic.
    both.done = window->progressDialogs()->openProgress(QDateTime::currentDateTimeUtc(), true);
    data->reportUnchanged(both.alpha);
    // The report has just recorded a new time for Alpha. Setting it back makes Alpha stale, so the
    // next call starts a cycle and asks nothing.
    setLastCached(both.alpha, neverCached);
    data->recacheAll(false, true);
    // The running dialog is the one that is not the finished one. If no second dialog opened, the
    // pointer stays null, and the callers check for that.
    for (subUpdater *d : window->findChildren<subUpdater *>()) {
        if (d != both.done)
            both.running = d;
    }
    return both;
}

void tst_guide::cancelAbortsAndCloseDoesNot()
{
    const cycles both = finishedBesideRunning();
    const int alpha = both.alpha;
    QPointer<subUpdater> done = both.done;
    QPointer<subUpdater> dialog = both.running;
    QCOMPARE(done->buttonClose->text(), u"&Close"_s);
    QVERIFY(dialog);
    // The one open request is Alpha's search, which the server is holding back.
    QCOMPARE(data->pendingReplies.size(), 1);

    // Close after completion aborts nothing.
    done->buttonClose->click();
    // The two dialogs have the same button, but pressing it on the finished one must leave the
    // other cycle's request alone.
    QCOMPARE(data->pendingReplies.size(), 1);
    QTRY_VERIFY(done.isNull());

    QCOMPARE(dialog->buttonClose->text(), u"&Cancel"_s);
    dialog->buttonClose->click();
    // Cancel drops the request before click() returns, with no need for the event loop.
    QVERIFY(data->pendingReplies.isEmpty());
    QTRY_VERIFY(dialog.isNull());
    waitIdle();
    // A cancelled subscription keeps its old time, so it is still stale for the next cycle.
    QCOMPARE(lastCached(alpha), neverCached);
}

namespace {

// Every text of the program in brackets, as no English text is.
class bracketing : public QTranslator
{
public:
    // Gives an answer for each text whatever its context, so "&Close" becomes "[&Close]". Code
    // that decided by comparing a button's text with the English word would fail under it.
    QString translate(const char *, const char *source, const char *, int) const override
    {
        return u'[' + QString::fromUtf8(source) + u']';
    }
    // A QTranslator that has loaded no file calls itself empty, and installTranslator() then
    // returns false and announces no change of language.
    bool isEmpty() const override { return false; }
};

} // namespace

void tst_guide::buttonActsTheSameTranslated()
{
    bracketing translation;
    // Must be in place before the dialogs are made, so that their texts are looked up through it.
    QCoreApplication::installTranslator(&translation);
    // Also runs when a failed check leaves the function early. As it is declared after the
    // translator, it is destroyed first and removes one that still exists.
    const auto removal = qScopeGuard([&] { QCoreApplication::removeTranslator(&translation); });
    const cycles both = finishedBesideRunning();
    const int alpha = both.alpha;
    QPointer<subUpdater> done = both.done;
    QPointer<subUpdater> running = both.running;
    QCOMPARE(done->buttonClose->text(), u"[&Close]"_s);
    QVERIFY(running);
    QCOMPARE(running->buttonClose->text(), u"[&Cancel]"_s);
    QCOMPARE(data->pendingReplies.size(), 1);

    // Escape on the finished one closes it and aborts nothing.
    done->show();
    QTest::keyClick(done, Qt::Key_Escape);
    QTRY_VERIFY(done.isNull());
    QCOMPARE(data->pendingReplies.size(), 1);

    // The running one's button still cancels.
    running->buttonClose->click();
    QVERIFY(data->pendingReplies.isEmpty());
    QTRY_VERIFY(running.isNull());
    waitIdle();
    QCOMPARE(lastCached(alpha), neverCached);
}

void tst_guide::emptySelectionDialogGoes()
{
    addSubscription(u"Fresh"_s, u"2100-01-01T00:00:00"_s);
    QPointer<subUpdater> dialog = window->progressDialogs()->openProgress(QDateTime::currentDateTimeUtc(), false);
    // With nothing to update no report would ever come to complete the dialog, so it has to go by
    // itself.
    QCOMPARE(dialog->total, 0);
    QTRY_VERIFY(dialog.isNull());
}

void tst_guide::nothingAfterShutdown()
{
    serveAlpha();
    const int alpha = addSubscription(u"Alpha Show"_s);
    // File > Exit: the window closes for good and the program is ending.
    window->exit();
    // Tries both ways into an update, the manual call and the minute timer. The window object
    // still exists, so data may still be used.
    data->recacheAll(false, true);
    window->timerMinute();
    QVERIFY(window->findChildren<subUpdater *>().isEmpty());
    QVERIFY(data->pendingReplies.isEmpty());
    waitIdle();
    QVERIFY(server->requests.isEmpty());
    QCOMPARE(lastCached(alpha), neverCached);
}

// Stores Alpha's four episodes, closes the cycle's dialog and makes Alpha stale
// again; gives the stored rows.
QStringList tst_guide::storeAlphaOnce(int alpha)
{
    data->recacheAll(false, true);
    // The wait macro contains a plain return on failure, which does not compile in a function with
    // a result. Inside the lambda it leaves only the lambda; the test is marked as failed and this
    // function goes on.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(lastCached(alpha) != neverCached, 10000); }();
    waitIdle();
    // The cycle is over, so the button means Close here. The next cycle's dialog can then be found
    // as the only one.
    for (subUpdater *dialog : window->findChildren<subUpdater *>())
        dialog->buttonClose->click();
    [&] { QTRY_VERIFY(window->findChildren<subUpdater *>().isEmpty()); }();
    // Stale again, so the caller's next cycle starts without a question, and a failed one can be
    // recognised by this time being unchanged.
    setLastCached(alpha, longAgo);
    return rows(u"select * from episode order by rowid"_s);
}

// Gives null both for no dialog and for several, so a caller's check for null also catches a
// second one.
subUpdater *tst_guide::onlyDialog()
{
    const QList<subUpdater *> dialogs = window->findChildren<subUpdater *>();
    return dialogs.size() == 1 ? dialogs.first() : nullptr;
}

void tst_guide::hostileReplyFailsCleanly_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("delayMs");
    // Zero means that the body is sent instead, -1 a reply without end, and any other number a
    // reply of that many bytes.
    QTest::addColumn<qint64>("streamBytes");
    // The longest body repeats a marker of 3 bytes 40000 times, about 120 kB. Copying the rest of
    // the page at each marker would come to some 2.4 GB.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason");
    QTest::newRow("never answers") << alphaSearch << 60000 << qint64(0) << QByteArray()
                                   << u"the guide stopped answering"_s;
    QTest::newRow("endless reply") << alphaPrintable << 0 << qint64(-1) << QByteArray()
                                   << u"the guide's reply was too large"_s;
    QTest::newRow("100 MB reply") << alphaPrintable << 0 << qint64(100) * 1024 * 1024 << QByteArray()
                                  << u"the guide's reply was too large"_s;
    // Each start marker would extract the rest of the page: square growth.
    QTest::newRow("repeated markers") << alphaPrintable << 0 << qint64(0) << QByteArray("<p>").repeated(40000) + "</p>"
                                      << u"its episode list could not be read"_s;
    QTest::newRow("show page of nothing")
        << alphaShow << 0 << qint64(0) << QByteArray("<html></html>") << u"its show page could not be read"_s;
}

void tst_guide::hostileReplyFailsCleanly()
{
    QFETCH(QString, target);
    QFETCH(int, delayMs);
    QFETCH(qint64, streamBytes);
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);
    // The time-out is static and so shared by the whole program. The old value is kept to be put
    // back after the cycle; 300 ms makes the row that never answers end soon.
    const int timeout = guideUpdater::transferTimeoutMs;
    guideUpdater::transferTimeoutMs = 300;
    serveAlpha();
    const int alpha = addSubscription(u"Alpha Show"_s);
    // A good cycle comes first, so there are four stored episodes that a bad reply could damage.
    const QStringList before = storeAlphaOnce(alpha);
    QCOMPARE(before.size(), 4);

    guideServer::answer hostile;
    hostile.delayMs = delayMs;
    hostile.streamBytes = streamBytes;
    hostile.body = body;
    server->set(target, hostile);
    data->recacheAll(false, true);
    QPointer<subUpdater> dialog = onlyDialog();
    QVERIFY(dialog);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->windowTitle(), u"Update Incomplete"_s, 20000);
    guideUpdater::transferTimeoutMs = timeout;
    QCOMPARE(dialog->failed.value(alpha), reason);
    // Done, if not well: the bar no longer sweeps as if waiting.
    QCOMPARE(dialog->progressBar->maximum(), 1);
    QCOMPARE(dialog->progressBar->value(), 0);
    // Qt calls a child widget invisible while its window is hidden, so the label can only be
    // checked on a dialog that is shown.
    QVERIFY(dialog->labelFailed->isVisible() || !dialog->isVisible());
    QCOMPARE(dialog->labelUpdated->text(), u"Nothing was updated."_s);
    QVERIFY(!data->cycleInProgress());
    waitIdle();
    // The old episodes must survive unchanged, and the unchanged time below keeps the subscription
    // due for another try.
    QCOMPARE(rows(u"select * from episode order by rowid"_s), before);
    QCOMPARE(lastCached(alpha), longAgo);
}

void tst_guide::automaticTickLeavesRunningCycleAlone()
{
    serveAlpha();
    // A search page that takes a while: it keeps coming, so it never times out.
    guideServer::answer drip;
    // The answer set here takes the place of the one from serveAlpha(), so it needs the real page
    // as its body for the chain to go on after the slow start.
    drip.body = server->fixtureText(u"search_alpha.html"_s).toUtf8();
    drip.dripMs = 2;
    server->set(alphaSearch, drip);
    const int alpha = addSubscription(u"Alpha Show"_s);
    data->recacheAll(false, true);
    QPointer<subUpdater> dialog = onlyDialog();
    QVERIFY(dialog && dialog->isVisible());
    for (int minute = 0; minute < 3; ++minute) {
        QTest::qWait(100);
        data->recacheAll(true, true);
    }
    QTRY_COMPARE_WITH_TIMEOUT(dialog->windowTitle(), u"Update Complete"_s, 20000);
    QVERIFY(lastCached(alpha) != neverCached);
    // One search in all: the automatic calls neither restarted the cycle nor ran a second one
    // beside it.
    QCOMPARE(server->hits(alphaSearch), 1);
    QCOMPARE(window->findChildren<subUpdater *>().size(), 1);
}

void tst_guide::lockedStoreIsNotRecordedAsSaved()
{
    serveAlpha();
    const int alpha = addSubscription(u"Alpha Show"_s);
    const QStringList before = storeAlphaOnce(alpha);

    // Another program takes the write lock while the episode list is on its way
    // and keeps it past the busy time-out.
    guideServer::answer late;
    // Beta's list is served for Alpha on purpose. If it were saved in spite of the lock, the
    // stored rows would differ from those read before.
    late.body = server->fixtureText(u"printable_beta.html"_s).toUtf8();
    // Leaves time between the request's arrival and the reply, in which the test can take the
    // lock.
    late.delayMs = 300;
    server->set(alphaPrintable, late);
    // storeAlphaOnce() has already fetched this page, so the test waits for one hit more than now.
    const int printed = server->hits(alphaPrintable);
    data->recacheAll(false, true);
    QPointer<subUpdater> dialog = onlyDialog();
    QVERIFY(dialog);
    QTRY_COMPARE_WITH_TIMEOUT(server->hits(alphaPrintable), printed + 1, 10000);
    {
        // The connection and the query live in a block of their own, because
        // QSqlDatabase::removeDatabase() must not be called while either is still in use.
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other program"_s);
        other.setDatabaseName(localStore::databasePath());
        QVERIFY(other.open());
        QSqlQuery lock(other);
        // IMMEDIATE takes SQLite's write lock at once. A plain BEGIN would wait for the first
        // write, and the updater could still save.
        QVERIFY2(lock.exec(u"BEGIN IMMEDIATE"_s), qPrintable(lock.lastError().text()));
        // The lock is held until the dialog has ended. The wait runs the event loop, so the reply
        // and the failed save are handled meanwhile.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->windowTitle(), u"Update Incomplete"_s, 20000);
        QVERIFY(lock.exec(u"ROLLBACK"_s));
        lock.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase(u"other program"_s);
    QVERIFY(dialog->failed.value(alpha).startsWith(u"could not be saved"_s));
    QCOMPARE(rows(u"select * from episode order by rowid"_s), before);
    QCOMPARE(lastCached(alpha), longAgo);
    // Told once, naming the file.
    const QList<QMessageBox *> boxes = window->findChildren<QMessageBox *>();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first()->text().contains(localStore::databasePath()));
}

void tst_guide::scheduleFollowsTheCycleAsItStores()
{
    serveAlpha();
    serveBeta(*server);
    addSubscription(u"Alpha Show"_s);
    addSubscription(u"Beta & Co"_s);
    window->parts().actionAll->setChecked(true);
    treeViewEpisodes *view = window->parts().episodes;
    // Taken after the switch to all episodes, so only queries caused by the cycle count. The view
    // must end with six rows, four of Alpha and two of Beta.
    const int queries = view->queryCount;

    data->recacheAll(false, true);
    QPointer<subUpdater> dialog = onlyDialog();
    QVERIFY(dialog);
    // Shown while the progress shows, over filter lists that know the new shows.
    QTRY_COMPARE_WITH_TIMEOUT(view->model()->rowCount(), 6, 10000);
    QCOMPARE(dialog->windowTitle(), u"Update Complete"_s);
    // One entry for each of the two networks and one more; the show filter has the same shape.
    QCOMPARE(window->parts().networkFilter->count(), 3);
    QCOMPARE(window->parts().showFilter->count(), 3);
    // Two shows were stored, so the view may have asked at most once for each.
    QVERIFY(view->queryCount - queries <= 2);

    // The row being read stays current through the next refresh.
    const QModelIndex reading = view->model()->index(4, episodeModel::titleColumn);
    view->setCurrentIndex(reading);
    // The texts are copied because a refresh can make the index invalid. The row is found again by
    // title and show, not by its number.
    const QString title = reading.data().toString();
    const QString show = reading.siblingAtColumn(episodeModel::showColumn).data().toString();

    const int shown = view->queryCount;
    dialog->buttonClose->click();
    // Close shows the whole cycle once more.
    QCOMPARE(view->queryCount, shown + 1);
    QCOMPARE(view->model()->rowCount(), 6);
    QCOMPARE(view->currentIndex().data().toString(), title);
    QCOMPARE(view->currentIndex().siblingAtColumn(episodeModel::showColumn).data().toString(), show);
    QCOMPARE(view->currentIndex().column(), int(episodeModel::titleColumn));
    QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
}

void tst_guide::storesInABurstAreShownOnce()
{
    // Two signals of the same object: episodesStored comes with each store, while episodesChanged
    // is held back until the wait is over.
    QSignalSpy changed(&data->storeChanges(), &storeEvents::episodesChanged);
    QSignalSpy stored(&data->storeChanges(), &storeEvents::episodesStored);
    treeViewEpisodes *view = window->parts().episodes;
    const int queries = view->queryCount;
    const int wait = guideUpdater::showStoredMs;
    // Long enough for all 300 signals below to fall within one wait. The guard puts the old value
    // back however the test ends.
    guideUpdater::showStoredMs = 200;
    const auto restore = qScopeGuard([wait] { guideUpdater::showStoredMs = wait; });
    // Three hundred shows stored within the wait cost one query, not three hundred.
    for (int subId = 1; subId <= 300; ++subId)
        emit data->updateStatusSignal(subId);
    // All 300 have arrived with no run of the event loop in between, and the collected signal has
    // not been sent yet.
    QCOMPARE(stored.size(), 300);
    QCOMPARE(changed.size(), 0);
    QTRY_COMPARE(changed.size(), 1);
    // The one signal stands for the whole burst and carries 0, which is none of the ids 1 to 300
    // sent above.
    QCOMPARE(changed.first().first().toInt(), 0);
    QCOMPARE(view->queryCount, queries + 1);
    // The next store starts the next wait.
    emit data->updateStatusSignal(1);
    QTRY_COMPARE(changed.size(), 2);
    // Waits for twice the interval, 400 ms, to show that one store leads to one signal and no
    // later repeat.
    QTest::qWait(2 * guideUpdater::showStoredMs);
    QCOMPARE(changed.size(), 2);
}

void tst_guide::addedWhileACycleRunsJoinsIt_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::newRow("a cycle the user started") << false;
    QTest::newRow("an automatic cycle") << true;
}

void tst_guide::addedWhileACycleRunsJoinsIt()
{
    QFETCH(bool, automatic);
    serveAlpha();
    serveBeta(*server);
    // Alpha's episodes come slowly: the cycle still runs when Beta is added.
    guideServer::answer slow;
    slow.body = server->fixtureText(u"printable_alpha.html"_s).toUtf8();
    // Holds back the last page of Alpha's chain long enough for Beta to be added and to run
    // through its own.
    slow.delayMs = 1500;
    server->set(alphaPrintable, slow);
    const int alpha = addSubscription(u"Alpha Show"_s);
    if (automatic)
        data->recacheAll(true, true);
    else
        data->recacheAll(false, true);
    QPointer<subUpdater> dialog = onlyDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->total, 1);
    QCOMPARE(dialog->isVisible(), !automatic);
    // Search and show page are done by now and only the episode list is outstanding, so Beta joins
    // in the middle of a chain.
    QTRY_COMPARE(server->hits(alphaPrintable), 1);
    QVERIFY(data->cycleInProgress());

    const int beta = addSubscription(u"Beta & Co"_s);
    data->recacheAdded(true);
    // No second cycle and no question: the one dialog counts both, in sight.
    QCOMPARE(window->findChildren<subUpdater *>().size(), 1);
    QVERIFY(questions.isEmpty());
    // The total grows from 1 to 2 in the dialog that is already open. An automatic cycle's hidden
    // dialog comes into view as well, since the user has now asked for something.
    QCOMPARE(dialog->total, 2);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->buttonClose->text(), u"&Cancel"_s);

    QTRY_COMPARE_WITH_TIMEOUT(dialog->windowTitle(), u"Update Complete"_s, 10000);
    waitIdle();
    // Alpha is reported last because its page was held back; Beta was the first of the two.
    QCOMPARE(dialog->labelUpdated->text(), u"Updated 'Alpha Show' (2/2)"_s);
    QCOMPARE(dialog->progressBar->value(), 2);
    QCOMPARE(dialog->progressBar->maximum(), 2);
    QVERIFY(lastCached(alpha) != neverCached);
    QVERIFY(lastCached(beta) != neverCached);
    // Each fetched once, Alpha's chain never cut off.
    QCOMPARE(server->hits(u"/search.php?search=Beta & Co"_s), 1);
    QCOMPARE(server->hits(alphaSearch), 1);
    QCOMPARE(server->hits(alphaPrintable), 1);
    // Once in sight, even the dialog of an automatic cycle stays after completion instead of
    // removing itself.
    QVERIFY(dialog);
}

// Makes a main() with an application object and runs the private slots. As the class is declared
// in a .cpp file, its moc output has to be included here.
QTEST_MAIN(tst_guide)
#include "tst_guide.moc"
