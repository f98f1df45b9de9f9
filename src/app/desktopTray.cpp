// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktopTray.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMenu>
#include <QMutexLocker>
#include <QTimer>
#include <QWidget>

#include "app/appIcon.h"
#include "app/menuText.h"
#include "store/localStore.h"

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

desktopTray::desktopTray(localStore &store, QWidget *window)
    : QObject(window)
    , trayIcon(new QSystemTrayIcon(applicationIcon(), window))
    , trayMenu(new QMenu(window))
    , store(store)
    , window(window)
    , bus(QDBusConnection::sessionBus())
{
    trayIcon->setContextMenu(trayMenu);
    trayIcon->setVisible(true);
    placeTimer = new QTimer(this);
    placeTimer->setInterval(placeWaitMs);
    connect(placeTimer, &QTimer::timeout, this, [this] {
        ++placeWaits;
        showBalloons();
    });
}

bool desktopTray::available()
{
    return presentForTests.value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

void desktopTray::populate(const QDate &today)
{
    trayMenu->clear();
    trayMenu->addAction(QStringLiteral("Schedule Overview"));
    trayMenu->addSeparator();
    {
        QMutexLocker lock(&store.dbLock);
        const struct
        {
            int offset;
            const char *header;
        } days[] = { { -1, "Yesterday:" }, { 0, "Today:" }, { 1, "Tomorrow:" } };
        for (const auto &day : days) {
            const QStringList entries = localStore::trayEpisodes(store.database(), today.addDays(day.offset));
            if (entries.isEmpty())
                continue;
            trayMenu->addAction(QLatin1String(day.header));
            for (const QString &entry : entries)
                trayMenu->addAction(menuText(entry));
            if (day.offset < 1)
                trayMenu->addSeparator();
        }
    }
    trayMenu->addSeparator();
    if (window->isVisible()) {
        connect(trayMenu->addAction(QStringLiteral("Hide Kestro")), &QAction::triggered, window, &QWidget::hide);
    } else {
        connect(trayMenu->addAction(QStringLiteral("Show Kestro")), &QAction::triggered, window, &QWidget::showNormal);
    }
    connect(trayMenu->addAction(QStringLiteral("Exit")), &QAction::triggered, this, &desktopTray::exitChosen);
}

void desktopTray::clicked(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger)
        return;
    if (window->isVisible())
        window->hide();
    else
        window->showNormal();
}

desktopTray::route desktopTray::notify(const QString &title, const QString &text)
{
    ++notificationCount;
    lastText = text;
    if (available() && QSystemTrayIcon::supportsMessages()) {
        balloons.append({ title, text });
        showBalloons();
        return lastRoute = route::balloon;
    }
    pending.append({ title, text });
    if (readsMarkup)
        sendPending();
    else
        askCapabilities();
    return lastRoute = route::service;
}

bool desktopTray::iconInPlace() const
{
    // Until the tray takes it in, the icon is a window of its own at the
    // screen's origin.
    const QRect place = trayIcon->geometry();
    return place.isValid() && place.topLeft() != QPoint(0, 0);
}

void desktopTray::showBalloons()
{
    // A balloon shown before the tray has embedded the icon points at the
    // screen's corner: wait for the icon's place, a few seconds at most.
    if (!iconInPlace() && placeWaits < maxPlaceWaits) {
        if (!placeTimer->isActive())
            placeTimer->start();
        return;
    }
    placeTimer->stop();
    placeWaits = 0;
    for (const notification &n : std::as_const(balloons)) {
        trayIcon->showMessage(n.title, n.text, QSystemTrayIcon::Information, 0);
        ++balloonsShown;
    }
    balloons.clear();
}

void desktopTray::useBus(const QDBusConnection &connection)
{
    bus = connection;
    readsMarkup.reset();
}

void desktopTray::askCapabilities()
{
    if (asking)
        return;
    asking = true;
    // Asked without waiting: a service that is slow to start, or never
    // answers, must not hold up the window.
    const QDBusMessage ask = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        asking = false;
        const QDBusPendingReply<QStringList> reply = *call;
        // No answer is asked again with the next notification.
        if (reply.isValid())
            readsMarkup = reply.value().contains(QStringLiteral("body-markup"));
        sendPending();
    });
}

void desktopTray::sendPending()
{
    // Servers that read markup would take a show's "&" or "<" as markup.
    const bool escape = readsMarkup.value_or(false);
    for (const notification &n : std::as_const(pending)) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
        message << QStringLiteral("Kestro") << uint(0) << QStringLiteral("kestro") << n.title
                << (escape ? n.text.toHtmlEscaped() : n.text) << QStringList() << QVariantMap() << int(-1);
        bus.send(message);
    }
    pending.clear();
}
