// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDate>
#include <QObject>
#include <QSystemTrayIcon>
#include <QVector>
#include <optional>

class QMenu;
class QTimer;
class QWidget;
class localStore;

// The program's place on the desktop: the tray icon, its overview menu and
// the notifications. Where the desktop has no tray, notifications go through
// the desktop's notification service instead.
class desktopTray : public QObject
{
    Q_OBJECT

public:
    desktopTray(localStore &store, QWidget *window);

    // Whether the desktop shows tray icons. Tests decide it themselves.
    static bool available();
    static inline std::optional<bool> presentForTests;

    // Rebuilds the overview of yesterday, `today` and tomorrow.
    void populate(const QDate &today);
    // A plain click shows or hides the window; a minimised window counts as shown.
    void clicked(QSystemTrayIcon::ActivationReason reason);

    enum class route
    {
        balloon,
        service
    };
    // Shows `text` in a balloon, or hands it to the notification service;
    // never waits for the service.
    route notify(const QString &title, const QString &text);
    // The bus the notification service is reached on (the session bus unless
    // a test gives its own).
    void useBus(const QDBusConnection &connection);

    QSystemTrayIcon *trayIcon;
    QMenu *trayMenu;
    // The last notification sent, for tests.
    route lastRoute = route::balloon;
    QString lastText;
    int notificationCount = 0;
    // Balloons actually put up; they wait for the icon's place.
    int balloonsShown = 0;
    // How long a balloon waits at most for the icon to be embedded.
    static constexpr int placeWaitMs = 100;
    static constexpr int maxPlaceWaits = 30;

signals:
    void exitChosen();

private:
    struct notification
    {
        QString title;
        QString text;
    };
    // Asks the service once whether it reads markup; the notifications wait
    // for the answer, the window does not.
    void askCapabilities();
    void sendPending();
    void showBalloons();
    bool iconInPlace() const;

    localStore &store;
    QWidget *window;
    QDBusConnection bus;
    std::optional<bool> readsMarkup;
    bool asking = false;
    QVector<notification> pending;
    QVector<notification> balloons;
    QTimer *placeTimer = nullptr;
    int placeWaits = 0;
};
