// SPDX-License-Identifier: GPL-3.0-or-later
// The subscription list from the main window: the Remove submenu and its
// confirmations, export to and import from a text file.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/appCore.h"
#include "app/kestro.h"
#include "app/subscriptionFile.h"
#include "app/subscriptionMenus.h"
#include "dialogs/askUser.h"
#include "dialogs/subUpdater.h"
#include "guide/guideUpdater.h"
#include "guide/storedTimes.h"
#include "guideServer.h"
#include "schedule/filterBox.h"
#include "schedule/treeViewEpisodes.h"
#include "startedWindow.h"
#include "store/storeEvents.h"
#include "store/subscriptionTable.h"
#include "storeFixture.h"
#include "storeRefusal.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

namespace {

// Alpha and Beta share ABC; Gamma is alone on NBC. All three are up to date,
// so no update cycle starts by itself.
const char *const fixture[] = {
    "insert into subscription (name, lastCached) values ('Alpha', strftime('%Y-%m-%dT%H:%M:%S', 'now')), "
    "('Beta', strftime('%Y-%m-%dT%H:%M:%S', 'now')), ('Gamma', strftime('%Y-%m-%dT%H:%M:%S', 'now'))",
    "insert into network (name, country, timezone) values ('ABC', 'us', 'America/New_York'), "
    "('NBC', 'us', 'America/New_York')",
    "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60), "
    "(2, 1, '21:00', 60), (3, 2, '22:00', 60)",
    "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
    "(1, '01x01', 'Pilot', '', '2011-01-03', '20:00:00', '21:00:00', 3, 'true'), "
    "(2, '01x01', 'Start', '', '2011-01-04', '21:00:00', '22:00:00', 3, 'true'), "
    "(3, '01x01', 'Begin', '', '2011-01-05', '22:00:00', '23:00:00', 3, 'true')",
};

// An episode of Beta tomorrow, for the tray to name.
const char *const betaTomorrow[] = {
    "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values (2, "
    "'01x02', 'Next', '', date('now', 'localtime', '+1 day'), '21:00:00', '22:00:00', 3, 'true')",
};

// The entries of `menu` as it opens.
QStringList openedEntries(QMenu *menu)
{
    // Emitted by hand: the menus are filled when they open, so actions() read without it could
    // hold an earlier state. No popup appears.
    emit menu->aboutToShow();
    QStringList entries;
    // Separators are not skipped, so two results compare equal only if the separators stand in the
    // same places too.
    for (const QAction *entry : menu->actions())
        entries << entry->text();
    return entries;
}

// The recording handlers join a dialog's title and text with a bar, so expected values are put
// together from these the same way: clearTitle, a bar, clearText.
const QString clearTitle = u"Clear Subscriptions"_s;
const QString clearText = u"Remove <u>All</u> subscriptions?"_s;
const QString importTitle = u"Import (merge) Subscriptions File"_s;
const QString exportTitle = u"Export Subscriptions File"_s;

// "Show 0" to "Show <count - 1>", one a line.
QByteArray numberedNames(int count)
{
    // Every line ends with a break, so a test can append one more name without adding a break
    // first: numberedNames(2) gives "Show 0" and "Show 1", and adding "One more" makes three
    // lines.
    QByteArray text;
    for (int n = 0; n < count; ++n)
        text += "Show " + QByteArray::number(n) + '\n';
    return text;
}

} // namespace

// Each test drives a real main window over a store in a temporary home. Questions, messages and
// file dialogs go to handlers that record them and answer from the members below, so a test sets
// its answers, acts, and then compares the records, the store and the widgets. Nearly every test
// calls openWindow() first, because rows(), choose() and the other helpers use the window without
// checking that there is one.
class tst_subscriptions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once, and init() and cleanup() around every data row, not just
    // around every function.
    void initTestCase();
    void init();
    void cleanup();

    void emptyMenuOffersOnlyAll();
    void menuListsNamesEachOpening();
    void removeOneKeepsSharedNetwork();
    void subscriptionNamedAllGoesAlone();
    void markupInNameShowsAsText();
    void removingShownShowResetsFilter();
    void removeAllEmptiesStore();
    void trayTipFollowsRemoval();
    // A _data slot runs before init(), when there is no home yet. Its rows therefore hold paths
    // relative to the home, or markers that the test itself completes.
    void refusedRemovalIsTold_data();
    void refusedRemovalIsTold();
    void declineChangesNothing_data();
    void declineChangesNothing();
    void defaultExportPath_data();
    void defaultExportPath();
    void exportWritesSortedNames_data();
    void exportWritesSortedNames();
    void exportFailureIsTold_data();
    void exportFailureIsTold();
    void importFolder_data();
    void importFolder();
    void importMerges_data();
    void importMerges();
    void importLeavesTheGuiThread();
    void importAsksBeforeMany_data();
    void importAsksBeforeMany();
    void mergeAddsWhatWasCounted_data();
    void mergeAddsWhatWasCounted();
    void randomBytesAddNothing();
    void exportThenImportAddsNothing();
    void importThatEndsEarly_data();
    void importThatEndsEarly();
    void refusedImportIsTold_data();
    void refusedImportIsTold();
    void importWaitsOutAnotherProgram();

private:
    void openWindow(bool withFixture = true);
    // Opens the Remove submenu as the user would and picks the entry for
    // `name`; a null name picks "All".
    void choose(const QString &name);
    QStringList rows(const QString &sql);
    QStringList storeDump();
    QStringList names() { return rows(u"select name from subscription order by name"_s); }
    bool cycleShown();
    void writeFile(const QString &path, const QByteArray &bytes);
    // Import as the user starts it, waited for to its end.
    void importFile();

    // Declared before the window so that the window is destroyed first even without cleanup(),
    // members going in reverse order.
    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<kestro> window;
    // "title|text" of every question that reached a recording handler, in the order asked.
    QStringList questions;
    // "information|title|text" or "warning|title|text" of every message shown.
    QStringList messages;
    // The button the question handler returns. It is Yes unless a test says otherwise, so removals
    // go through by default.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    // "caption|path|filter" of every file dialog, for export and import alike.
    QStringList fileDialogs;
    // The path the file dialog returns; left empty, it stands for a cancelled dialog.
    QString fileAnswer;
};

