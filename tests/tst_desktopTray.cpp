// SPDX-License-Identifier: GPL-3.0-or-later
// The tray's notifications: the desktop's notification service is asked
// without waiting, so a service that is slow or silent never holds up the
// window; a balloon waits for the tray icon to be in place. The service is a
// stand-in on a private bus of the test's own.
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QWidget>
#include <QtTest>
#include <memory>
#include <optional>

#include "app/appIcon.h"
#include "app/desktopTray.h"
#include "store/episodeTable.h"
#include "store/localStore.h"
#include "storeFixture.h"
#include "testSupport.h"
#include "text/showNames.h"

using namespace Qt::StringLiterals;

namespace {

// Holds angle brackets, an ampersand and square brackets, so its escaped and plain forms differ
// and a test can tell which of the two reached the service.
const QString hostile = u"<img src=x>&<b>Bold</b> [01x01] airs on NBC at 20:00"_s;

} // namespace

// Answers GetCapabilities only when the test says so, as a service that is
// still starting would.
class fakeNotifications : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Calls of GetCapabilities so far. The tests hold it at 1 to show that the answer is
    // remembered.
    int asked = 0;
    // Notification texts in order of arrival, exactly as they came over the bus.
    QStringList bodies;

    // Replies to the questions held so far, over the connection that brought the last of them.
    // With none held the loop body does not run, so the empty replyBus is not touched.
    void answer(const QStringList &capabilities)
    {
        for (const QDBusMessage &question : std::as_const(questions))
            replyBus->send(question.createReply(capabilities));
        // Forgotten once answered, or a second call would reply again to the same messages.
        questions.clear();
    }

public slots:
    // Exported under its own name, so the slot's spelling and its return type make up the D-Bus
    // method a caller sees.
    QStringList GetCapabilities()
    {
        ++asked;
        // Without this QtDBus would send the returned empty list as the reply, and the caller
        // would take it for a service with no capabilities.
        setDelayedReply(true);
        // message() and connection() are valid only while the slot runs, so both are copied here
        // for answer() to use later.
        questions << message();
        replyBus = connection();
        return {};
    }
    // The parameter types must match the call's D-Bus signature, or QtDBus finds no slot for it.
    // The id returned is the count after adding, so the first is 1; zero is not a valid
    // notification id.
    uint Notify(const QString &, uint, const QString &, const QString &, const QString &body, const QStringList &,
        const QVariantMap &, int)
    {
        bodies << body;
        return uint(bodies.size());
    }

private:
    QList<QDBusMessage> questions;
    // Optional because QDBusConnection has no default constructor; it is empty until the first
    // question arrives.
    std::optional<QDBusConnection> replyBus;
};

// One bus daemon serves the whole run, while the home, store, window and service are made anew for
// each test function and data row. The tests read the tray's inner parts, such as its menu, icon
// and balloon count, without a visible desktop.
class tst_desktopTray : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void serviceIsNeverWaitedFor_data();
    void serviceIsNeverWaitedFor();
    void balloonWaitsForTheIcon();
    void trayOnTheBusLeavesMessagesToTheService();
    void toolTipNamesTheNextEpisode_data();
    void toolTipNamesTheNextEpisode();
    void nextEpisodeIsTheFirstToStart_data();
    void nextEpisodeIsTheFirstToStart();
    void overviewIsBuiltWithoutOpening();
    void windowEntryFollowsTheWindow();
    void iconAnswersToItsThemeName();

private:
    QProcess bus;
    QString address;
    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<localStore> store;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<fakeNotifications> service;
    // Numbers the connection names. connectToBus hands back the existing connection when a name is
    // already in use, so a repeated name would share state between cases. In a full run the two
    // data rows take service1 with kestro1 and service2 with kestro2, then the watcher test takes
    // desktop3 with kestro3.
    int connections = 0;
};

void tst_desktopTray::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
    // A skip here leaves out the test functions as well, since they come after initTestCase.
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed");
    // Kept in the foreground so that QProcess owns the daemon itself and can end it. The address
    // goes to standard output, and tmpdir lets the daemon pick an unused socket name.
    bus.start(daemon, { u"--session"_s, u"--nofork"_s, u"--print-address=1"_s, u"--address=unix:tmpdir=/tmp"_s });
    QVERIFY(bus.waitForStarted());
    // Being started says only that the process exists; the address is there once a full line can
    // be read.
    QTRY_VERIFY_WITH_TIMEOUT(bus.canReadLine(), 10000);
    address = QString::fromUtf8(bus.readLine()).trimmed();
    QVERIFY(!address.isEmpty());
}

