#include "tvrage.h"

#include <QMetaMethod>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlQuery>
#include <QThreadPool>
#include <QtConcurrent>

#include "app/kestro.h"
#include "dialogs/subUpdater.h"
#include "guide/guideAddress.h"

namespace {

// The per-request context travels inside the request itself, as a value, so it
// crosses threads with the request and needs no object of its own.
constexpr auto contextAttribute = QNetworkRequest::User;

// A page that never gives equal list counts is asked for again at most this often per cycle.
constexpr int maxRestarts = 3;

QDateTime nowToTheSecond()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return now.addMSecs(-now.time().msec());
}

// A stored lastCached (full form or the bare default date), read as UTC.
QDateTime cachedTime(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid())
        return QDate::fromString(text, Qt::ISODate).startOfDay(Qt::UTC);
    if (t.timeSpec() == Qt::LocalTime)
        t.setTimeSpec(Qt::UTC);
    return t.toUTC();
}

} // namespace

tvrage::questionAsker tvrage::askQuestion = [](QWidget *parent, const QString &title, const QString &text) {
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
};

tvrage::tvrage(kestro *mainWindow)
    : QWidget(mainWindow)
    , mainWindow(mainWindow)
    , dbLock(store.dbLock)
{
    openProblem = store.open();

    qRegisterMetaType<QNetworkRequest>();
    qRegisterMetaType<QNetworkAccessManager *>();

    episodeManager = new QNetworkAccessManager(this);
    searchManager = new QNetworkAccessManager(this);
    showManager = new QNetworkAccessManager(this);
    connect(episodeManager, &QNetworkAccessManager::finished, this, &tvrage::readEpisodeProxy);
    connect(searchManager, &QNetworkAccessManager::finished, this, &tvrage::readSearchProxy);
    connect(showManager, &QNetworkAccessManager::finished, this, &tvrage::readShowProxy);
    // Emitted by pool tasks, so both arrive queued on the GUI thread.
    connect(this, &tvrage::safeGet, this, &tvrage::safeGetSlot);
    connect(this, &tvrage::updateStatusSignal, this, &tvrage::relayStatus);
}

tvrage::~tvrage()
{
    beginShutdown();
    for (QNetworkAccessManager *manager : { episodeManager, searchManager, showManager })
        disconnect(manager, nullptr, this, nullptr);
    abortAll();
    // Worker tasks use the store; none may outlive it. What they still emit
    // is dropped with this object's posted events.
    QThreadPool::globalInstance()->waitForDone();
}

void tvrage::beginShutdown()
{
    shuttingDown = true;
}

QString tvrage::stalenessQuestion(qint64 hours)
{
    if (hours > 23) {
        return QStringLiteral("All subscriptions were updated less than ") + QString::number(hours / 24 + 1)
            + QStringLiteral(" day(s) ago.\nContinue?");
    }
    return QStringLiteral("All subscriptions were updated less than ") + QString::number(hours)
        + QStringLiteral(" hour(s) ago.\nContinue?");
}

QNetworkRequest tvrage::pageRequest(const QUrl &url, QVariantMap context) const
{
    QNetworkRequest request(url);
    // A redirect is not the page we asked for; it must reach the reply slot as such.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(contextAttribute, context);
    return request;
}

QNetworkRequest tvrage::searchRequest(int subId, const QString &subName, int cycle, bool restart) const
{
    QVariantMap context { { QStringLiteral("subId"), subId }, { QStringLiteral("subName"), subName },
        { QStringLiteral("cycle"), cycle } };
    if (restart)
        context.insert(QStringLiteral("restart"), true);
    return pageRequest(guideAddress::searchUrl(subName), context);
}