// Installed once for the whole run, since no test replaces it. It reads fileAnswer when the dialog
// is asked for, so a test may set the answer at any time before it acts.
void tst_subscriptions::initTestCase()
{
    askUser::setFileHandler([this](QWidget *, const QString &caption, const QString &path, const QString &filter) {
        fileDialogs << caption + u"|"_s + path + u"|"_s + filter;
        return fileAnswer;
    });
}

// Resets the records and answers that one row leaves to the next. The question handler is set
// again each time because some tests put in their own, one of which refers to that test's local
// variables.
void tst_subscriptions::init()
{
    // make_unique builds the new home before the pointer would let go of an old one. The two do
    // not overlap because cleanup() has already reset it.
    home = std::make_unique<temporaryHome>();
    questions.clear();
    messages.clear();
    fileDialogs.clear();
    fileAnswer.clear();
    answer = QMessageBox::Yes;
    askUser::setQuestionHandler([this](QWidget *, const QString &title, const QString &text) {
        questions << title + u"|"_s + text;
        return answer;
    });
    askUser::setMessageHandler([this](QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text) {
        // Any icon but Warning is recorded as information, so each entry starts with one of these
        // two words.
        messages << (icon == QMessageBox::Warning ? u"warning|"_s : u"information|"_s) + title + u"|"_s + text;
    });
}

// The order matters. The window goes first so that it starts no more work, then the pool's threads
// finish, as an import reads and stores there, and only then is the home they may be working in
// removed.
void tst_subscriptions::cleanup()
{
    window.reset();
    QThreadPool::globalInstance()->waitForDone();
    home.reset();
}

// Starts the window over the fixture, or over whatever the test has put in the store when
// withFixture is false. The store is filled before the window is built, so the rows are there for
// its start.
void tst_subscriptions::openWindow(bool withFixture)
{
    if (withFixture) {
        // A failed check inside a helper ends only that helper, so the state of the whole test is
        // asked for before going on.
        fillStore(fixture);
        QVERIFY(!QTest::currentTestFailed());
    }
    window = std::make_unique<startedWindow>(QStringList { u"-quiet"_s });
    // With this action checked and no show filtered, the schedule lists all stored episodes, which
    // the row counts in the tests rely on: the fixture's three from 2011 and the one tomorrow make
    // four.
    window->parts().actionAll->setChecked(true);
    // The start gives the fixture's rows their instants off this thread; let
    // it settle before a test compares the store.
    QTRY_VERIFY(!window->storedTimeKeeper()->busy());
}

// Finds the entry by its data, not by its text: the text has "&" doubled, and a subscription may
// itself be called "All". The confirmation and the removal happen inside trigger(), so callers
// compare results as soon as this returns.
void tst_subscriptions::choose(const QString &name)
{
    emit window->parts().removeMenu->aboutToShow();
    // A separator has no data either, so it must be passed over or it could be taken for the "All"
    // entry.
    for (QAction *entry : window->parts().removeMenu->actions()) {
        if (entry->isSeparator())
            continue;
        // isNull() and not isEmpty(): a null name asks for the entry without data, while any other
        // string, "All" included, is compared with the names the entries carry.
        if (name.isNull() ? !entry->data().isValid() : entry->data() == QVariant(name)) {
            entry->trigger();
            return;
        }
    }
    QFAIL(qPrintable(u"no entry for "_s + name));
}

// Queries through the window's own database connection, which other threads use as well, hence the
// lock. Tests that take dbLock themselves give it back at the end of a small block before they
// call this.
QStringList tst_subscriptions::rows(const QString &sql)
{
    QMutexLocker lock(&window->updater()->dbLock);
    return queryRows(window->updater()->database(), sql);
}

// A snapshot of the five tables, for tests that must show nothing changed. Each row starts with
// its table's name, so a mismatch tells where it is, and the order by rowid keeps two dumps
// comparable. Settings are included, so a changed setting counts as a change too.
QStringList tst_subscriptions::storeDump()
{
    QStringList dump;
    // arg() replaces both places of %1, the literal in the first column and the table to read
    // from.
    for (const char *table : { "subscription", "show", "network", "episode", "settings" })
        dump << rows(u"select '%1', * from %1 order by rowid"_s.arg(QLatin1String(table)));
    return dump;
}

// The spy is in place before the import starts, so the signal cannot be missed, and the wait runs
// the event loop through which the result arrives. Callers compare messages and the store right
// after. A cancelled dialog does not go through here; see importThatEndsEarly().
void tst_subscriptions::importFile()
{
    QSignalSpy ended(window->findChild<subscriptionMenus *>(), &subscriptionMenus::importEnded);
    window->restoreSub();
    // A merge that meets another program's lock tries for five seconds before
    // it gives up: wait well past that.
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
}

// Looks for a visible dialog, not just for one that exists, so a dialog created but kept hidden
// does not count as a running cycle.
bool tst_subscriptions::cycleShown()
{
    for (subUpdater *dialog : window->findChildren<subUpdater *>()) {
        if (dialog->isVisible())
            return true;
    }
    return false;
}

// Opening for writing alone empties an existing file, so this also serves to write over one. The
// file is closed, and its bytes handed to the system, when this returns.
void tst_subscriptions::writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Without subscriptions the menu keeps its fixed part: "All" and the separator that sets it off
// from the names.
void tst_subscriptions::emptyMenuOffersOnlyAll()
{
    openWindow(false);
    emit window->parts().removeMenu->aboutToShow();
    const QList<QAction *> entries = window->parts().removeMenu->actions();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0)->text(), u"All"_s);
    QVERIFY(entries.at(1)->isSeparator());
}

