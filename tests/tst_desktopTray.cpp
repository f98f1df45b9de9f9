// SPDX-License-Identifier: GPL-3.0-or-later
// The tray's notifications: the desktop's notification service is asked
// without waiting, so a service that is slow or silent never holds up the
// window; a balloon waits for the tray icon to be in place. The service is a
// stand-in on a private bus of the test's own.
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <memory>
#include <optional>

#include "app/desktopTray.h"
#include "store/localStore.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

namespace {

const QString hostile = u"<img src=x>&<b>Bold</b> [01x01] airs on NBC at 20:00"_s;

} // namespace

// Answers GetCapabilities only when the test says so, as a service that is
// still starting would.
class fakeNotifications : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    int asked = 0;
    QStringList bodies;

    void answer(const QStringList &capabilities)
    {
        for (const QDBusMessage &question : std::as_const(questions))
            replyBus->send(question.createReply(capabilities));
        questions.clear();
    }

public slots:
    QStringList GetCapabilities()
    {
        ++asked;
        setDelayedReply(true);
        questions << message();
        replyBus = connection();
        return {};
    }
    uint Notify(const QString &, uint, const QString &, const QString &, const QString &body, const QStringList &,
        const QVariantMap &, int)
    {
        bodies << body;
        return uint(bodies.size());
    }

private:
    QList<QDBusMessage> questions;
    std::optional<QDBusConnection> replyBus;
};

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

private:
    QProcess bus;
    QString address;
    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<localStore> store;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<fakeNotifications> service;
    int connections = 0;
};

void tst_desktopTray::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed");
    bus.start(daemon, { u"--session"_s, u"--nofork"_s, u"--print-address=1"_s, u"--address=unix:tmpdir=/tmp"_s });
    QVERIFY(bus.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(bus.canReadLine(), 10000);
    address = QString::fromUtf8(bus.readLine()).trimmed();
    QVERIFY(!address.isEmpty());
}

void tst_desktopTray::init()
{
    home = std::make_unique<temporaryHome>();
    store = std::make_unique<localStore>();
    window = std::make_unique<QWidget>();
    service = std::make_unique<fakeNotifications>();
    desktopTray::presentForTests = false;
}

void tst_desktopTray::cleanup()
{
    window.reset();
    service.reset();
    store.reset();
    home.reset();
    desktopTray::presentForTests.reset();
}

void tst_desktopTray::cleanupTestCase()
{
    bus.terminate();
    bus.waitForFinished();
}

void tst_desktopTray::serviceIsNeverWaitedFor_data()
{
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
    QVERIFY(serviceSide.registerObject(
        u"/org/freedesktop/Notifications"_s, service.get(), QDBusConnection::ExportAllSlots));
    QVERIFY(serviceSide.registerService(u"org.freedesktop.Notifications"_s));
    const auto gone = qScopeGuard([&] {
        serviceSide.unregisterService(u"org.freedesktop.Notifications"_s);
        QDBusConnection::disconnectFromBus(side);
        QDBusConnection::disconnectFromBus(u"kestro%1"_s.arg(connections));
    });
    QDBusConnection kestroSide = QDBusConnection::connectToBus(address, u"kestro%1"_s.arg(connections));
    QVERIFY(kestroSide.isConnected());

    desktopTray tray(*store, window.get());
    tray.useBus(kestroSide);
    QCOMPARE(tray.notify(u"Kestro"_s, hostile), desktopTray::route::service);
    // The service runs on this very thread: it is asked only once the
    // notification has returned to the event loop, and nothing is sent
    // before it answers.
    QTRY_COMPARE(service->asked, 1);
    QTest::qWait(200);
    QCOMPARE(service->bodies, QStringList());
    service->answer(capabilities);
    QTRY_COMPARE(service->bodies, QStringList { body });
    // Known from then on: the next one goes at once.
    tray.notify(u"Kestro"_s, hostile);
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
    QCOMPARE(tray.notify(u"Kestro"_s, hostile), desktopTray::route::balloon);
    QCOMPARE(tray.balloonsShown, 0);
    QTRY_COMPARE_WITH_TIMEOUT(tray.balloonsShown, 1, 10000);
}

QTEST_MAIN(tst_desktopTray)
#include "tst_desktopTray.moc"