void tvrage::recacheAll(bool automatic, bool prompt)
{
    if (shuttingDown)
        return;
    abortAll();
    // Its cycle has just been cut off, so the last automatic dialog has nothing
    // more to wait for. Reports still on their way are recorded all the same.
    if (automaticDialog)
        automaticDialog->deleteLater();
    restarts.clear();

    const QDateTime now = nowToTheSecond();
    const QDateTime threshold
        = now.addDays(-(mainWindow->autoUpdate ? qint64(mainWindow->updateFrequency) : qint64(1)));
    const QString thresholdText = guidePages::cachedText(threshold);

    int stale = 0;
    {
        QMutexLocker lock(&dbLock);
        QSqlQuery q(database());
        q.prepare(QStringLiteral("select count(rowid) from subscription where lastCached <= ?"));
        q.addBindValue(thresholdText);
        q.exec();
        stale = q.next() ? q.value(0).toInt() : 0;
    }

    bool all = false;
    if (stale == 0) {
        if (automatic || !prompt)
            return;
        QString oldestText;
        {
            QMutexLocker lock(&dbLock);
            QSqlQuery q(database());
            q.exec(QStringLiteral("select lastCached from subscription order by lastCached asc"));
            if (q.next())
                oldestText = q.value(0).toString();
        }
        const QDateTime oldest = oldestText.isNull() ? now : cachedTime(oldestText);
        qint64 hours = oldest.secsTo(now) / 3600;
        if (hours == 0)
            hours = 1;
        if (askQuestion(this, QStringLiteral(" "), stalenessQuestion(hours)) != QMessageBox::Yes)
            return;
        if (shuttingDown)
            return;
        (new subUpdater(threshold, true, mainWindow))->show();
        all = true;
    } else {
        auto *dialog = new subUpdater(threshold, false, mainWindow);
        if (automatic) {
            dialog->automatic = true;
            automaticDialog = dialog;
        } else {
            dialog->show();
        }
    }

    QMutexLocker lock(&dbLock);
    QVector<QPair<int, QString>> selected;
    {
        QSqlQuery q(database());
        if (all) {
            q.exec(QStringLiteral("select rowid, name from subscription order by name"));
        } else {
            q.prepare(QStringLiteral("select rowid, name from subscription where lastCached <= ?"));
            q.addBindValue(thresholdText);
            q.exec();
        }
        while (q.next())
            selected.append({ q.value(0).toInt(), q.value(1).toString() });
    }
    for (const auto &sub : selected)
        emit safeGet(searchManager, searchRequest(sub.first, sub.second, currentCycle, false));
}

void tvrage::safeGetSlot(QNetworkAccessManager *manager, QNetworkRequest request)
{
    if (shuttingDown || !manager)
        return;
    const QVariantMap context = request.attribute(contextAttribute).toMap();
    // Asked for by a task whose cycle was cut off (Cancel, or a newer cycle).
    if (context.value(QStringLiteral("cycle")).toInt() != currentCycle)
        return;
    if (context.value(QStringLiteral("restart")).toBool()) {
        int &count = restarts[context.value(QStringLiteral("subId")).toInt()];
        if (++count > maxRestarts)
            return;
    }
    QMutexLocker lock(&replyLock);
    pendingReplies.append(manager->get(request));
}

void tvrage::abortAll()
{
    QList<QNetworkReply *> replies;
    {
        QMutexLocker lock(&replyLock);
        replies.swap(pendingReplies);
    }
    ++currentCycle;
    // abort() emits finished at once, and the reply slots take replyLock: so
    // abort outside it. The slots no longer find these replies and ignore them.
    for (QNetworkReply *reply : replies) {
        reply->abort();
        reply->deleteLater();
    }
}

QVariantMap tvrage::takeReply(QNetworkReply *reply, QString &html)
{
    {
        QMutexLocker lock(&replyLock);
        if (!pendingReplies.removeOne(reply))
            return QVariantMap();
    }
    reply->deleteLater();
    // Only a real page goes on: an error, a redirect or any other status ends
    // this subscription's chain and leaves what is stored as it is.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200 || shuttingDown)
        return QVariantMap();
    html = QString::fromUtf8(reply->readAll());
    return reply->request().attribute(contextAttribute).toMap();
}

void tvrage::readSearchProxy(QNetworkReply *reply)
{
    QString html;
    const QVariantMap context = takeReply(reply, html);
    if (context.isEmpty())
        return;
    (void)QtConcurrent::run(QThreadPool::globalInstance(), &tvrage::readSearch, this, html,
        context.value(QStringLiteral("subId")).toInt(), context.value(QStringLiteral("subName")).toString(),
        context.value(QStringLiteral("cycle")).toInt());
}

