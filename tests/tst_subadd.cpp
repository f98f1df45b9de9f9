// SPDX-License-Identifier: GPL-3.0-or-later
// The add-subscription dialog against a guide site of our own: the live
// search, its results, the Add button and the update cycle after an addition.
#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QThreadPool>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include "app/appCore.h"
#include "app/kestro.h"
#include "dialogs/askUser.h"
#include "dialogs/subUpdater.h"
#include "dialogs/subadd.h"
#include "guide/guideUpdater.h"
#include "guide/storedTimes.h"
#include "guide/tvmazeSource.h"
#include "guideServer.h"
#include "startedWindow.h"
#include "store/storeEvents.h"
#include "store/subscriptionTable.h"
#include "storeRefusal.h"
#include "testSupport.h"
#include "text/showNames.h"

using namespace Qt::StringLiterals;

namespace {

// The text goes in as typed, without percent-encoding, so "Harbor L" gives a target that ends in
// "search=Harbor L". Tests build a target here both to register an answer and to count its hits,
// which keeps the two sides equal. What really went over the wire is checked apart from this,
// through rawRequests.
QString searchTarget(const QString &text)
{
    return u"/search.php?search="_s + text;
}

// A widget without an accessible interface yields a text that no expectation holds, so the
// comparison fails with a readable message instead of a null pointer being followed.
QString accessibleText(QWidget *widget, QAccessible::Text which)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(which) : u"(no interface)"_s;
}

// One key a user presses: "Down", "Up", "Return", "Enter" (the keypad's) or "Alt+A".
void press(QWidget *widget, const QString &key)
{
    // The keypad's Enter differs from Return in both the key code and the keypad modifier, so a
    // handler that looks for only one of them fails one of the rows in addingByKeyboardAlone_data.
    static const QHash<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> keys {
        { u"Down"_s, { Qt::Key_Down, Qt::NoModifier } },
        { u"Up"_s, { Qt::Key_Up, Qt::NoModifier } },
        { u"Return"_s, { Qt::Key_Return, Qt::NoModifier } },
        { u"Enter"_s, { Qt::Key_Enter, Qt::KeypadModifier } },
        { u"Alt+A"_s, { Qt::Key_A, Qt::AltModifier } },
    };
    // An unknown key name is recorded as a failure here, but the macro returns from this helper
    // only; the calling test goes on to its next statement.
    QVERIFY2(keys.contains(key), qPrintable(key));
    QTest::keyClick(widget, keys.value(key).first, keys.value(key).second);
}

// The status line's text, or a text no status could be.
QString statusOf(const subadd *dialog)
{
    const auto *line = dialog->findChild<QLabel *>(u"labelStatus"_s);
    return line ? line->text() : u"(no status line)"_s;
}

// A QLabel guesses its format by default and would render text that looks like markup. The status
// can quote what the user typed, so the format must be fixed to plain text. A missing label counts
// as not plain.
bool statusIsPlain(const subadd *dialog)
{
    const auto *line = dialog->findChild<QLabel *>(u"labelStatus"_s);
    return line && line->textFormat() == Qt::PlainText;
}

// Reads the model rather than the view, in row order, so a test can compare the whole list and its
// order in one step.
QStringList titlesOf(const subadd *dialog)
{
    QStringList titles;
    for (int row = 0; row < dialog->results->rowCount(); ++row)
        titles << dialog->results->item(row)->text();
    return titles;
}

} // namespace

// Drives the real dialog in a real main window, with guideServer answering its requests. A test
// first registers answers, then calls openDialog(), which creates the window if there is none yet,
// then types and waits. A finished search is awaited through searchRead, which comes once for a
// search whose answer was read and not for one abandoned by further typing. Store contents are
// read back through the window's own updater, under its dbLock.
class tst_subadd : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these three by name: initTestCase runs once before the first test, while init
    // and cleanup run around each data row. Rows of one test therefore share neither home nor
    // server nor window.
    void initTestCase();
    void init();
    void cleanup();

    void firstStartOpensDialog_data();
    void firstStartOpensDialog();
    void formByObjectName();
    void typingQuicklyKeepsOnlyLastReply();
    void clearingTextEmptiesList();
    void searchWithoutShowsEmptiesList_data();
    void searchWithoutShowsEmptiesList();
    void statusLineSaysWhatHappened_data();
    void statusLineSaysWhatHappened();
    void noMatchNamesTheTextPlainAndShort_data();
    void noMatchNamesTheTextPlainAndShort();
    void failureReason_data();
    void failureReason();
    void olderAnswerDoesNotLandWhileNewerWaits();
    void addingByKeyboardAlone_data();
    void addingByKeyboardAlone();
    void enterAddsOnlyFromTheTextsOwnList();
    void currentResultStaysHighlighted();
    void screenReaderHearsFieldListAndStatus();
    void sameTitlesKeepCurrentRow();
    void personLinksNeverAppear();
    void linkLabel();
    void pageTextStaysText();
    void searchTextIsNoLongerThanAName();
    void implausibleTitlesAreNotOffered();
    void longAnswerIsCut_data();
    void longAnswerIsCut();
    void answerIsReadOffTheGuiThread();
    void subscribedShowShowsAdded();
    void searchTextIsOnlyTheQueryValue_data();
    void searchTextIsOnlyTheQueryValue();
    void closingStartsCycleAfterAddition_data();
    void closingStartsCycleAfterAddition();
    void addedShowIsStoredAsTheSearchGaveIt_data();
    void addedShowIsStoredAsTheSearchGaveIt();
    void sameSearchAfterTrimmingGoesOutOnce_data();
    void sameSearchAfterTrimmingGoesOutOnce();
    void noCycleWhenProgramEnds();
    void refusedAddIsTold_data();
    void refusedAddIsTold();

private:
    // The default argument matters: a start without "-quiet" and without subscriptions opens the
    // dialog by itself, as firstStartOpensDialog checks, and openDialog() would then add a second
    // one.
    void openWindow(const QStringList &arguments = { u"-quiet"_s });
    // Returns null if no dialog was opened. The dialog is a child of the window, so the window
    // owns it and tests hold a plain pointer, or a QPointer where closing is expected to delete
    // it.
    subadd *openDialog();
    // A search page with one result per (path, title), as the site writes it.
    QByteArray searchPage(const QList<QPair<QString, QString>> &results) const;
    void serveSearch(const QString &text, const QList<QPair<QString, QString>> &results, int delayMs = 0);
    // As the user types: one edit per character.
    void type(subadd *dialog, const QString &text);
    // Puts a row straight into the store, past the dialog, so neither addedCount nor the dialog's
    // own adding is involved. A window must exist already, as its updater supplies the connection
    // and the lock.
    void addSubscription(const QString &name);
    int subscriptionCount();
    QStringList subscriptionNames();
    // Opens the dialog as the active window, its field focused, as a user finds it.
    subadd *openActiveDialog();

    // Declared in the order they are set up. Members are destroyed in reverse, so even without
    // cleanup() the window would go before the server, and the server before the home.
    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<guideServer> server;
    std::unique_ptr<kestro> window;
    // Title and text of each question the program asked, joined by a bar. init() empties it, so a
    // test sees only its own.
    QStringList questions;
};

void tst_subadd::initTestCase()
{
    // Answering No at once keeps a question from opening a box that would block the run. The
    // handler stays installed for all tests, which is why it writes to a member and not to a local
    // of some test.
    askUser::setQuestionHandler([this](QWidget *, const QString &title, const QString &text) {
        questions << title + u"|"_s + text;
        return QMessageBox::No;
    });
}

void tst_subadd::init()
{
    // The window is left null on purpose. It is created by the first openDialog() or openWindow(),
    // after the test has registered its answers, chosen its source and set its timeouts.
    home = std::make_unique<temporaryHome>();
    server = std::make_unique<guideServer>();
    server->useForGuide();
    questions.clear();
}

void tst_subadd::cleanup()
{
    // refusedAddIsTold installs a handler that refers to a local list. That list is gone once the
    // test returns, so the handler must not outlive it.
    askUser::setMessageHandler(nullptr);
    // Both are static and some tests lower them, so they are put back here, where it also happens
    // after a check has failed and left the test early. The reason "no answer within 30 seconds"
    // in failureReason_data relies on the 30000.
    guideUpdater::transferTimeoutMs = 30000;
    tvmazeSource::spacingMs = 500;
    // The order counts. The window goes first so that it can start no more work, then the thread
    // pool runs dry, and only then do the server and the home directory go, which running work may
    // still use.
    window.reset();
    QThreadPool::globalInstance()->waitForDone();
    server.reset();
    home.reset();
}

