// SPDX-License-Identifier: GPL-3.0-or-later
// Network time zones: the Edit > Time Zones menus, the zone dialog, what OK
// stores and fetches again, and the zone a new network gets from its country.
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QThreadPool>
#include <QtTest>
#include <memory>
#include <time.h>

#include "app/appCore.h"
#include "app/kestro.h"
#include "dialogs/askUser.h"
#include "dialogs/subUpdater.h"
#include "dialogs/tzedit.h"
#include "guide/guideUpdater.h"
#include "guide/storedTimes.h"
#include "guideServer.h"
#include "startedWindow.h"
#include "store/storeEvents.h"
#include "storeFixture.h"
#include "storeRefusal.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

namespace {

// The date a show's lastCached gets when its network's zone changes. A subscription seeded with it
// is due for the next fetch.
const QString neverCached = u"1900-01-01"_s;
// Not stale for any update frequency.
const QString fresh = u"2100-01-01T00:00:00"_s;

// Paths as guideServer counts them, with the space and "&" left unencoded. A search path hit once
// means the show of that name was looked up once.
const QString alphaSearch = u"/search.php?search=Alpha Show"_s;
const QString betaSearch = u"/search.php?search=Beta & Co"_s;
const QString gammaSearch = u"/search.php?search=Gamma"_s;

} // namespace

// Qt Test runs init() before and cleanup() after every data row, so each row gets its own home,
// server and window. The test object itself lives on through all rows, so state kept in members
// has to be reset in init() or cleanup().
class tst_timeZones : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuListsNetworksByCountry();
    void networkWithoutCountryCanBeRezoned_data();
    void networkWithoutCountryCanBeRezoned();
    void dialogPreselects_data();
    void dialogPreselects();
    void okStoresOnlyAChange_data();
    void okStoresOnlyAChange();
    void changeFetchesThatNetworkAgain();
    void refusedChangeIsTold_data();
    void refusedChangeIsTold();

private:
    void exec(const QString &sql, const QStringList &values = {});
    int addSubscription(const QString &name, const QString &cached);
    // A network with one subscribed show on it.
    int addNetworkShow(
        const QString &network, const QString &country, const QString &zone, const QString &sub, const QString &cached);
    QStringList rows(const QString &sql);
    QString lastCached(int subId);
    QMenu *countryMenu(const QString &title);
    tzedit *openDialog(const QString &country, const QString &network);
    QList<subUpdater *> visibleProgress() const;
    void waitIdle();

    // home, server and window are declared in the order they are built. If cleanup() did not empty
    // them, they would still be destroyed in reverse, window first.
    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<guideServer> server;
    std::unique_ptr<kestro> window;
    // Not owned. init() takes it from the current window, so it may be used only while that window
    // exists.
    guideUpdater *data = nullptr;
    // Texts passed to the question handler since the last init(). Tests check that it stays empty.
    QStringList questions;
};

void tst_timeZones::initTestCase()
{
    // Expected air times are written as Berlin local time, so the zone is fixed before any window
    // exists. tzset() makes the C library read the changed variable.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // Installed once for the whole run. Answering No at once keeps a question from waiting for a
    // user, and the recorded text lets a test notice that it was asked.
    askUser::setQuestionHandler([this](QWidget *, const QString &, const QString &text) {
        questions << text;
        return QMessageBox::No;
    });
}

void tst_timeZones::init()
{
    home = std::make_unique<temporaryHome>();
    server = std::make_unique<guideServer>();
    // Called before the window is built, so the server is in place before the window's updater can
    // request anything.
    server->useForGuide();
    questions.clear();
    window = std::make_unique<startedWindow>(QStringList { u"-quiet"_s });
    data = window->updater();
}

void tst_timeZones::cleanup()
{
    // A failed QVERIFY or QCOMPARE returns from the test at once and can leave behind a handler
    // that refers to the test's local list. Dropping it here keeps later messages from writing to
    // a list that is gone.
    askUser::setMessageHandler(nullptr);
    // Reverse of init(): the window goes while its server and home directory still exist.
    window.reset();
    server.reset();
    home.reset();
}