void tvrage::readShowProxy(QNetworkReply *reply)
{
    QString html;
    const QVariantMap context = takeReply(reply, html);
    if (context.isEmpty())
        return;
    (void)QtConcurrent::run(QThreadPool::globalInstance(), &tvrage::readShow, this, html,
        context.value(QStringLiteral("subId")).toInt(), context.value(QStringLiteral("showId")).toString(),
        context.value(QStringLiteral("subName")).toString(), context.value(QStringLiteral("cycle")).toInt());
}

void tvrage::readEpisodeProxy(QNetworkReply *reply)
{
    QString html;
    const QVariantMap request = takeReply(reply, html);
    if (request.isEmpty())
        return;
    const QVariantMap context {
        { QStringLiteral("show_id"), request.value(QStringLiteral("show_id")).toInt() },
        { QStringLiteral("airtime"), request.value(QStringLiteral("airtime")).toTime() },
        { QStringLiteral("runtime"), request.value(QStringLiteral("runtime")).toInt() * 60 },
        { QStringLiteral("subId"), request.value(QStringLiteral("sub_id")).toInt() },
        { QStringLiteral("tz"), request.value(QStringLiteral("tz")).toString() },
        { QStringLiteral("subName"), request.value(QStringLiteral("subName")).toString() },
        { QStringLiteral("cycle"), request.value(QStringLiteral("cycle")).toInt() },
        { QStringLiteral("html"), html },
    };
    (void)QtConcurrent::run(QThreadPool::globalInstance(), &tvrage::readEpisode, this, context);
}

void tvrage::readSearch(const QString &html, int subId, const QString &subName, int cycle)
{
    if (shuttingDown)
        return;
    const QStringList links = guidePages::searchResults(html, guideAddress::siteBase());
    if (links.isEmpty())
        return;
    const QString &path = links.first();
    const QUrl url = guideAddress::pageUrl(path);
    if (!url.isValid())
        return;
    emit safeGet(showManager,
        pageRequest(url,
            { { QStringLiteral("subId"), subId }, { QStringLiteral("subName"), subName },
                { QStringLiteral("showId"), path }, { QStringLiteral("cycle"), cycle } }));
}

void tvrage::readShow(const QString &html, int subId, const QString &showId, const QString &subName, int cycle)
{
    if (shuttingDown)
        return;
    const guidePages::showPage page = guidePages::readShowPage(html, guideAddress::flagBase());
    if (!page.valid)
        return;
    const QUrl url = guideAddress::pageUrl(showId, QStringLiteral("/printable"));
    if (!url.isValid())
        return;
    const QString airtime = page.airtime.toString(QStringLiteral("hh:mm"));

    int showRowId = 0;
    QString networkZone;
    {
        QMutexLocker lock(&dbLock);
        threadConnection connection;
        QSqlQuery q(connection.database());
        q.prepare(QStringLiteral("update network set name = ?, country = ? where name = ?"));
        q.addBindValue(page.networkName);
        q.addBindValue(page.country);
        q.addBindValue(page.networkName);
        q.exec();
        // A network that exists keeps its zone, which the user may have chosen.
        if (q.numRowsAffected() < 1) {
            const QString zone = guidePages::countryZone(page.country);
            if (!zone.isEmpty()) {
                q.prepare(QStringLiteral("insert into network (name,country,timezone) values (?,?,?)"));
                q.addBindValue(page.networkName);
                q.addBindValue(page.country);
                q.addBindValue(zone);
            } else {
                q.prepare(QStringLiteral("insert into network (name,country,timezone) values (?,?,(select value "
                                         "from settings where name = 'default_timezone'))"));
                q.addBindValue(page.networkName);
                q.addBindValue(page.country);
            }
            q.exec();
        }

        q.prepare(QStringLiteral("select rowid, timezone from network where name = ? limit 1;"));
        q.addBindValue(page.networkName);
        q.exec();
        int networkId = 0;
        if (q.next()) {
            networkId = q.value(0).toInt();
            networkZone = q.value(1).toString();
        }
        q.finish();

        q.prepare(
            QStringLiteral("update show set network_id = ?, airtime = ?, runtime = ? where subscription_id = ?;"));
        q.addBindValue(networkId);
        q.addBindValue(airtime);
        q.addBindValue(page.runtime);
        q.addBindValue(subId);
        q.exec();
        if (q.numRowsAffected() < 1) {
            q.prepare(QStringLiteral("insert into show (subscription_id, network_id, airtime, runtime)"
                                     "                       values (?, ?, ?, ?)"));
            q.addBindValue(subId);
            q.addBindValue(networkId);
            q.addBindValue(airtime);
            q.addBindValue(page.runtime);
            q.exec();
        }

        q.prepare(QStringLiteral("select rowid from show where subscription_id = ?;"));
        q.addBindValue(subId);
        q.exec();
        if (q.next())
            showRowId = q.value(0).toInt();
        q.finish();
    }

    emit safeGet(episodeManager,
        pageRequest(url,
            { { QStringLiteral("sub_id"), subId }, { QStringLiteral("show_id"), showRowId },
                { QStringLiteral("airtime"), page.airtime }, { QStringLiteral("runtime"), page.runtime },
                { QStringLiteral("tz"), networkZone }, { QStringLiteral("subName"), subName },
                { QStringLiteral("cycle"), cycle } }));
}

