// SPDX-License-Identifier: GPL-3.0-or-later
#include "requestPacer.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <memory>

// Spaces requests out in the order they came and works out how long to wait when a server asks for
// patience. send() queues a request and sendWaiting() starts what is due, leaving the rest to a
// single-shot timer that calls it again. sendLater() holds a request back for a given time and
// then passes it through send(), so a retry is spaced like any other. The clock can be handed in;
// without one, a steady timer started here is used, which changes of the system time do not
// disturb.
requestPacer::requestPacer(sender start, std::function<int()> spacing, QObject *parent, clock now)
    : QObject(parent)
    , start(std::move(start))
    , spacing(std::move(spacing))
    , now(std::move(now))
{
    if (!this->now) {
        auto steady = std::make_shared<QElapsedTimer>();
        steady->start();
        this->now = [steady] { return steady->elapsed(); };
    }
    paceTimer = new QTimer(this);
    paceTimer->setSingleShot(true);
    connect(paceTimer, &QTimer::timeout, this, &requestPacer::sendWaiting);
}

void requestPacer::send(QNetworkAccessManager *manager, const QNetworkRequest &request)
{
    // Without pacing the request skips the queue and leaves lastSent as it was.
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
        const qint64 at = now();
        // With a spacing of 500 ms, a last request at 1000 and the time now 1200, the timer is set
        // for 300 ms. A timer already running is left alone, so new arrivals do not push the wait
        // back.
        if (sentAny && at - lastSent < spacingMs) {
            if (!paceTimer->isActive())
                paceTimer->start(int(spacingMs - (at - lastSent)));
            return;
        }
        const waitingRequest next = waiting.takeFirst();
        // The queue and the time are brought up to date before start() runs, so a send() made from
        // within it finds them right.
        lastSent = at;
        sentAny = true;
        start(next.manager, next.request);
    }
}

void requestPacer::clear()
{
    // lastSent is kept, so the next request is still spaced from the last one sent. Waits begun by
    // sendLater() go on; their stillWanted decides when they end.
    waiting.clear();
    paceTimer->stop();
}

namespace {

// Far beyond any wait anyone would sit out, and well inside qint64 as milliseconds.
constexpr qint64 longestSeconds = qint64(100) * 366 * 24 * 3600;

int monthNumber(QStringView name)
{
    static const QStringList names { QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
        QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"),
        QStringLiteral("Aug"), QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"),
        QStringLiteral("Dec") };
    // An unknown name gives 0, which makes the QDate invalid and so the whole text.
    return int(names.indexOf(name)) + 1;
}

// An HTTP-date: IMF-fixdate "Sun, 06 Nov 1994 08:49:37 GMT", or the obsolete
// "Sunday, 06-Nov-94 08:49:37 GMT" and "Sun Nov  6 08:49:37 1994". Invalid otherwise.
QDateTime httpDate(const QString &text, const QDateTime &now)
{
    static const QRegularExpression fixdate(
        QStringLiteral(R"(^[A-Z][a-z]{2}, (\d{2}) ([A-Z][a-z]{2}) (\d{4}) (\d{2}):(\d{2}):(\d{2}) GMT$)"));
    static const QRegularExpression rfc850(
        QStringLiteral(R"(^[A-Z][a-z]{5,8}, (\d{2})-([A-Z][a-z]{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2}) GMT$)"));
    static const QRegularExpression asctime(
        QStringLiteral(R"(^[A-Z][a-z]{2} ([A-Z][a-z]{2}) ([ \d]\d) (\d{2}):(\d{2}):(\d{2}) (\d{4})$)"));
    int day = 0;
    int month = 0;
    int year = 0;
    QRegularExpressionMatch m;
    int clock = 0; // the capture that holds the hour
    if ((m = fixdate.match(text)).hasMatch()) {
        day = m.captured(1).toInt();
        month = monthNumber(m.capturedView(2));
        year = m.captured(3).toInt();
        clock = 4;
    } else if ((m = rfc850.match(text)).hasMatch()) {
        day = m.captured(1).toInt();
        month = monthNumber(m.capturedView(2));
        // A two-digit year more than 50 years ahead is the latest past year ending so.
        year = now.date().year() / 100 * 100 + m.captured(3).toInt();
        // In 2026, "94" first becomes 2094, which is past 2076, and so 1994; "30" stays 2030.
        if (year > now.date().year() + 50)
            year -= 100;
        clock = 4;
    } else if ((m = asctime.match(text)).hasMatch()) {
        month = monthNumber(m.capturedView(1));
        day = m.captured(2).trimmed().toInt();
        year = m.captured(6).toInt();
        clock = 3;
    } else {
        return QDateTime();
    }
    const QDate date(year, month, day);
    const QTime time(m.captured(clock).toInt(), m.captured(clock + 1).toInt(), m.captured(clock + 2).toInt());
    // The patterns check only the shape, so 31 February or hour 25 is turned down here.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

// Gives -1 when the value names no usable wait, which differs from 0, a wait that is already over.
qint64 requestPacer::retryAfterMs(const QByteArray &value, const QDateTime &now)
{
    const QString text = QString::fromLatin1(value.trimmed());
    if (text.isEmpty())
        return -1;
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        // Too many digits for any number is simply a very long wait.
        bool fits = false;
        const qint64 seconds = text.toLongLong(&fits);
        // Limited before the multiplication, so the milliseconds cannot overflow.
        return (fits ? qMin(seconds, longestSeconds) : longestSeconds) * 1000;
    }
    const QDateTime when = httpDate(text, now);
    if (!when.isValid())
        return -1;
    // A date already past gives 0, not a negative wait.
    return qBound(qint64(0), now.secsTo(when), longestSeconds) * 1000;
}

qint64 requestPacer::retryWait(const QByteArray &retryAfter, int tries, const QDateTime &now)
{
    const qint64 named = retryAfterMs(retryAfter, now);
    // Without a usable header the wait doubles with each try: retryWaitMs at the first, four times
    // that at the third. tries must be at least 1, as the shift would otherwise be negative.
    return named >= 0 ? named : qint64(retryWaitMs) << (tries - 1);
}

QString requestPacer::waitText(qint64 ms)
{
    // Rounded up, so 1 ms reads as 1 second. The larger units are cut down: 7199 seconds read as
    // 119 minutes.
    const qint64 seconds = (ms + 999) / 1000;
    if (seconds < 120)
        return seconds == 1 ? tr("1 second") : tr("%n seconds", nullptr, int(seconds));
    // Two or more of each below: English needs no singular.
    if (seconds < 120 * 60)
        return tr("%n minutes", nullptr, int(seconds / 60));
    if (seconds < 48 * 3600)
        return tr("%n hours", nullptr, int(seconds / 3600));
    return tr("%n days", nullptr, int(seconds / (24 * 3600)));
}

void requestPacer::sendLater(
    QNetworkAccessManager *manager, const QNetworkRequest &request, qint64 waitMs, std::function<bool()> stillWanted)
{
    ++retryWaits;
    // With this object as context, the timer does nothing once the pacer is gone. stillWanted is
    // asked when the wait ends, not when it begins, so a request given up meanwhile is dropped.
    QTimer::singleShot(waitMs, this, [this, manager, request, stillWanted = std::move(stillWanted)] {
        --retryWaits;
        if (stillWanted())
            send(manager, request);
    });
}