void tst_subadd::openWindow(const QStringList &arguments)
{
    window = std::make_unique<startedWindow>(arguments);
}

subadd *tst_subadd::openDialog()
{
    // A test that needs the store before the dialog, such as subscribedShowShowsAdded, has called
    // openWindow() itself; that window is kept.
    if (!window)
        openWindow();
    window->addSub();
    // Children are listed in the order they were added, so the last one is the dialog just opened,
    // even if an earlier one still exists.
    const QList<subadd *> dialogs = window->findChildren<subadd *>();
    return dialogs.isEmpty() ? nullptr : dialogs.last();
}

// The base address ends in a slash, so paths are given without a leading one: "shows/alpha"
// becomes an absolute link to that page. Titles go in unescaped; a title holding markup characters
// would change the page itself, and pageTextStaysText therefore writes its own page.
QByteArray tst_subadd::searchPage(const QList<QPair<QString, QString>> &results) const
{
    QString page = u"<html><body><table>\n"_s;
    for (const auto &r : results) {
        page += u"<tr><td class='b2'> <a  href='"_s + server->base() + r.first + u"' class='x'>"_s + r.second
            + u"</a></td></tr>\n"_s;
    }
    return (page + u"</table></body></html>\n"_s).toUtf8();
}

// A delay holds back the answer, not the request. Tests use it to keep a search unanswered while
// more is typed, or to make an older answer the later one.
void tst_subadd::serveSearch(const QString &text, const QList<QPair<QString, QString>> &results, int delayMs)
{
    guideServer::answer a;
    a.body = searchPage(results);
    a.delayMs = delayMs;
    server->set(searchTarget(text), a);
}

void tst_subadd::type(subadd *dialog, const QString &text)
{
    QTest::keyClicks(dialog->editSearch, text);
}

void tst_subadd::addSubscription(const QString &name)
{
    // The window's other threads may use the store meanwhile, so each helper here takes dbLock for
    // as long as its query lives. A test must not hold the lock itself when it calls one of them.
    QMutexLocker lock(&window->updater()->dbLock);
    QSqlQuery q(window->updater()->database());
    q.prepare(u"insert into subscription (name) values (?)"_s);
    q.addBindValue(name);
    QVERIFY(q.exec());
}

int tst_subadd::subscriptionCount()
{
    QMutexLocker lock(&window->updater()->dbLock);
    return subscriptionTable::subscriptionCount(window->updater()->database());
}

QStringList tst_subadd::subscriptionNames()
{
    QMutexLocker lock(&window->updater()->dbLock);
    QSqlQuery q(window->updater()->database());
    // Ordering by rowid gives the names in the order they were inserted, not by alphabet.
    q.exec(u"select name from subscription order by rowid"_s);
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// Keyboard tests send keys to whatever has the focus, and QApplication::focusWidget() is null
// while no window of the program is active. Null is returned when there is no dialog, when it does
// not become active in time, or when the focus is not in the search field, so callers check the
// pointer before typing.
subadd *tst_subadd::openActiveDialog()
{
    subadd *dialog = openDialog();
    if (!dialog)
        return nullptr;
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog))
        return nullptr;
    return QApplication::focusWidget() == dialog->editSearch ? dialog : nullptr;
}

void tst_subadd::firstStartOpensDialog_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("subscribed");
    QTest::addColumn<bool>("opened");
    // The dialog opens by itself only if both conditions hold: no "-quiet" and no subscription.
    // Each of the other two rows breaks just one of them.
    QTest::newRow("first start") << QStringList() << false << true;
    QTest::newRow("-quiet") << QStringList { u"-quiet"_s } << false << false;
    QTest::newRow("with a subscription") << QStringList() << true << false;
}

void tst_subadd::firstStartOpensDialog()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, subscribed);
    if (subscribed) {
        // The block ends this localStore before the window opens the store, so the start finds the
        // row already written and no second connection in the way.
        localStore store;
        store.open();
        QVERIFY(QSqlQuery(store.database()).exec(u"insert into subscription (name) values ('Alpha Show')"_s));
    }
    openWindow(arguments);
    const QList<subadd *> dialogs = window->findChildren<subadd *>();
    // Compares with the "opened" column. The count must be exactly one, so a start that opened two
    // dialogs fails as well.
    QTEST(dialogs.size() == 1, "opened");
    if (!dialogs.isEmpty()) {
        // Shown once the event loop runs, after the window the start shows.
        QTRY_VERIFY(dialogs.first()->isVisible());
        QCOMPARE(dialogs.first()->parentWidget(), window.get());
        // Shown, not run: the start goes on while it is open.
        QVERIFY(!window->isVisible());
    }
}

// Pins object names, texts and layout positions. Other tests find the status line by its name, and
// the itemAt() indexes shift when an item is put into a row: the bottom one holds the link label
// at 0, a stretch at 1, Add at 2 and Close at 3.
void tst_subadd::formByObjectName()
{
    subadd *dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->objectName(), u"subadd"_s);
    QCOMPARE(dialog->windowTitle(), u"Add Subscriptions"_s);
    QVERIFY(dialog->isModal());
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->findChild<QVBoxLayout *>(u"verticalLayout"_s), dialog->layout());
    auto *top = dialog->findChild<QHBoxLayout *>(u"layoutTop"_s);
    QVERIFY(top);
    QCOMPARE(top->spacing(), 0);
    QCOMPARE(top->itemAt(0)->layout()->objectName(), u"horizontalLayout_3"_s);
    QCOMPARE(top->itemAt(1)->widget(), dialog->editSearch);
    QCOMPARE(dialog->editSearch->objectName(), u"editSearch"_s);
    QCOMPARE(dialog->listShows->objectName(), u"listShows"_s);
    QCOMPARE(dialog->listShows->editTriggers(), QAbstractItemView::NoEditTriggers);
    auto *bottom = dialog->findChild<QHBoxLayout *>(u"horizontalLayout_2"_s);
    QVERIFY(bottom);
    QCOMPARE(bottom->itemAt(0)->widget(), dialog->label);
    QVERIFY(bottom->itemAt(1)->spacerItem());
    QCOMPARE(bottom->itemAt(2)->widget(), dialog->buttonAdd);
    QCOMPARE(bottom->itemAt(3)->widget(), dialog->buttonClose);
    QCOMPARE(dialog->label->objectName(), u"label"_s);
    QVERIFY(dialog->label->text().isEmpty());
    QVERIFY(dialog->label->openExternalLinks());
    QCOMPARE(dialog->buttonAdd->text(), u"&Add"_s);
    QVERIFY(!dialog->buttonAdd->isEnabled());
    QCOMPARE(dialog->buttonClose->text(), u"&Close"_s);
    // Its own manager, not one of the update cycle's.
    QVERIFY(dialog->manager != window->updater()->searchRequests());
}

void tst_subadd::typingQuicklyKeepsOnlyLastReply()
{
    // The earlier replies would come later and say otherwise.
    serveSearch(u"A"_s, { { u"shows/a"_s, u"First"_s } }, 300);
    // Both earlier answers are held back 300 ms while the one to "Alp" comes at once. If the
    // dialog took answers in order of arrival, "First" or "Second" would end up replacing the
    // right list.
    serveSearch(u"Al"_s, { { u"shows/al"_s, u"Second"_s } }, 300);
    serveSearch(u"Alp"_s, { { u"shows/alpha"_s, u"Alpha Show"_s }, { u"shows/alp"_s, u"Alp"_s } });
    subadd *dialog = openDialog();
    QList<QNetworkReply::NetworkError> endings;
    // An abandoned request also ends with finished(), carrying OperationCanceledError. Collecting
    // the errors in order shows that the first two searches were cancelled and not merely ignored.
    connect(dialog->manager, &QNetworkAccessManager::finished, this,
        [&endings](QNetworkReply *reply) { endings << reply->error(); });

    type(dialog, u"Alp"_s);
    QTRY_COMPARE(titlesOf(dialog), (QStringList { u"Alpha Show"_s, u"Alp"_s }));
    // Three searches went out; the first two were abandoned.
    QCOMPARE(endings,
        (QList<QNetworkReply::NetworkError> {
            QNetworkReply::OperationCanceledError, QNetworkReply::OperationCanceledError, QNetworkReply::NoError }));
    // Twice the 300 ms delay, so an earlier answer that was still on its way would have landed
    // before the list is compared again.
    QTest::qWait(600);
    QCOMPARE(titlesOf(dialog), (QStringList { u"Alpha Show"_s, u"Alp"_s }));
    QCOMPARE(endings.size(), 3);
}