// Binds the values as strings to the "?" marks in order, and holds dbLock until the statement has
// run, because the program works on the same database.
void tst_timeZones::exec(const QString &sql, const QStringList &values)
{
    QMutexLocker lock(&data->dbLock);
    QSqlQuery q(data->database());
    q.prepare(sql);
    for (const QString &value : values)
        q.addBindValue(value);
    // A failure here marks the test as failed but returns only from exec(), so the calling test
    // goes on to its next line.
    QVERIFY2(q.exec(), qPrintable(sql));
}

int tst_timeZones::addSubscription(const QString &name, const QString &cached)
{
    exec(u"insert into subscription (name, lastCached) values (?, ?)"_s, { name, cached });
    // The name is pasted into the SQL, so it must not contain a single quote, and it should be
    // unique because the first match is taken. Without a match the result is 0.
    return rows(u"select rowid from subscription where name = '%1'"_s.arg(name)).value(0).toInt();
}

int tst_timeZones::addNetworkShow(
    const QString &network, const QString &country, const QString &zone, const QString &sub, const QString &cached)
{
    // A network that already exists is reused with its stored country and zone; the values passed
    // for them are then ignored.
    if (rows(u"select rowid from network where name = '%1'"_s.arg(network)).isEmpty())
        exec(u"insert into network (name, country, timezone) values (?, ?, ?)"_s, { network, country, zone });
    const int subId = addSubscription(sub, cached);
    // The select turns the network's name into its rowid, so the first "?" is the subscription id
    // and the second the name. Every show airs at 20:00 in its network's zone.
    exec(u"insert into show (subscription_id, network_id, airtime, runtime) "
         "select ?, rowid, '20:00', 60 from network where name = ?"_s,
        { QString::number(subId), network });
    return subId;
}

// Gives one string per result row, with the columns joined by "|", as in "CBS|America/New_York".
QStringList tst_timeZones::rows(const QString &sql)
{
    return storeRows(data->dbLock, data->database(), sql);
}

// Returns an empty string when there is no such subscription.
QString tst_timeZones::lastCached(int subId)
{
    return rows(u"select lastCached from subscription where rowid = %1"_s.arg(subId)).value(0);
}

// Opens Edit > Time Zones and then the country's submenu, as a user would.
QMenu *tst_timeZones::countryMenu(const QString &title)
{
    // Emitting the signal runs the code that builds the menu without opening a popup, which would
    // need a user to close it.
    emit window->parts().timeZonesMenu->aboutToShow();
    for (QAction *entry : window->parts().timeZonesMenu->actions()) {
        if (entry->menu() && entry->menu()->title() == title) {
            emit entry->menu()->aboutToShow();
            return entry->menu();
        }
    }
    return nullptr;
}

// Looks the entry up by its "network" property, because the visible text doubles "&" and adds the
// zone. Returns null if the country, the network or the dialog is not found.
tzedit *tst_timeZones::openDialog(const QString &country, const QString &network)
{
    QMenu *menu = countryMenu(country);
    if (!menu)
        return nullptr;
    for (QAction *entry : menu->actions()) {
        if (entry->property("network").toString() == network) {
            entry->trigger();
            // Read straight after trigger(), so the dialog must open without blocking. The last
            // one is taken because a dialog closed earlier may still be a child of the window.
            const QList<tzedit *> dialogs = window->findChildren<tzedit *>();
            return dialogs.isEmpty() ? nullptr : dialogs.last();
        }
    }
    return nullptr;
}

// Counts only dialogs on screen; one that is hidden but not yet deleted is left out.
QList<subUpdater *> tst_timeZones::visibleProgress() const
{
    QList<subUpdater *> shown;
    for (subUpdater *dialog : window->findChildren<subUpdater *>()) {
        if (dialog->isVisible())
            shown << dialog;
    }
    return shown;
}

void tst_timeZones::waitIdle()
{
    // One idle moment proves little, since a finished job may have queued events that start the
    // next. Idleness must therefore be seen three times, with 50 ms of event processing after
    // each. Each wait gives up after 10 seconds.
    for (int settled = 0; settled < 3; ++settled) {
        QTRY_VERIFY_WITH_TIMEOUT(!data->busy() && QThreadPool::globalInstance()->activeThreadCount() == 0, 10000);
        QTest::qWait(50);
    }
}

