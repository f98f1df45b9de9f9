// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QList>
#include <QNetworkRequest>
#include <QObject>

#include <functional>

class QNetworkAccessManager;
class QTimer;

// Sends a guide source's requests no closer together than the source asks,
// and asks again after a "429 Too Many Requests". It only decides when; the
// sending itself is the owner's.
class requestPacer : public QObject
{
    Q_OBJECT

public:
    using sender = std::function<void(QNetworkAccessManager *, const QNetworkRequest &)>;
    // Milliseconds on a clock that only moves forward.
    using clock = std::function<qint64()>;
    // `spacing` gives the least time between two requests in milliseconds, as
    // the source in use asks at the moment; 0 sends each one at once and
    // leaves a 429 as the failure it is. `now` is the computer's steady
    // clock unless a test gives its own.
    requestPacer(sender start, std::function<int()> spacing, QObject *parent, clock now = {});

    bool paced() const { return spacing() > 0; }

    void send(QNetworkAccessManager *manager, const QNetworkRequest &request);
    // Drops every request not yet sent. Retries already waiting ask their
    // `stillWanted` when their time comes.
    void clear();
    // Requests waiting for their turn or waiting out a 429.
    bool busy() const { return !waiting.isEmpty() || retryWaits > 0; }

    // A source that answers 429 is asked again after Retry-After, or after
    // retryWaitMs, doubled each time, for at most maxTries requests in all,
    // and after at most maxWaitMs of waiting per show (its owner's to count;
    // tests shorten it).
    static inline int retryWaitMs = 2000;
    static constexpr int maxTries = 5;
    static inline qint64 maxWaitMs = 5 * 60 * 1000;
    // How long to wait before the next try after the `tries`th 429 (1 for the
    // first), given the answer's Retry-After header at `now`: a wait the
    // server names is kept, however long.
    static qint64 retryWait(const QByteArray &retryAfter, int tries, const QDateTime &now);
    // The wait a Retry-After value names, in delay-seconds or as an HTTP-date
    // (RFC 9110, with its two obsolete forms), counted from `now`; a date
    // gone by is no wait. -1 when the value is neither.
    static qint64 retryAfterMs(const QByteArray &value, const QDateTime &now);
    // A wait in words for the user: "45 seconds", "5 minutes", "11574 days".
    static QString waitText(qint64 ms);
    // Sends `request` again after `waitMs`, if `stillWanted` says so by then.
    void sendLater(QNetworkAccessManager *manager, const QNetworkRequest &request, qint64 waitMs,
        std::function<bool()> stillWanted);

    // Sends what waits as far as the spacing lets it by now; the pacer's
    // timer calls it when the next one's turn comes.
    void sendWaiting();

private:
    struct waitingRequest
    {
        QNetworkAccessManager *manager;
        QNetworkRequest request;
    };
    sender start;
    std::function<int()> spacing;
    QList<waitingRequest> waiting;
    QTimer *paceTimer = nullptr;
    clock now;
    qint64 lastSent = 0;
    bool sentAny = false;
    int retryWaits = 0;
};
