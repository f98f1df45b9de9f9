// SPDX-License-Identifier: GPL-3.0-or-later
#include "guideUpdater.h"

#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>
#include <limits>

#include "guide/siteSource.h"
#include "guide/tvmazeSource.h"
#include "store/episodeTable.h"
#include "store/settingsTable.h"
#include "store/showStatus.h"
#include "store/showTable.h"
#include "store/storeTransaction.h"
#include "store/storedForms.h"
#include "store/subscriptionTable.h"
#include "tz/localZone.h"

namespace {

// The per-request context travels inside the request itself, as a value, so it
// crosses threads with the request and needs no object of its own.
constexpr auto contextAttribute = QNetworkRequest::User;

// A page that never gives equal list counts is asked for again at most this often per cycle.
constexpr int maxRestarts = 3;

// Why a chain ended, as the progress dialog tells it.
const QString notSaved = QStringLiteral("could not be saved");

QDateTime nowToTheSecond()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return now.addMSecs(-now.time().msec());
}

} // namespace

guideUpdater::guideUpdater(localStore &store, const timezoneConverter &converter, storeEvents &events, QObject *parent)
    : QObject(parent)
    , store(store)
    , dbLock(store.dbLock)
    , converter(converter)
    , events(events)
    , site(std::make_unique<siteSource>())
    , tvmaze(std::make_unique<tvmazeSource>())
{
    pacer = new requestPacer(
        [this](QNetworkAccessManager *manager, const QNetworkRequest &request) { startFetch(manager, request); },
        [this] { return source().requestSpacingMs(); }, this);
    {
        QMutexLocker lock(&dbLock);
        chooseSource(settingsTable::readText(store.database(), setting::guideSource));
    }

    qRegisterMetaType<QNetworkRequest>();
    qRegisterMetaType<QNetworkAccessManager *>();

    episodeManager = new QNetworkAccessManager(this);
    searchManager = new QNetworkAccessManager(this);
    showManager = new QNetworkAccessManager(this);
    updatesManager = new QNetworkAccessManager(this);
    connect(updatesManager, &QNetworkAccessManager::finished, this, &guideUpdater::readUpdatesProxy);
    connect(episodeManager, &QNetworkAccessManager::finished, this, &guideUpdater::readEpisodeProxy);
    connect(searchManager, &QNetworkAccessManager::finished, this, &guideUpdater::readSearchProxy);
    connect(showManager, &QNetworkAccessManager::finished, this, &guideUpdater::readShowProxy);
    // Emitted by pool tasks, so both arrive queued on the GUI thread.
    connect(this, &guideUpdater::safeGet, this, &guideUpdater::safeGetSlot);
    connect(this, &guideUpdater::updateStatusSignal, this, &guideUpdater::relayStatus);
    connect(this, &guideUpdater::updateFailedSignal, this, &guideUpdater::relayFailure);
    // What was stored shows while the cycle runs, a query for every few shows,
    // and all of it once the user is done with the cycle.
    showTimer = new QTimer(this);
    showTimer->setSingleShot(true);
    connect(showTimer, &QTimer::timeout, this, [this] { emit this->events.episodesChanged(0); });
    connect(this, &guideUpdater::cycleClosed, this, [this] {
        showTimer->stop();
        emit this->events.episodesChanged(0);
    });
}

guideUpdater::~guideUpdater()
{
    beginShutdown();
    for (QNetworkAccessManager *manager : { episodeManager, searchManager, showManager, updatesManager })
        disconnect(manager, nullptr, this, nullptr);
    abortAll();
    // Worker tasks use the store; none may outlive it. What they still emit
    // is dropped with this object's posted events.
    QThreadPool::globalInstance()->waitForDone();
}

void guideUpdater::beginShutdown()
{
    shuttingDown = true;
    pacer->clear();
}

void guideUpdater::chooseSource(const QString &name)
{
    guide = name == setting::defaults::siteSource ? site.get() : tvmaze.get();
}

QString guideUpdater::sourceName() const
{
    return guide.load() == site.get() ? setting::defaults::siteSource : setting::defaults::guideSource;
}