void tst_subadd::clearingTextEmptiesList()
{
    serveSearch(u"Alpha"_s, { { u"shows/alpha"_s, u"Alpha Show"_s } });
    subadd *dialog = openDialog();
    type(dialog, u"Alpha"_s);
    QTRY_COMPARE(dialog->results->rowCount(), 1);
    // Making a row current is what enables Add and fills the link label; both must be undone when
    // the text goes.
    dialog->listShows->setCurrentIndex(dialog->results->index(0, 0));
    QVERIFY(dialog->buttonAdd->isEnabled());

    dialog->editSearch->selectAll();
    QTest::keyClick(dialog->editSearch, Qt::Key_Backspace);
    // Checked without waiting: an empty text asks nothing of the guide, so the list has to be
    // emptied within the edit itself.
    QCOMPARE(dialog->results->rowCount(), 0);
    QVERIFY(!dialog->buttonAdd->isEnabled());
    QCOMPARE(dialog->buttonAdd->text(), u"&Add"_s);
    QVERIFY(dialog->label->text().isEmpty());
}

void tst_subadd::searchWithoutShowsEmptiesList_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("hangUp");
    QTest::addColumn<bool>("withResults");
    QTest::addColumn<QString>("said");
    QTest::newRow("page without results") << 200 << false << false << u"No show found for 'Alphax'"_s;
    QTest::newRow("not found, with results")
        << 404 << false << true << u"The guide site could not be reached: it answered with HTTP status 404"_s;
    QTest::newRow("redirect, with results")
        << 302 << false << true << u"The guide site could not be reached: it answered with HTTP status 302"_s;
    // The expected text ends in a blank, which the test takes as a sign to compare only the
    // beginning, because the words after the colon come from the system.
    QTest::newRow("connection closed") << 200 << true << false << u"The guide site could not be reached: "_s;
}

void tst_subadd::searchWithoutShowsEmptiesList()
{
    QFETCH(int, status);
    QFETCH(bool, hangUp);
    QFETCH(bool, withResults);
    QFETCH(QString, said);
    serveSearch(u"Alpha"_s, { { u"shows/alpha"_s, u"Alpha Show"_s } });
    guideServer::answer a;
    a.status = status;
    a.hangUp = hangUp;
    a.body = searchPage(withResults ? QList<QPair<QString, QString>> { { u"shows/zeta"_s, u"Zeta"_s } }
                                    : QList<QPair<QString, QString>> {});
    // The redirect leads to the search for "Alpha", which does have a show. Following it would
    // bring "Alpha Show" back and hide the failure; the expected outcome is the 302 told as such
    // and an empty list.
    if (status == 302)
        a.location = (server->base() + u"search.php?search=Alpha"_s).toUtf8();
    server->set(searchTarget(u"Alphax"_s), a);

    subadd *dialog = openDialog();
    QSignalSpy read(dialog, &subadd::searchRead);
    type(dialog, u"Alpha"_s);
    QTRY_COMPARE(titlesOf(dialog), QStringList { u"Alpha Show"_s });
    type(dialog, u"x"_s);
    // One for "Alpha" and one for "Alphax". Waiting for the second is needed, since an empty list
    // alone could also be seen before the answer was read.
    QTRY_COMPARE(read.size(), 2);
    // The earlier text's shows would pass for answers to this one.
    QCOMPARE(titlesOf(dialog), QStringList());
    QVERIFY(!dialog->buttonAdd->isEnabled());
    QVERIFY(dialog->label->text().isEmpty());
    // A hang-up names its reason, whatever words the system has for it, after the colon.
    if (said.endsWith(u' '))
        QVERIFY2(
            statusOf(dialog).startsWith(said) && statusOf(dialog).size() > said.size(), qPrintable(statusOf(dialog)));
    else
        QCOMPARE(statusOf(dialog), said);
}

void tst_subadd::statusLineSaysWhatHappened_data()
{
    QTest::addColumn<bool>("tvmaze");
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("said");
    // Makes ten rows, five outcomes for each of two sources. Only the failures name the source;
    // "No show found" and "2 shows found" read alike for both.
    for (const bool tvmaze : { true, false }) {
        const QString source = tvmaze ? u"TVmaze"_s : u"The guide site"_s;
        const char *tag = tvmaze ? "TVmaze" : "site";
        QTest::addRow("%s offline", tag) << tvmaze << u"offline"_s
                                         << source + u" could not be reached: Connection refused"_s;
        QTest::addRow("%s silent", tag) << tvmaze << u"silent"_s
                                        << source + u" could not be reached: no answer within 1 second"_s;
        QTest::addRow("%s error", tag) << tvmaze << u"503"_s
                                       << source + u" could not be reached: it answered with HTTP status 503"_s;
        QTest::addRow("%s no match", tag) << tvmaze << u"none"_s << u"No show found for 'Alpha'"_s;
        QTest::addRow("%s found", tag) << tvmaze << u"found"_s << u"2 shows found"_s;
    }
}

