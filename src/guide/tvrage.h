#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMessageBox>
#include <QMutex>
#include <QNetworkRequest>
#include <QPointer>
#include <QSqlDatabase>
#include <QVariantMap>
#include <QWidget>
#include <atomic>
#include <functional>

#include "guide/guidePages.h"
#include "store/localStore.h"
#include "tz/timezoneConverter.h"

class QNetworkAccessManager;
class QNetworkReply;
class kestro;
class subUpdater;

// The data and fetch layer: owns the store (its connection and dbLock) and the
// time-zone engine, and runs the guide update cycle.
//
// Requests and replies live on the GUI thread; each page is read and stored by
// a task on the global thread pool, which reaches back only through the two
// queued signals safeGet and updateStatusSignal.
class tvrage : public QWidget
{
    Q_OBJECT

public:
    explicit tvrage(kestro *mainWindow);
    ~tvrage() override;

    // The GUI thread's connection; worker tasks open a threadConnection.
    QSqlDatabase database() const { return store.database(); }
    // What went wrong opening the store, empty when nothing did.
    QString storeProblem() const { return openProblem; }

    // The Yes/No question of a manual update with nothing stale. Tests replace it.
    using questionAsker = std::function<QMessageBox::StandardButton(QWidget *, const QString &, const QString &)>;
    static questionAsker askQuestion;
    // The question's text for an oldest update `hours` hours ago.
    static QString stalenessQuestion(qint64 hours);

    // The program is ending: no request goes out and no cycle starts from now on.
    void beginShutdown();

    // Tasks; each runs on a pool thread. `cycle` is the update cycle the page belongs to.
    void readSearch(const QString &html, int subId, const QString &subName, int cycle);
    void readShow(const QString &html, int subId, const QString &showId, const QString &subName, int cycle);
    void readEpisode(const QVariantMap &context);

    // Stores a show's episodes in place of the old ones, in one transaction. The
    // caller holds dbLock.
    static void storeEpisodes(QSqlDatabase db, int showId, const QVector<guidePages::storedEpisode> &rows);

    // Writes the subscription's lastCached: now, in UTC.
    void recordCached(int subId);

    QNetworkAccessManager *episodeManager = nullptr;
    QNetworkAccessManager *searchManager = nullptr;
    QNetworkAccessManager *showManager = nullptr;
    kestro *mainWindow;
    timezoneConverter converter;
    localStore store;
    QMutex &dbLock;
    QList<QNetworkReply *> pendingReplies;
    QMutex replyLock;
    std::atomic<bool> shuttingDown { false };

signals:
    void safeGet(QNetworkAccessManager *manager, QNetworkRequest request);
    void updateStatusSignal(int subId);
    // updateStatusSignal once it has reached the GUI thread; progress dialogs listen here.
    void statusReported(int subId);

public slots:
    void recacheAll(bool automatic = false, bool prompt = true);
    void safeGetSlot(QNetworkAccessManager *manager, QNetworkRequest request);
    void readSearchProxy(QNetworkReply *reply);
    void readShowProxy(QNetworkReply *reply);
    void readEpisodeProxy(QNetworkReply *reply);
    void abortAll();

private slots:
    void relayStatus(int subId);

private:
    QNetworkRequest pageRequest(const QUrl &url, QVariantMap context) const;
    QNetworkRequest searchRequest(int subId, const QString &subName, int cycle, bool restart) const;
    // The reply's context when it is still expected and holds a page; else empty.
    QVariantMap takeReply(QNetworkReply *reply, QString &html);

    QString openProblem;
    // Bumped by abortAll: requests asked for by tasks of an earlier cycle are dropped.
    std::atomic<int> currentCycle { 0 };
    // Restarts after unequal list counts, per subscription, in this cycle.
    QHash<int, int> restarts;
    // The hidden dialog of the latest automatic cycle, if it still lives.
    QPointer<subUpdater> automaticDialog;
};