void tst_desktopTray::init()
{
    // The home comes first so that the store is made, and in cleanup destroyed, while it stands.
    home = std::make_unique<temporaryHome>();
    store = std::make_unique<localStore>();
    window = std::make_unique<QWidget>();
    service = std::make_unique<fakeNotifications>();
    // Starts each test as if there were no tray; those that need one set it to true themselves.
    desktopTray::presentForTests = false;
}

void tst_desktopTray::cleanup()
{
    // The trays are locals of the test functions, so they are gone before the window and the store
    // they were given.
    window.reset();
    service.reset();
    store.reset();
    home.reset();
    // Takes the override away altogether, which is not the same as leaving it false.
    desktopTray::presentForTests.reset();
}

void tst_desktopTray::cleanupTestCase()
{
    bus.terminate();
    bus.waitForFinished();
}

void tst_desktopTray::serviceIsNeverWaitedFor_data()
{
    // The body-markup capability decides the expected text: escaped where the service reads
    // markup, untouched where it would show the escapes literally.
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");
    QTest::newRow("a service that reads markup")
        << QStringList { u"body"_s, u"body-markup"_s } << hostile.toHtmlEscaped();
    QTest::newRow("a service that shows text") << QStringList { u"body"_s } << hostile;
}

void tst_desktopTray::serviceIsNeverWaitedFor()
{
    QFETCH(QStringList, capabilities);
    QFETCH(QString, body);
    // Each case a service of its own, so nothing is known of it yet.
    const QString side = u"service%1"_s.arg(++connections);
    QDBusConnection serviceSide = QDBusConnection::connectToBus(address, side);
    QVERIFY(serviceSide.isConnected());
    // Registered before the service name is taken, so whoever finds the name also finds the
    // object.
    QVERIFY(serviceSide.registerObject(
        u"/org/freedesktop/Notifications"_s, service.get(), QDBusConnection::ExportAllSlots));
    QVERIFY(serviceSide.registerService(u"org.freedesktop.Notifications"_s));
    // Declared before the tray, so it runs after the tray is destroyed, and it runs too when a
    // later check returns early. The counter has not moved on by then, so both names still match.
    const auto gone = qScopeGuard([&] {
        serviceSide.unregisterService(u"org.freedesktop.Notifications"_s);
        QDBusConnection::disconnectFromBus(side);
        QDBusConnection::disconnectFromBus(u"kestro%1"_s.arg(connections));
    });
    // A second connection for the tray's end, so the calls travel over the bus as they would
    // between two programs.
    QDBusConnection kestroSide = QDBusConnection::connectToBus(address, u"kestro%1"_s.arg(connections));
    QVERIFY(kestroSide.isConnected());

    desktopTray tray(*store, window.get());
    tray.useBus(kestroSide);
    // The route is known at once, although the service has not even been asked.
    QCOMPARE(tray.notify(u"Kestro"_s, hostile), desktopTray::route::service);
    // The service runs on this very thread: it is asked only once the
    // notification has returned to the event loop, and nothing is sent
    // before it answers.
    QTRY_COMPARE(service->asked, 1);
    // Keeps the event loop running for a while, so a text sent too early would have time to arrive
    // and be caught by the next check.
    QTest::qWait(200);
    QCOMPARE(service->bodies, QStringList());
    service->answer(capabilities);
    QTRY_COMPARE(service->bodies, QStringList { body });
    // Known from then on: the next one goes at once.
    tray.notify(u"Kestro"_s, hostile);
    // No answer() is called for this one, so its arrival shows that it did not wait on another
    // question.
    QTRY_COMPARE(service->bodies.size(), 2);
    QCOMPARE(service->asked, 1);
}

void tst_desktopTray::balloonWaitsForTheIcon()
{
    desktopTray::presentForTests = true;
    if (!QSystemTrayIcon::supportsMessages())
        QSKIP("this platform shows no balloons");
    desktopTray tray(*store, window.get());
    // The offscreen platform never embeds the icon: the balloon waits for
    // its place, then shows all the same.
    QVERIFY(!tray.trayIcon->geometry().isValid());
    // The route says how the message will go, not that it has been shown: the count is still 0
    // right after.
    QCOMPARE(tray.notify(u"Kestro"_s, hostile), desktopTray::route::balloon);
    QCOMPARE(tray.balloonsShown, 0);
    // Allows 10 seconds, more than the 5 that QTRY_COMPARE gives, because the balloon first waits
    // for the icon.
    QTRY_COMPARE_WITH_TIMEOUT(tray.balloonsShown, 1, 10000);
}

