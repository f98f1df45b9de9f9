// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktopTray.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QIconEngine>
#include <QLocale>
#include <QMenu>
#include <QMutexLocker>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include "app/appIcon.h"
#include "app/menuText.h"
#include "store/episodeTable.h"
#include "store/localStore.h"
#include "store/storeEvents.h"
#include "store/storedForms.h"
#include "text/episodeText.h"
#include "text/showNames.h"
#include "tz/localZone.h"

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const char *const hideText = QT_TRANSLATE_NOOP("desktopTray", "Hide Kestro");
const char *const showText = QT_TRANSLATE_NOOP("desktopTray", "Show Kestro");

// Pictures that answer to a theme name: the name travels to a desktop that
// looks icons up itself, the pictures to one that has no such icon.
class namedIconEngine : public QIconEngine
{
public:
    namedIconEngine(const QIcon &pictures, const QString &name)
        : pictures(pictures)
        , name(name)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        pictures.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return pictures.pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return pictures.pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return pictures.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return pictures.availableSizes(mode, state);
    }
    QString iconName() override { return name; }
    bool isNull() override { return pictures.isNull(); }
    QString key() const override { return QStringLiteral("namedIconEngine"); }
    QIconEngine *clone() const override { return new namedIconEngine(pictures, name); }

private:
    const QIcon pictures;
    const QString name;
};

} // namespace

QIcon desktopTray::themedIcon()
{
    return QIcon(new namedIconEngine(applicationIcon(), QStringLiteral(KESTRO_APP_ID)));
}

desktopTray::desktopTray(localStore &store, QWidget *window)
    : QObject(window)
    , trayIcon(new QSystemTrayIcon(themedIcon(), window))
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
    lookForHost();
    window->installEventFilter(this);
}

void desktopTray::lookForHost()
{
    const QDBusConnectionInterface *daemon = bus.isConnected() ? bus.interface() : nullptr;
    statusNotifierHost = daemon && daemon->isServiceRegistered(watcherService).value();
}

bool desktopTray::eventFilter(QObject *watched, QEvent *event)
{
    // A desktop that shows the menu itself does not ask before each opening
    // (or asks too late): the entry follows the window as it goes.
    if (watched == window && (event->type() == QEvent::Show || event->type() == QEvent::Hide) && visibilityEntry)
        visibilityEntry->setText(tr(window->isVisible() ? hideText : showText));
    return QObject::eventFilter(watched, event);
}

