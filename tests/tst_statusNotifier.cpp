// SPDX-License-Identifier: GPL-3.0-or-later
// The tray as a desktop that draws it itself sees it (Plasma, or GNOME with
// its AppIndicator extension): the real program runs under a headless Wayland
// compositor beside a StatusNotifierWatcher of the test's own on a private
// session bus, and everything is read and chosen over D-Bus.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "storeFixture.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

namespace {

const QString itemInterface = u"org.kde.StatusNotifierItem"_s;
const QString menuInterface = u"com.canonical.dbusmenu"_s;
const QString busName = u"kestroTest"_s;

struct menuEntry
{
    int id = 0;
    QString label;
    bool separator = false;
};

// One dbusmenu node, (ia{sv}av), and everything under it, in menu order.
void readLayout(const QDBusArgument &node, QList<menuEntry> &entries)
{
    int id = 0;
    QVariantMap properties;
    node.beginStructure();
    node >> id >> properties;
    if (id != 0)
        entries.append(
            { id, properties.value(u"label"_s).toString(), properties.value(u"type"_s).toString() == u"separator"_s });
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        readLayout(child.variant().value<QDBusArgument>(), entries);
    }
    node.endArray();
    node.endStructure();
}

// A label as the desktop shows it: "_" marks the shortcut letter, "__" is one "_".
QString shownLabel(const QString &label)
{
    QString shown;
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (label[i] == u'_' && i + 1 < label.size())
            ++i;
        shown += label[i];
    }
    return shown;
}

QStringList labels(const QList<menuEntry> &entries)
{
    QStringList found;
    for (const menuEntry &entry : entries) {
        if (!entry.separator)
            found << shownLabel(entry.label);
    }
    return found;
}

// The title of a tooltip, (sa(iiay)ss).
QString toolTipTitle(const QVariant &value)
{
    const QDBusArgument tip = value.value<QDBusArgument>();
    QString icon;
    QString title;
    QString text;
    tip.beginStructure();
    tip >> icon;
    tip.beginArray();
    while (!tip.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray pixels;
        tip.beginStructure();
        tip >> width >> height >> pixels;
        tip.endStructure();
    }
    tip.endArray();
    tip >> title >> text;
    tip.endStructure();
    return title;
}

// The widths of the pictures of an icon, a(iiay), each checked to be whole.
QList<int> pixmapWidths(const QVariant &value)
{
    const QDBusArgument pictures = value.value<QDBusArgument>();
    QList<int> widths;
    pictures.beginArray();
    while (!pictures.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray pixels;
        pictures.beginStructure();
        pictures >> width >> height >> pixels;
        pictures.endStructure();
        if (pixels.size() == qsizetype(width) * height * 4)
            widths << width;
    }
    pictures.endArray();
    return widths;
}

} // namespace

// The desktop's side: it learns where the item answers.
class fakeWatcher : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    QString service;
    QString path;

    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return service.isEmpty() ? QStringList() : QStringList { service + path }; }

public slots:
    void RegisterStatusNotifierItem(const QString &item)
    {
        // A path alone names an object of the caller's own connection.
        if (item.startsWith(u'/')) {
            service = message().service();
            path = item;
        } else {
            service = item;
            path = u"/StatusNotifierItem"_s;
        }
    }
    void RegisterStatusNotifierHost(const QString &) { }
};

class tst_statusNotifier : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void trayIsReadAndUsedOverTheBus();

private:
    QDBusMessage ask(const QString &path, const QString &interface, const QString &method, const QVariantList &args);
    QVariant property(const QString &name);
    QList<menuEntry> menu(const QString &path);

    QProcess bus;
    QProcess compositor;
    QTemporaryDir runtime;
    QString address;
    const QString socket = u"wayland-kestro-test"_s;
    fakeWatcher watcher;
};

void tst_statusNotifier::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
    const QString weston = QStandardPaths::findExecutable(u"weston"_s);
    if (daemon.isEmpty() || weston.isEmpty())
        QSKIP("dbus-daemon or weston is not installed (scripts/deps test installs them)");
    QVERIFY(runtime.isValid());

    bus.start(daemon, { u"--session"_s, u"--nofork"_s, u"--print-address=1"_s, u"--address=unix:tmpdir=/tmp"_s });
    QVERIFY(bus.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(bus.canReadLine(), 10000);
    address = QString::fromUtf8(bus.readLine()).trimmed();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    compositor.setProcessEnvironment(environment);
    compositor.setProcessChannelMode(QProcess::MergedChannels);
    compositor.start(weston,
        { u"--backend=headless-backend.so"_s, u"--socket="_s + socket, u"--width=1280"_s, u"--height=800"_s,
            u"--no-config"_s, u"--idle-time=0"_s });
    QVERIFY(compositor.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime.filePath(socket)), 20000);

    // The watcher is there before the program starts, as on a desktop session.
    QDBusConnection desktop = QDBusConnection::connectToBus(address, busName);
    QVERIFY(desktop.isConnected());
    QVERIFY(desktop.registerObject(
        u"/StatusNotifierWatcher"_s, &watcher, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    QVERIFY(desktop.registerService(u"org.kde.StatusNotifierWatcher"_s));
}

void tst_statusNotifier::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(busName);
    for (QProcess *process : { &compositor, &bus }) {
        process->terminate();
        process->waitForFinished();
    }
}

