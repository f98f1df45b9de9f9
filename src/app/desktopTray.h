// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDate>
#include <QDateTime>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QVector>
#include <functional>
#include <optional>

#include "store/episodeTable.h"
#include "store/localStore.h"
#include "store/markTable.h"

class QAction;
class QMenu;
class QTimer;
class QWidget;
class storeEvents;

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

    // Rebuilds the overview of yesterday, `today` and tomorrow, then what
    // is left to watch as it stands at `now` (on the rows' clock; invalid:
    // the computer's).
    // Returns how many aired episodes wait to be watched, read on the way.
    int populate(const QDate &today, const QDateTime &now = QDateTime());
    // At most this many shows under "To watch:".
    static constexpr int mostToWatch = 10;
    // The shows with an aired episode not watched, the most recent such
    // oldest episode first, at most mostToWatch of them.
    static QVector<markTable::upNextEpisode> toWatch(QVector<markTable::upNextEpisode> shows);
    // The entry of a show under "To watch:": its oldest episode not
    // watched, and how many are.
    static QString toWatchText(const markTable::upNextEpisode &show);
    // Brings the overview and the tooltip up to `now`. A desktop that shows
    // the menu itself reads it without opening it here, so it is kept built;
    // a menu open on the screen is left as it is until it next opens.
    void refresh(const QDateTime &now, const QString &timeFormat);
    // Refreshes whenever `events` say that what the overview and the tooltip
    // show has changed; `timeFormat` gives the time format in force then.
    void follow(const storeEvents &events, std::function<QString()> timeFormat);
    // The tooltip: the next episode to start after `today`'s current moment,
    // or that there is none, and how many aired episodes are `waiting` to be
    // watched, when any are. Plain text whatever the names hold.
    static QString toolTipText(const std::optional<episodeTable::upcomingEpisode> &next, const QDate &today,
        const QString &timeFormat, int waiting = 0);
    // An overview entry for a desktop that shows the menu itself: it reads
    // the entry as `name` reads.
    static QString busMenuText(QString name);
    // Kestro's pictures under the icon theme's name for them, so a desktop
    // that draws the tray itself can take its theme's picture.
    static QIcon themedIcon();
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
    // Whether a StatusNotifierItem host watches the bus: the icon and its
    // messages are then the desktop's, not drawn by Kestro.
    bool trayOnBus() const { return statusNotifierHost; }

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
    // "Schedule Overview" was chosen.
    void overviewChosen();
    // An episode's entry was chosen: subscription `name`'s episode `no` on `date`.
    void episodeChosen(const QString &name, const QString &no, const QDate &date);
    // "My Shows…" was chosen.
    void myShowsChosen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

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
    void lookForHost();

    localStore &store;
    QWidget *window;
    QDBusConnection bus;
    std::optional<bool> readsMarkup;
    bool asking = false;
    QVector<notification> pending;
    QVector<notification> balloons;
    QTimer *placeTimer = nullptr;
    int placeWaits = 0;
    bool statusNotifierHost = false;
    // "Show Kestro" or "Hide Kestro", whichever the window's state calls for.
    QPointer<QAction> visibilityEntry;
};