void tst_desktopTray::trayOnTheBusLeavesMessagesToTheService()
{
    // A StatusNotifierItem host would hand a balloon to the service itself,
    // markup unescaped and only after waiting for an icon place that never
    // comes; with one on the bus Kestro goes to the service directly.
    desktopTray::presentForTests = true;
    if (!QSystemTrayIcon::supportsMessages())
        QSKIP("this platform shows no balloons");
    const QString side = u"desktop%1"_s.arg(++connections);
    QDBusConnection desktop = QDBusConnection::connectToBus(address, side);
    QVERIFY(
        desktop.registerObject(u"/org/freedesktop/Notifications"_s, service.get(), QDBusConnection::ExportAllSlots));
    QVERIFY(desktop.registerService(u"org.freedesktop.Notifications"_s));
    // The watcher's name on the bus is what this test adds to the service, and trayOnBus() turns
    // true once the tray is given that bus.
    QVERIFY(desktop.registerService(u"org.kde.StatusNotifierWatcher"_s));
    const auto gone = qScopeGuard([&] {
        desktop.unregisterService(u"org.kde.StatusNotifierWatcher"_s);
        desktop.unregisterService(u"org.freedesktop.Notifications"_s);
        QDBusConnection::disconnectFromBus(side);
        QDBusConnection::disconnectFromBus(u"kestro%1"_s.arg(connections));
    });
    desktopTray tray(*store, window.get());
    QVERIFY(!tray.trayOnBus());
    tray.useBus(QDBusConnection::connectToBus(address, u"kestro%1"_s.arg(connections)));
    QVERIFY(tray.trayOnBus());
    QCOMPARE(tray.notify(u"Kestro"_s, hostile), desktopTray::route::service);
    QTRY_COMPARE(service->asked, 1);
    service->answer({ u"body"_s, u"body-markup"_s });
    QTRY_COMPARE(service->bodies, QStringList { hostile.toHtmlEscaped() });
    // The message went to the service and was not shown a second time as a balloon.
    QCOMPARE(tray.balloonsShown, 0);
}

void tst_desktopTray::toolTipNamesTheNextEpisode_data()
{
    using upcoming = episodeTable::upcomingEpisode;
    QTest::addColumn<std::optional<upcoming>>("next");
    QTest::addColumn<QString>("timeFormat");
    QTest::addColumn<QString>("tip");
    // The same fixed day is passed to toolTipText in the test, so Today and Tomorrow do not depend
    // on the clock.
    const QDate today(2026, 9, 30);
    // Day and month names vary with the locale, so the expected text is built with the default
    // one. Two days ahead is the first day written as a date.
    const QString far = QLocale().toString(QDate(2026, 10, 2), u"ddd, MMM d"_s);
    QTest::newRow("nothing to come") << std::optional<upcoming>() << u"hh:mm"_s << u"Kestro: no episode to come"_s;
    QTest::newRow("today") << std::optional(upcoming { u"Night Shift"_s, u"02x07"_s, u"Pilot"_s, today, QTime(20, 0) })
                           << u"hh:mm"_s << u"Kestro: next episode\nNight Shift [02x07]\nPilot\nToday at 20:00"_s;
    QTest::newRow("tomorrow, 12-hour clock")
        << std::optional(upcoming { u"Night Shift"_s, u"02x08"_s, u"Dawn"_s, today.addDays(1), QTime(19, 30) })
        << u"h:mm AP"_s << u"Kestro: next episode\nNight Shift [02x08]\nDawn\nTomorrow at 7:30 PM"_s;
    // An empty title drops its line altogether, leaving three lines instead of four.
    QTest::newRow("later, no title") << std::optional(upcoming { u"Night Shift"_s, u"03x01"_s, {}, QDate(2026, 10, 2),
        QTime(21, 0) }) << u"hh:mm"_s << u"Kestro: next episode\nNight Shift [03x01]\n"_s + far + u" at 21:00"_s;
    // Shown as the text it is: a first line that looks like markup would
    // make a tray read the whole tip as rich text.
    QTest::newRow("markup and a line break")
        << std::optional(upcoming { u"<b>Bold</b> & Co"_s, u"01x01"_s, u"<i>One</i>\nTwo"_s, today, QTime(8, 0) })
        << u"hh:mm"_s << u"Kestro: next episode\n<b>Bold</b> & Co [01x01]\n<i>One</i> Two\nToday at 08:00"_s;
    // Show and title are cut separately, and the expected text uses the same cut, so the row holds
    // whatever the limit is.
    const QString longName(300, u'N');
    QTest::newRow("a name too long for a line")
        << std::optional(upcoming { longName, u"01x01"_s, longName, today, QTime(8, 0) }) << u"hh:mm"_s
        << u"Kestro: next episode\n"_s + showNames::shown(longName, showNames::lineLength) + u" [01x01]\n"_s
            + showNames::shown(longName, showNames::lineLength) + u"\nToday at 08:00"_s;
}

