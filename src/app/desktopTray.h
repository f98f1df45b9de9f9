#pragma once

#include <QDate>
#include <QObject>
#include <QSystemTrayIcon>
#include <optional>

class QMenu;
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
    route notify(const QString &title, const QString &text);

    QSystemTrayIcon *trayIcon;
    QMenu *trayMenu;
    // The last notification sent, for tests.
    route lastRoute = route::balloon;
    QString lastText;
    int notificationCount = 0;

signals:
    void exitChosen();

private:
    localStore &store;
    QWidget *window;
};