// The names are added straight to the table, with no signal to the window, so they appear only if
// the menu reads the store as it opens.
void tst_subscriptions::menuListsNamesEachOpening()
{
    openWindow();
    {
        QMutexLocker lock(&window->updater()->dbLock);
        subscriptionTable::addSubscription(window->updater()->database(), u"R&D"_s);
        subscriptionTable::addSubscription(window->updater()->database(), u"All"_s);
    }
    // The second pass would show each entry twice if the first one's were left in the menu.
    for (int opening = 0; opening < 2; ++opening) {
        emit window->parts().removeMenu->aboutToShow();
        QStringList texts;
        QStringList data;
        for (QAction *entry : window->parts().removeMenu->actions()) {
            texts << (entry->isSeparator() ? u"-"_s : entry->text());
            data << entry->data().toString();
        }
        // "&" doubled so it shows as itself rather than marking a shortcut.
        QCOMPARE(texts, (QStringList { u"All"_s, u"-"_s, u"All"_s, u"Alpha"_s, u"Beta"_s, u"Gamma"_s, u"R&&D"_s }));
        // The data keeps the name as stored, "R&D" beside the text "R&&D". The two entries that
        // read "All" differ only here: the fixed one has none, the subscription has its name.
        QCOMPARE(data, (QStringList { QString(), QString(), u"All"_s, u"Alpha"_s, u"Beta"_s, u"Gamma"_s, u"R&D"_s }));
    }
    // Entries of earlier openings do not pile up.
    QCOMPARE(window->parts().removeMenu->findChildren<QAction *>(Qt::FindDirectChildrenOnly).size(), 8);
}

// Takes both shows of ABC away one after the other: the network stays while one show still uses it
// and goes with the last. Episodes and both filters have to follow.
void tst_subscriptions::removeOneKeepsSharedNetwork()
{
    openWindow();
    choose(u"Alpha"_s);
    QCOMPARE(questions, QStringList { u"Remove Subscription|Remove \"Alpha\"?"_s });
    QCOMPARE(names(), (QStringList { u"Beta"_s, u"Gamma"_s }));
    QCOMPARE(rows(u"select name from network order by name"_s), (QStringList { u"ABC"_s, u"NBC"_s }));
    QCOMPARE(rows(u"select name from episode order by name"_s), (QStringList { u"Begin"_s, u"Start"_s }));
    // entries() lists the names without the filter's own "All" item, so an empty list means that
    // nothing but "All" can be picked.
    QCOMPARE(window->parts().showFilter->entries(), (QStringList { u"Beta"_s, u"Gamma"_s }));

    // Beta was the last show on ABC, so this time the network goes too and only Gamma's NBC is
    // left.
    choose(u"Beta"_s);
    QCOMPARE(names(), QStringList { u"Gamma"_s });
    QCOMPARE(rows(u"select name from network"_s), QStringList { u"NBC"_s });
    QCOMPARE(rows(u"select name from episode"_s), QStringList { u"Begin"_s });
    QCOMPARE(window->parts().networkFilter->entries(), QStringList { u"NBC"_s });
}

// choose() gets "All" as a name here, not null, and so picks the subscription's entry. Had the
// window mixed the two up, the question would be the one for clearing and the fixture's three
// names would be gone.
void tst_subscriptions::subscriptionNamedAllGoesAlone()
{
    openWindow();
    {
        QMutexLocker lock(&window->updater()->dbLock);
        subscriptionTable::addSubscription(window->updater()->database(), u"All"_s);
    }
    choose(u"All"_s);
    QCOMPARE(questions, QStringList { u"Remove Subscription|Remove \"All\"?"_s });
    QCOMPARE(names(), (QStringList { u"Alpha"_s, u"Beta"_s, u"Gamma"_s }));
}

// A name full of tags has to appear in the question letter for letter. The text is therefore
// rendered as HTML and the plain result compared with the name.
void tst_subscriptions::markupInNameShowsAsText()
{
    openWindow();
    const QString name = u"<img src='/etc/x'><b>Bold</b>"_s;
    {
        QMutexLocker lock(&window->updater()->dbLock);
        subscriptionTable::addSubscription(window->updater()->database(), name);
    }
    choose(name);
    QCOMPARE(questions.size(), 1);
    // Everything after the first bar, which is the question's text without its title.
    const QString text = questions.first().section(u'|', 1);
    // A message box decides by this same test whether to read its text as HTML. If it took the
    // text as plain, the escapes themselves would be on screen and the rendering below would prove
    // nothing.
    QVERIFY(Qt::mightBeRichText(text));
    QTextDocument shown;
    shown.setHtml(text);
    QCOMPARE(shown.toPlainText(), u"Remove \""_s + name + u"\"?"_s);
    QVERIFY(!names().contains(name));
}

// Covers both cases for a filter set to one show: the removal of another show leaves it alone, the
// removal of the shown one sets it back to "All".
void tst_subscriptions::removingShownShowResetsFilter()
{
    openWindow();
    window->parts().showFilter->setCurrentIndex(window->parts().showFilter->findText(u"Gamma"_s));
    window->parts().navigation->refresh();
    QCOMPARE(window->parts().episodes->model()->rowCount(), 1);

    // Another show: the filter stays on Gamma.
    choose(u"Alpha"_s);
    QCOMPARE(window->parts().showFilter->currentText(), u"Gamma"_s);
    QCOMPARE(window->parts().episodes->model()->rowCount(), 1);

    // The shown one: back to All, and the schedule shows what is left.
    choose(u"Gamma"_s);
    QCOMPARE(window->parts().showFilter->currentText(), u"All"_s);
    // One row again, but another one: with Alpha and Gamma gone, Beta's episode is all that is
    // left. The filter's text above tells the two states apart, and the next line that the row can
    // be read.
    QCOMPARE(window->parts().episodes->model()->rowCount(), 1);
    QCOMPARE(window->parts().episodes->model()->index(0, 0).data().isValid(), true);
}