void tst_timeZones::menuListsNetworksByCountry()
{
    addNetworkShow(u"CBS"_s, u"us"_s, u"America/New_York"_s, u"Alpha Show"_s, fresh);
    // As the guide writes the code; the same country as "us".
    addNetworkShow(u"A&E"_s, u"US"_s, u"America/Los_Angeles"_s, u"Beta & Co"_s, fresh);
    addNetworkShow(u"BBC One"_s, u"gb"_s, u"Europe/London"_s, u"Gamma"_s, fresh);

    QMenu *us = countryMenu(u"US"_s);
    QVERIFY(us);
    QStringList titles;
    for (QAction *entry : window->parts().timeZonesMenu->actions())
        titles << entry->text();
    QCOMPARE(titles, (QStringList { u"GB"_s, u"US"_s }));
    QStringList texts;
    for (QAction *entry : us->actions())
        texts << entry->text();
    // "&" doubled, so the menu shows it instead of underlining the next letter.
    QCOMPARE(texts, (QStringList { u"A&&E (America/Los Angeles)"_s, u"CBS (America/New York)"_s }));
    // The properties carry the plain network name and the country in capitals, though the row was
    // stored with "us". The zone has a space where the store has an underscore.
    QAction *cbs = us->actions().at(1);
    QCOMPARE(cbs->property("network").toString(), u"CBS"_s);
    QCOMPARE(cbs->property("country").toString(), u"US"_s);
    QCOMPARE(cbs->property("timezone").toString(), u"America/New York"_s);
    QCOMPARE(us->actions().at(0)->property("network").toString(), u"A&E"_s);

    // Every opening reads the store again and replaces what the last one built.
    exec(u"update network set timezone = 'America/Chicago' where name = 'CBS'"_s);
    // QPointer turns null when the menu is deleted. The check further down waits for that, as the
    // deletion may happen only once events are processed.
    QPointer<QMenu> oldMenu = us;
    us = countryMenu(u"US"_s);
    QVERIFY(us);
    QCOMPARE(window->parts().timeZonesMenu->actions().size(), 2);
    QCOMPARE(us->actions().size(), 2);
    QCOMPARE(us->actions().at(1)->text(), u"CBS (America/Chicago)"_s);
    QTRY_VERIFY(!oldMenu);

    // Showing the same submenu a second time must not add its entries again.
    emit us->aboutToShow();
    QCOMPARE(us->actions().size(), 2);
}

void tst_timeZones::networkWithoutCountryCanBeRezoned_data()
{
    QTest::addColumn<QString>("country");
    // A null QString is bound as SQL NULL, so this row covers a country column without any value.
    QTest::newRow("null") << QString();
    QTest::newRow("empty") << u""_s;
}

void tst_timeZones::networkWithoutCountryCanBeRezoned()
{
    QFETCH(QString, country);
    addNetworkShow(u"CBS"_s, u"us"_s, u"America/New_York"_s, u"Alpha Show"_s, fresh);
    // A web channel TVmaze gives no country.
    const int beta = addNetworkShow(u"Stream+"_s, country, u"America/New_York"_s, u"Beta & Co"_s, fresh);

    QVERIFY(countryMenu(u"No country"_s));
    QStringList titles;
    for (QAction *entry : window->parts().timeZonesMenu->actions())
        titles << entry->text();
    // "No country" comes after the real codes, not in its alphabetical place before "US".
    QCOMPARE(titles, (QStringList { u"US"_s, u"No country"_s }));
    tzedit *dialog = openDialog(u"No country"_s, u"Stream+"_s);
    QVERIFY(dialog);
    auto *box = dialog->findChild<QComboBox *>(u"comboBox"_s);
    // The entry is found from the zone alone, as this network has no country to go by.
    QCOMPARE(box->currentText(), u"US - America/New York"_s);
    box->setCurrentIndex(box->findText(u"GB - Europe/London"_s));
    dialog->findChild<QDialogButtonBox *>(u"buttonBox"_s)->button(QDialogButtonBox::Ok)->click();

    // CBS had the same zone before the change and must keep it: the update applies to the chosen
    // network, not to the zone.
    QCOMPARE(rows(u"select name, timezone from network order by name"_s),
        (QStringList { u"CBS|America/New_York"_s, u"Stream+|Europe/London"_s }));
    QCOMPARE(lastCached(beta), neverCached);
    // The change has made the show stale and may have started a fetch, so let it end before
    // cleanup() takes the window down.
    waitIdle();
}

