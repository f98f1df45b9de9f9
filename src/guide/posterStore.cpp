// SPDX-License-Identifier: GPL-3.0-or-later
#include "posterStore.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include "guide/guideAddress.h"
#include "store/localStore.h"
#include "store/privateFiles.h"

namespace {

// Turns an image address into a small picture: poster() answers from memory or with a null image
// and starts a load when none is under way. A load goes through fromFolder(), and when the folder
// has nothing readable, through the queue to fetch() and fetched(); settle() ends it, records the
// outcome and emits posterReady. The set loading holds the address all that time, so asking again
// starts no second load. The hashes and the queue are changed on the object's own thread, while
// pool tasks work on copies of paths and bytes.
const int transferTimeoutMs = 30000;

// A poster kept in the folder, read back as the fetch read it. The file is
// touched, so the posters in use are the last the bound removes.
posterStore::decoded readKept(const QString &path)
{
    QFile file(path);
    // A file that is absent, cannot be opened or is over the limit gives a null image, which is
    // all fromFolder() looks at before it queues a fetch.
    if (!file.open(QIODevice::ReadOnly) || file.size() > posterStore::maxBytes)
        return { QImage(), posterStore::failure::unreachable };
    const QByteArray bytes = file.readAll();
    file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    file.close();
    posterStore::decoded result = posterStore::decode(bytes);
    // What no longer reads is fetched again in its place.
    if (result.image.isNull())
        QFile::remove(path);
    return result;
}

// Keeps the folder within its bound: the files least recently used go first.
void trimFolder(const QString &folder)
{
    QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    qint64 total = 0;
    for (const QFileInfo &f : files)
        total += f.size();
    if (total <= posterStore::folderBytes)
        return;
    // The modification time serves as the time of last use, since readKept() renews it. With 70 MB
    // in files of 4 MB, the two oldest go: 70, 66, 62.
    std::sort(files.begin(), files.end(),
        [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() < b.lastModified(); });
    for (const QFileInfo &f : files) {
        if (total <= posterStore::folderBytes)
            break;
        // A file that cannot be removed still counts, so the loop goes on to the next oldest.
        if (QFile::remove(f.filePath()))
            total -= f.size();
    }
}

// Failing here is silent: the caller already has the decoded image, and the poster is merely
// fetched again in a later run.
void keep(const QString &folder, const QString &path, const QByteArray &bytes)
{
    // Kept beside the store, whose folder may not be made yet.
    const QString parent = QFileInfo(folder).absolutePath();
    if ((!QFileInfo::exists(parent) && !privateFiles::makeFolder(parent)) || !privateFiles::makeFolder(folder))
        return;
    // Written whole under another name, so a poster half written is never read.
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    privateFiles::createFile(part);
    QFile file(part);
    // A short write, as on a full disk, counts as a failure. The poster kept earlier under the
    // final name is untouched up to here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        file.close();
        QFile::remove(part);
        return;
    }
    file.close();
    // QFile::rename does not replace an existing file, so the old poster has to go first.
    QFile::remove(path);
    if (!QFile::rename(part, path))
        QFile::remove(part);
    trimFolder(folder);
}

} // namespace

posterStore::posterStore(const QString &folder, QObject *parent)
    : QObject(parent)
    , folder(folder)
    , network(new QNetworkAccessManager(this))
    , images(memoryBytes)
{
    // The times in failures are readings of this clock, so it must run before the first call of
    // poster().
    clock.start();
}

posterStore::~posterStore() = default;

QString posterStore::defaultFolder()
{
    return localStore::folderPath() + QDir::separator() + QStringLiteral("posters");
}

QString posterStore::cacheFile(const QString &folder, const QString &address)
{
    // The hash gives a name of hex digits whatever characters the address holds. Changing the
    // scheme would leave the posters already kept unfound.
    const QByteArray name = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex();
    return folder + QDir::separator() + QString::fromLatin1(name.left(40));
}

posterStore::decoded posterStore::decode(const QByteArray &bytes, QSize bound)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(allocationLimitMb);
    // The formats posters come in; no reader of another kind sees the bytes.
    static const QList<QByteArray> formats { "jpeg", "png", "gif", "webp" };
    // The format is detected from the content, so a misleading file name or content type plays no
    // part. Empty input has no format and ends here as broken.
    if (!formats.contains(reader.format()))
        return { QImage(), failure::broken };
    // Told by the header, before a pixel is decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return { QImage(), failure::broken };
    // Multiplied as 64-bit, because two large sides can overflow an int. 2000 by 2000 is just
    // allowed.
    if (qint64(size.width()) * size.height() > maxPixels)
        return { QImage(), failure::tooManyPixels };
    // Small images are not enlarged. 680 by 1000 becomes 76 by 112 in the default bound; 4000 by
    // 10 would become 80 by 0, which expandedTo raises to 80 by 1.
    const QSize fit = size.width() <= bound.width() && size.height() <= bound.height()
        ? size
        : size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // JPEG decodes straight to the smaller size.
    reader.setScaledSize(fit);
    QImage image = reader.read();
    if (image.isNull())
        return { QImage(), failure::broken };
    if (image.size() != fit)
        image = image.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return { image, failure::none };
}