// Clears the store while a guide request is still running, so that the removal has something to
// cut off besides rows to delete.
void tst_subscriptions::removeAllEmptiesStore()
{
    guideServer server;
    server.useForGuide();
    guideServer::answer slow;
    // A minute's delay keeps the request for Alpha unanswered for as long as the test needs it to
    // be.
    slow.delayMs = 60000;
    server.set(u"/search.php?search=Alpha"_s, slow);
    openWindow();
    {
        // The fixture's subscriptions are fresh and would not be asked for. The old date makes all
        // three due, so recacheAll() has requests to send.
        QMutexLocker lock(&window->updater()->dbLock);
        QSqlQuery(window->updater()->database()).exec(u"update subscription set lastCached = '1900-01-01'"_s);
    }
    window->updater()->recacheAll(false, false);
    // Makes sure a request really is outstanding; without this the later check for an empty list
    // could pass with nothing cut off.
    QVERIFY(!window->updater()->pendingReplies.isEmpty());

    choose(QString());
    QCOMPARE(questions, QStringList { clearTitle + u"|"_s + clearText });
    for (const char *table : { "subscription", "show", "network", "episode" })
        QCOMPARE(rows(u"select count(*) from %1"_s.arg(QLatin1String(table))), QStringList { u"0"_s });
    // The user's settings are not part of the subscriptions and must outlive the clearing.
    QVERIFY(rows(u"select count(*) from settings"_s).value(0).toInt() > 0);
    // Outstanding guide requests are cut off.
    QVERIFY(window->updater()->pendingReplies.isEmpty());
    QCOMPARE(window->parts().showFilter->entries(), QStringList());
    QCOMPARE(window->parts().networkFilter->entries(), QStringList());
    QCOMPARE(window->parts().episodes->model()->rowCount(), 0);
}

// Both sets of rows go in before the start, so the tooltip names Beta's episode of tomorrow from
// the beginning. openWindow(false) then keeps the fixture from being inserted a second time.
void tst_subscriptions::trayTipFollowsRemoval()
{
    fillStore(fixture);
    fillStore(betaTomorrow);
    QVERIFY(!QTest::currentTestFailed());
    openWindow(false);
    const QSystemTrayIcon *icon = window->parts().trayIcon;
    QVERIFY2(icon->toolTip().contains(u"Beta [01x02]"_s), qPrintable(icon->toolTip()));

    choose(u"Beta"_s);
    QCOMPARE(names(), (QStringList { u"Alpha"_s, u"Gamma"_s }));
    // The tooltip names no episode of a show that went, nor does the overview.
    QCOMPARE(icon->toolTip(), u"Kestro: no episode to come\n2 episodes to watch"_s);
    QStringList entries;
    for (const QAction *entry : window->parts().trayMenu->actions())
        entries << entry->text();
    QVERIFY2(!entries.join(u'|').contains(u"Beta"_s), qPrintable(entries.join(u'|')));
}

// Two kinds of refusal, each for one subscription and for all of them, make four rows.
void tst_subscriptions::refusedRemovalIsTold_data()
{
    QTest::addColumn<refusal>("how");
    QTest::addColumn<QString>("name"); // null: All
    QTest::addColumn<QString>("told");
    for (const auto &[row, how] : { std::pair { "locked by another program", refusal::lockedByOther },
             std::pair { "full disk", refusal::fullDisk } }) {
        QTest::addRow("one, %s", row) << how << u"Beta"_s << u"Remove Subscription|\"Beta\" could not be removed"_s;
        // A null QString, not merely an empty one, since choose() tells "All" by isNull().
        QTest::addRow("all, %s", row) << how << QString() << clearTitle + u"|The subscriptions could not be removed"_s;
    }
}

// Takes a picture of the store, the tooltip and both menus, lets the removal fail, and compares
// everything again. The same removal is then repeated without the obstacle, to show that the
// failure left nothing behind that blocks it.
void tst_subscriptions::refusedRemovalIsTold()
{
    QFETCH(refusal, how);
    QFETCH(QString, name);
    QFETCH(QString, told);
    fillStore(fixture);
    fillStore(betaTomorrow);
    QVERIFY(!QTest::currentTestFailed());
    openWindow(false);
    const QSystemTrayIcon *icon = window->parts().trayIcon;
    const QStringList store = storeDump();
    const QString tip = icon->toolTip();
    // The tooltip has to name Beta beforehand, or its being unchanged later would say little about
    // the removal.
    QVERIFY2(tip.contains(u"Beta [01x02]"_s), qPrintable(tip));
    const QStringList tray = openedEntries(window->parts().trayMenu);
    const QStringList offered = openedEntries(window->parts().removeMenu);
    QSignalSpy removed(&window->core().events(), &storeEvents::subscriptionsRemoved);

    {
        // The store refuses only for the life of this object. The block ends it before the checks
        // below read the store and before the second attempt.
        refusingStore refusing(how, window->updater()->dbLock, window->updater()->database());
        choose(name);
        // Told while the other program still holds its lock: the window did not wait for it.
        QVERIFY(refusing.refusing());
    }
    QCOMPARE(messages, QStringList { u"warning|"_s + told + u": "_s + refusalReason(how) });
    // Nothing went, and nothing on screen says it did.
    QCOMPARE(removed.count(), 0);
    QCOMPARE(storeDump(), store);
    // The fixture's three episodes and the one of tomorrow.
    QCOMPARE(window->parts().episodes->model()->rowCount(), 4);
    QCOMPARE(window->parts().showFilter->entries(), (QStringList { u"Alpha"_s, u"Beta"_s, u"Gamma"_s }));
    QCOMPARE(icon->toolTip(), tip);
    QCOMPARE(openedEntries(window->parts().trayMenu), tray);
    QCOMPARE(openedEntries(window->parts().removeMenu), offered);

    // Asked again once the store lets it, the removal goes through.
    choose(name);
    // Still the one warning from before: the second attempt brought no other. The signal is sent
    // once, also when all subscriptions go.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(names(), name.isNull() ? QStringList() : (QStringList { u"Alpha"_s, u"Gamma"_s }));
}

void tst_subscriptions::declineChangesNothing_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    const QString removeTitle = u"Remove Subscription"_s;
    QTest::newRow("All, No") << QString() << false << clearTitle << clearText;
    QTest::newRow("All, Escape") << QString() << true << clearTitle << clearText;
    QTest::newRow("one, No") << u"Alpha"_s << false << removeTitle << u"Remove \"Alpha\"?"_s;
    QTest::newRow("one, Escape") << u"Alpha"_s << true << removeTitle << u"Remove \"Alpha\"?"_s;
}