void guideUpdater::switchSource(const QString &name)
{
    // Whatever is under way was asked of the other source.
    abortAll();
    chooseSource(name);
    recacheAll(false, false);
}

QString guideUpdater::stalenessQuestion(qint64 hours)
{
    if (hours > 23) {
        return QStringLiteral("All subscriptions were updated less than ") + QString::number(hours / 24 + 1)
            + QStringLiteral(" day(s) ago.\nContinue?");
    }
    return QStringLiteral("All subscriptions were updated less than ") + QString::number(hours)
        + QStringLiteral(" hour(s) ago.\nContinue?");
}

QNetworkRequest guideUpdater::pageRequest(const QUrl &url, const requestContext &context) const
{
    QNetworkRequest request(url);
    request.setAttribute(contextAttribute, QVariant::fromValue(context));
    return request;
}

QNetworkReply *guideUpdater::fetch(QNetworkAccessManager *manager, QNetworkRequest request)
{
    // A redirect is not the page we asked for; it must reach the reply slot as such.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Kestro/" KESTRO_VERSION));
    request.setTransferTimeout(transferTimeoutMs);
    QNetworkReply *reply = manager->get(request);
    // Cut off as it arrives: a reply is held in memory until it is read.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 size) {
        if (received > maxReplyBytes || size > maxReplyBytes) {
            reply->setProperty("tooLarge", true);
            reply->abort();
        }
    });
    // The transfer timeout counts only silence: a reply that drips a byte now
    // and then would never end, and its chain would hold its cycle for ever.
    QTimer::singleShot(replyDeadlineMs, reply, [reply] {
        if (reply->isFinished())
            return;
        reply->setProperty("overdue", true);
        reply->abort();
    });
    return reply;
}

QNetworkRequest guideUpdater::searchRequest(int subId, const QString &subName, int cycle) const
{
    requestContext context;
    context.subId = subId;
    context.subName = subName;
    context.cycle = cycle;
    return pageRequest(source().searchUrl(subName), context);
}

void guideUpdater::recacheAll(bool automatic, bool prompt)
{
    if (shuttingDown)
        return;
    const QDateTime now = nowToTheSecond();
    const QDateTime threshold
        = now.addDays(-(preferences.autoUpdate ? qint64(preferences.updateFrequency) : qint64(1)));
    // The minute tick must not cut off a cycle still at work (a manual one,
    // or a slow page); a manual update may replace anything.
    if (automatic && cycleInProgress()) {
        // Once only chains in flight are left, some of them slow, whatever has
        // gone stale since joins them: one slow show holds back no other.
        if (queue.exhausted() && !awaitingChanges)
            select(threshold, false, now, true);
        return;
    }
    abortAll();
    toldNotSaved = false;
    emit cycleCutOff();
    restarts.clear();

    int stale = 0;
    {
        QMutexLocker lock(&dbLock);
        stale = subscriptionTable::staleCount(database(), threshold);
    }

    bool all = false;
    if (stale == 0) {
        if (automatic || !prompt)
            return;
        QString oldestText;
        {
            QMutexLocker lock(&dbLock);
            oldestText = subscriptionTable::oldestCached(database());
        }
        const QDateTime oldest = oldestText.isNull() ? now : storedForms::cachedTime(oldestText);
        qint64 hours = oldest.secsTo(now) / 3600;
        if (hours == 0)
            hours = 1;
        if (!askUpdateAll || !askUpdateAll(stalenessQuestion(hours)))
            return;
        if (shuttingDown)
            return;
        all = true;
    }
    {
        QMutexLocker lock(&dbLock);
        knownUpTo = subscriptionTable::lastSubscriptionId(database());
    }
    cycleThreshold = threshold;
    emit cycleStarted(threshold, all, automatic);
    select(threshold, all, now, automatic);
}

