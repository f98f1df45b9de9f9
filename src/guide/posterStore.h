// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QQueue>
#include <QSet>
#include <QSize>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// Show posters, by their address. Each is fetched once, from the one image
// host allowed (guideAddress::imageAllowed), and kept on disk as it came, in
// a bounded folder of the user's own, and in memory at the size it is shown.
// A poster is asked for again only when its show's address changes, which
// makes it another poster. Lives on the GUI thread; reading the folder,
// decoding and writing run on the pool.
class posterStore : public QObject
{
    Q_OBJECT

public:
    // What one image may be. A poster is a few tens of kilobytes and a few
    // hundred pixels each way.
    static constexpr qint64 maxBytes = 4 * 1024 * 1024;
    static constexpr qint64 maxPixels = 4000 * 1000;
    static constexpr int allocationLimitMb = 64;
    // Apart from the guide's own requests and their pacing.
    static constexpr int maxRunning = 2;
    // The folder's bound; the oldest files go first.
    static constexpr qint64 folderBytes = 64 * 1024 * 1024;
    // What the memory keeps of the images, at shownSize each.
    static constexpr qint64 memoryBytes = 24 * 1024 * 1024;
    // A poster that could not be reached (offline, or the host failed) is
    // asked for again after this long; one refused or broken is not, this run.
    static inline int retryUnreachableMs = 10 * 60 * 1000;
    // Every poster is held scaled down to fit this.
    static QSize shownSize() { return QSize(80, 112); }

    // `folder` is made on the first write; by default ~/.kestro/posters.
    explicit posterStore(const QString &folder = defaultFolder(), QObject *parent = nullptr);
    ~posterStore() override;

    static QString defaultFolder();
    // The file that keeps the poster of `address` in `folder`.
    static QString cacheFile(const QString &folder, const QString &address);

    // The poster of `address`, scaled to fit shownSize(). A null image stands
    // for the placeholder: there is none (an empty address, one refused, a
    // broken or missing image), or it is on its way and posterReady follows.
    QImage poster(const QString &address);
    // Whether posterReady is still to come for `address`.
    bool waiting(const QString &address) const { return loading.contains(address); }

    enum class failure
    {
        none,
        refused,
        tooLarge,
        tooManyPixels,
        broken,
        unreachable
    };
    struct decoded
    {
        QImage image;
        failure why = failure::none;
    };
    // Reads an image's bytes as the fetch does, with its limits: the pixel
    // count before any decoding, an allocation limit while decoding.
    static decoded decode(const QByteArray &bytes, QSize bound = shownSize());

    // Why the last poster of `address` was not had; none when it was or is still coming.
    failure failed(const QString &address) const { return failures.value(address).why; }
    int running() const { return replies.size(); }

signals:
    // The poster of `address` is in memory (poster() gives it), or will not be
    // had in this run (poster() gives the placeholder).
    void posterReady(const QString &address);

private:
    void fromFolder(const QString &address);
    void startNext();
    void fetch(const QString &address);
    void fetched(QNetworkReply *reply, const QString &address);
    void settle(const QString &address, const decoded &result);

    QString folder;
    QNetworkAccessManager *network;
    QCache<QString, QImage> images;
    struct failedFetch
    {
        failure why = failure::none;
        qint64 at = 0; // on `clock`
    };
    QHash<QString, failedFetch> failures;
    QElapsedTimer clock;
    // Asked for and not yet settled: read from the folder, queued or fetched.
    QSet<QString> loading;
    QQueue<QString> queued;
    QHash<QNetworkReply *, QString> replies;
};
