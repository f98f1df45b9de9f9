#include "desktopTray.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QMenu>
#include <QMutexLocker>
#include <QWidget>

#include "app/appIcon.h"
#include "app/menuText.h"
#include "store/localStore.h"

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

// Servers that read markup would take a show's "&" or "<" as markup.
bool serviceReadsMarkup()
{
    static const bool markup = [] {
        const QDBusMessage ask
            = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("GetCapabilities"));
        const QDBusReply<QStringList> reply = QDBusConnection::sessionBus().call(ask, QDBus::Block, 2000);
        return reply.isValid() && reply.value().contains(QStringLiteral("body-markup"));
    }();
    return markup;
}

} // namespace

desktopTray::desktopTray(localStore &store, QWidget *window)
    : QObject(window)
    , trayIcon(new QSystemTrayIcon(applicationIcon(), window))
    , trayMenu(new QMenu(window))
    , store(store)
    , window(window)
{
    trayIcon->setContextMenu(trayMenu);
    trayIcon->setVisible(true);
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
        trayIcon->showMessage(title, text, QSystemTrayIcon::Information, 0);
        return lastRoute = route::balloon;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    message << QStringLiteral("Kestro") << uint(0) << QStringLiteral("kestro") << title
            << (serviceReadsMarkup() ? text.toHtmlEscaped() : text) << QStringList() << QVariantMap() << int(-1);
    QDBusConnection::sessionBus().call(message, QDBus::NoBlock);
    return lastRoute = route::service;
}
