// SPDX-License-Identifier: GPL-3.0-or-later
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

#include "guide/posterStore.h"
#include "guideServer.h"
#include "testSupport.h"

// Checks how posters are fetched, refused, kept on disk and asked for again, against a small
// server on the local machine. Most tests set up a temporary home, a server and then a store, and
// go through settled(), which asks for an address and waits for the store's signal. The store
// answers from memory, from its folder or from the server, and the server's request counts show
// which one it was. The image host has to be set before a store is asked for anything. The
// metatype declarations let answers and failure values travel through the test table.
Q_DECLARE_METATYPE(posterStore::failure)
Q_DECLARE_METATYPE(guideServer::answer)

namespace {

// The single colour compresses well, so even a picture with many pixels makes a small file. The
// size in pixels and the size in bytes can thus be tested apart.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

guideServer::answer body(const QByteArray &bytes)
{
    // Only the body is set; the status and the other fields keep the defaults of an ordinary
    // answer.
    guideServer::answer a;
    a.body = bytes;
    return a;
}

// The image host is the loopback server, as KESTRO_IMAGE_URL makes it.
void serveImages(const guideServer &server)
{
    // The variable belongs to the whole process, so each test sets it again for its own server.
    qputenv("KESTRO_IMAGE_URL", server.base().toUtf8());
}

// Asks for `address` and waits until the store has settled it.
QImage settled(posterStore &store, const QString &address)
{
    // The spy is in place before the request, so a signal cannot slip by between the two.
    QSignalSpy ready(&store, &posterStore::posterReady);
    QImage image = store.poster(address);
    // A null image has two meanings: still on its way, or failed for good. Only the first is worth
    // waiting for, and waiting() tells them apart.
    if (image.isNull() && store.waiting(address)) {
        if (!ready.wait(10000))
            return QImage();
        // The first call returned before the image was there, so the store is asked once more. The
        // image is still null if the fetch failed.
        image = store.poster(address);
    }
    return image;
}

// One poster on the image host, at /p.png.
QString servePoster(guideServer &server)
{
    // The host is set before the address is handed out, so a caller can create its store right
    // after this.
    serveImages(server);
    server.set(QStringLiteral("/p.png"), body(png(210, 295)));
    return server.base() + QStringLiteral("p.png");
}

} // namespace

// There is no shared set-up: each test makes its own temporaryHome first, so it starts with no
// posters kept and the home is destroyed after the server and the store.
class tst_posterStore : public QObject
{
    Q_OBJECT

private slots:
    void fetchRules_data();
    void fetchRules();
    void keptInAPrivateFolder();
    void offlineTheFolderServes();
    void unchangedAddressIsNotFetchedAgain();
    void changedAddressIsFetched();
    void twoRequestsAtOnce();
    void unreachableIsAskedAgainLater();
};

// The last column counts the requests that reach the server. 0 means the address was refused
// before anything was sent, and 2 means a redirect was followed.
void tst_posterStore::fetchRules_data()
{
    QTest::addColumn<QString>("target"); // what the address asks the server for
    QTest::addColumn<QString>("prefix"); // the address before it: "" for the image host
    QTest::addColumn<guideServer::answer>("answer");
    QTest::addColumn<QString>("redirectTarget"); // served as a poster, where a redirect leads
    QTest::addColumn<bool>("shown");
    QTest::addColumn<posterStore::failure>("why");
    QTest::addColumn<int>("requests");

    using f = posterStore::failure;
    const guideServer::answer poster = body(png(210, 295));
    guideServer::answer endless;
    endless.streamBytes = -1;
    guideServer::answer missing;
    missing.status = 404;
    guideServer::answer offHost;
    offHost.status = 302;
    // PORT is a marker that fetchRules() replaces, because the server's port is known only once it
    // runs.
    offHost.location = "http://localhost:PORT/elsewhere.png";
    guideServer::answer onHost;
    onHost.status = 302;
    onHost.location = "/moved.png";

    QTest::newRow("a poster on the image host") << "/p.png"
                                                << "" << poster << "" << true << f::none << 1;
    // localhost leads to the same machine and the same port, but the host is compared by name, so
    // it counts as another one.
    QTest::newRow("another host") << "/p.png"
                                  << "http://localhost:PORT" << poster << "" << false << f::refused << 0;
    QTest::newRow("another scheme") << "/p.png"
                                    << "https://127.0.0.1:PORT" << poster << "" << false << f::refused << 0;
    QTest::newRow("another port") << "/p.png"
                                  << "http://127.0.0.1:9" << poster << "" << false << f::refused << 0;
    QTest::newRow("a body without end") << "/p.png"
                                        << "" << endless << "" << false << f::tooLarge << 1;
    // One byte over the limit, to test the exact edge. The content does not matter, since the size
    // is judged before the image.
    QTest::newRow("a body just too large")
        << "/p.png"
        << "" << body(QByteArray(posterStore::maxBytes + 1, 'x')) << "" << false << f::tooLarge << 1;
    // 2001 x 2000 is 4,002,000 pixels in a file that is small in bytes, so it must be the pixel
    // rule that stops it.
    QTest::newRow("too many pixels") << "/p.png"
                                     << "" << body(png(2001, 2000)) << "" << false << f::tooManyPixels << 1;
    QTest::newRow("a broken image") << "/p.png"
                                    << "" << body("<html>not a poster</html>") << "" << false << f::broken << 1;
    // The first 60 bytes still hold the PNG signature and the header with the picture's size, 33
    // bytes together. The file looks like a poster until its pixels are read.
    QTest::newRow("a cut image") << "/p.png"
                                 << "" << body(png(210, 295).left(60)) << "" << false << f::broken << 1;
    QTest::newRow("a missing image") << "/p.png"
                                     << "" << missing << "" << false << f::unreachable << 1;
    // A good poster waits at the target, so only the refusal can explain why none is shown. The
    // one request is the redirect itself.
    QTest::newRow("a redirect off the host") << "/p.png"
                                             << "" << offHost << "/elsewhere.png" << false << f::refused << 1;
    QTest::newRow("a redirect on the host") << "/p.png"
                                            << "" << onHost << "/moved.png" << true << f::none << 2;
}