void tst_subadd::statusLineSaysWhatHappened()
{
    QFETCH(bool, tvmaze);
    QFETCH(QString, trouble);
    QFETCH(QString, said);
    QString base = server->base();
    if (trouble == u"offline"_s) {
        // A port just given up: nothing listens there.
        QTcpServer closed;
        // Port 0 lets the system pick a free one. It must be read while the socket still listens;
        // the end of the block then closes it, and a connection to it is refused.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        base = u"http://127.0.0.1:%1/"_s.arg(closed.serverPort());
    }
    if (tvmaze) {
        tvmazeSource::spacingMs = 0;
        qputenv("KESTRO_TVMAZE_URL", base.toUtf8());
        guideServer::chooseSource(u"tvmaze"_s);
    } else {
        qputenv("KESTRO_GUIDE_URL", base.toUtf8());
    }
    // The limit of 300 ms lies between the two delays below: an ordinary answer takes 100 ms and
    // arrives, the silent one takes 3000 ms and is given up. The message speaks of whole seconds,
    // so 300 ms is told as "within 1 second" and never as 0.
    guideUpdater::transferTimeoutMs = 300;
    guideServer::answer a;
    a.delayMs = 100;
    if (trouble == u"silent"_s)
        a.delayMs = 3000;
    if (trouble == u"503"_s)
        a.status = 503;
    if (tvmaze) {
        QFile fixture(QStringLiteral(KESTRO_TEST_DATA "/tvmaze/search_alpha.json"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        a.body = trouble == u"found"_s ? fixture.readAll() : QByteArray("[]");
        server->set(u"/search/shows?q=Alpha"_s, a);
    } else {
        a.body = searchPage(trouble == u"found"_s ? QList<QPair<QString, QString>> { { u"shows/alpha"_s, u"Alpha"_s },
                                { u"shows/ar"_s, u"Alpha Returns"_s } }
                                                  : QList<QPair<QString, QString>> {});
        server->set(searchTarget(u"Alpha"_s), a);
    }

    subadd *dialog = openDialog();
    QVERIFY(dialog);
    QSignalSpy read(dialog, &subadd::searchRead);
    type(dialog, u"Alpha"_s);
    // Read right after the last key. The delay of at least 100 ms on each served answer keeps the
    // outcome from overwriting this text too early.
    QCOMPARE(statusOf(dialog), u"Searching…"_s);
    QTRY_COMPARE_WITH_TIMEOUT(read.size(), 1, 10000);
    QCOMPARE(statusOf(dialog), said);
    QCOMPARE(dialog->results->rowCount(), trouble == u"found"_s ? 2 : 0);
    QVERIFY(statusIsPlain(dialog));
    // The field tells a screen reader the same.
    QCOMPARE(accessibleText(dialog->editSearch, QAccessible::Description), said);
}

void tst_subadd::noMatchNamesTheTextPlainAndShort_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("said");
    QTest::newRow("markup") << u"<b>Harbor</b> &amp;"_s << u"No show found for '<b>Harbor</b> &amp;'"_s;
    QTest::newRow("blanks around") << u"  Harborzzz "_s << u"No show found for 'Harborzzz'"_s;
    // The expected text is built with the same showNames::shown() call and line length the status
    // line has to use, so the row holds whatever those limits are.
    QTest::newRow("long") << QString(showNames::maxLength, u'x')
                          << u"No show found for '"_s
            + showNames::shown(QString(showNames::maxLength, u'x'), showNames::lineLength) + u"'"_s;
    QTest::newRow("control character") << u"Har\tbor"_s << u"No show found for 'Har bor'"_s;
}

void tst_subadd::noMatchNamesTheTextPlainAndShort()
{
    QFETCH(QString, typed);
    QFETCH(QString, said);
    serveSearch(u"Harbor"_s, { { u"shows/harbor"_s, u"Harbor Watch"_s } });
    // Registered under the trimmed text because that is what the dialog asks for: "  Harborzzz "
    // is searched as "Harborzzz".
    serveSearch(typed.trimmed(), {});
    subadd *dialog = openDialog();
    QSignalSpy read(dialog, &subadd::searchRead);
    type(dialog, u"Harbor"_s);
    QTRY_COMPARE(titlesOf(dialog), QStringList { u"Harbor Watch"_s });
    dialog->editSearch->setText(typed);
    // QLineEdit sends textEdited for a user's typing only, not for setText(). Sending it by hand
    // makes the whole text one edit and so one search, where typing would start one per character.
    emit dialog->editSearch->textEdited(typed);
    QTRY_COMPARE(read.size(), 2);
    QCOMPARE(statusOf(dialog), said);
    QVERIFY(statusIsPlain(dialog));
    QCOMPARE(titlesOf(dialog), QStringList());
    QVERIFY(!dialog->buttonAdd->isEnabled());
}

void tst_subadd::failureReason_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<bool>("tooLarge");
    QTest::addColumn<bool>("overdue");
    QTest::addColumn<QString>("reason");
    using R = QNetworkReply;
    // An empty reason means success. That takes both no network error and status 200: the 301 row
    // further down has no error either and still counts as a failure.
    QTest::newRow("page") << int(R::NoError) << 200 << QString() << false << false << QString();
    QTest::newRow("refused") << int(R::ConnectionRefusedError) << 0 << u"Connection refused"_s << false << false
                             << u"Connection refused"_s;
    QTest::newRow("no words") << int(R::UnknownNetworkError) << 0 << QString() << false << false << u"no answer"_s;
    QTest::newRow("long words") << int(R::HostNotFoundError) << 0 << QString(300, u'h') << false << false
                                << showNames::shown(QString(300, u'h'), showNames::lineLength);
    QTest::newRow("silence") << int(R::TimeoutError) << 0 << u"Timeout"_s << false << false
                             << u"no answer within 30 seconds"_s;
    // Once the site has answered with a failing status, that status is told and the library's own
    // words are dropped.
    QTest::newRow("server error") << int(R::ServiceUnavailableError) << 503 << u"Error transferring"_s << false << false
                                  << u"it answered with HTTP status 503"_s;
    QTest::newRow("redirect") << int(R::NoError) << 301 << QString() << false << false
                              << u"it answered with HTTP status 301"_s;
    // Three rows share OperationCanceledError, as the program cancels a request for different
    // reasons. The two flags tell them apart: tooLarge and overdue each have their own text, and
    // with neither set the cancellation is taken for the transfer timeout, told like a plain
    // TimeoutError.
    QTest::newRow("silence, cut by the transfer timeout")
        << int(R::OperationCanceledError) << 0 << u"Operation canceled"_s << false << false
        << u"no answer within 30 seconds"_s;
    QTest::newRow("too large") << int(R::OperationCanceledError) << 200 << QString() << true << false
                               << u"the answer was too large"_s;
    QTest::newRow("overdue") << int(R::OperationCanceledError) << 200 << QString() << false << true
                             << u"the answer did not come whole within 2 minutes"_s;
}

void tst_subadd::failureReason()
{
    QFETCH(int, error);
    QFETCH(int, status);
    QFETCH(QString, errorText);
    QFETCH(bool, tooLarge);
    QFETCH(bool, overdue);
    QTEST(subadd::failureReason(QNetworkReply::NetworkError(error), status, errorText, tooLarge, overdue), "reason");
}

void tst_subadd::olderAnswerDoesNotLandWhileNewerWaits()
{
    // A source that spaces its requests searches once typing pauses; the
    // answer to the text before must not show while the newer text waits.
    tvmazeSource::spacingMs = 1500;
    server->useForTvmaze();
    guideServer::chooseSource(u"tvmaze"_s);
    QFile fixture(QStringLiteral(KESTRO_TEST_DATA "/tvmaze/search_alpha.json"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    guideServer::answer a;
    a.body = fixture.readAll();
    a.delayMs = 500;
    server->set(u"/search/shows?q=Alp"_s, a);
    server->set(u"/search/shows?q=Alph"_s, a);
    subadd *dialog = openDialog();
    type(dialog, u"Alp"_s);
    // Waits until "Alp" has reached the server, so that the next key meets a request under way
    // rather than one still held back.
    QTRY_COMPARE_WITH_TIMEOUT(server->requests.size(), 1, 5000);
    type(dialog, u"h"_s);
    // The 800 ms outlast the 500 ms the answer to "Alp" takes but not the 1500 ms between
    // requests. At this moment the old answer has had time to arrive and "Alph" has not been sent,
    // so a list that is still empty shows the old answer was dropped.
    QTest::qWait(800);
    QCOMPARE(titlesOf(dialog), QStringList());
    QCOMPARE(statusOf(dialog), u"Searching…"_s);
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(dialog), u"2 shows found"_s, 5000);
    // Two requests for four characters: "A" and "Al" were never sent, because the source waits for
    // a pause in the typing.
    QCOMPARE(server->requests, (QStringList { u"/search/shows?q=Alp"_s, u"/search/shows?q=Alph"_s }));
}

void tst_subadd::addingByKeyboardAlone_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("added");
    // The first result is current before a key is pressed, so the first Down only moves the focus
    // into the list and stays on row 0. The second Down reaches row 1, which is why the next row
    // of this table adds "Harbor Lights".
    QTest::newRow("Down, Enter") << u"Harbor"_s << QStringList { u"Down"_s, u"Return"_s } << u"Harbor Watch"_s;
    QTest::newRow("Down, Down, Enter") << u"Harbor"_s << QStringList { u"Down"_s, u"Down"_s, u"Return"_s }
                                       << u"Harbor Lights"_s;
    QTest::newRow("Enter in the field") << u"Harbor"_s << QStringList { u"Return"_s } << u"Harbor Watch"_s;
    QTest::newRow("keypad Enter in the list")
        << u"Harbor"_s << QStringList { u"Down"_s, u"Down"_s, u"Enter"_s } << u"Harbor Lights"_s;
    QTest::newRow("one result, Enter") << u"Harbor Watch"_s << QStringList { u"Return"_s } << u"Harbor Watch"_s;
    QTest::newRow("one result, Down, Enter")
        << u"Harbor Watch"_s << QStringList { u"Down"_s, u"Return"_s } << u"Harbor Watch"_s;
    QTest::newRow("Alt+A") << u"Harbor"_s << QStringList { u"Alt+A"_s } << u"Harbor Watch"_s;
    QTest::newRow("Down, Down, Alt+A") << u"Harbor"_s << QStringList { u"Down"_s, u"Down"_s, u"Alt+A"_s }
                                       << u"Harbor Lights"_s;
    QTest::newRow("Down, Down, Up, Enter")
        << u"Harbor"_s << QStringList { u"Down"_s, u"Down"_s, u"Up"_s, u"Return"_s } << u"Harbor Watch"_s;
}

void tst_subadd::addingByKeyboardAlone()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, keys);
    QFETCH(QString, added);
    serveSearch(
        u"Harbor"_s, { { u"shows/harbor-watch"_s, u"Harbor Watch"_s }, { u"shows/lights"_s, u"Harbor Lights"_s } });
    serveSearch(u"Harbor Watch"_s, { { u"shows/harbor-watch"_s, u"Harbor Watch"_s } });
    subadd *dialog = openActiveDialog();
    QVERIFY(dialog);
    QSignalSpy read(dialog, &subadd::searchRead);
    // Keys go to the focused widget, not to editSearch by name, so the test fails if the dialog
    // opens with the focus elsewhere.
    QTest::keyClicks(QApplication::focusWidget(), typed);
    QTRY_COMPARE(read.size(), 1);
    // The first result is the choice, and looks it.
    QCOMPARE(dialog->listShows->currentIndex().row(), 0);
    QVERIFY(dialog->listShows->selectionModel()->isSelected(dialog->results->index(0, 0)));
    QVERIFY(dialog->buttonAdd->isEnabled());

    for (const QString &key : keys) {
        // Asked anew for each key, since Down in the search field hands the focus to the list and
        // the following keys must go there.
        QWidget *focused = QApplication::focusWidget();
        press(focused, key);
        if (key == u"Down"_s && focused == dialog->editSearch)
            QCOMPARE(QApplication::focusWidget(), dialog->listShows);
    }
    QTRY_COMPARE(subscriptionNames(), QStringList { added });
    // Counts additions, not rows: Enter could reach both the list and a default button, and must
    // still add once.
    QCOMPARE(dialog->addedCount, 1);
    QCOMPARE(dialog->buttonAdd->text(), u"Added"_s);
    // The dialog stays for the next show.
    QVERIFY(dialog->isVisible());
}