void tvrage::readEpisode(const QVariantMap &context)
{
    if (shuttingDown)
        return;
    const int subId = context.value(QStringLiteral("subId")).toInt();
    const guidePages::episodePage page
        = guidePages::readEpisodePage(context.value(QStringLiteral("html")).toString(), QDate::currentDate().year());
    if (!page.countsAgree) {
        // A page cut short or garbled; start this subscription over (a bounded number of times).
        emit safeGet(searchManager,
            searchRequest(subId, context.value(QStringLiteral("subName")).toString(),
                context.value(QStringLiteral("cycle")).toInt(), true));
        return;
    }
    // Conversion needs no lock; only the store does.
    const QVector<guidePages::storedEpisode> rows = guidePages::storedEpisodes(page,
        context.value(QStringLiteral("airtime")).toTime(), context.value(QStringLiteral("runtime")).toInt(),
        context.value(QStringLiteral("tz")).toString(), converter);
    {
        QMutexLocker lock(&dbLock);
        threadConnection connection;
        storeEpisodes(connection.database(), context.value(QStringLiteral("show_id")).toInt(), rows);
    }
    emit updateStatusSignal(subId);
}

void tvrage::storeEpisodes(QSqlDatabase db, int showId, const QVector<guidePages::storedEpisode> &rows)
{
    db.transaction();
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("delete from episode where show_id = ?"));
        q.addBindValue(showId);
        q.exec();
        q.prepare(
            QStringLiteral("INSERT INTO episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted)"
                           "                        VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const guidePages::storedEpisode &row : rows) {
            q.bindValue(0, showId);
            q.bindValue(1, row.no);
            q.bindValue(2, row.name);
            q.bindValue(3, row.summary);
            q.bindValue(4, row.date);
            q.bindValue(5, row.airFrom);
            q.bindValue(6, row.airTo);
            q.bindValue(7, row.mask);
            q.bindValue(8, localStore::boolText(row.converted));
            q.exec();
        }
    }
    db.commit();
}

void tvrage::relayStatus(int subId)
{
    // Progress dialogs record what they are told; with none alive, nobody
    // would, so record it here.
    static const QMetaMethod reported = QMetaMethod::fromSignal(&tvrage::statusReported);
    if (isSignalConnected(reported))
        emit statusReported(subId);
    else
        recordCached(subId);
}

void tvrage::recordCached(int subId)
{
    QMutexLocker lock(&dbLock);
    QSqlQuery q(database());
    q.prepare(QStringLiteral("update subscription set lastCached=? where rowid = ?"));
    q.addBindValue(guidePages::cachedText(QDateTime::currentDateTimeUtc()));
    q.addBindValue(subId);
    q.exec();
}