void tst_desktopTray::toolTipNamesTheNextEpisode()
{
    QFETCH(std::optional<episodeTable::upcomingEpisode>, next);
    QFETCH(QString, timeFormat);
    QFETCH(QString, tip);
    const QString text = desktopTray::toolTipText(next, QDate(2026, 9, 30), timeFormat);
    QCOMPARE(text, tip);
    QVERIFY(!Qt::mightBeRichText(text));
    // The widest line is a cut name with its number: a space and [01x01] add 8 characters, within
    // the 10 allowed.
    for (const QString &line : text.split(u'\n'))
        QVERIFY(line.size() <= 2 * showNames::lineLength + 10);
}

void tst_desktopTray::nextEpisodeIsTheFirstToStart_data()
{
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QString>("expected");
    const QDate day(2026, 9, 30);
    // From 07:00 the earliest row is the one at 07:30, but it is unconverted and passed over, so
    // 08:00 is expected.
    QTest::newRow("before everything") << QDateTime(day, QTime(7, 0)) << u"Alpha|01x01|2026-09-30 08:00"_s;
    // A start equal to the given moment still counts as to come; one second later, the next row,
    // it does not.
    QTest::newRow("at a start, to the second") << QDateTime(day, QTime(8, 0)) << u"Alpha|01x01|2026-09-30 08:00"_s;
    QTest::newRow("one second late") << QDateTime(day, QTime(8, 0, 1)) << u"Alpha|01x02|2026-09-30 20:00"_s;
    // Same start: the network's name decides, then the show's.
    QTest::newRow("two at once, across midnight")
        << QDateTime(day, QTime(20, 0, 1)) << u"Beta|02x01|2026-10-01 09:00"_s;
    QTest::newRow("nothing left") << QDateTime(day.addDays(5), QTime(0, 0)) << QString();
}

void tst_desktopTray::nextEpisodeIsTheFirstToStart()
{
    QFETCH(QDateTime, from);
    QFETCH(QString, expected);
    // Later episodes are inserted before earlier ones, and Gamma's before Beta's, so reading in
    // table order would give wrong answers.
    const char *const fixture[] = {
        "insert into subscription (name, lastCached) values ('Alpha', '2100-01-01T00:00:00'), "
        "('Beta', '2100-01-01T00:00:00'), ('Gamma', '2100-01-01T00:00:00')",
        "insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York'), "
        "('ABC', 'us', 'America/New_York')",
        "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60), "
        "(2, 2, '09:00', 60), (3, 1, '09:00', 60)",
        "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
        "(1, '01x02', 'Two', '', '2026-09-30', '20:00:00', '21:00:00', 3, 'true'), "
        "(1, '01x01', 'One', '', '2026-09-30', '08:00:00', '09:00:00', 3, 'true'), "
        // Not converted: its time is the network's, not ours.
        "(1, '00x01', 'Raw', '', '2026-09-30', '07:30:00', '08:00:00', 3, 'false'), "
        "(3, '03x01', 'Later net', '', '2026-10-01', '09:00:00', '10:00:00', 3, 'true'), "
        "(2, '02x01', 'First net', '', '2026-10-01', '09:00:00', '10:00:00', 3, 'true')",
    };
    fillStore(fixture);
    // A failed check inside a helper returns from the helper alone, so the test has to stop itself
    // here.
    QVERIFY(!QTest::currentTestFailed());
    localStore filled;
    filled.open();
    const auto next = episodeTable::nextEpisode(filled.database(), from);
    // No episode becomes an empty text, which is what the last data row expects.
    QCOMPARE(next ? u"%1|%2|%3 %4"_s.arg(
                 next->name, next->no, next->date.toString(Qt::ISODate), next->airFrom.toString(u"hh:mm"_s))
                  : QString(),
        expected);
}