void tst_posterStore::fetchRules()
{
    QFETCH(QString, target);
    QFETCH(QString, prefix);
    QFETCH(guideServer::answer, answer);
    QFETCH(QString, redirectTarget);
    QFETCH(bool, shown);
    QFETCH(posterStore::failure, why);
    QFETCH(int, requests);

    temporaryHome home;
    guideServer server;
    serveImages(server);
    const QString port = QString::number(QUrl(server.base()).port());
    answer.location.replace("PORT", port.toLatin1());
    server.set(target, answer);
    if (!redirectTarget.isEmpty())
        server.set(redirectTarget, body(png(210, 295)));
    // The server's base ends in a slash and the target begins with one, so one of them is cut off.
    // The prefixes in the table have no slash at the end.
    const QString address
        = (prefix.isEmpty() ? server.base().chopped(1) : QString(prefix).replace(QStringLiteral("PORT"), port))
        + target;

    posterStore store;
    const QImage image = settled(store, address);
    QCOMPARE(!image.isNull(), shown);
    QCOMPARE(store.failed(address), why);
    QCOMPARE(server.requests.size(), requests);
    if (shown) {
        // Held at the size it is shown, its shape kept.
        QCOMPARE(image.height(), posterStore::shownSize().height());
        // At a height of 112, a poster of 210 x 295 becomes 210 * 112 / 295 = 79.7 wide. The lower
        // bound of 78 leaves room for rounding but catches a squeezed picture.
        QVERIFY(image.width() <= posterStore::shownSize().width() && image.width() >= 78);
    }
    // Only a poster is kept.
    QCOMPARE(QFileInfo::exists(posterStore::cacheFile(posterStore::defaultFolder(), address)), shown);
    // What failed is not asked for again in this run.
    QCOMPARE(store.poster(address).isNull(), !shown);
    // A request would go out only after the call returns, so the event loop gets a moment to send
    // one before the count is compared again.
    QTest::qWait(50);
    QCOMPARE(server.requests.size(), requests);
}

void tst_posterStore::keptInAPrivateFolder()
{
    temporaryHome home;
    guideServer server;
    const QString address = servePoster(server);
    posterStore store;
    QVERIFY(!settled(store, address).isNull());
    const QFileInfo folder(posterStore::defaultFolder());
    // Nothing for group and others.
    QCOMPARE(folder.permissions() & 0x0077, 0);
    // The owner needs all three rights: without the execute right on a folder, the files in it
    // cannot be opened.
    QVERIFY(folder.isReadable() && folder.isWritable() && folder.isExecutable());
    const QFileInfo file(posterStore::cacheFile(posterStore::defaultFolder(), address));
    // In Qt's permission flags 0x0070 covers read, write and execute for the group and 0x0007 the
    // same for others. The file is checked as well as the folder around it.
    QCOMPARE(file.permissions() & 0x0077, 0);
}