QDBusMessage tst_statusNotifier::ask(
    const QString &path, const QString &interface, const QString &method, const QVariantList &args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(watcher.service, path, interface, method);
    call.setArguments(args);
    // Asked without blocking: the watcher answering the program lives on this thread.
    const QDBusPendingCall pending = QDBusConnection(busName).asyncCall(call, 15000);
    [&] { QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), 20000); }();
    return pending.reply();
}

QVariant tst_statusNotifier::property(const QString &name)
{
    const QDBusMessage reply
        = ask(watcher.path, u"org.freedesktop.DBus.Properties"_s, u"Get"_s, { itemInterface, name });
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

QList<menuEntry> tst_statusNotifier::menu(const QString &path)
{
    const QDBusMessage reply = ask(path, menuInterface, u"GetLayout"_s, { 0, -1, QStringList() });
    QList<menuEntry> entries;
    if (reply.arguments().size() == 2)
        readLayout(reply.arguments().at(1).value<QDBusArgument>(), entries);
    return entries;
}

void tst_statusNotifier::trayIsReadAndUsedOverTheBus()
{
    temporaryHome home;
    const QDate today = QDate::currentDate();
    // A name that looks like markup and holds a shortcut mark; an episode of
    // today that has begun, and the next one far ahead.
    const QByteArray episodes = "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, "
                                "converted) values (1, '01x01', 'Pilot', '', '"
        + today.toString(Qt::ISODate).toLatin1()
        + "', '00:00:00', '00:00:01', 3, 'true'), "
          "(1, '01x02', 'The End', '', '2100-01-05', '20:00:00', '21:00:00', 3, 'true')";
    const char *const statements[] = {
        "insert into subscription (name, lastCached) values ('<b>Night</b> & Day_2 & More', '2100-01-01T00:00:00')",
        "insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York')",
        "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60)",
        episodes.constData(),
    };
    fillStore(statements);
    QVERIFY(!QTest::currentTestFailed());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, address);
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    environment.insert(u"WAYLAND_DISPLAY"_s, socket);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
    QProcess kestro;
    kestro.setProcessEnvironment(environment);
    kestro.setProcessChannelMode(QProcess::ForwardedChannels);
    kestro.start(QStringLiteral(KESTRO_BINARY), QStringList());
    QVERIFY(kestro.waitForStarted());
    const auto stop = qScopeGuard([&] {
        kestro.kill();
        kestro.waitForFinished();
    });
    QTRY_VERIFY_WITH_TIMEOUT(!watcher.service.isEmpty(), 30000);

    QCOMPARE(property(u"Title"_s).toString(), u"Kestro"_s);
    QCOMPARE(property(u"IconName"_s).toString(), u"org.kestro.Kestro"_s);
    // The pictures come along for a desktop whose theme lacks the name.
    const QList<int> widths = pixmapWidths(property(u"IconPixmap"_s));
    QVERIFY2(widths.contains(16) && widths.contains(22), qPrintable(QString::number(widths.size())));
    QCOMPARE(toolTipTitle(property(u"ToolTip"_s)),
        u"Kestro: next episode\n<b>Night</b> & Day_2 & More [01x02]\nThe End\n"_s
            + QLocale().toString(QDate(2100, 1, 5), u"ddd, MMM d"_s) + u" at 20:00\n1 episode to watch"_s);

    // The menu holds the overview before anyone opens it: a desktop may
    // read it without asking first.
    const QString menuPath = property(u"Menu"_s).value<QDBusObjectPath>().path();
    QVERIFY(!menuPath.isEmpty());
    // A date that turned while the program started puts the episode under yesterday.
    const QString day = QDate::currentDate() == today ? u"Today:"_s : u"Yesterday:"_s;
    // Today's has aired, and waits to be watched.
    const QStringList shown { u"Schedule Overview"_s, day, u"<b>Night</b> & Day_2 & More [01x01]"_s, u"To watch:"_s,
        u"<b>Night</b> & Day_2 & More [01x01] (1 to watch)"_s, u"My Shows…"_s, u"Hide Kestro"_s, u"Exit"_s };
    QTRY_COMPARE_WITH_TIMEOUT(labels(menu(menuPath)), shown, 10000);

    // A click on the item hides the window; the entry follows without the
    // menu being opened.
    ask(watcher.path, itemInterface, u"Activate"_s, { 0, 0 });
    QStringList hidden = shown;
    hidden.replace(6, u"Show Kestro"_s);
    QTRY_COMPARE_WITH_TIMEOUT(labels(menu(menuPath)), hidden, 10000);

    // Opening the menu rebuilds it; Exit chosen there ends the program.
    ask(menuPath, menuInterface, u"AboutToShow"_s, { 0 });
    QList<menuEntry> entries;
    QTRY_VERIFY_WITH_TIMEOUT(labels(entries = menu(menuPath)) == hidden, 10000);
    const menuEntry exit = entries.constLast();
    QCOMPARE(exit.label, u"Exit"_s);
    ask(menuPath, menuInterface, u"Event"_s, { exit.id, u"clicked"_s, QVariant::fromValue(QDBusVariant(0)), uint(0) });
    QTRY_COMPARE_WITH_TIMEOUT(kestro.state(), QProcess::NotRunning, 20000);
    QCOMPARE(kestro.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kestro.exitCode(), 0);
}

QTEST_MAIN(tst_statusNotifier)
#include "tst_statusNotifier.moc"
