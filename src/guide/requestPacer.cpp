#include "requestPacer.h"

#include <QTimer>

requestPacer::requestPacer(sender start, std::function<int()> spacing, QObject *parent)
    : QObject(parent)
    , start(std::move(start))
    , spacing(std::move(spacing))
{
    paceTimer = new QTimer(this);
    paceTimer->setSingleShot(true);
    connect(paceTimer, &QTimer::timeout, this, &requestPacer::sendWaiting);
}

void requestPacer::send(QNetworkAccessManager *manager, const QNetworkRequest &request)
{
    if (!paced()) {
        start(manager, request);
        return;
    }
    waiting.append({ manager, request });
    sendWaiting();
}

void requestPacer::sendWaiting()
{
    const int spacingMs = spacing();
    while (!waiting.isEmpty()) {
        if (lastSent.isValid() && lastSent.elapsed() < spacingMs) {
            if (!paceTimer->isActive())
                paceTimer->start(int(spacingMs - lastSent.elapsed()));
            return;
        }
        const waitingRequest next = waiting.takeFirst();
        lastSent.start();
        start(next.manager, next.request);
    }
}

void requestPacer::clear()
{
    waiting.clear();
    paceTimer->stop();
}

qint64 requestPacer::retryWait(const QByteArray &retryAfter, int tries)
{
    bool given = false;
    const int after = retryAfter.trimmed().toInt(&given);
    return given && after >= 0 ? qint64(qMin(after, 300)) * 1000 : qint64(retryWaitMs) << (tries - 1);
}

void requestPacer::sendLater(
    QNetworkAccessManager *manager, const QNetworkRequest &request, qint64 waitMs, std::function<bool()> stillWanted)
{
    ++retryWaits;
    QTimer::singleShot(waitMs, this, [this, manager, request, stillWanted = std::move(stillWanted)] {
        --retryWaits;
        if (stillWanted())
            send(manager, request);
    });
}