void tst_posterStore::offlineTheFolderServes()
{
    temporaryHome home;
    QString address;
    {
        // The inner block ends both the server and the first store, so the poster is left only in
        // the folder.
        guideServer server;
        address = servePoster(server);
        posterStore first;
        QVERIFY(!settled(first, address).isNull());
    }
    // The server is gone: nothing answers on its port any more.
    posterStore later;
    QSignalSpy ready(&later, &posterStore::posterReady);
    QVERIFY(later.poster(address).isNull());
    // Told later, never inside the call: a list asks from its model's data().
    QCOMPARE(ready.size(), 0);
    QVERIFY(ready.wait(10000));
    QVERIFY(!later.poster(address).isNull());
    // The poster came from the folder, so the missing server must not be recorded as a failure.
    QCOMPARE(later.failed(address), posterStore::failure::none);
}

void tst_posterStore::unchangedAddressIsNotFetchedAgain()
{
    temporaryHome home;
    guideServer server;
    const QString address = servePoster(server);
    {
        posterStore first;
        QVERIFY(!settled(first, address).isNull());
        // Asked again in the same run: from memory, at once.
        QVERIFY(!first.poster(address).isNull());
    }
    // A new store starts with nothing in memory, so a count that stays at 1 shows the poster came
    // from the folder.
    posterStore next;
    QVERIFY(!settled(next, address).isNull());
    QCOMPARE(server.hits(QStringLiteral("/p.png")), 1);
}

void tst_posterStore::changedAddressIsFetched()
{
    temporaryHome home;
    guideServer server;
    serveImages(server);
    server.set(QStringLiteral("/old.png"), body(png(210, 295)));
    server.set(QStringLiteral("/new.png"), body(png(100, 140)));
    posterStore store;
    QVERIFY(!settled(store, server.base() + QStringLiteral("old.png")).isNull());
    const QImage now = settled(store, server.base() + QStringLiteral("new.png"));
    // 140 is brought down to 112, a factor of 0.8, so the width goes from 100 to 80.
    QCOMPARE(now.size(), QSize(80, 112));
    QCOMPARE(server.hits(QStringLiteral("/old.png")), 1);
    QCOMPARE(server.hits(QStringLiteral("/new.png")), 1);
}

void tst_posterStore::twoRequestsAtOnce()
{
    temporaryHome home;
    guideServer server;
    serveImages(server);
    QStringList addresses;
    for (int i = 0; i < 5; ++i) {
        guideServer::answer held = body(png(60, 84));
        // The server holds these answers back until letGo(), so running requests stay open and can
        // be counted.
        held.held = true;
        server.set(QStringLiteral("/%1.png").arg(i), held);
        addresses << server.base() + QStringLiteral("%1.png").arg(i);
    }
    posterStore store;
    QSignalSpy ready(&store, &posterStore::posterReady);
    for (const QString &address : addresses)
        QVERIFY(store.poster(address).isNull());
    QTRY_COMPARE(server.requests.size(), 2);
    // Time for a third request to turn up, if the store were to send one while two are still open.
    QTest::qWait(200);
    QCOMPARE(server.requests.size(), 2);
    QCOMPARE(store.running(), 2);
    server.letGo();
    // The three posters in the queue are asked for only as earlier ones finish, so all five
    // signals together show that the queue empties itself.
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 5, 10000);
    for (const QString &address : addresses)
        QVERIFY(!store.poster(address).isNull());
}

void tst_posterStore::unreachableIsAskedAgainLater()
{
    temporaryHome home;
    guideServer server;
    serveImages(server);
    guideServer::answer down;
    down.status = 503;
    // The first request gets the 503 and the second the poster, so the outcome shows which attempt
    // it came from.
    server.sequence(QStringLiteral("/p.png"), { down, body(png(210, 295)) });
    const QString address = server.base() + QStringLiteral("p.png");
    // Shortened so that the test need not sit out the usual wait. The value is static and shared
    // by all stores, so it is set back to ten minutes at the end.
    posterStore::retryUnreachableMs = 300;
    posterStore store;
    QVERIFY(settled(store, address).isNull());
    QCOMPARE(store.failed(address), posterStore::failure::unreachable);
    // Within the wait: the placeholder, and no request.
    QVERIFY(store.poster(address).isNull());
    QCOMPARE(server.hits(QStringLiteral("/p.png")), 1);
    // 400 ms is longer than the 300 ms set above, so the next call may ask the server again.
    QTest::qWait(400);
    QVERIFY(!settled(store, address).isNull());
    QCOMPARE(server.hits(QStringLiteral("/p.png")), 2);
    posterStore::retryUnreachableMs = 10 * 60 * 1000;
}

// QImage and the network need no window system, so a core application is enough. Its event loop is
// what delivers the signals the tests wait for.
QTEST_GUILESS_MAIN(tst_posterStore)
#include "tst_posterStore.moc"