// Declines in two ways: No through the recording handler, or Escape in the real message box.
// Either way the store and the filter must be as before.
void tst_subscriptions::declineChangesNothing()
{
    QFETCH(QString, entry);
    QFETCH(bool, escape);
    openWindow();
    const QStringList before = storeDump();
    QString shown;
    if (escape) {
        // The real question box, left with Escape.
        askUser::setQuestionHandler(nullptr);
        // Queued before choose(), which does not return while the box is open; the box's own event
        // loop runs the timer.
        QTimer::singleShot(0, this, [&shown] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // With no box there is nothing to press. "shown" then stays empty and the comparison
            // below fails.
            if (!box)
                return;
            // The last part is "1" when No is the default button, which is the "|1" expected
            // below: Enter pressed by mistake must not remove anything.
            shown = box->windowTitle() + u"|"_s + box->text() + u"|"_s
                + QString::number(box->defaultButton() == box->button(QMessageBox::No));
            QTest::keyClick(box, Qt::Key_Escape);
        });
    } else {
        // The recording handler from init() is still in place here and returns this.
        answer = QMessageBox::No;
    }
    choose(entry);
    QFETCH(QString, title);
    QFETCH(QString, text);
    if (escape)
        QCOMPARE(shown, title + u"|"_s + text + u"|1"_s);
    else
        QCOMPARE(questions, QStringList { title + u"|"_s + text });
    QCOMPARE(storeDump(), before);
    QCOMPARE(window->parts().showFilter->entries(), (QStringList { u"Alpha"_s, u"Beta"_s, u"Gamma"_s }));
}

// Month and day are written without a leading zero, so 7 March 2010 gives 2010-3-7. Without a
// Desktop folder the file goes directly into the home.
void tst_subscriptions::defaultExportPath_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("path");
    QTest::newRow("7 March 2010") << true << QDate(2010, 3, 7) << u"/Desktop/subscriptions-2010-3-7.txt"_s;
    QTest::newRow("two-digit month and day")
        << true << QDate(2011, 12, 25) << u"/Desktop/subscriptions-2011-12-25.txt"_s;
    QTest::newRow("no Desktop folder") << false << QDate(2010, 3, 7) << u"/subscriptions-2010-3-7.txt"_s;
}

// The folder and the date are passed in, so this needs no window and does not depend on the day it
// runs.
void tst_subscriptions::defaultExportPath()
{
    QFETCH(bool, desktop);
    QFETCH(QDate, today);
    QFETCH(QString, path);
    if (desktop)
        QVERIFY(QDir(home->path()).mkdir(u"Desktop"_s));
    QCOMPARE(subscriptionFile::defaultExportPath(home->path(), today), QDir::toNativeSeparators(home->path() + path));
}

void tst_subscriptions::exportWritesSortedNames_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::newRow("Desktop folder") << true;
    QTest::newRow("no Desktop folder") << false;
}

// The names are chosen for their order and their bytes: Aardvark is added last but written first,
// and the Greek letter shows that the file is UTF-8. The "&" stays single, unlike in the menu.
void tst_subscriptions::exportWritesSortedNames()
{
    QFETCH(bool, desktop);
    if (desktop)
        QVERIFY(QDir(home->path()).mkdir(u"Desktop"_s));
    openWindow();
    {
        QMutexLocker lock(&window->updater()->dbLock);
        subscriptionTable::addSubscription(window->updater()->database(), u"Ωmega & Co"_s);
        subscriptionTable::addSubscription(window->updater()->database(), u"Aardvark"_s);
    }
    const QString target = home->path() + u"/out.txt"_s;
    // Longer than what is written: nothing of it may remain.
    writeFile(target, QByteArray(500, 'x'));
    fileAnswer = target;

    window->backupSub();
    QCOMPARE(fileDialogs,
        QStringList { u"Export Subscriptions File|"_s
            + subscriptionFile::defaultExportPath(home->path(), QDate::currentDate()) + u"|Text Files (*.txt)"_s });
    // The expected path above comes from the same function the window uses, so this checks
    // independently that the right folder was chosen.
    QVERIFY(fileDialogs.first().contains(desktop ? u"/Desktop/subscriptions-"_s : home->path() + u"/subscriptions-"_s));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The names are separated by line breaks and the last has none after it.
    QCOMPARE(QString::fromUtf8(file.readAll()), u"Aardvark\nAlpha\nBeta\nGamma\nΩmega & Co"_s);
    QVERIFY(messages.isEmpty());
}

void tst_subscriptions::exportFailureIsTold_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("fullDisk");
    // Both hold for root too, who may write anywhere else.
    QTest::newRow("inside a regular file") << u"/plain/out.txt"_s << false;
    QTest::newRow("in a folder that is not there") << u"/missing/out.txt"_s << false;
    // The disk takes the first bytes and refuses the rest.
    QTest::newRow("on a full disk") << u"/out.txt"_s << true;
}

// Whatever stops the writing, the user gets one warning with the path and the system's reason, and
// no half-written file stays behind.
void tst_subscriptions::exportFailureIsTold()
{
    QFETCH(QString, target);
    QFETCH(bool, fullDisk);
    openWindow();
    // A regular file where the first row's path needs a folder.
    writeFile(home->path() + u"/plain"_s, "not a folder");
    fileAnswer = QDir::toNativeSeparators(home->path() + target);

    if (fullDisk) {
        // Files may grow to 8 bytes only, for any user; the names need more.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old {};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        // Only the soft limit is lowered. The hard one stays, so the old value can be set again
        // without special rights. The fixture's names come to 16 bytes, "Alpha", "Beta" and
        // "Gamma" with two breaks, so the write fails partway.
        small.rlim_cur = 8;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        window->backupSub();
        // The limit holds for the whole process, so it is lifted at once. No check stands between
        // setting and lifting it, as a failing one would return and leave it on for the tests that
        // follow.
        setrlimit(RLIMIT_FSIZE, &old);
    } else {
        window->backupSub();
    }
    QCOMPARE(messages.size(), 1);
    const QString prefix
        = u"warning|"_s + exportTitle + u"|The subscriptions could not be written to "_s + fileAnswer + u": "_s;
    QVERIFY2(messages.first().startsWith(prefix), qPrintable(messages.first()));
    // The reason the system gave follows.
    QVERIFY(messages.first().size() > prefix.size());
    QVERIFY(!QFile::exists(fileAnswer));
}