void guideUpdater::recacheAdded(bool prompt)
{
    if (shuttingDown)
        return;
    if (!cycleInProgress()) {
        recacheAll(false, prompt);
        return;
    }
    QVector<subscriptionTable::rememberedShow> added;
    {
        QMutexLocker lock(&dbLock);
        added = subscriptionTable::staleShowsAfter(
            database(), cycleThreshold, knownUpTo, std::numeric_limits<int>::max());
    }
    if (added.isEmpty())
        return;
    knownUpTo = added.last().subId;
    QVector<subscriptionTable::subscriptionRef> joined;
    for (const subscriptionTable::rememberedShow &show : std::as_const(added)) {
        joinedIds.insert(show.subId);
        joined.append({ show.subId, show.name });
    }
    joinedShows += added;
    emit cycleJoined(cycleThreshold, joined);
    startChains();
}

void guideUpdater::rememberFound(const QString &showKey, const guidePages::showDetails &show)
{
    if (show.valid && !showKey.isEmpty())
        foundShows.insert(showKey, show);
}

storeProblem guideUpdater::recacheShow(int subId)
{
    if (shuttingDown || unsettled.contains(subId) || joinedIds.contains(subId))
        return {};
    QVector<subscriptionTable::rememberedShow> show;
    {
        QMutexLocker lock(&dbLock);
        QSqlDatabase db = database();
        // As never stored, so no answer which shows changed passes it over.
        const storeProblem refusal
            = storeTransaction::runBriefly(db, [&db, subId] { return subscriptionTable::markStale(db, subId); });
        if (refusal)
            return refusal;
        show = subscriptionTable::staleShowsAfter(db, storedForms::cachedTime(storedForms::neverCached), subId - 1, 1);
    }
    if (!cycleInProgress()) {
        recacheAll(false, false);
        return {};
    }
    if (show.isEmpty() || show.first().subId != subId)
        return {};
    joinedIds.insert(subId);
    joinedShows += show;
    emit cycleJoined(cycleThreshold, { { subId, show.first().name } });
    startChains();
    return {};
}

void guideUpdater::select(const QDateTime &threshold, bool all, const QDateTime &now, bool automatic)
{
    queue.start(threshold, all);
    automaticSelection = automatic;
    constexpr qint64 day = 24 * 3600;
    QVector<subscriptionTable::oldestOfStatus> oldest;
    // Asked for by the user, every show is fetched afresh.
    if (source().remembersShows() && !all) {
        QMutexLocker lock(&dbLock);
        oldest = subscriptionTable::oldestRememberedByStatus(database(), threshold);
    }
    if (oldest.isEmpty()) {
        changesRead({}, false);
        return;
    }
    qint64 age = 0;
    for (const subscriptionTable::oldestOfStatus &stored : qAsConst(oldest)) {
        qint64 storedAge = storedForms::cachedTime(stored.oldest).secsTo(now);
        // An automatic cycle fetches an ended show only when the answer lists
        // it, so it never stretches the question beyond what can be answered.
        if (automatic && statusOf(stored.status) == showStatus::ended)
            storedAge = std::min(storedAge, 30 * day);
        age = std::max(age, storedAge);
    }
    // The shortest period that reaches back to the oldest store; beyond a
    // month the answer would not cover it, so every show is fetched.
    const QString period = age <= day ? QStringLiteral("day")
        : age <= 7 * day              ? QStringLiteral("week")
        : age <= 30 * day             ? QStringLiteral("month")
                                      : QString();
    if (period.isEmpty()) {
        changesRead({}, false);
        return;
    }
    awaitingChanges = true;
    requestContext context;
    context.cycle = currentCycle;
    context.updates = true;
    emit safeGet(updatesManager, pageRequest(source().updatesUrl(period), context));
}

void guideUpdater::safeGetSlot(QNetworkAccessManager *manager, QNetworkRequest request)
{
    const requestContext context = request.attribute(contextAttribute).value<requestContext>();
    if (context.fromTask)
        --inFlight;
    if (shuttingDown || !manager)
        return;
    // Asked for by a task whose cycle was cut off (Cancel, or a newer cycle).
    if (context.cycle != currentCycle)
        return;
    if (context.restart) {
        int &count = restarts[context.subId];
        if (++count > maxRestarts) {
            fail(context, QStringLiteral("its episode list never came whole"));
            return;
        }
    }
    send(manager, request);
}

