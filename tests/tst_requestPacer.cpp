// The pacer: how far apart a source's requests go out, and how long it waits
// after a "429 Too Many Requests".
#include <QNetworkRequest>
#include <QtTest>

#include "guide/requestPacer.h"

using namespace Qt::StringLiterals;

class tst_requestPacer : public QObject
{
    Q_OBJECT

private slots:
    void retryWait_data();
    void retryWait();
    void spacingAsTheSourceSaysNow();
    void clearDropsWhatWaits();
    void retryOnlyWhenStillWanted();
};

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
    QTest::newRow("a wait beyond reason is cut to five minutes") << QByteArray("999999") << 1 << qint64(300000);
    QTest::newRow("negative: as if not named") << QByteArray("-5") << 2 << qint64(4000);
    QTest::newRow("not a number: as if not named") << QByteArray("soon") << 1 << qint64(2000);
}

void tst_requestPacer::retryWait()
{
    QFETCH(QByteArray, retryAfter);
    QFETCH(int, tries);
    QTEST(requestPacer::retryWait(retryAfter, tries), "waitMs");
}

void tst_requestPacer::spacingAsTheSourceSaysNow()
{
    QStringList sent;
    int spacingMs = 0;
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
    pacer.send(nullptr, QNetworkRequest(QUrl(u"http://127.0.0.1/c"_s)));
    pacer.send(nullptr, QNetworkRequest(QUrl(u"http://127.0.0.1/d"_s)));
    QCOMPARE(sent.size(), 3);
    QVERIFY(pacer.busy());

    // What waits is sent in its order once its turn comes.
    pacer.clear();
    spacingMs = 20;
    pacer.send(nullptr, QNetworkRequest(QUrl(u"http://127.0.0.1/e"_s)));
    pacer.send(nullptr, QNetworkRequest(QUrl(u"http://127.0.0.1/f"_s)));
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
    QCOMPARE(sent, QStringList { u"/a"_s });
    pacer.clear();
    QVERIFY(!pacer.busy());
    QTest::qWait(100);
    QCOMPARE(sent, QStringList { u"/a"_s });
}

void tst_requestPacer::retryOnlyWhenStillWanted()
{
    QStringList sent;
    requestPacer pacer([&](QNetworkAccessManager *, const QNetworkRequest &request) { sent << request.url().path(); },
        [] { return 0; }, nullptr);
    bool wanted = true;
    pacer.sendLater(nullptr, QNetworkRequest(QUrl(u"http://127.0.0.1/kept"_s)), 10, [&] { return wanted; });
    QVERIFY(pacer.busy());
    QTRY_COMPARE(sent, QStringList { u"/kept"_s });
    QVERIFY(!pacer.busy());

    // Cut off while it waited (Cancel, a newer cycle, the end of the program).
    pacer.sendLater(nullptr, QNetworkRequest(QUrl(u"http://127.0.0.1/dropped"_s)), 10, [&] { return wanted; });
    wanted = false;
    QTRY_VERIFY(!pacer.busy());
    QCOMPARE(sent, QStringList { u"/kept"_s });
}

QTEST_GUILESS_MAIN(tst_requestPacer)
#include "tst_requestPacer.moc"