void tst_timeZones::dialogPreselects_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("selected");
    QTest::newRow("listed zone") << u"America/New_York"_s << u"US - America/New York"_s;
    QTest::newRow("other letter case") << u"america/new_york"_s << u"US - America/New York"_s;
    // The network's country is "us", yet the HR entry is expected: the zone decides the
    // preselection, not the country.
    QTest::newRow("alias listed for its country") << u"Europe/Zagreb"_s << u"HR - Europe/Zagreb"_s;
    // Asia/Calcutta is an older name for Asia/Kolkata. The dialog does not translate it and leaves
    // the box without a selection.
    QTest::newRow("zone not in the table") << u"Asia/Calcutta"_s << QString();
}

void tst_timeZones::dialogPreselects()
{
    QFETCH(QString, zone);
    QFETCH(QString, selected);
    addNetworkShow(u"CBS"_s, u"us"_s, zone, u"Alpha Show"_s, fresh);

    tzedit *dialog = openDialog(u"US"_s, u"CBS"_s);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), u"Edit Time Zone"_s);
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(dialog->findChild<QLabel *>(u"label"_s)->text(), u"Please select the time zone for 'CBS' (US):"_s);
    auto *box = dialog->findChild<QComboBox *>(u"comboBox"_s);
    QVERIFY(box);
    QCOMPARE(box->currentText(), selected);
    // Checks that no selection really means index -1, not merely an entry without text.
    QCOMPARE(box->currentIndex() >= 0, !selected.isEmpty());

    // One entry per line of the country table, in character-code order.
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    // The size of the country table. A line added to or removed from it changes this number.
    QCOMPARE(entries.size(), 418);
    QStringList sorted = entries;
    sorted.sort(Qt::CaseSensitive);
    QCOMPARE(entries, sorted);
    QCOMPARE(entries.first(), u"AD - Europe/Andorra"_s);
    QVERIFY(entries.contains(u"CA - America/St Johns"_s));
}

void tst_timeZones::okStoresOnlyAChange_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("choice"); // an entry, or empty to keep the preselection
    QTest::addColumn<QString>("stored");
    QTest::newRow("unchanged") << u"America/New_York"_s << QString() << u"America/New_York"_s;
    QTest::newRow("alias entry") << u"America/New_York"_s << u"HR - Europe/Zagreb"_s << u"Europe/Zagreb"_s;
    // With nothing selected, OK must leave the stored zone alone and not overwrite it with an
    // empty one.
    QTest::newRow("zone not in the table, nothing chosen") << u"Asia/Calcutta"_s << QString() << u"Asia/Calcutta"_s;
    QTest::newRow("zone not in the table, one chosen")
        << u"Asia/Calcutta"_s << u"IN - Asia/Kolkata"_s << u"Asia/Kolkata"_s;
}