void guideUpdater::changesRead(QHash<QString, qint64> changed, bool known)
{
    awaitingChanges = false;
    changes = std::move(changed);
    changesKnown = known;
    startChains();
}

void guideUpdater::startChains()
{
    // Settling a chain starts the next one; an unchanged show settles at once,
    // so this is reached again from within and leaves the work to the loop.
    if (startingChains || awaitingChanges || shuttingDown)
        return;
    startingChains = true;
    subscriptionTable::rememberedShow show;
    while (unsettled.size() < maxChains) {
        if (!joinedShows.isEmpty()) {
            show = joinedShows.takeFirst();
        } else if (!queue.next(database(), dbLock, show)) {
            break;
        } else if (joinedIds.contains(show.subId)) {
            continue;
        }
        // Selected again by a later tick while its chain still runs.
        if (!unsettled.contains(show.subId))
            startChain(show);
    }
    startingChains = false;
}

bool guideUpdater::listedAsChanged(const QString &showKey, qint64 cachedAt) const
{
    const auto it = changes.constFind(showKey);
    return changesKnown && it != changes.cend() && it.value() >= cachedAt;
}

void guideUpdater::startChain(const subscriptionTable::rememberedShow &show)
{
    unsettled.insert(show.subId);
    // Age alone does not bring an ended show back in an automatic cycle;
    // Update Now still does.
    if (automaticSelection && show.showId != 0 && show.lastCached != storedForms::neverCached
        && statusOf(show.status) == showStatus::ended
        && !listedAsChanged(show.showKey, storedForms::cachedTime(show.lastCached).toSecsSinceEpoch())) {
        reportUnchanged(show.subId);
        return;
    }
    // A source without lasting ids, or a show not found there yet: search for it.
    if (!source().remembersShows() || show.showKey.isEmpty()) {
        emit safeGet(searchManager, searchRequest(show.subId, show.name, currentCycle));
        return;
    }
    requestContext context;
    context.subId = show.subId;
    context.subName = show.name;
    context.cycle = currentCycle;
    context.showKey = show.showKey;
    // Just added from a search answer that held the show whole: as it gave it.
    const guidePages::showDetails found = foundShows.take(show.showKey);
    if (found.valid && show.showId == 0) {
        startTask([this, found, context] {
            if (!shuttingDown)
                recordShow(found, context);
        });
        return;
    }
    // New, moved to another zone, or asked for by the user: show and episodes afresh.
    if (queue.all() || show.showId == 0 || show.lastCached == storedForms::neverCached) {
        emit safeGet(showManager, pageRequest(source().showUrl(show.showKey), context));
        return;
    }
    context.showId = show.showId;
    context.airtime = QTime::fromString(show.airtime, QStringLiteral("hh:mm"));
    context.runtime = show.runtime;
    context.zone = show.zone;
    context.sourceZone = show.guideZone;
    context.cachedAt = storedForms::cachedTime(show.lastCached).toSecsSinceEpoch();
    if (changesKnown && !listedAsChanged(context.showKey, context.cachedAt)) {
        reportUnchanged(context.subId);
        return;
    }
    // Listed as changed with nothing stored to come: it may have ended, or
    // been given a new season, so its page and status come first, then its
    // episodes. A show with episodes to come costs its episode list alone.
    if (changesKnown) {
        bool toCome = false;
        {
            QMutexLocker lock(&dbLock);
            toCome = episodeTable::anyToCome(database(), context.showId, localZone::computer().now());
        }
        if (!toCome) {
            emit safeGet(showManager, pageRequest(source().showUrl(context.showKey), context));
            return;
        }
    }
    emit safeGet(episodeManager, pageRequest(source().episodesUrl(context.showKey), context));
}

void guideUpdater::chainSettled(int subId)
{
    if (unsettled.remove(subId))
        startChains();
}

void guideUpdater::readUpdatesProxy(QNetworkReply *reply)
{
    QString body;
    requestContext context;
    if (!takeReply(reply, body, context))
        return;
    QHash<QString, qint64> changed;
    const bool known = source().readUpdates(body, changed);
    changesRead(std::move(changed), known);
}

