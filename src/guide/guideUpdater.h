// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QNetworkRequest>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QTime>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

#include "guide/guideSource.h"
#include "guide/requestPacer.h"
#include "guide/subscriptionQueue.h"
#include "store/localStore.h"
#include "store/storeEvents.h"
#include "store/storeProblem.h"
#include "store/subscriptionTable.h"
#include "store/userPreferences.h"
#include "tz/timezoneConverter.h"

class QNetworkAccessManager;
class QNetworkReply;

// What one request of a subscription's chain (search, show page, episode
// list) carries to the next step. It travels inside the request, as a value.
struct requestContext
{
    int subId = 0;
    QString subName;
    // The update cycle the request belongs to.
    int cycle = 0;
    // Asked for again after an episode list that could not be read whole.
    bool restart = false;
    // Show page and episode list: the show's key at the source.
    QString showKey;
    // Episode list: what the show page gave and the store recorded.
    int showId = 0;
    QTime airtime;
    int runtime = 0; // minutes
    QString zone;
    // Asked for by a worker task: counted as work in flight until it is served.
    bool fromTask = false;
    // The cycle's one question which shows changed, not a subscription's page.
    bool updates = false;
    // Answers "429 Too Many Requests" so far.
    int tries = 0;
    // How long the subscription's chain has waited as the guide asked, in all.
    qint64 waitedMs = 0;
    // When the subscription was last stored (seconds since 1970, UTC).
    qint64 cachedAt = 0;
    // The zone the source gives the network, empty when not known.
    QString sourceZone;
};
Q_DECLARE_METATYPE(requestContext)

// The two preferences the update cycle follows.
struct updatePreferences
{
    bool autoUpdate = userPreferences::defaults().autoUpdate;
    int updateFrequency = userPreferences::defaults().updateFrequency; // days
};

// The update cycle: runs it against one guide source on the store and the
// time-zone engine it is given (the application core owns both), and says
// what it stored through the store's events.
//
// Requests and replies live on the GUI thread; each page is read and stored by
// a task on the global thread pool, which reaches back only through the two
// queued signals safeGet and updateStatusSignal.
//
// It shows nothing itself: the question before updating everything goes to a
// handler, and what the user must see of a cycle leaves as signals.
class guideUpdater : public QObject
{
    Q_OBJECT

public:
    // `store` is open; all three outlive the cycle.
    guideUpdater(localStore &store, const timezoneConverter &converter, storeEvents &events, QObject *parent = nullptr);
    ~guideUpdater() override;

    // The GUI thread's connection; worker tasks open a threadConnection.
    QSqlDatabase database() const { return store.database(); }
    // Where the cycle says what it stored.
    storeEvents &storeChanges() const { return events; }

    void setPreferences(const updatePreferences &value) { preferences = value; }
    // Whether a reply is outstanding, a page is being read or a request asked
    // for by a task waits to be sent.
    bool busy();
    // Whether subscriptions of the current cycle are neither stored nor failed.
    bool cycleInProgress() const
    {
        return !unsettled.isEmpty() || awaitingChanges || !queue.exhausted() || !joinedShows.isEmpty();
    }
    // Subscriptions were added (the add dialog closed, an import): while a
    // cycle runs they join it, and its dialog counts them; else a cycle
    // starts as recacheAll(false, prompt) starts one.
    void recacheAdded(bool prompt);
    // The add dialog's search answer held the chosen show whole: the chain of
    // its new subscription records it as given and asks only for its
    // episodes. GUI thread.
    void rememberFound(const QString &showKey, const guidePages::showDetails &show);
    // Update Now for the subscription `subId` alone: its show and episodes
    // are fetched afresh, in the cycle under way when one runs (its dialog
    // counts it), else in a cycle of its own with whatever else is stale.
    // What refused marking it for the fetch is returned; nothing is fetched then.
    storeProblem recacheShow(int subId);

    // A reply that brings no data for this long fails; one larger than this is
    // cut off as it arrives. Tests shorten them.
    static inline int transferTimeoutMs = 30000;
    static inline qint64 maxReplyBytes = 64 * 1024 * 1024;
    // A reply that is not whole this long after it was asked for fails, however
    // steadily it trickles in. The largest real answers (an episode list of
    // thousands, above a megabyte) take seconds; tests shorten it.
    static inline int replyDeadlineMs = 120000;
    // Subscriptions whose chains run at once; the rest wait in the store.
    static inline int maxChains = 8;
    // What a cycle stores is shown within this long, one query for however
    // many shows were stored in it. Tests shorten it.
    static inline int showStoredMs = 1000;