bool desktopTray::available()
{
    return presentForTests.value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

int desktopTray::populate(const QDate &today, const QDateTime &now)
{
    int waiting = 0;
    trayMenu->clear();
    connect(trayMenu->addAction(tr("Schedule Overview")), &QAction::triggered, this, &desktopTray::overviewChosen);
    trayMenu->addSeparator();
    {
        QMutexLocker lock(&store.dbLock);
        const struct
        {
            int offset;
            const char *header;
        } days[] = { { -1, QT_TR_NOOP("Yesterday:") }, { 0, QT_TR_NOOP("Today:") }, { 1, QT_TR_NOOP("Tomorrow:") } };
        for (const auto &day : days) {
            const QVector<episodeTable::trayEpisode> entries
                = episodeTable::trayEpisodes(store.database(), today.addDays(day.offset));
            if (entries.isEmpty())
                continue;
            trayMenu->addAction(tr(day.header));
            const QDate date = today.addDays(day.offset);
            for (const episodeTable::trayEpisode &episode : entries) {
                const QString entry = episodeText::label(episode.name, episode.no, episodeText::inLine);
                QAction *action = trayMenu->addAction(statusNotifierHost ? busMenuText(entry) : menuText(entry));
                connect(action, &QAction::triggered, this,
                    [this, name = episode.name, no = episode.no, date] { emit episodeChosen(name, no, date); });
            }
            if (day.offset < 1)
                trayMenu->addSeparator();
        }
        const QString aired = storedForms::momentText(now.isValid() ? now : localZone::computer().now());
        const markTable::upNextList next = markTable::upNext(store.database(), aired);
        waiting = next.waiting;
        const QVector<markTable::upNextEpisode> shows = toWatch(next.shows);
        if (!shows.isEmpty()) {
            trayMenu->addSeparator();
            trayMenu->addAction(tr("To watch:"));
        }
        for (const markTable::upNextEpisode &show : shows) {
            const QString entry = toWatchText(show);
            QAction *action = trayMenu->addAction(statusNotifierHost ? busMenuText(entry) : menuText(entry));
            connect(
                action, &QAction::triggered, this, [this, name = show.key.show, no = show.key.no, date = show.date] {
                    emit episodeChosen(name, no, date);
                });
        }
    }
    trayMenu->addSeparator();
    connect(trayMenu->addAction(tr("My Shows…")), &QAction::triggered, this, &desktopTray::myShowsChosen);
    // The entry says what it does when chosen; it toggles, so a label that
    // changed while it was shown still does what it said.
    visibilityEntry = trayMenu->addAction(tr(window->isVisible() ? hideText : showText));
    connect(visibilityEntry, &QAction::triggered, window, [this] {
        if (window->isVisible())
            window->hide();
        else
            window->showNormal();
    });
    connect(trayMenu->addAction(tr("Exit")), &QAction::triggered, this, &desktopTray::exitChosen);
    return waiting;
}

QVector<markTable::upNextEpisode> desktopTray::toWatch(QVector<markTable::upNextEpisode> shows)
{
    std::sort(shows.begin(), shows.end(), [](const markTable::upNextEpisode &a, const markTable::upNextEpisode &b) {
        if (a.date != b.date)
            return a.date > b.date;
        if (a.airFrom != b.airFrom)
            return a.airFrom > b.airFrom;
        return a.key.show < b.key.show;
    });
    if (shows.size() > mostToWatch)
        shows.resize(mostToWatch);
    return shows;
}

QString desktopTray::toWatchText(const markTable::upNextEpisode &show)
{
    return tr("%1 (%2 to watch)")
        .arg(episodeText::label(show.key.show, show.key.no, episodeText::inLine), QString::number(show.waiting));
}

QString desktopTray::busMenuText(QString name)
{
    // The desktop reads "_" as the shortcut mark and "__" as a line; Qt turns
    // only the first "&" of a label into "_", so a doubled first "&" arrives
    // as "_&", a letter, and any later one as it is.
    name.replace(QLatin1Char('_'), QStringLiteral("__"));
    const qsizetype ampersand = name.indexOf(QLatin1Char('&'));
    if (ampersand >= 0)
        name.insert(ampersand, QLatin1Char('&'));
    return name;
}

void desktopTray::refresh(const QDateTime &now, const QString &timeFormat)
{
    // Without a tray the menu is never shown; one that opens reads it anew.
    // A menu read now has counted the waiting episodes already.
    std::optional<int> waiting;
    if (available() && !trayMenu->isVisible())
        waiting = populate(now.date(), now);
    std::optional<episodeTable::upcomingEpisode> next;
    {
        QMutexLocker lock(&store.dbLock);
        next = episodeTable::nextEpisode(store.database(), now);
        if (!waiting)
            waiting = markTable::waitingCount(store.database(), storedForms::momentText(now));
    }
    const QString tip = toolTipText(next, now.date(), timeFormat, *waiting);
    // Each change is a signal to the desktop; an unchanged tip sends none.
    if (tip != trayIcon->toolTip())
        trayIcon->setToolTip(tip);
}

void desktopTray::follow(const storeEvents &events, std::function<QString()> timeFormat)
{
    const auto update
        = [this, timeFormat = std::move(timeFormat)] { refresh(localZone::computer().now(), timeFormat()); };
    connect(&events, &storeEvents::episodesChanged, this, update);
    connect(&events, &storeEvents::subscriptionsRemoved, this, update);
    connect(&events, &storeEvents::storeReplaced, this, update);
    connect(&events, &storeEvents::marksChanged, this, update);
}

QString desktopTray::toolTipText(const std::optional<episodeTable::upcomingEpisode> &next, const QDate &today,
    const QString &timeFormat, int waiting)
{
    // English says "1 episode" and "2 episodes" without a translation loaded.
    const QString toWatchLine = waiting == 1 ? QLatin1Char('\n') + tr("1 episode to watch")
        : waiting > 1                        ? QLatin1Char('\n') + tr("%1 episodes to watch").arg(waiting)
                                             : QString();
    if (!next)
        return tr("Kestro: no episode to come") + toWatchLine;
    QString day;
    if (next->date == today)
        day = tr("Today");
    else if (next->date == today.addDays(1))
        day = tr("Tomorrow");
    else
        day = QLocale().toString(next->date, QStringLiteral("ddd, MMM d"));
    // The first line holds no name, so the tooltip is never taken for markup:
    // a tooltip is read as rich text only when its first line looks like it.
    QStringList lines { tr("Kestro: next episode"), episodeText::label(next->name, next->no, episodeText::inLine) };
    if (!next->title.isEmpty())
        lines << showNames::shown(next->title, showNames::lineLength);
    lines << tr("%1 at %2").arg(day, next->airFrom.toString(timeFormat));
    return lines.join(QLatin1Char('\n')) + toWatchLine;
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
    // A tray on the bus hands balloons to the notification service as they
    // are, markup and all, and only after its icon finds a place it never
    // has: the service is asked here directly.
    if (available() && QSystemTrayIcon::supportsMessages() && !statusNotifierHost) {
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
    lookForHost();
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