void tst_timeZones::okStoresOnlyAChange()
{
    QFETCH(QString, zone);
    QFETCH(QString, choice);
    QFETCH(QString, stored);
    const int alpha = addNetworkShow(u"CBS"_s, u"us"_s, zone, u"Alpha Show"_s, fresh);
    const int beta = addNetworkShow(u"BBC One"_s, u"gb"_s, u"Europe/London"_s, u"Beta & Co"_s, fresh);
    // True for the two rows with a choice, such as Europe/Zagreb in place of America/New_York, and
    // false for the two that keep their zone. All expectations below follow from it.
    const bool changed = stored != zone;

    tzedit *dialog = openDialog(u"US"_s, u"CBS"_s);
    QVERIFY(dialog);
    auto *box = dialog->findChild<QComboBox *>(u"comboBox"_s);
    if (!choice.isEmpty()) {
        const int entry = box->findText(choice);
        // findText() gives -1 for a missing entry, and setting that index would clear the
        // selection, so the test would quietly check another case.
        QVERIFY(entry >= 0);
        box->setCurrentIndex(entry);
    }
    dialog->findChild<QDialogButtonBox *>(u"buttonBox"_s)->button(QDialogButtonBox::Ok)->click();
    QVERIFY(!dialog->isVisible());

    QCOMPARE(rows(u"select name, timezone from network order by name"_s),
        (QStringList { u"BBC One|Europe/London"_s, u"CBS|"_s + stored }));
    QCOMPARE(lastCached(alpha), changed ? neverCached : fresh);
    QCOMPARE(lastCached(beta), fresh);
    // Never the question about updating everything: either nothing starts or
    // the network's shows are stale.
    QVERIFY(questions.isEmpty());
    // Checked without waiting: the progress dialog has to be up by the time the click returns.
    QCOMPARE(visibleProgress().size(), changed ? 1 : 0);
    if (changed)
        QTRY_COMPARE_WITH_TIMEOUT(server->hits(alphaSearch), 1, 10000);
    // The wait above ends at the first request. Only after everything has settled do the counts
    // below show that no second request followed and that the other network's show was left alone.
    waitIdle();
    QCOMPARE(server->hits(alphaSearch), changed ? 1 : 0);
    QCOMPARE(server->hits(betaSearch), 0);
}

void tst_timeZones::changeFetchesThatNetworkAgain()
{
    server->page(alphaSearch, u"search_alpha.html"_s);
    server->page(u"/shows/alpha"_s, u"show_alpha.html"_s);
    server->page(u"/shows/alpha/printable"_s, u"printable_alpha.html"_s);
    server->page(betaSearch, u"search_beta.html"_s);
    server->page(u"/shows/beta"_s, u"show_beta.html"_s);
    server->page(u"/shows/beta/printable"_s, u"printable_beta.html"_s);
    // Only subscriptions are stored here. The networks, shows and episodes come from the served
    // pages during the first cycle, including the zone that CBS starts with.
    const int alpha = addSubscription(u"Alpha Show"_s, neverCached);
    const int beta = addSubscription(u"Beta & Co"_s, neverCached);
    // Its guide never answers, so it stays stale.
    const int gamma = addSubscription(u"Gamma"_s, neverCached);
    data->recacheAll(false, true);
    QTRY_VERIFY_WITH_TIMEOUT(lastCached(alpha) != neverCached && lastCached(beta) != neverCached, 10000);
    waitIdle();
    QCOMPARE(visibleProgress().size(), 1);
    // The first cycle's dialog is closed and its deletion awaited, so that visibleProgress() later
    // finds only the dialog of the second cycle.
    QPointer<subUpdater> first = visibleProgress().first();
    first->buttonClose->click();
    QTRY_VERIFY(!first);
    // Kept so that the end of the test can show that the zone change did not touch this show.
    const QString betaCached = lastCached(beta);
    const QString alphaFirst = u"select e.date, e.airFrom from episode e, show s where e.show_id = s.rowid "
                               "and s.subscription_id = %1 order by e.rowid limit 1"_s.arg(alpha);
    // 20:00 in New York in summer (UTC-4) is 00:00 UTC, which is 02:00 in Berlin (UTC+2). The
    // evening broadcast of 4 July is therefore stored under 5 July.
    QCOMPARE(rows(alphaFirst), QStringList { u"2011-07-05|02:00:00"_s });
    QCOMPARE(server->hits(gammaSearch), 1);

    tzedit *dialog = openDialog(u"US"_s, u"CBS"_s);
    QVERIFY(dialog);
    auto *box = dialog->findChild<QComboBox *>(u"comboBox"_s);
    QCOMPARE(box->currentText(), u"US - America/New York"_s);
    box->setCurrentIndex(box->findText(u"US - America/Chicago"_s));
    dialog->findChild<QDialogButtonBox *>(u"buttonBox"_s)->button(QDialogButtonBox::Ok)->click();

    QCOMPARE(rows(u"select name, timezone from network order by name"_s),
        (QStringList { u"BBC One|Europe/London"_s, u"CBS|America/Chicago"_s }));
    // The cycle takes the network's show and what was stale already, with its dialog.
    const QList<subUpdater *> progress = visibleProgress();
    QCOMPARE(progress.size(), 1);
    // The keys are subscription ids in ascending order. The second show was fetched a moment ago
    // and is not due, so its id is absent. They are read right after the click, while both fetches
    // are still outstanding.
    QCOMPARE(progress.first()->remaining.keys(), (QList<int> { alpha, gamma }));
    QVERIFY(questions.isEmpty());

    // OK set the date back to neverCached, so any other value means the second fetch has been
    // stored.
    QTRY_VERIFY_WITH_TIMEOUT(lastCached(alpha) != neverCached, 10000);
    waitIdle();
    // One hit from each cycle for the two stale shows; the second show keeps the single hit from
    // the first cycle.
    QCOMPARE(server->hits(alphaSearch), 2);
    QCOMPARE(server->hits(gammaSearch), 2);
    QCOMPARE(server->hits(betaSearch), 1);
    QCOMPARE(lastCached(beta), betaCached);
    // 20:00 in Chicago, seen from Berlin.
    QCOMPARE(rows(alphaFirst), QStringList { u"2011-07-05|03:00:00"_s });
}