void guideUpdater::send(QNetworkAccessManager *manager, const QNetworkRequest &request)
{
    pacer->send(manager, request);
}

void guideUpdater::startFetch(QNetworkAccessManager *manager, const QNetworkRequest &request)
{
    QNetworkReply *reply = fetch(manager, request);
    QMutexLocker lock(&replyLock);
    pendingReplies.append(reply);
}

void guideUpdater::retryLater(QNetworkReply *reply, requestContext context)
{
    if (++context.tries >= requestPacer::maxTries) {
        fail(context, QStringLiteral("the guide kept asking us to wait"));
        return;
    }
    const qint64 waitMs
        = requestPacer::retryWait(reply->rawHeader("Retry-After"), context.tries, QDateTime::currentDateTimeUtc());
    // However long the guide names, a show waits no more than this in all.
    if (context.waitedMs + waitMs > requestPacer::maxWaitMs) {
        fail(context,
            QStringLiteral("the guide asked us to wait %1, more than the %2 we wait for a show")
                .arg(requestPacer::waitText(waitMs), requestPacer::waitText(requestPacer::maxWaitMs)));
        return;
    }
    context.waitedMs += waitMs;
    emit waitRequested(context.subId, waitMs);
    QNetworkRequest request = reply->request();
    request.setAttribute(contextAttribute, QVariant::fromValue(context));
    pacer->sendLater(reply->manager(), request, waitMs,
        [this, cycle = context.cycle] { return !shuttingDown && cycle == currentCycle; });
}

void guideUpdater::abortAll()
{
    QList<QNetworkReply *> replies;
    {
        QMutexLocker lock(&replyLock);
        replies.swap(pendingReplies);
    }
    ++currentCycle;
    unsettled.clear();
    queue.clear();
    joinedShows.clear();
    joinedIds.clear();
    awaitingChanges = false;
    changes.clear();
    pacer->clear();
    // abort() emits finished at once, and the reply slots take replyLock: so
    // abort outside it. The slots no longer find these replies and ignore them.
    for (QNetworkReply *reply : replies) {
        reply->abort();
        reply->deleteLater();
    }
}

bool guideUpdater::takeReply(QNetworkReply *reply, QString &body, requestContext &context)
{
    {
        QMutexLocker lock(&replyLock);
        if (!pendingReplies.removeOne(reply))
            return false;
    }
    reply->deleteLater();
    if (shuttingDown)
        return false;
    context = reply->request().attribute(contextAttribute).value<requestContext>();
    // Only a real page goes on: an error, a redirect or any other status ends
    // this subscription's chain and leaves what is stored as it is.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 429 && pacer->paced()) {
        retryLater(reply, context);
        return false;
    }
    if (reply->property("tooLarge").toBool()) {
        fail(context, QStringLiteral("the guide's reply was too large"));
        return false;
    }
    if (reply->property("overdue").toBool()) {
        fail(context,
            QStringLiteral("the guide's reply did not come whole within %1")
                .arg(requestPacer::waitText(replyDeadlineMs)));
        return false;
    }
    if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError) {
        fail(context, QStringLiteral("the guide stopped answering"));
        return false;
    }
    if (status != 200 && status != 0) {
        fail(context, QStringLiteral("the guide answered with HTTP status %1").arg(status));
        return false;
    }
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        fail(context, QStringLiteral("the guide could not be reached (%1)").arg(reply->errorString()));
        return false;
    }
    body = QString::fromUtf8(reply->readAll());
    return true;
}

void guideUpdater::fail(const requestContext &context, const QString &reason)
{
    // Without the answer which shows changed, every stored show is fetched.
    if (context.updates) {
        if (context.cycle == currentCycle)
            changesRead({}, false);
        return;
    }
    emit updateFailedSignal(context.subId, context.cycle, reason);
}

bool guideUpdater::busy()
{
    QMutexLocker lock(&replyLock);
    return !pendingReplies.isEmpty() || inFlight > 0 || pacer->busy();
}