void tst_subscriptions::importFolder_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<QString>("folder");
    QTest::newRow("Desktop folder") << true << u"/Desktop"_s;
    // Not home plus a "Desktop" the dialog would type in as the file name.
    QTest::newRow("no Desktop folder") << false << QString();
}

// fileAnswer is still empty from init(), so the dialog counts as cancelled once it has recorded
// the folder it was to open in. Nothing has to be waited for.
void tst_subscriptions::importFolder()
{
    QFETCH(bool, desktop);
    QFETCH(QString, folder);
    if (desktop)
        QVERIFY(QDir(home->path()).mkdir(u"Desktop"_s));
    openWindow();
    window->restoreSub();
    QCOMPARE(fileDialogs,
        QStringList {
            importTitle + u"|"_s + QDir::toNativeSeparators(home->path() + folder) + u"|Text Files (*.txt)"_s });
}

// Each row gives the file's bytes, the names that must be new in the store, and the one message
// expected. An empty line is passed over silently, while a line with something on it that is no
// name is counted as skipped.
void tst_subscriptions::importMerges_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QString>("message");
    const QString two = u"information|"_s + importTitle + u"|Added 2 subscriptions."_s;
    const QString oneSkipped = u"\nSkipped 1 line that held no show name."_s;
    QTest::newRow("CR LF, a name twice, a blank line")
        << QByteArray("Delta\r\nEpsilon\r\n\r\nDelta\r\nAlpha\r\n") << QStringList { u"Delta"_s, u"Epsilon"_s } << two;
    QTest::newRow("LF, no final break, UTF-8")
        << QString(u"Zeta\nΩmega & Co"_s).toUtf8() << QStringList { u"Zeta"_s, u"Ωmega & Co"_s } << two;
    // A byte-order mark in front of a name, as an editor may write it, is no part of it.
    QTest::newRow("a byte-order mark, then a name already there")
        << QByteArray("\xEF\xBB\xBFSigma\nAlpha\n\xEF\xBB\xBFTau") << QStringList { u"Sigma"_s, u"Tau"_s } << two;
    // The length is given because a QByteArray made from the literal alone would end at the NUL: 3
    // + 1 + 4 + 1 + 5 + 1 = 15 bytes. One such byte rejects the whole file, so Theta is not added
    // either.
    QTest::newRow("a NUL byte: no text file") << QByteArray("Eta\0junk\nTheta\n",
        15) << QStringList() << u"warning|"_s + importTitle + u"|%1 is not a text file; no subscription was added."_s;
    // " Alpha" and "alpha" are both new beside the fixture's "Alpha". The line with a single blank
    // is the one skipped.
    QTest::newRow("blanks are kept, a blank line is no name, case matters")
        << QByteArray(" Alpha\nalpha\n \n") << QStringList { u" Alpha"_s, u"alpha"_s } << two + oneSkipped;
    QTest::newRow("only line ends") << QByteArray("\r\n\n\r\n") << QStringList()
                                    << u"information|"_s + importTitle + u"|Added 0 subscriptions."_s;
    // A carriage return in the middle does not end a line, so "Mu" and "Nu" are one line with a
    // control character in it. With the tab and the bell that makes three skipped.
    QTest::newRow("control characters") << QByteArray("Tab\there\nIota\nBell\a\nMu\rNu\n") << QStringList { u"Iota"_s }
                                        << u"information|"_s + importTitle
            + u"|Added 1 subscription.\nSkipped 3 lines that held no show name."_s;
    QTest::newRow("invalid UTF-8") << QByteArray("Caf\xe9\nKappa\n\xed\xa0\x80\nLambda") // a lone surrogate
                                   << QStringList { u"Kappa"_s, u"Lambda"_s }
                                   << two + u"\nSkipped 2 lines that held no show name."_s;
    // This letter takes two bytes in UTF-8, so the longest name has twice maxLength bytes in the
    // file. It is accepted, which shows that the limit counts characters and not bytes.
    const QString longest(showNames::maxLength, QChar(0xe9));
    QTest::newRow("the longest name, and one longer")
        << longest.toUtf8() + '\n' + QByteArray(showNames::maxLength + 1, 'y') + "\nOmicron\n"
        << QStringList { u"Omicron"_s, longest } << two + oneSkipped;
    QTest::newRow("a line of a megabyte")
        << QByteArray(1 << 20, 'z') + "\r\nPi\r\nRho" << QStringList { u"Pi"_s, u"Rho"_s } << two + oneSkipped;
}

// Runs one file through the whole import and checks all it touches: the dialog, the names, their
// refresh date, the update cycle and the message.
void tst_subscriptions::importMerges()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, added);
    QFETCH(QString, message);
    openWindow();
    const QString source = home->path() + u"/list.txt"_s;
    writeFile(source, bytes);
    fileAnswer = source;

    importFile();
    QCOMPARE(fileDialogs,
        QStringList { importTitle + u"|"_s + QDir::toNativeSeparators(home->path()) + u"|Text Files (*.txt)"_s });
    QStringList expected = QStringList { u"Alpha"_s, u"Beta"_s, u"Gamma"_s } + added;
    // Sorted here as names() is sorted by its query, so a row may list its names in any order.
    std::sort(expected.begin(), expected.end());
    QCOMPARE(names(), expected);
    // New names were never refreshed: the update cycle starts for them, without a question.
    QCOMPARE(rows(u"select count(*) from subscription where lastCached = '1900-01-01'"_s),
        QStringList { QString::number(added.size()) });
    // The update dialog shows exactly when something was added.
    QCOMPARE(cycleShown(), !added.isEmpty());
    QVERIFY(questions.isEmpty());
    // Only the message about a file that is no text has a %1, for the path; the others pass
    // through unchanged.
    QCOMPARE(messages, QStringList { message.replace(u"%1"_s, QDir::toNativeSeparators(source)) });
}