QImage posterStore::poster(const QString &address)
{
    if (address.isEmpty())
        return QImage();
    // Returned by value, since the cache owns the object and may delete it at a later insert.
    if (const QImage *image = images.object(address))
        return *image;
    const auto failedBefore = failures.constFind(address);
    if (failedBefore != failures.constEnd()) {
        // Only an unreachable poster gets another try: one that failed at 5000 ms is asked for
        // again from 605000 ms on. Other failures stay for the life of this object.
        if (failedBefore->why != failure::unreachable || clock.elapsed() - failedBefore->at < retryUnreachableMs)
            return QImage();
        failures.erase(failedBefore);
    }
    if (loading.contains(address))
        return QImage();
    if (!guideAddress::imageAllowed(QUrl(address, QUrl::StrictMode))) {
        // Nothing was put in loading, so no posterReady follows; failed() gives the reason at
        // once.
        failures.insert(address, { failure::refused, clock.elapsed() });
        return QImage();
    }
    loading.insert(address);
    fromFolder(address);
    return QImage();
}

void posterStore::fromFolder(const QString &address)
{
    const QString path = cacheFile(folder, address);
    // The continuation runs on this object's thread, where its members can be changed without a
    // lock.
    QtConcurrent::run([path] { return readKept(path); }).then(this, [this, address](const decoded &kept) {
        // A task done at once would answer inside poster(); it always answers later.
        QMetaObject::invokeMethod(
            this,
            [this, address, kept] {
                if (!kept.image.isNull()) {
                    settle(address, kept);
                    return;
                }
                queued.enqueue(address);
                startNext();
            },
            Qt::QueuedConnection);
    });
}

void posterStore::startNext()
{
    // fetch() adds to replies, which is what ends this loop. It must be called again whenever an
    // address is queued or a reply finishes, or the queue stands still.
    while (replies.size() < maxRunning && !queued.isEmpty())
        fetch(queued.dequeue());
}

void posterStore::fetch(const QString &address)
{
    QNetworkRequest request { QUrl(address, QUrl::StrictMode) };
    // Qt follows redirects anywhere by default; these may stay on the image host only.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Kestro/" KESTRO_VERSION));
    request.setTransferTimeout(transferTimeoutMs);
    QNetworkReply *reply = network->get(request);
    replies.insert(reply, address);
    // Under this policy a redirect goes no further until redirectAllowed is emitted, so each hop
    // is checked.
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &to) {
        if (guideAddress::imageAllowed(to)) {
            emit reply->redirectAllowed();
            return;
        }
        // Set before abort(), which makes the reply finish: fetched() reads the property to tell
        // this from a network failure.
        reply->setProperty("refused", true);
        reply->abort();
    });
    // Cut off as it arrives, not once it is all in memory.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 size) {
        // The announced size is -1 when the server gives none, so the bytes received are checked
        // as well.
        if (received > maxBytes || size > maxBytes) {
            reply->setProperty("tooLarge", true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, address] { fetched(reply, address); });
}

void posterStore::fetched(QNetworkReply *reply, const QString &address)
{
    replies.remove(reply);
    reply->deleteLater();
    failure why = failure::none;
    // The marks come before the error check, because an aborted reply also carries an error and
    // would otherwise pass for unreachable and be retried.
    if (reply->property("refused").toBool())
        why = failure::refused;
    else if (reply->property("tooLarge").toBool())
        why = failure::tooLarge;
    else if (reply->error() != QNetworkReply::NoError
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        why = failure::unreachable;
    if (why != failure::none) {
        settle(address, { QImage(), why });
        startNext();
        return;
    }
    const QByteArray bytes = reply->readAll();
    const QString path = cacheFile(folder, address);
    const QString into = folder;
    QtConcurrent::run([bytes, path, into] {
        decoded result = decode(bytes);
        // Only what reads as a poster is kept.
        if (!result.image.isNull())
            keep(into, path, bytes);
        return result;
    }).then(this, [this, address](const decoded &result) { settle(address, result); });
    // The download slot is free already, so the next fetch need not wait for the decoding. The
    // address itself stays in loading until settle().
    startNext();
}

void posterStore::settle(const QString &address, const decoded &result)
{
    // Everything is recorded before the signal, so a slot that calls poster() or waiting() sees
    // the final state.
    loading.remove(address);
    if (result.image.isNull()) {
        failures.insert(address, { result.why, clock.elapsed() });
    } else {
        failures.remove(address);
        // The cache takes ownership and counts the cost in bytes. At 4 bytes a pixel, a full 80 by
        // 112 image costs 35840, so about 700 fit in memoryBytes.
        images.insert(address, new QImage(result.image), result.image.sizeInBytes());
    }
    emit posterReady(address);
}