    // Every guide request goes out this way: redirects come back as replies
    // of their own, silence ends it after transferTimeoutMs, a reply past
    // maxReplyBytes is cut off as it arrives, marked "tooLarge", and one not
    // done by replyDeadlineMs is cut off, marked "overdue".
    static QNetworkReply *fetch(QNetworkAccessManager *manager, QNetworkRequest request);
    const guideSource &source() const { return *guide.load(); }
    // "tvmaze" or "site"; anything else is TVmaze.
    void chooseSource(const QString &name);
    QString sourceName() const;
    // Uses the guide source `name` from now on, as the store holds it
    // (Preferences stores the choice with every subscription marked stale):
    // aborts what is under way and starts a cycle.
    void switchSource(const QString &name);

    // The question's text for an oldest update `hours` hours ago.
    static QString stalenessQuestion(qint64 hours);
    // Asked, on the GUI thread, whether to update every subscription when none
    // is stale; true goes on. Without a handler the answer is No.
    using questionHandler = std::function<bool(const QString &question)>;
    void setQuestionHandler(questionHandler handler) { askUpdateAll = std::move(handler); }

    // The program is ending: no request goes out and no cycle starts from now on.
    void beginShutdown();

    // Tasks; each runs on a pool thread with the page's body and its request's context.
    void readSearch(const QString &body, const requestContext &context);
    void readShow(const QString &body, const requestContext &context);
    void readEpisode(const QString &body, const requestContext &context);

    // The source says the subscription's show has not changed since it was
    // stored: only its lastCached moves on, and it is reported as stored, or
    // as not saved when the store refuses even that. On the GUI thread, so
    // another program's lock is waited out only briefly.
    void reportUnchanged(int subId);
    // The manager the cycle's searches go out through, for telling it apart.
    const QNetworkAccessManager *searchRequests() const { return searchManager; }

    localStore &store;
    QMutex &dbLock;
    QList<QNetworkReply *> pendingReplies;
    QMutex replyLock;
    std::atomic<bool> shuttingDown { false };

signals:
    void safeGet(QNetworkAccessManager *manager, QNetworkRequest request);
    void updateStatusSignal(int subId);
    // updateStatusSignal once it has reached the GUI thread; progress dialogs listen here.
    void statusReported(int subId);
    // A subscription's chain ended without storing: `reason` says why, in
    // words for the user; `notSaved` when the store refused what came, in
    // `storeWords`. Emitted on any thread; failureReported on the GUI thread.
    void updateFailedSignal(int subId, int cycle, const QString &reason, bool notSaved, const QString &storeWords);
    void failureReported(int subId, const QString &reason);
    // The guide asked to wait `waitMs` before the subscription's next request
    // (subId 0: the cycle's question which shows changed). GUI thread.
    void waitRequested(int subId, qint64 waitMs);
    // A cycle of the subscriptions stale at `threshold`, or of all of them,
    // begins; its requests go out once this returns. An automatic cycle is
    // one nobody asked for, which the user does not watch.
    void cycleStarted(const QDateTime &threshold, bool all, bool automatic);
    // A new call cut off whatever cycle was under way. Reports still on their
    // way are recorded all the same.
    void cycleCutOff();
    // Subscriptions added while a cycle ran joined it (recacheAdded); the
    // cycle is of those stale at `threshold`.
    void cycleJoined(const QDateTime &threshold, const QVector<subscriptionTable::subscriptionRef> &joined);
    // The store refused a fetched guide; once a cycle. `reason` is SQLite's.
    void saveFailed(const QString &databasePath, const QString &reason);
    // Whoever followed a cycle is done with it: the store may hold new shows
    // and episodes, which the store's events then announce.
    void cycleClosed();

public slots:
    void recacheAll(bool automatic = false, bool prompt = true);
    void safeGetSlot(QNetworkAccessManager *manager, QNetworkRequest request);
    void readSearchProxy(QNetworkReply *reply);
    void readShowProxy(QNetworkReply *reply);
    void readEpisodeProxy(QNetworkReply *reply);
    void readUpdatesProxy(QNetworkReply *reply);
    void abortAll();

private slots:
    void relayStatus(int subId);
    void relayFailure(int subId, int cycle, const QString &reason, bool notSaved, const QString &storeWords);

private:
    QNetworkRequest pageRequest(const QUrl &url, const requestContext &context) const;
    QNetworkRequest searchRequest(int subId, const QString &subName, int cycle) const;
    // The reply's context when it is still expected and holds a page.
    bool takeReply(QNetworkReply *reply, QString &body, requestContext &context);
    // Asks for the next page of a chain from a worker task.
    void requestFromTask(QNetworkAccessManager *manager, const QUrl &url, requestContext context);
    void fail(const requestContext &context, const QString &reason);
    // fail, as the store refused to keep what came, in `detail`'s words.
    void failSaving(const requestContext &context, const QString &detail);
    // Runs `work` on the pool, counted as in flight until it is done.
    void startTask(std::function<void()> work);
    // Records the show and its network, then asks for its episodes.
    void recordShow(const guidePages::showDetails &show, const requestContext &context);
    void storeRows(const requestContext &context, const QVector<storedEpisode> &rows);

