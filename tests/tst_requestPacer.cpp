// SPDX-License-Identifier: GPL-3.0-or-later
// The pacer: how far apart a source's requests go out, and how long it waits
// after a "429 Too Many Requests".
#include <QNetworkRequest>
#include <QtTest>

#include "guide/requestPacer.h"
#include "guide/tvmazeSource.h"

using namespace Qt::StringLiterals;

class tst_requestPacer : public QObject
{
    Q_OBJECT

private slots:
    void retryWait_data();
    void retryWait();
    void waitText_data();
    void waitText();
    void spacingAsTheSourceSaysNow();
    void clearDropsWhatWaits();
    void retryOnlyWhenStillWanted();
    void longRunKeepsAMarginUnderTheLimit();
};

// A usable header decides the wait, whatever the number of tries. Without one the wait starts at
// 2000 ms and doubles with each further 429: 2000, 4000, 8000.
void tst_requestPacer::retryWait_data()
{
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<int>("tries");
    QTest::addColumn<qint64>("waitMs");
    QTest::newRow("no header, first 429") << QByteArray() << 1 << qint64(2000);
    QTest::newRow("no header, third 429: doubled twice") << QByteArray() << 3 << qint64(8000);
    QTest::newRow("seconds named") << QByteArray("7") << 1 << qint64(7000);
    QTest::newRow("seconds with blanks") << QByteArray(" 12 ") << 4 << qint64(12000);
    QTest::newRow("no wait at all") << QByteArray("0") << 2 << qint64(0);
    // Kept as named: whoever waits decides how long is too long.
    QTest::newRow("a wait of years") << QByteArray("999999999") << 1 << qint64(999999999) * 1000;
    // The number would overflow, so the wait is held at 100 years of 366 days.
    QTest::newRow("more digits than a number holds: a century")
        << QByteArray("99999999999999999999999") << 1 << qint64(100) * 366 * 24 * 3600 * 1000;
    QTest::newRow("negative: as if not named") << QByteArray("-5") << 2 << qint64(4000);
    QTest::newRow("not a number: as if not named") << QByteArray("soon") << 1 << qint64(2000);
    // The clock reads Friday, 1 March 2024, 12:00:00 UTC.
    QTest::newRow("IMF-fixdate") << QByteArray("Fri, 01 Mar 2024 12:01:30 GMT") << 1 << qint64(90000);
    // 29 February 2024 is already past at the test's clock, so the year ahead has 365 days.
    QTest::newRow("IMF-fixdate a year on")
        << QByteArray("Sat, 01 Mar 2025 12:00:00 GMT") << 1 << qint64(365) * 24 * 3600 * 1000;
    QTest::newRow("RFC 850 date") << QByteArray("Friday, 01-Mar-24 12:00:10 GMT") << 1 << qint64(10000);
    QTest::newRow("asctime date") << QByteArray("Fri Mar  1 12:00:05 2024") << 1 << qint64(5000);
    // A date in the past still counts as named. The result is 0 and not the 8000 ms that a third
    // try would get without a header.
    QTest::newRow("a date gone by: no wait") << QByteArray("Thu, 29 Feb 2024 12:00:00 GMT") << 3 << qint64(0);
    QTest::newRow("no such day: as if not named") << QByteArray("Fri, 31 Feb 2024 12:00:00 GMT") << 1 << qint64(2000);
    QTest::newRow("a zone other than GMT: as if not named")
        << QByteArray("Fri, 01 Mar 2024 12:01:30 CET") << 1 << qint64(2000);
}