void tst_subscriptions::importLeavesTheGuiThread()
{
    openWindow();
    const QString source = home->path() + u"/list.txt"_s;
    // 500 names are well below the number that brings up a question, so the import runs through
    // without one.
    writeFile(source, numberedNames(500));
    fileAnswer = source;
    QSignalSpy ended(window->findChild<subscriptionMenus *>(), &subscriptionMenus::importEnded);

    // The file is read and stored by pool threads; the window hears of it
    // through its event loop, so nothing has happened yet when the menu's
    // action returns.
    window->restoreSub();
    QCOMPARE(ended.count(), 0);
    QCOMPARE(names().size(), 3);
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(names().size(), 503);
}

void tst_subscriptions::refusedImportIsTold_data()
{
    // The shared rows fill the column "how", the only one the test fetches.
    refusalRows();
}

// The import must give up by itself: the merge stops trying after about five seconds, importFile()
// waits up to 20, and the refusal is set to last a minute.
void tst_subscriptions::refusedImportIsTold()
{
    QFETCH(refusal, how);
    openWindow();
    const QString source = home->path() + u"/list.txt"_s;
    writeFile(source, "Delta\nEpsilon\n");
    fileAnswer = source;
    QSignalSpy added(&window->core().events(), &storeEvents::subscriptionsAdded);
    {
        // Held past the merge's wait for it.
        refusingStore refusing(how, window->updater()->dbLock, window->updater()->database(), std::chrono::minutes(1));
        importFile();
        // Still refusing now, so the warning came while the store was blocked and not after it had
        // been freed.
        QVERIFY(refusing.refusing());
    }
    QCOMPARE(messages,
        QStringList {
            u"warning|"_s + importTitle + u"|The new subscriptions could not be saved: "_s + refusalReason(how) });
    // No signal, no new name and no update cycle: a merge that failed must not look like one that
    // added something.
    QCOMPARE(added.count(), 0);
    QCOMPARE(names(), (QStringList { u"Alpha"_s, u"Beta"_s, u"Gamma"_s }));
    QVERIFY(!cycleShown());
}

// The counterpart to refusedImportIsTold(): the lock goes away within the merge's five seconds, so
// the import succeeds late, without a warning.
void tst_subscriptions::importWaitsOutAnotherProgram()
{
    openWindow();
    const QString source = home->path() + u"/list.txt"_s;
    writeFile(source, "Delta\nEpsilon\n");
    fileAnswer = source;
    QSignalSpy ended(window->findChild<subscriptionMenus *>(), &subscriptionMenus::importEnded);
    otherProgram other(std::chrono::minutes(1));
    // Not importFile(), which would wait for the end; this test has to look at the window while
    // the merge is held up.
    window->restoreSub();
    // Long enough for the merge to meet the other program's lock.
    QTest::qWait(500);
    // The window reads the store meanwhile, and the merge is still waiting.
    QCOMPARE(names(), (QStringList { u"Alpha"_s, u"Beta"_s, u"Gamma"_s }));
    QCOMPARE(ended.count(), 0);
    QVERIFY(other.holding());

    // Let go after about half a second, long before the merge would give up.
    other.release();
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(messages, QStringList { u"information|"_s + importTitle + u"|Added 2 subscriptions."_s });
    QCOMPARE(names(), (QStringList { u"Alpha"_s, u"Beta"_s, u"Delta"_s, u"Epsilon"_s, u"Gamma"_s }));
}

// The question comes only above askAbove, so exactly 2,000 new names pass and 2,001 are asked
// about. What counts is the names that would be added, not the lines in the file.
void tst_subscriptions::importAsksBeforeMany_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QMessageBox::StandardButton>("reply");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("added");
    const QByteArray many = numberedNames(int(subscriptionMenus::askAbove));
    QTest::newRow("2,000 new") << many << u"en_US"_s << QMessageBox::No << QString() << 2000;
    QTest::newRow("2,001 new, No") << many + "One more" << u"en_US"_s << QMessageBox::No
                                   << u"Add 2,001 subscriptions?"_s << 0;
    QTest::newRow("2,001 new, Yes") << many + "One more" << u"en_US"_s << QMessageBox::Yes
                                    << u"Add 2,001 subscriptions?"_s << 2001;
    QTest::newRow("2,001 new, German grouping")
        << many + "One more" << u"de_DE"_s << QMessageBox::No << u"Add 2.001 subscriptions?"_s << 0;
    // In this row and the next two the file has 2,001 lines but 2,000 new names: one is subscribed
    // already, one is repeated, one is no name. The reply is No, so a question asked by mistake
    // would also show as nothing added.
    QTest::newRow("one of 2,001 subscribed already")
        << many + "Alpha" << u"en_US"_s << QMessageBox::No << QString() << 2000;
    QTest::newRow("one of 2,001 twice") << many + "Show 7" << u"en_US"_s << QMessageBox::No << QString() << 2000;
    QTest::newRow("2,001 lines, one no name") << many + "\x01" << u"en_US"_s << QMessageBox::No << QString() << 2000;
}

void tst_subscriptions::importAsksBeforeMany()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, locale);
    QFETCH(QMessageBox::StandardButton, reply);
    QFETCH(QString, question);
    QFETCH(int, added);
    QLocale::setDefault(QLocale(locale));
    // A failing check returns from the test early; the guard resets the locale then too, so it
    // does not leak into other tests.
    const auto restoreLocale = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
    openWindow();
    const QString source = home->path() + u"/many.txt"_s;
    writeFile(source, bytes);
    fileAnswer = source;
    answer = reply;

    importFile();
    QCOMPARE(questions, question.isEmpty() ? QStringList() : QStringList { importTitle + u"|"_s + question });
    // The fixture's three names and the added ones.
    QCOMPARE(names().size(), 3 + added);
    QCOMPARE(cycleShown(), added > 0);
    // Told afterwards, unless the user said No.
    QCOMPARE(messages.size(), added > 0 ? 1 : 0);
}

void tst_subscriptions::mergeAddsWhatWasCounted_data()
{
    QTest::addColumn<bool>("renamed");
    QTest::newRow("replaced by a rename") << true;
    QTest::newRow("written over") << false;
}