void tst_subadd::enterAddsOnlyFromTheTextsOwnList()
{
    serveSearch(u"Harbor"_s, { { u"shows/harbor-watch"_s, u"Harbor Watch"_s } });
    // The 600 ms leave time to press Enter while the list and the text do not belong together.
    serveSearch(u"Harbor L"_s, { { u"shows/lights"_s, u"Harbor Lights"_s } }, 600);
    subadd *dialog = openActiveDialog();
    QVERIFY(dialog);
    QSignalSpy read(dialog, &subadd::searchRead);
    QTest::keyClicks(dialog->editSearch, u"Harbor"_s);
    QTRY_COMPARE(read.size(), 1);
    // The list still answers "Harbor": Enter must not add from it.
    QTest::keyClicks(dialog->editSearch, u" L"_s);
    QTest::keyClick(dialog->editSearch, Qt::Key_Return);
    QCOMPARE(statusOf(dialog), u"Searching…"_s);
    QTRY_COMPARE(read.size(), 2);
    // The early Enter must not be remembered either: once the new list has come, still nothing is
    // stored until Enter is pressed again.
    QCOMPARE(subscriptionNames(), QStringList());
    QTest::keyClick(dialog->editSearch, Qt::Key_Return);
    QCOMPARE(subscriptionNames(), QStringList { u"Harbor Lights"_s });
    // Nor may a second Enter add it twice.
    QTest::keyClick(dialog->editSearch, Qt::Key_Return);
    QCOMPARE(dialog->addedCount, 1);
    QVERIFY(dialog->isVisible());
}