void tst_desktopTray::overviewIsBuiltWithoutOpening()
{
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // Kept in a named variable because the fixture holds only a pointer into its bytes.
    const QByteArray episodes = "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, "
                                "converted) values (1, '01x01', 'Pilot', '', '"
        + today.toLatin1() + "', '00:00:00', '00:00:01', 3, 'true')";
    const char *const fixture[] = {
        "insert into subscription (name, lastCached) values ('Alpha', '2100-01-01T00:00:00')",
        "insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York')",
        "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60)",
        episodes.constData(),
    };
    fillStore(fixture);
    QVERIFY(!QTest::currentTestFailed());
    localStore filled;
    filled.open();
    // Declared after the store it reads, so it is destroyed first.
    desktopTray tray(filled, window.get());
    const QDateTime now = QDateTime::currentDateTime();
    // Without a tray there is no menu to show: nothing is read for it.
    tray.refresh(now, u"hh:mm"_s);
    // init() set presentForTests to false, so this refresh leaves the menu empty; the next one,
    // with it true, fills it.
    QVERIFY(tray.trayMenu->actions().isEmpty());
    desktopTray::presentForTests = true;
    tray.refresh(now, u"hh:mm"_s);
    QStringList entries;
    for (const QAction *action : tray.trayMenu->actions()) {
        if (!action->isSeparator())
            entries << action->text();
    }
    // If midnight passes between taking the date and taking now, the episode belongs to the day
    // before, and the header is expected to say so.
    const QString header = now.date().toString(Qt::ISODate) == today ? u"Today:"_s : u"Yesterday:"_s;
    // It aired a second after midnight, and is not watched.
    QCOMPARE(entries,
        (QStringList { u"Schedule Overview"_s, header, u"Alpha [01x01]"_s, u"To watch:"_s,
            u"Alpha [01x01] (1 to watch)"_s, u"My Shows…"_s, u"Show Kestro"_s, u"Exit"_s }));
    // The one episode has already aired, so it is not to come, yet it counts as one to watch.
    QCOMPARE(tray.trayIcon->toolTip(), u"Kestro: no episode to come\n1 episode to watch"_s);
}

void tst_desktopTray::windowEntryFollowsTheWindow()
{
    desktopTray tray(*store, window.get());
    // Fills the menu directly, since refresh() would leave it empty without a tray.
    tray.populate(QDate::currentDate());
    // Found by position: second from the end, just before Exit. An entry added after it would
    // shift this.
    QAction *entry = tray.trayMenu->actions().value(tray.trayMenu->actions().size() - 2);
    QCOMPARE(entry->text(), u"Show Kestro"_s);
    window->show();
    // Checked with no event loop in between, so the text has to change during show() itself, even
    // though the entry was not what showed the window.
    QCOMPARE(entry->text(), u"Hide Kestro"_s);
    entry->trigger();
    QVERIFY(!window->isVisible());
    QCOMPARE(entry->text(), u"Show Kestro"_s);
    entry->trigger();
    QVERIFY(window->isVisible());
    QCOMPARE(entry->text(), u"Hide Kestro"_s);
}

void tst_desktopTray::iconAnswersToItsThemeName()
{
    desktopTray tray(*store, window.get());
    const QIcon icon = tray.trayIcon->icon();
    QCOMPARE(icon.name(), QStringLiteral(KESTRO_APP_ID));
    // The pictures stay Kestro's own, at the sizes a tray asks for.
    QVERIFY(icon.availableSizes().contains(QSize(22, 22)));
    // Compared as images, because QImage compares pixel by pixel and QPixmap offers no such
    // comparison.
    QCOMPARE(icon.pixmap(QSize(32, 32)).toImage(), applicationIcon().pixmap(QSize(32, 32)).toImage());
}

// Builds the application object and runs the slots in the order they are declared. The moc file
// has to be included below because the Q_OBJECT classes are defined in this source rather than in
// a header.
QTEST_MAIN(tst_desktopTray)
#include "tst_desktopTray.moc"