void guideUpdater::startTask(std::function<void()> work)
{
    ++inFlight;
    (void)QtConcurrent::run(QThreadPool::globalInstance(), [this, work = std::move(work)] {
        work();
        --inFlight;
    });
}

void guideUpdater::requestFromTask(QNetworkAccessManager *manager, const QUrl &url, requestContext context)
{
    context.fromTask = true;
    // Counted until safeGetSlot has it, so the request is never between two counts.
    ++inFlight;
    emit safeGet(manager, pageRequest(url, context));
}

void guideUpdater::readSearchProxy(QNetworkReply *reply)
{
    QString body;
    requestContext context;
    if (takeReply(reply, body, context))
        startTask([this, body, context] { readSearch(body, context); });
}

void guideUpdater::readShowProxy(QNetworkReply *reply)
{
    QString body;
    requestContext context;
    if (takeReply(reply, body, context))
        startTask([this, body, context] { readShow(body, context); });
}

void guideUpdater::readEpisodeProxy(QNetworkReply *reply)
{
    QString body;
    requestContext context;
    if (takeReply(reply, body, context))
        startTask([this, body, context] { readEpisode(body, context); });
}

void guideUpdater::readSearch(const QString &body, const requestContext &context)
{
    if (shuttingDown)
        return;
    const QVector<guidePages::searchResult> results = source().readSearch(body);
    if (results.isEmpty()) {
        fail(context, QStringLiteral("the guide does not know it"));
        return;
    }
    const guidePages::searchResult &found = results.first();
    const QString &key = found.key;
    const QUrl url = source().showUrl(key);
    if (!url.isValid()) {
        fail(context, QStringLiteral("the guide's link leads elsewhere"));
        return;
    }
    // Later cycles ask for this show, not for whatever the name finds first.
    // A key that is not kept is searched for again next time.
    if (source().remembersShows()) {
        QMutexLocker lock(&dbLock);
        threadConnection connection;
        storeTransaction transaction(connection.database(), lock, shuttingDown);
        if (transaction.begun()) {
            subscriptionTable::rememberShowKey(connection.database(), context.subId, key);
            transaction.commit();
        }
    }
    requestContext next;
    next.subId = context.subId;
    next.subName = context.subName;
    next.cycle = context.cycle;
    next.waitedMs = context.waitedMs;
    next.showKey = key;
    // Where the search answer holds the show whole, its page is not asked for.
    if (found.show.valid) {
        recordShow(found.show, next);
        return;
    }
    requestFromTask(showManager, url, next);
}

void guideUpdater::readShow(const QString &body, const requestContext &context)
{
    if (shuttingDown)
        return;
    const guidePages::showDetails show = source().readShow(body);
    if (!show.valid) {
        fail(context, QStringLiteral("its show page could not be read"));
        return;
    }
    recordShow(show, context);
}

void guideUpdater::recordShow(const guidePages::showDetails &show, const requestContext &context)
{
    const QUrl url = source().episodesUrl(context.showKey);
    if (!url.isValid()) {
        fail(context, QStringLiteral("the guide's link leads elsewhere"));
        return;
    }
    const QString zone = show.zone.isEmpty() ? guidePages::countryZone(show.country) : show.zone;

    showTable::recordedShow recorded;
    bool kept = false;
    QString refused;
    {
        QMutexLocker lock(&dbLock);
        threadConnection connection;
        // One transaction, so another program's lock is waited out once and
        // with dbLock let go.
        storeTransaction transaction(connection.database(), lock, shuttingDown);
        if (transaction.begun()) {
            // A show without a set time (web releases) keeps an empty one, never a null.
            const QString airtime
                = show.airtime.isValid() ? show.airtime.toString(QStringLiteral("hh:mm")) : QString::fromLatin1("", 0);
            recorded = showTable::recordShow(
                connection.database(), context.subId, show.networkName, show.country, zone, airtime, show.runtime);
            showTable::recordShowImage(connection.database(), context.subId, show.image);
            if (source().remembersShows())
                showTable::recordGuideZone(connection.database(), show.networkName, show.zone);
            showTable::recordStatus(connection.database(), recorded.showId, show.status);
        }
        kept = transaction.begun() && transaction.commit();
        if (!kept)
            refused = transaction.error().text();
    }
    if (!kept) {
        fail(context, notSaved + QStringLiteral(": ") + refused);
        return;
    }

    requestContext next = context;
    next.showId = recorded.showId;
    next.airtime = show.airtime;
    next.runtime = show.runtime;
    next.zone = recorded.zone;
    next.sourceZone = show.zone;
    requestFromTask(episodeManager, url, next);
}