void tst_subadd::currentResultStaysHighlighted()
{
    serveSearch(u"Harbor"_s,
        { { u"shows/harbor-watch"_s, u"Harbor Watch"_s }, { u"shows/lights"_s, u"Harbor Lights"_s },
            { u"shows/h3"_s, u"Harbor Three"_s } });
    subadd *dialog = openActiveDialog();
    QVERIFY(dialog);
    type(dialog, u"Harbor"_s);
    QTRY_COMPARE(dialog->results->rowCount(), 3);
    // Down takes the focus to the list with row 0 current. Two Ctrl+Down then lead to row 2, and
    // Ctrl+Space would toggle its selection off. Current and selected row must stay the same, as
    // Return adds the current one and the user sees only the highlight.
    QTest::keyClick(dialog->editSearch, Qt::Key_Down);
    // Ctrl+Down moves the current row alone, Ctrl+Space would unselect it.
    QTest::keyClick(dialog->listShows, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(dialog->listShows, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(dialog->listShows, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(dialog->listShows->currentIndex().row(), 2);
    QCOMPARE(dialog->listShows->selectionModel()->selectedIndexes(), QModelIndexList { dialog->results->index(2, 0) });
    QTest::keyClick(dialog->listShows, Qt::Key_Return);
    QCOMPARE(subscriptionNames(), QStringList { u"Harbor Three"_s });
}

void tst_subadd::screenReaderHearsFieldListAndStatus()
{
    serveSearch(u"Harbor"_s, {});
    subadd *dialog = openDialog();
    QCOMPARE(dialog->editSearch->placeholderText(), u"Show name"_s);
    QCOMPARE(accessibleText(dialog->editSearch, QAccessible::Name), u"Show name to search for"_s);
    QCOMPARE(accessibleText(dialog->listShows, QAccessible::Name), u"Shows found"_s);
    QSignalSpy read(dialog, &subadd::searchRead);
    type(dialog, u"Harbor"_s);
    QTRY_COMPARE(read.size(), 1);
    const QString said = u"No show found for 'Harbor'"_s;
    QCOMPARE(accessibleText(dialog->findChild<QLabel *>(u"labelStatus"_s), QAccessible::Name), said);
    // The focus stays in the field while results come in, so the field's description has to carry
    // the status too.
    QCOMPARE(accessibleText(dialog->editSearch, QAccessible::Description), said);
    // Names stay what they say, whatever the status.
    QCOMPARE(accessibleText(dialog->editSearch, QAccessible::Name), u"Show name to search for"_s);
}

void tst_subadd::sameTitlesKeepCurrentRow()
{
    const QList<QPair<QString, QString>> two { { u"shows/alpha"_s, u"Alpha Show"_s },
        { u"shows/alpha-returns"_s, u"Alpha Returns"_s } };
    serveSearch(u"Alpha"_s, two);
    serveSearch(u"Alpha R"_s, two);
    serveSearch(u"Alpha S"_s, { { u"shows/alpha"_s, u"Alpha Show"_s } });
    subadd *dialog = openDialog();
    // Abandoned requests count here as well, and typing "Alpha" letter by letter can leave
    // several. The checks therefore compare with a count taken after the list has come, not with a
    // fixed number.
    QSignalSpy finished(dialog->manager, &QNetworkAccessManager::finished);
    type(dialog, u"Alpha"_s);
    QTRY_COMPARE(titlesOf(dialog), (QStringList { u"Alpha Show"_s, u"Alpha Returns"_s }));
    dialog->listShows->setCurrentIndex(dialog->results->index(1, 0));
    const QString label = dialog->label->text();
    QVERIFY(!label.isEmpty());

    // The blank is trimmed away: the same search, not asked again.
    const qsizetype replies = finished.size();
    type(dialog, u" "_s);
    QTest::qWait(200);
    QCOMPARE(finished.size(), replies);
    QCOMPARE(dialog->listShows->currentIndex().row(), 1);
    QCOMPARE(dialog->label->text(), label);

    // Another search, the same titles.
    type(dialog, u"R"_s);
    // The text is now "Alpha R", a new search, so exactly one more reply is due. Its titles equal
    // those shown, and the second row must stay chosen although the list was answered afresh.
    QTRY_COMPARE(finished.size(), replies + 1);
    QCOMPARE(dialog->listShows->currentIndex().row(), 1);
    QCOMPARE(dialog->label->text(), label);
    QVERIFY(dialog->buttonAdd->isEnabled());

    // Other titles replace the list, and their first is the choice.
    QTest::keyClick(dialog->editSearch, Qt::Key_Backspace);
    // Backspace leaves "Alpha " and this key makes it "Alpha S", whose answer holds one title. The
    // old choice, row 1, no longer exists.
    type(dialog, u"S"_s);
    QTRY_COMPARE(titlesOf(dialog), QStringList { u"Alpha Show"_s });
    QCOMPARE(dialog->listShows->currentIndex().row(), 0);
    QVERIFY(dialog->buttonAdd->isEnabled());
    QVERIFY(dialog->label->text().contains(u"shows/a..."_s));
}

void tst_subadd::personLinksNeverAppear()
{
    server->page(searchTarget(u"Alpha"_s), u"search_alpha.html"_s);
    subadd *dialog = openDialog();
    type(dialog, u"Alpha"_s);
    QTRY_COMPARE(titlesOf(dialog), (QStringList { u"Alpha Show"_s, u"Alpha Returns"_s }));
    // The role holds the title and the full address as two strings. Both are compared, because a
    // skipped link could otherwise pair a title with its neighbour's address.
    QCOMPARE(dialog->results->item(0)->data(subadd::resultRole).toStringList(),
        (QStringList { u"Alpha Show"_s, server->base() + u"shows/alpha"_s }));
    QCOMPARE(dialog->results->item(1)->data(subadd::resultRole).toStringList(),
        (QStringList { u"Alpha Returns"_s, server->base() + u"shows/alpha-returns"_s }));
}

void tst_subadd::linkLabel()
{
    // The two paths lie on either side of the limit: "shows/alpha" has 11 characters and is shown
    // as "shows/a...", while "shows/a" has 7 and is shown whole. The link's target and tooltip
    // keep the full address in both cases.
    serveSearch(u"Alpha"_s, { { u"shows/alpha"_s, u"Alpha Show"_s }, { u"shows/a"_s, u"A"_s } });
    subadd *dialog = openDialog();
    type(dialog, u"Alpha"_s);
    QTRY_COMPARE(dialog->results->rowCount(), 2);
    const QString base = server->base();
    // A path longer than ten characters is cut to seven and "...".
    dialog->listShows->setCurrentIndex(dialog->results->index(0, 0));
    QCOMPARE(dialog->label->text(), u"<a href='"_s + base + u"shows/alpha'>"_s + base + u"shows/a...</a>"_s);
    QCOMPARE(dialog->label->toolTip(), base + u"shows/alpha"_s);
    // A screen reader hears what the link is, then where it leads, uncut.
    QCOMPARE(accessibleText(dialog->label, QAccessible::Name), u"Page of the chosen show"_s);
    QCOMPARE(accessibleText(dialog->label, QAccessible::Description), base + u"shows/alpha"_s);
    dialog->listShows->setCurrentIndex(dialog->results->index(1, 0));
    QCOMPARE(dialog->label->text(), u"<a href='"_s + base + u"shows/a'>"_s + base + u"shows/a</a>"_s);

    QCOMPARE(subadd::linkTip(u"http://www.example.org/www.x"_s), u"http://example.org/x"_s);
    // Whatever a link holds stays inside its one attribute and its text.
    const QString hostile = subadd::linkLabel(base + u"x'><img src=q>&"_s);
    // A proper label has two single quotes, around the address, and two less-than signs, one for
    // the opening and one for the closing tag. Any further one would come from the link's own
    // text.
    QVERIFY2(
        !hostile.contains(u"<img"_s) && hostile.count(u"'"_s) == 2 && hostile.count(u'<') == 2, qPrintable(hostile));
}

void tst_subadd::pageTextStaysText()
{
    // Markup in a link or a title must not become markup in the label.
    guideServer::answer evil;
    // The link holds a tag and the numeric entity for a single quote, which decodes to the very
    // character that delimits the label's address. The title is written in entities, so it decodes
    // to text that merely looks like bold markup and must appear in the list letter for letter.
    evil.body = (u"<tr><td class='b2'> <a  href='"_s + server->base()
        + u"x/<img src=q>&#39;><b>' class='x'>&lt;b&gt;Bold&lt;/b&gt;</a>"_s)
                    .toUtf8();
    server->set(searchTarget(u"Evil"_s), evil);
    subadd *dialog = openDialog();
    type(dialog, u"Evil"_s);
    QTRY_COMPARE(dialog->results->rowCount(), 1);
    QCOMPARE(dialog->results->item(0)->text(), u"<b>Bold</b>"_s);
    dialog->listShows->setCurrentIndex(dialog->results->index(0, 0));
    const QString label = dialog->label->text();
    QVERIFY2(!label.contains(u"<img"_s) && !label.contains(u"<b>"_s), qPrintable(label));
    // One anchor, its address in one quoted attribute.
    QCOMPARE(label.count(u"'"_s), 2);
    QCOMPARE(label.count(u"<a "_s), 1);
    QVERIFY(label.startsWith(u"<a href='"_s + server->base() + u"x/"_s));
}

void tst_subadd::searchTextIsNoLongerThanAName()
{
    const QString longest(showNames::maxLength, u'x');
    serveSearch(longest, { { u"shows/x"_s, u"X"_s } });
    subadd *dialog = openDialog();
    // The field stops at showNames::maxLength characters. Keys beyond that change nothing, so they
    // start no search either, and the longest text is asked for just once.
    type(dialog, QString(300, u'x'));
    QCOMPARE(dialog->editSearch->text(), longest);
    QTRY_COMPARE(titlesOf(dialog), QStringList { u"X"_s });
    QCOMPARE(server->hits(searchTarget(longest)), 1);
}

void tst_subadd::implausibleTitlesAreNotOffered()
{
    const QString longest(showNames::maxLength, u'L');
    // Covers both sides of the length limit: a title of exactly maxLength characters stays, one
    // character more is left out. Titles with a control character, here U+0007 and NUL, are left
    // out as well, and those that remain keep their order.
    serveSearch(u"Alpha"_s,
        { { u"shows/control"_s, u"Alpha\u0007Bell"_s }, { u"shows/alpha"_s, u"Alpha Show"_s },
            { u"shows/too-long"_s, longest + u"L"_s }, { u"shows/longest"_s, longest },
            { u"shows/nul"_s, u"Alpha"_s + QChar(0) + u"Zero"_s } });
    subadd *dialog = openDialog();
    QSignalSpy read(dialog, &subadd::searchRead);
    type(dialog, u"Alpha"_s);
    QTRY_COMPARE(read.size(), 1);
    QCOMPARE(titlesOf(dialog), (QStringList { u"Alpha Show"_s, longest }));
}

void tst_subadd::longAnswerIsCut_data()
{
    QTest::addColumn<bool>("tvmaze");
    QTest::newRow("guide site") << false;
    QTest::newRow("TVmaze") << true;
}

void tst_subadd::longAnswerIsCut()
{
    QFETCH(bool, tvmaze);
    const int count = 5000;
    if (tvmaze) {
        tvmazeSource::spacingMs = 0;
        server->useForTvmaze();
        guideServer::chooseSource(u"tvmaze"_s);
        QByteArray json = "[";
        // The comma goes before each entry but the first, which keeps the array valid. Ids start
        // at 1 and names at 0, so the name's number is also the row it should land in.
        for (int n = 0; n < count; ++n)
            json += (n ? "," : "") + QByteArray(R"({"score":1,"show":{"id":)") + QByteArray::number(n + 1)
                + R"(,"name":"Show )" + QByteArray::number(n) + R"("}})";
        server->json(u"/search/shows?q=Show"_s, json + "]");
    } else {
        QList<QPair<QString, QString>> many;
        for (int n = 0; n < count; ++n)
            many << qMakePair(u"shows/%1"_s.arg(n), u"Show %1"_s.arg(n));
        serveSearch(u"Show"_s, many);
    }
    subadd *dialog = openDialog();
    type(dialog, u"Show"_s);
    QTRY_COMPARE(dialog->results->rowCount(), subadd::maxResults);
    QCOMPARE(titlesOf(dialog).first(), u"Show 0"_s);
    // Rows count from 0, so a list cut to maxResults ends with the number one below it. Together
    // with "Show 0" at the top this shows that the beginning of the answer is kept.
    QCOMPARE(titlesOf(dialog).last(), u"Show %1"_s.arg(subadd::maxResults - 1));
    tvmazeSource::spacingMs = 500;
}

void tst_subadd::answerIsReadOffTheGuiThread()
{
    serveSearch(u"Alpha"_s, { { u"shows/alpha"_s, u"Alpha Show"_s } });
    subadd *dialog = openDialog();
    QSignalSpy read(dialog, &subadd::searchRead);
    // Connected after the dialog's own slot, so it hears of the reply once
    // the dialog has taken it.
    int rowsWhenTaken = -1;
    // The starting value of -1 would remain if this never ran, so the 0 expected below means that
    // it did run and found the list still empty. It runs for abandoned requests too; the last run,
    // for the whole text, is the one that counts.
    connect(dialog->manager, &QNetworkAccessManager::finished, this,
        [&rowsWhenTaken, dialog] { rowsWhenTaken = dialog->results->rowCount(); });
    type(dialog, u"Alpha"_s);
    QTRY_COMPARE(read.size(), 1);
    // The page was read by a pool thread; the list filled only after the
    // event loop went on.
    QCOMPARE(rowsWhenTaken, 0);
    QCOMPARE(titlesOf(dialog), QStringList { u"Alpha Show"_s });
}

void tst_subadd::subscribedShowShowsAdded()
{
    server->page(searchTarget(u"Alpha"_s), u"search_alpha.html"_s);
    // Opened before the dialog because addSubscription() needs the window's store; openDialog()
    // then uses this same window.
    openWindow();
    addSubscription(u"Alpha Returns"_s);
    subadd *dialog = openDialog();
    type(dialog, u"Alpha"_s);
    QTRY_COMPARE(dialog->results->rowCount(), 2);

    dialog->listShows->setCurrentIndex(dialog->results->index(1, 0));
    QCOMPARE(dialog->buttonAdd->text(), u"Added"_s);
    QVERIFY(!dialog->buttonAdd->isEnabled());

    dialog->listShows->setCurrentIndex(dialog->results->index(0, 0));
    QCOMPARE(dialog->buttonAdd->text(), u"&Add"_s);
    QVERIFY(dialog->buttonAdd->isEnabled());
    QTest::mouseClick(dialog->buttonAdd, Qt::LeftButton);
    QCOMPARE(dialog->buttonAdd->text(), u"Added"_s);
    QVERIFY(!dialog->buttonAdd->isEnabled());
    // One row was put in by addSubscription() and one by the click. addedCount, checked next,
    // knows only what this dialog added and so stays at 1.
    QCOMPARE(subscriptionCount(), 2);
    QCOMPARE(dialog->addedCount, 1);

    // A double click on a show already added adds nothing.
    const QRect cell = dialog->listShows->visualRect(dialog->results->index(0, 0));
    // Item views take mouse events on their viewport, and visualRect() gives viewport coordinates,
    // so the double click is sent there, to the middle of the row.
    QTest::mouseDClick(dialog->listShows->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(subscriptionCount(), 2);
    QCOMPARE(dialog->addedCount, 1);
}

void tst_subadd::searchTextIsOnlyTheQueryValue_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("value");
    QTest::newRow("reserved characters") << u"Tom & Jerry #1 + 50%/x?y=z"_s << u"Tom & Jerry #1 + 50%/x?y=z"_s;
    QTest::newRow("beyond Latin-1, kept") << u"Ωμέγα 東京"_s << u"Ωμέγα 東京"_s;
    QTest::newRow("blanks trimmed") << u"  Alpha  "_s << u"Alpha"_s;
}

void tst_subadd::searchTextIsOnlyTheQueryValue()
{
    QFETCH(QString, typed);
    QFETCH(QString, value);
    subadd *dialog = openDialog();
    QSignalSpy finished(dialog->manager, &QNetworkAccessManager::finished);
    // Set as one edit, so exactly one request goes out and the first raw request is the one to
    // examine.
    dialog->editSearch->setText(typed);
    emit dialog->editSearch->textEdited(typed);
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(server->rawRequests.size(), 1);
    // The base ends in a slash and the raw target starts with one, so one of them is cut. Strict
    // parsing refuses a wrongly encoded target instead of repairing it, and the path check after
    // it then fails.
    const QUrl asked(server->base().chopped(1) + server->rawRequests.first(), QUrl::StrictMode);
    QCOMPARE(asked.path(), u"/search.php"_s);
    QVERIFY(!asked.hasFragment());
    const QUrlQuery query(asked);
    // An ampersand sent unencoded would split the value into a second item, and an unencoded hash
    // sign would have cut it off as a fragment. One item with the whole value shows that neither
    // happened.
    QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 1);
    QCOMPARE(query.queryItemValue(u"search"_s, QUrl::FullyDecoded), value);
}

void tst_subadd::closingStartsCycleAfterAddition_data()
{
    QTest::addColumn<bool>("add");
    QTest::addColumn<bool>("escape");
    QTest::newRow("added, Close") << true << false;
    QTest::newRow("added, Escape") << true << true;
    QTest::newRow("nothing added, Close") << false << false;
}

void tst_subadd::closingStartsCycleAfterAddition()
{
    QFETCH(bool, add);
    QFETCH(bool, escape);
    server->page(searchTarget(u"Alpha Show"_s), u"search_alpha.html"_s);
    server->page(u"/shows/alpha"_s, u"show_alpha.html"_s);
    server->page(u"/shows/alpha/printable"_s, u"printable_alpha.html"_s);
    // Closing is expected to delete the dialog. The QPointer turns null at that moment, which
    // gives the test something to wait for and keeps it from touching a deleted object.
    QPointer<subadd> dialog = openDialog();
    type(dialog, u"Alpha Show"_s);
    QTRY_COMPARE(dialog->results->rowCount(), 2);
    if (add) {
        dialog->listShows->setCurrentIndex(dialog->results->index(0, 0));
        QTest::mouseClick(dialog->buttonAdd, Qt::LeftButton);
    }

    if (escape)
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        QTest::mouseClick(dialog->buttonClose, Qt::LeftButton);
    QTRY_VERIFY(!dialog);

    const QList<subUpdater *> cycles = window->findChildren<subUpdater *>();
    // The cycle hangs on an addition, not on how the dialog is closed: Close and Escape both start
    // one, and closing without an addition starts none.
    QCOMPARE(cycles.size(), add ? 1 : 0);
    // The new subscription is stale: no question, its progress shown.
    QVERIFY(questions.isEmpty());
    if (!add)
        return;
    QVERIFY(cycles.first()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(cycles.first()->windowTitle(), u"Update Complete"_s, 10000);
    // Taken only after the cycle has finished. The waiting above runs the event loop, and holding
    // the lock there would hold up any work that needs the store.
    QMutexLocker lock(&window->updater()->dbLock);
    QSqlQuery q(window->updater()->database());
    QVERIFY(q.exec(u"select count(*) from episode"_s));
    QVERIFY(q.next());
    QVERIFY(q.value(0).toInt() > 0);
}

void tst_subadd::addedShowIsStoredAsTheSearchGaveIt_data()
{
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("wholeShow");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("stored");
    // The fields follow the query in the test: network name, country, time zone, air time,
    // runtime, status and image, joined by bars.
    const QString alpha = u"CBS|us|America/New_York|20:00|60|Running|http://127.0.0.1:9/alpha.jpg"_s;
    QTest::newRow("first result, held whole: no request for its page")
        << 0 << true << QStringList { u"/search/shows?q=Alpha"_s, u"/shows/101/episodes?specials=1"_s } << alpha;
    // Choosing row 1 must lead to show 977's own episodes. Its expected text also tells null from
    // empty: the missing status reads "(null)", while the image after the last bar is an empty
    // string. Country and air time go without such a mark, so null and empty look alike there.
    QTest::newRow("second result: its own show, not the first one's")
        << 1 << true << QStringList { u"/search/shows?q=Alpha"_s, u"/shows/977/episodes?specials=1"_s }
        << u"Netflix||America/New_York||30|(null)|"_s;
    // Compared with the first row there is one more request, for the show's own page, and the
    // stored values are the same.
    QTest::newRow("answer without the schedule: its page gives the show")
        << 0 << false
        << QStringList { u"/search/shows?q=Alpha"_s, u"/shows/101"_s, u"/shows/101/episodes?specials=1"_s } << alpha;
}

// The search answer holds each show as its page gives it: what is stored of
// a show added from it is what its page would have stored.
void tst_subadd::addedShowIsStoredAsTheSearchGaveIt()
{
    QFETCH(int, chosen);
    QFETCH(bool, wholeShow);
    QFETCH(QStringList, requests);
    QFETCH(QString, stored);
    tvmazeSource::spacingMs = 1;
    server->useForTvmaze();
    guideServer::chooseSource(u"tvmaze"_s);
    const auto fixture = [](const char *name) {
        QFile file(QStringLiteral(KESTRO_TEST_DATA "/tvmaze/") + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Replaces the status line of a fixture by itself plus an image. It goes into both the search
    // answer and the show's page, so either way of getting the show has to store the same values.
    const QByteArray image = R"("status": "Running", "image": {"medium": "http://127.0.0.1:9/alpha.jpg"},)";
    QByteArray search = fixture("search_alpha.json").replace(R"("status": "Running",)", image);
    // Without its schedule the show in the answer is incomplete, and the dialog's choice can no
    // longer be stored from the search alone.
    if (!wholeShow)
        search.replace(R"("schedule": {"time": "20:00", "days": ["Monday"]},)", "");
    server->json(u"/search/shows?q=Alpha"_s, search);
    server->json(u"/shows/101"_s, fixture("show_alpha.json").replace(R"("status": "Running",)", image));
    server->json(u"/shows/101/episodes?specials=1"_s, fixture("episodes_alpha.json"));
    server->json(u"/shows/977/episodes?specials=1"_s, fixture("episodes_alpha.json"));

    QPointer<subadd> dialog = openDialog();
    dialog->editSearch->setText(u"Alpha"_s);
    emit dialog->editSearch->textEdited(u"Alpha"_s);
    QTRY_COMPARE(dialog->results->rowCount(), 2);
    dialog->listShows->setCurrentIndex(dialog->results->index(chosen, 0));
    QTest::mouseClick(dialog->buttonAdd, Qt::LeftButton);
    QTest::mouseClick(dialog->buttonClose, Qt::LeftButton);
    QTRY_VERIFY(!dialog);
    const QList<subUpdater *> cycles = window->findChildren<subUpdater *>();
    QCOMPARE(cycles.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(cycles.first()->windowTitle(), u"Update Complete"_s, 10000);

    // Compares the full list, so order and number count: a needless request for the show's page
    // fails the test just as a missing one does.
    QCOMPARE(server->requests, requests);
    QMutexLocker lock(&window->updater()->dbLock);
    QSqlQuery q(window->updater()->database());
    QVERIFY(q.exec(u"select n.name, n.country, n.timezone, s.airtime, s.runtime, coalesce(s.status, '(null)'), "
                   "coalesce(s.image, '(null)'), (select count(*) from episode e where e.show_id = s.rowid) "
                   "from show s join network n on n.rowid = s.network_id"_s));
    QVERIFY(q.next());
    QStringList values;
    // Columns 0 to 6 make up the compared text. Column 7, the number of episodes, is only checked
    // to be above zero, and the second next() makes sure that one show alone was stored.
    for (int column = 0; column < 7; ++column)
        values << q.value(column).toString();
    QCOMPARE(values.join(u'|'), stored);
    QVERIFY(q.value(7).toInt() > 0);
    QVERIFY(!q.next());
}

void tst_subadd::sameSearchAfterTrimmingGoesOutOnce_data()
{
    // Steps: text typed; "<" Backspace, "^" Home; "~" a moment for the
    // search to reach the guide, "=" waiting for an answer.
    QTest::addColumn<QStringList>("steps");
    // Counts requests for "Harbor" alone; those for "Harbors" or "Harbor x" are not part of it.
    QTest::addColumn<int>("harborSearches");
    QTest::addColumn<QStringList>("titles");
    const QStringList harbor { u"Harbor Lights"_s };
    QTest::newRow("a blank after the answer") << QStringList { u"Harbor"_s, u"="_s, u" "_s } << 1 << harbor;
    QTest::newRow("a blank before the answer") << QStringList { u"Harbor"_s, u"~"_s, u" "_s, u"="_s } << 1 << harbor;
    QTest::newRow("blanks in front") << QStringList { u"Harbor"_s, u"="_s, u"^"_s, u"  "_s } << 1 << harbor;
    // The text goes from "Harbor" to "Harbor x" and, by Backspace, to "Harbor " before the 600 ms
    // answer is due. The list still belongs to "Harbor", so nothing is asked again and the late
    // answer must not show.
    QTest::newRow("away and back before the other answer")
        << QStringList { u"Harbor"_s, u"="_s, u" x"_s, u"~"_s, u"<"_s } << 1 << harbor;
    // Here "Harbors" was answered and its list replaced the first one, so going back needs a
    // second request for "Harbor".
    QTest::newRow("another text answered in between: asked again")
        << QStringList { u"Harbor"_s, u"="_s, u"s"_s, u"="_s, u"<"_s } << 2 << harbor;
}

// What the search asks for is the text without blanks at either end: a
// change of blanks alone asks nothing new.
void tst_subadd::sameSearchAfterTrimmingGoesOutOnce()
{
    QFETCH(QStringList, steps);
    // The 300 ms outlast the 100 ms of a "~" step, so a blank typed after that step meets a search
    // that has gone out but is not yet answered.
    serveSearch(u"Harbor"_s, { { u"shows/harbor"_s, u"Harbor Lights"_s } }, 300);
    serveSearch(u"Harbors"_s, { { u"shows/harbors"_s, u"Harbors"_s } });
    // Answered only after the text is back where it was.
    serveSearch(u"Harbor x"_s, { { u"shows/x"_s, u"Harbor X"_s } }, 600);
    subadd *dialog = openDialog();
    QSignalSpy read(dialog, &subadd::searchRead);
    for (const QString &step : std::as_const(steps)) {
        if (step == u"="_s) {
            // The count is taken when the step begins, so it waits for one further answer whatever
            // earlier steps brought.
            const qsizetype before = read.size();
            QTRY_COMPARE(read.size(), before + 1);
        } else if (step == u"~"_s) {
            QTest::qWait(100);
        } else if (step == u"<"_s) {
            QTest::keyClick(dialog->editSearch, Qt::Key_Backspace);
        } else if (step == u"^"_s) {
            QTest::keyClick(dialog->editSearch, Qt::Key_Home);
        } else {
            type(dialog, step);
        }
    }
    // Longer than the 600 ms of the slowest answer, so one that should have been dropped would
    // have shown up before the final checks.
    QTest::qWait(800);
    QTEST(int(server->hits(searchTarget(u"Harbor"_s))), "harborSearches");
    QTEST(titlesOf(dialog), "titles");
    QCOMPARE(statusOf(dialog), u"1 show found"_s);
}

void tst_subadd::refusedAddIsTold_data()
{
    // Shared with other tests through storeRefusal.h; it supplies the "how" column that the test
    // fetches as a refusal.
    refusalRows();
}

void tst_subadd::refusedAddIsTold()
{
    QFETCH(refusal, how);
    server->page(searchTarget(u"Alpha Show"_s), u"search_alpha.html"_s);
    QStringList told;
    // The handler stands in for the message box, which would otherwise wait for a click. It refers
    // to the local list, and cleanup() removes it.
    askUser::setMessageHandler([&told](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
        told << title + u"|"_s + text;
    });
    subadd *dialog = openDialog();
    // The start's look at the stored times writes under dbLock; it ends first.
    QTRY_VERIFY(!window->storedTimeKeeper()->busy());
    // A refused addition must not be announced: whoever listens would act on a subscription that
    // is not in the store.
    QSignalSpy added(&window->core().events(), &storeEvents::subscriptionsAdded);
    type(dialog, u"Alpha Show"_s);
    QTRY_COMPARE(dialog->results->rowCount(), 2);
    dialog->listShows->setCurrentIndex(dialog->results->index(0, 0));
    {
        // The store refuses only while this object lives. The end of the block lifts the refusal,
        // which lets the second click below succeed with the same dialog and the same chosen row.
        refusingStore refusing(how, window->updater()->dbLock, window->updater()->database());
        QTest::mouseClick(dialog->buttonAdd, Qt::LeftButton);
        // Told while the other program still holds its lock: the window did not wait for it.
        QVERIFY(refusing.refusing());
    }
    QCOMPARE(told.size(), 1);
    QCOMPARE(subscriptionCount(), 0);
    QCOMPARE(added.count(), 0);
    QCOMPARE(dialog->addedCount, 0);
    // Still offered, to be added once the store lets it.
    QVERIFY(dialog->buttonAdd->isEnabled());
    QCOMPARE(dialog->buttonAdd->text(), u"&Add"_s);

    QTest::mouseClick(dialog->buttonAdd, Qt::LeftButton);
    // Still the one message from the first attempt: the successful click tells nothing.
    QCOMPARE(told.size(), 1);
    QCOMPARE(added.count(), 1);
    QCOMPARE(dialog->buttonAdd->text(), u"Added"_s);
    const QStringList names = subscriptionNames();
    QCOMPARE(names.size(), 1);
    // The message names the show in quotes. The name is read from the store, which holds it only
    // since the second click, so the same show was refused first and added later.
    QCOMPARE(
        told.first(), u"Add Subscriptions|\""_s + names.first() + u"\" could not be added: "_s + refusalReason(how));
}

void tst_subadd::noCycleWhenProgramEnds()
{
    server->page(searchTarget(u"Alpha"_s), u"search_alpha.html"_s);
    subadd *dialog = openDialog();
    type(dialog, u"Alpha"_s);
    QTRY_COMPARE(dialog->results->rowCount(), 2);
    dialog->listShows->setCurrentIndex(dialog->results->index(0, 0));
    // Called directly, as the button's click would do. The addition is what gives the test its
    // point: a dialog with something added starts an update cycle when it is closed in the usual
    // way.
    dialog->add();
    QCOMPARE(dialog->addedCount, 1);

    // Ending the program with the dialog still open: it goes after the data
    // layer and must neither reach it nor start anything.
    window->updater()->beginShutdown();
    const int before = server->requests.size();
    // Deletes the window and with it the dialog, its child, after the shutdown has begun. The
    // short wait that follows lets pending events run, so a request started by the closing dialog
    // would reach the server and change the count.
    window.reset();
    QTest::qWait(100);
    QCOMPARE(server->requests.size(), before);
}

// Creates a QApplication, which the widgets, the focus and the accessibility checks need.
QTEST_MAIN(tst_subadd)
#include "tst_subadd.moc"