void tst_timeZones::refusedChangeIsTold_data()
{
    refusalRows();
}

void tst_timeZones::refusedChangeIsTold()
{
    QFETCH(refusal, how);
    // The start's look at the stored times writes under dbLock; it ends first.
    QTRY_VERIFY(!window->storedTimeKeeper()->busy());
    const int alpha = addNetworkShow(u"CBS"_s, u"us"_s, u"America/New_York"_s, u"Alpha Show"_s, fresh);
    QStringList told;
    // Collects each message as "title|text" in a local list, so the handler must be removed before
    // the test returns.
    askUser::setMessageHandler([&told](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
        told << title + u"|"_s + text;
    });
    // Set up after the network was added, so it counts only signals sent from here on.
    QSignalSpy changed(&window->core().events(), &storeEvents::networksChanged);
    tzedit *dialog = openDialog(u"US"_s, u"CBS"_s);
    QVERIFY(dialog);
    auto *box = dialog->findChild<QComboBox *>(u"comboBox"_s);
    box->setCurrentIndex(box->findText(u"US - America/Chicago"_s));
    {
        // Refuses writes in the way this row names, and only within this block. It is gone before
        // the checks below use the store.
        refusingStore refusing(how, data->dbLock, data->database());
        dialog->findChild<QDialogButtonBox *>(u"buttonBox"_s)->button(QDialogButtonBox::Ok)->click();
        // Told while the other program still holds its lock: the window did not wait for it.
        QVERIFY(refusing.refusing());
    }
    askUser::setMessageHandler(nullptr);
    // Comparing the whole list also fails if the message comes twice or another one is shown with
    // it.
    QCOMPARE(
        told, QStringList { u"Edit Time Zone|The time zone of \"CBS\" could not be saved: "_s + refusalReason(how) });
    // The network keeps its zone, its show is not fetched again, and the menu says so.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(rows(u"select timezone from network"_s), QStringList { u"America/New_York"_s });
    QCOMPARE(lastCached(alpha), fresh);
    QVERIFY(visibleProgress().isEmpty());
    // Opening the menu reads the store again, so its text reflects what was kept there and not
    // what was picked in the dialog.
    QMenu *menu = countryMenu(u"US"_s);
    QVERIFY(menu);
    QCOMPARE(menu->actions().value(0)->text(), u"CBS (America/New York)"_s);
    waitIdle();
    QCOMPARE(server->hits(alphaSearch), 0);
}

// Supplies main() with the application object that the windows, menus and dialogs need.
QTEST_MAIN(tst_timeZones)
#include "tst_timeZones.moc"