// The user agrees to a number, so exactly the names that were counted have to be added, whatever
// happens to the file while the question is open.
void tst_subscriptions::mergeAddsWhatWasCounted()
{
    QFETCH(bool, renamed);
    openWindow();
    const QString source = home->path() + u"/many.txt"_s;
    // One above the limit, 2,001 names, so that the question is asked at all.
    writeFile(source, numberedNames(int(subscriptionMenus::askAbove) + 1));
    fileAnswer = source;
    // While the question is up, the file becomes another of 50,000 names.
    QByteArray others;
    for (int n = 0; n < 50000; ++n)
        others += "Other " + QByteArray::number(n) + '\n';
    bool swapped = false;
    // Takes the place of the recording handler and refers to locals of this test. That holds
    // because the question is asked within importFile(), and init() sets another handler before
    // the next row.
    askUser::setQuestionHandler([&](QWidget *, const QString &title, const QString &text) {
        questions << title + u"|"_s + text;
        // The two ways differ for a program that still has the file open: a rename leaves it
        // reading the old bytes, while writing over changes the bytes under it.
        const QString written = renamed ? source + u".new"_s : source;
        writeFile(written, others);
        swapped
            = !renamed || ::rename(QFile::encodeName(written).constData(), QFile::encodeName(source).constData()) == 0;
        return QMessageBox::Yes;
    });

    importFile();
    QVERIFY(swapped);
    // Confirms that the exchange took place, or the counts below would prove nothing.
    QCOMPARE(contents(source), others);
    QCOMPARE(questions, QStringList { importTitle + u"|Add 2,001 subscriptions?"_s });
    // 3 + 2,001 = 2,004 names; reading the file again after the question would have brought in the
    // 50,000 others.
    QCOMPARE(names().size(), 3 + 2001);
    QCOMPARE(rows(u"select count(*) from subscription where name like 'Other %'"_s), QStringList { u"0"_s });
    QCOMPARE(messages, QStringList { u"information|"_s + importTitle + u"|Added 2,001 subscriptions."_s });
}

void tst_subscriptions::randomBytesAddNothing()
{
    openWindow();
    // The seed is fixed, so each run gets the same bytes and a failure can be repeated.
    QRandomGenerator random(20110307);
    QByteArray bytes(300 * 1024, Qt::Uninitialized);
    // Fills 307,200 bytes as 76,800 numbers of four bytes. The size divides evenly, so no byte
    // stays uninitialized. With about one byte in 256 being zero, the noise meets the NUL rule of
    // importMerges_data().
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    const QString source = home->path() + u"/noise.txt"_s;
    writeFile(source, bytes);
    fileAnswer = source;

    importFile();
    QCOMPARE(names(), (QStringList { u"Alpha"_s, u"Beta"_s, u"Gamma"_s }));
    QVERIFY(!cycleShown());
    QCOMPARE(messages,
        QStringList { u"warning|"_s + importTitle + u"|"_s + QDir::toNativeSeparators(source)
            + u" is not a text file; no subscription was added."_s });
}

// fileAnswer serves both dialogs, so the import reads just what the export wrote. The dump is
// taken between the two, which makes the comparison about the import alone.
void tst_subscriptions::exportThenImportAddsNothing()
{
    openWindow();
    const QString path = home->path() + u"/round.txt"_s;
    fileAnswer = path;
    window->backupSub();
    const QStringList before = storeDump();
    importFile();
    QCOMPARE(storeDump(), before);
    QCOMPARE(messages, QStringList { u"information|"_s + importTitle + u"|Added 0 subscriptions."_s });
    // The cycle runs and, with nothing due, does nothing.
    QVERIFY(!cycleShown());
    QVERIFY(questions.isEmpty());
}

// Each row ends the import without a message, either in the dialog or at a path that is no regular
// file.
void tst_subscriptions::importThatEndsEarly_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("cancelled") << QString();
    QTest::newRow("no such file") << u"/missing/list.txt"_s;
    QTest::newRow("a folder") << u"/"_s;
    // Never opened: it would wait in open() for a writer, and hold up Exit.
    QTest::newRow("a named pipe") << u"pipe"_s;
}

void tst_subscriptions::importThatEndsEarly()
{
    // This local string hides the member of the same name, the button for questions.
    QFETCH(QString, answer);
    openWindow();
    {
        // Makes all three subscriptions due, so that an update cycle started by mistake would have
        // work and show its dialog.
        QMutexLocker lock(&window->updater()->dbLock);
        QSqlQuery(window->updater()->database()).exec(u"update subscription set lastCached = '1900-01-01'"_s);
    }
    const QStringList before = storeDump();
    fileAnswer = answer;
    // A marker and not a path: the pipe has to be made inside the home, which does not exist yet
    // when the rows are built.
    if (answer == u"pipe"_s) {
        fileAnswer = home->path() + u"/list.txt"_s;
        QCOMPARE(::mkfifo(QFile::encodeName(fileAnswer).constData(), 0600), 0);
    }
    // A reader that waits for a writer is let go at the end, so a failure cannot hang the test.
    const auto releasePipe = qScopeGuard([&] {
        // Without blocking, this open fails at once if nobody reads the pipe, and then there is
        // nothing to do. If a reader is stuck in open(), it lets that reader go, and the close
        // gives it an end of file. It runs before cleanup() waits for the pool. In the other rows
        // the open simply fails.
        const int end = ::open(QFile::encodeName(fileAnswer).constData(), O_WRONLY | O_NONBLOCK);
        if (end >= 0)
            ::close(end);
    });
    // A cancelled dialog is over when restoreSub() returns, so there is no end to wait for; the
    // other rows do report theirs.
    if (answer.isEmpty())
        window->restoreSub();
    else
        importFile();
    QCOMPARE(storeDump(), before);
    QVERIFY(messages.isEmpty());
    // Ended before the update cycle: the stale subscriptions wait for it.
    QVERIFY(!cycleShown());
}

// Supplies main() with a QApplication, which the window and its menus need. The moc file is
// included after it because the class is defined in this source file and must be known by then.
QTEST_MAIN(tst_subscriptions)
#include "tst_subscriptions.moc"
