#include "tvrage.h"

#include <QMetaMethod>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>
#include <QtConcurrent>

#include "dialogs/askUser.h"
#include "dialogs/subUpdater.h"
#include "guide/tvrageSource.h"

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

} // namespace

tvrage::tvrage(QWidget *parent)
    : QWidget(parent)
    , dbLock(store.dbLock)
    , guide(std::make_unique<tvrageSource>())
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

QNetworkRequest tvrage::pageRequest(const QUrl &url, const requestContext &context) const
{
    QNetworkRequest request(url);
    // A redirect is not the page we asked for; it must reach the reply slot as such.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(contextAttribute, QVariant::fromValue(context));
    return request;
}

QNetworkRequest tvrage::searchRequest(int subId, const QString &subName, int cycle, bool restart) const
{
    requestContext context;
    context.subId = subId;
    context.subName = subName;
    context.cycle = cycle;
    context.restart = restart;
    return pageRequest(guide->searchUrl(subName), context);
}

subUpdater *tvrage::openProgress(const QDateTime &threshold, bool all)
{
    auto *dialog = new subUpdater(store, threshold, all, parentWidget());
    connect(this, &tvrage::statusReported, dialog, &subUpdater::updateStatus);
    connect(dialog, &subUpdater::cancelRequested, this, &tvrage::abortAll);
    connect(dialog, &subUpdater::closed, this, &tvrage::cycleClosed);
    return dialog;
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
        = now.addDays(-(preferences.autoUpdate ? qint64(preferences.updateFrequency) : qint64(1)));

    int stale = 0;
    {
        QMutexLocker lock(&dbLock);
        stale = localStore::staleCount(database(), threshold);
    }

    bool all = false;
    if (stale == 0) {
        if (automatic || !prompt)
            return;
        QString oldestText;
        {
            QMutexLocker lock(&dbLock);
            oldestText = localStore::oldestCached(database());
        }
        const QDateTime oldest = oldestText.isNull() ? now : storedForms::cachedTime(oldestText);
        qint64 hours = oldest.secsTo(now) / 3600;
        if (hours == 0)
            hours = 1;
        if (askUser::question(parentWidget(), QStringLiteral(" "), stalenessQuestion(hours)) != QMessageBox::Yes)
            return;
        if (shuttingDown)
            return;
        openProgress(threshold, true)->show();
        all = true;
    } else {
        subUpdater *dialog = openProgress(threshold, false);
        if (automatic) {
            dialog->automatic = true;
            automaticDialog = dialog;
        } else {
            dialog->show();
        }
    }

    QMutexLocker lock(&dbLock);
    const QVector<localStore::subscriptionRef> selected
        = all ? localStore::subscriptionsByName(database()) : localStore::staleSubscriptions(database(), threshold);
    for (const localStore::subscriptionRef &sub : selected)
        emit safeGet(searchManager, searchRequest(sub.id, sub.name, currentCycle, false));
}

void tvrage::safeGetSlot(QNetworkAccessManager *manager, QNetworkRequest request)
{
    if (shuttingDown || !manager)
        return;
    const requestContext context = request.attribute(contextAttribute).value<requestContext>();
    // Asked for by a task whose cycle was cut off (Cancel, or a newer cycle).
    if (context.cycle != currentCycle)
        return;
    if (context.restart) {
        int &count = restarts[context.subId];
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

bool tvrage::takeReply(QNetworkReply *reply, QString &body, requestContext &context)
{
    {
        QMutexLocker lock(&replyLock);
        if (!pendingReplies.removeOne(reply))
            return false;
    }
    reply->deleteLater();
    // Only a real page goes on: an error, a redirect or any other status ends
    // this subscription's chain and leaves what is stored as it is.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200 || shuttingDown)
        return false;
    body = QString::fromUtf8(reply->readAll());
    context = reply->request().attribute(contextAttribute).value<requestContext>();
    return true;
}

void tvrage::readSearchProxy(QNetworkReply *reply)
{
    QString body;
    requestContext context;
    if (takeReply(reply, body, context))
        (void)QtConcurrent::run(QThreadPool::globalInstance(), &tvrage::readSearch, this, body, context);
}

void tvrage::readShowProxy(QNetworkReply *reply)
{
    QString body;
    requestContext context;
    if (takeReply(reply, body, context))
        (void)QtConcurrent::run(QThreadPool::globalInstance(), &tvrage::readShow, this, body, context);
}

void tvrage::readEpisodeProxy(QNetworkReply *reply)
{
    QString body;
    requestContext context;
    if (takeReply(reply, body, context))
        (void)QtConcurrent::run(QThreadPool::globalInstance(), &tvrage::readEpisode, this, body, context);
}

void tvrage::readSearch(const QString &body, const requestContext &context)
{
    if (shuttingDown)
        return;
    const QVector<guidePages::searchResult> results = guide->readSearch(body);
    if (results.isEmpty())
        return;
    const QString &key = results.first().key;
    const QUrl url = guide->showUrl(key);
    if (!url.isValid())
        return;
    requestContext next;
    next.subId = context.subId;
    next.subName = context.subName;
    next.cycle = context.cycle;
    next.showKey = key;
    emit safeGet(showManager, pageRequest(url, next));
}

void tvrage::readShow(const QString &body, const requestContext &context)
{
    if (shuttingDown)
        return;
    const guidePages::showDetails show = guide->readShow(body);
    if (!show.valid)
        return;
    const QUrl url = guide->episodesUrl(context.showKey);
    if (!url.isValid())
        return;
    const QString zone = show.zone.isEmpty() ? guidePages::countryZone(show.country) : show.zone;

    localStore::recordedShow recorded;
    {
        QMutexLocker lock(&dbLock);
        threadConnection connection;
        recorded = localStore::recordShow(connection.database(), context.subId, show.networkName, show.country, zone,
            show.airtime.toString(QStringLiteral("hh:mm")), show.runtime);
    }

    requestContext next = context;
    next.showId = recorded.showId;
    next.airtime = show.airtime;
    next.runtime = show.runtime;
    next.zone = recorded.zone;
    emit safeGet(episodeManager, pageRequest(url, next));
}

void tvrage::readEpisode(const QString &body, const requestContext &context)
{
    if (shuttingDown)
        return;
    const guidePages::episodePage page
        = guidePages::completeEpisodes(guide->readEpisodes(body), QDate::currentDate().year());
    if (!page.countsAgree) {
        // A page cut short or garbled; start this subscription over (a bounded number of times).
        emit safeGet(searchManager, searchRequest(context.subId, context.subName, context.cycle, true));
        return;
    }
    // Conversion needs no lock; only the store does.
    const QVector<storedEpisode> rows
        = guidePages::storedEpisodes(page, context.airtime, context.runtime * 60, context.zone, converter);
    {
        QMutexLocker lock(&dbLock);
        threadConnection connection;
        localStore::replaceEpisodes(connection.database(), context.showId, rows);
    }
    emit updateStatusSignal(context.subId);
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
    localStore::recordCached(database(), subId, QDateTime::currentDateTimeUtc());
}