void guideUpdater::readEpisode(const QString &body, const requestContext &context)
{
    if (shuttingDown)
        return;
    if (source().readsEpisodeTimes()) {
        const guidePages::episodeRows read
            = source().episodeRows(body, { context.airtime, context.runtime, context.zone, context.sourceZone },
                converter, localZone::computer().today().year());
        if (!read.valid) {
            fail(context, QStringLiteral("its episode list could not be read"));
            return;
        }
        for (const QString &no : read.disagreements) {
            qDebug("The guide's own air time differs from ours; its own is kept: %s %s",
                qUtf8Printable(context.subName), qUtf8Printable(no));
        }
        storeRows(context, read.rows);
        return;
    }
    const guidePages::listedEpisodes list = source().readEpisodes(body);
    if (list.malformed) {
        fail(context, QStringLiteral("its episode list could not be read"));
        return;
    }
    const guidePages::episodePage page = guidePages::completeEpisodes(list, localZone::computer().today().year());
    if (!page.countsAgree) {
        // A page cut short or garbled; start this subscription over (a bounded number of times).
        requestContext next;
        next.subId = context.subId;
        next.subName = context.subName;
        next.cycle = context.cycle;
        next.waitedMs = context.waitedMs;
        next.restart = true;
        requestFromTask(searchManager, source().searchUrl(context.subName), next);
        return;
    }
    // Conversion needs no lock; only the store does.
    storeRows(
        context, guidePages::storedEpisodes(page, context.airtime, context.runtime * 60, context.zone, converter));
}

void guideUpdater::storeRows(const requestContext &context, const QVector<storedEpisode> &rows)
{
    QString error;
    bool saved = false;
    {
        QMutexLocker lock(&dbLock);
        threadConnection connection;
        // The subscription counts as updated exactly when its rows are in.
        const subscriptionTable::cachedMark cached { context.subId, QDateTime::currentDateTimeUtc() };
        saved = episodeTable::replaceEpisodes(
            connection.database(), lock, shuttingDown, context.showId, rows, &error, cached);
    }
    if (!saved) {
        fail(context, notSaved + QStringLiteral(": ") + error);
        return;
    }
    emit updateStatusSignal(context.subId);
}

void guideUpdater::reportUnchanged(int subId)
{
    requestContext context;
    context.subId = subId;
    context.cycle = currentCycle;
    storeProblem refusal;
    {
        QMutexLocker lock(&dbLock);
        QSqlDatabase db = database();
        refusal = storeTransaction::runBriefly(
            db, [&] { return subscriptionTable::recordCached(db, context.subId, QDateTime::currentDateTimeUtc()); });
    }
    if (refusal) {
        fail(context,
            notSaved + QStringLiteral(": ")
                + (refusal.detail.isEmpty() ? QStringLiteral("the store refused it") : refusal.detail));
        return;
    }
    emit updateStatusSignal(context.subId);
}

void guideUpdater::relayStatus(int subId)
{
    emit statusReported(subId);
    emit events.episodesStored(subId);
    if (!showTimer->isActive())
        showTimer->start(showStoredMs);
    chainSettled(subId);
}

void guideUpdater::relayFailure(int subId, int cycle, const QString &reason)
{
    // A chain of a cycle that was cut off ended as it was bound to.
    if (cycle != currentCycle)
        return;
    emit failureReported(subId, reason);
    if (reason.startsWith(notSaved) && !toldNotSaved) {
        // Once a cycle: a full disk or a locked store fails every show alike.
        toldNotSaved = true;
        emit saveFailed(localStore::databasePath(), reason.mid(notSaved.size() + 2));
    }
    chainSettled(subId);
}