void tst_requestPacer::retryWait()
{
    QFETCH(QByteArray, retryAfter);
    QFETCH(int, tries);
    // The current time is passed in, which keeps the date cases independent of the real clock.
    const QDateTime now(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    QTEST(requestPacer::retryWait(retryAfter, tries, now), "waitMs");
}

// The text uses the largest fitting unit. 300 ms is raised to "1 second", in the singular, and
// 999999999 s / 86400 s gives 11574 whole days.
void tst_requestPacer::waitText_data()
{
    QTest::addColumn<qint64>("waitMs");
    QTest::addColumn<QString>("text");
    QTest::newRow("a moment") << qint64(300) << u"1 second"_s;
    QTest::newRow("seconds") << qint64(45000) << u"45 seconds"_s;
    QTest::newRow("minutes") << qint64(300000) << u"5 minutes"_s;
    QTest::newRow("hours") << qint64(5) * 3600 * 1000 << u"5 hours"_s;
    QTest::newRow("Retry-After: 999999999") << qint64(999999999) * 1000 << u"11574 days"_s;
}

void tst_requestPacer::waitText()
{
    QFETCH(qint64, waitMs);
    QTEST(requestPacer::waitText(waitMs), "text");
}

void tst_requestPacer::spacingAsTheSourceSaysNow()
{
    QStringList sent;
    int spacingMs = 0;
    // Both lambdas capture by reference: the pacer asks for the spacing afresh, so a later change
    // of spacingMs takes effect without a new pacer.
    requestPacer pacer([&](QNetworkAccessManager *, const QNetworkRequest &request) { sent << request.url().path(); },
        [&] { return spacingMs; }, nullptr);
    // Unpaced: each goes at once, and a 429 is not waited out.
    QVERIFY(!pacer.paced());
    pacer.send(nullptr, QNetworkRequest(QUrl(u"http://127.0.0.1/a"_s)));
    pacer.send(nullptr, QNetworkRequest(QUrl(u"http://127.0.0.1/b"_s)));
    QCOMPARE(sent, (QStringList { u"/a"_s, u"/b"_s }));
    QVERIFY(!pacer.busy());

    // The source asks for spacing later on: the pacer follows at once.
    spacingMs = 60000;
    QVERIFY(pacer.paced());
    // The first paced request goes out at once and /d has to wait a minute, so three paths are
    // noted and the pacer stays busy.
    pacer.send(nullptr, QNetworkRequest(QUrl(u"http://127.0.0.1/c"_s)));
    pacer.send(nullptr, QNetworkRequest(QUrl(u"http://127.0.0.1/d"_s)));
    QCOMPARE(sent.size(), 3);
    QVERIFY(pacer.busy());

    // What waits is sent in its order once its turn comes.
    pacer.clear();
    spacingMs = 20;
    pacer.send(nullptr, QNetworkRequest(QUrl(u"http://127.0.0.1/e"_s)));
    pacer.send(nullptr, QNetworkRequest(QUrl(u"http://127.0.0.1/f"_s)));
    // /d is missing because clear() dropped it. The macro runs the event loop until the lists
    // match, which lets the timer for the waiting request fire.
    QTRY_COMPARE(sent, (QStringList { u"/a"_s, u"/b"_s, u"/c"_s, u"/e"_s, u"/f"_s }));
    QVERIFY(!pacer.busy());
}

void tst_requestPacer::clearDropsWhatWaits()
{
    QStringList sent;
    requestPacer pacer([&](QNetworkAccessManager *, const QNetworkRequest &request) { sent << request.url().path(); },
        [] { return 20; }, nullptr);
    for (const QString &path : { u"/a"_s, u"/b"_s, u"/c"_s })
        pacer.send(nullptr, QNetworkRequest(QUrl(u"http://127.0.0.1"_s + path)));
    // The first request needs no wait. The other two are queued behind the spacing of 20 ms.
    QCOMPARE(sent, QStringList { u"/a"_s });
    pacer.clear();
    QVERIFY(!pacer.busy());
    // Long enough for two turns of 20 ms, so /b and /c would show up here if clear() had left them
    // or their timer alive.
    QTest::qWait(100);
    QCOMPARE(sent, QStringList { u"/a"_s });
}

void tst_requestPacer::retryOnlyWhenStillWanted()
{
    QStringList sent;
    requestPacer pacer([&](QNetworkAccessManager *, const QNetworkRequest &request) { sent << request.url().path(); },
        [] { return 0; }, nullptr);
    bool wanted = true;
    // Even with a spacing of 0 the request is held for its own 10 ms, and it counts as busy
    // meanwhile.
    pacer.sendLater(nullptr, QNetworkRequest(QUrl(u"http://127.0.0.1/kept"_s)), 10, [&] { return wanted; });
    QVERIFY(pacer.busy());
    QTRY_COMPARE(sent, QStringList { u"/kept"_s });
    QVERIFY(!pacer.busy());

    // Cut off while it waited (Cancel, a newer cycle, the end of the program).
    pacer.sendLater(nullptr, QNetworkRequest(QUrl(u"http://127.0.0.1/dropped"_s)), 10, [&] { return wanted; });
    // The condition is asked when the wait is over, not when the request is handed in. It turns
    // false in between, so the request is dropped, yet the pacer still has to become idle.
    wanted = false;
    QTRY_VERIFY(!pacer.busy());
    QCOMPARE(sent, QStringList { u"/kept"_s });
}

// Needs an event loop for the timers but no window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_requestPacer)
#include "tst_requestPacer.moc"

// A long import, on the pacer's own clock: TVmaze takes 20 calls in any 10
// seconds, and the pacer keeps below that all the way, though not far below.
void tst_requestPacer::longRunKeepsAMarginUnderTheLimit()
{
    qint64 clockMs = 0;
    QVector<qint64> sentAt;
    requestPacer pacer([&](QNetworkAccessManager *, const QNetworkRequest &) { sentAt << clockMs; },
        [] { return tvmazeSource().requestSpacingMs(); }, nullptr, [&] { return clockMs; });
    const int count = 400;
    for (int n = 0; n < count; ++n)
        pacer.send(nullptr, QNetworkRequest(QUrl(u"http://127.0.0.1/shows/%1"_s.arg(n))));
    // As the pacer's timer would, on time to the millisecond.
    for (; pacer.busy() && clockMs < 10 * 60 * 1000; ++clockMs)
        pacer.sendWaiting();
    QCOMPARE(sentAt.size(), count);
    qsizetype most = 0;
    for (qsizetype first = 0, last = 0; last < sentAt.size(); ++last) {
        while (sentAt.at(last) - sentAt.at(first) >= 10000)
            ++first;
        most = std::max(most, last - first + 1);
    }
    QCOMPARE(most, qsizetype(18));
    // Every 10 seconds of the run full: no slower than the margin asks.
    QVERIFY2(sentAt.last() <= qint64(count) * 10000 / 18, qPrintable(QString::number(sentAt.last())));
}