    // Selects the subscriptions stale at `threshold` (or all) for the current
    // cycle; a source that keeps show ids is first asked which shows changed.
    // An automatic selection asks for an ended show only when the answer
    // lists it as changed.
    void select(const QDateTime &threshold, bool all, const QDateTime &now, bool automatic);
    // `known`: `changed` holds the answer which shows changed; else every
    // stored show is fetched. Then the chains start.
    void changesRead(QHash<QString, qint64> changed, bool known);
    // Starts chains from the queue while fewer than maxChains run.
    void startChains();
    void startChain(const subscriptionTable::rememberedShow &show);
    // The answer which shows changed lists the show as changed since `cachedAt`.
    bool listedAsChanged(const QString &showKey, qint64 cachedAt) const;
    // A chain of the current cycle ended, stored or failed: its slot is free.
    void chainSettled(int subId);
    // Every request goes out through the pacer, spaced as the source asks.
    void send(QNetworkAccessManager *manager, const QNetworkRequest &request);
    void startFetch(QNetworkAccessManager *manager, const QNetworkRequest &request);
    void retryLater(QNetworkReply *reply, requestContext context);

    const timezoneConverter &converter;
    storeEvents &events;
    QNetworkAccessManager *episodeManager = nullptr;
    QNetworkAccessManager *searchManager = nullptr;
    QNetworkAccessManager *showManager = nullptr;
    QNetworkAccessManager *updatesManager = nullptr;
    std::unique_ptr<guideSource> site;
    std::unique_ptr<guideSource> tvmaze;
    // The source in use. Both live as long as this layer, so a task still
    // reading for an earlier choice reads with one that exists.
    std::atomic<const guideSource *> guide { nullptr };
    requestPacer *pacer = nullptr;
    // What the current cycle has still to start, and whether it waits for the
    // answer which shows changed before it starts any.
    subscriptionQueue queue;
    bool awaitingChanges = false;
    bool changesKnown = false;
    bool automaticSelection = false;
    QHash<QString, qint64> changes;
    bool startingChains = false;
    updatePreferences preferences;
    // Bumped by abortAll: requests asked for by tasks of an earlier cycle are dropped.
    std::atomic<int> currentCycle { 0 };
    // Restarts after unequal list counts, per subscription, in this cycle.
    QHash<int, int> restarts;
    // Subscriptions of the current cycle whose chains run: neither stored nor
    // failed yet. At most maxChains.
    QSet<int> unsettled;
    // The cycle's threshold, and the last subscription it knew of when it
    // began: any later one joins it through recacheAdded, first in line,
    // and is not started a second time when the queue reaches it.
    QDateTime cycleThreshold;
    int knownUpTo = 0;
    QVector<subscriptionTable::rememberedShow> joinedShows;
    // rememberFound's shows by key, until a chain takes them.
    QHash<QString, guidePages::showDetails> foundShows;
    QSet<int> joinedIds;
    // Shows what was stored, showStoredMs after the first store not yet shown.
    QTimer *showTimer = nullptr;
    // The store could not be written in this cycle; the user has been told.
    bool toldNotSaved = false;
    // Tasks running and requests they asked for that are not yet sent.
    std::atomic<int> inFlight { 0 };
    questionHandler askUpdateAll;
};
