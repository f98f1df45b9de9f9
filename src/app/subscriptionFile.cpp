// SPDX-License-Identifier: GPL-3.0-or-later
#include "subscriptionFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "store/localStore.h"
#include "store/regularFile.h"
#include "store/storeTransaction.h"
#include "store/subscriptionTable.h"

namespace subscriptionFile {

namespace {

    bool stopped(const std::atomic<bool> *stop)
    {
        return stop && stop->load(std::memory_order_relaxed);
    }

    // What the reading of an import file compares: two names are the same when
    // their hashes are; a collision only shifts the number asked about.
    size_t nameHash(QStringView name)
    {
        return qHash(name, 0);
    }

    // Kept names go to their file this many bytes at a time.
    constexpr qsizetype keptPiece = 1 << 20;

    // A file for reading and writing in `folder` that no folder names, so
    // nothing else can open it and nothing is left of it after a crash; -1
    // when none can be made there.
    int unnamedFile(const QString &folder)
    {
        const QByteArray name = QFile::encodeName(folder);
        const int fd = ::open(name.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        // A file system without such files: a name, taken away at once.
        QByteArray pattern = name + "/.kestro-import-XXXXXX";
        const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (named >= 0)
            ::unlink(pattern.constData());
        return named;
    }

    // forEachName, handing each name's line too.
    reading eachName(QIODevice &file, const std::function<void(const QString &, QByteArrayView)> &take,
        const std::atomic<bool> *stop)
    {
        reading read;
        // One byte more than the longest line kept, so a longer one shows as such.
        char line[maxLineBytes + 1];
        const auto piece = [&file, &line, &read]() -> qint64 {
            const qint64 size = file.readLine(line, sizeof line);
            if (size > 0 && std::memchr(line, '\0', size_t(size)))
                read.binary = true;
            return read.binary ? 0 : size;
        };
        while (!stopped(stop)) {
            qint64 size = piece();
            if (size <= 0)
                break;
            if (line[size - 1] != '\n' && size == maxLineBytes) {
                // Too long: the rest of it is read in pieces and dropped.
                ++read.skipped;
                while (!stopped(stop) && size > 0 && line[size - 1] != '\n')
                    size = piece();
                continue;
            }
            if (line[size - 1] == '\n')
                --size;
            if (size > 0 && line[size - 1] == '\r')
                --size;
            if (size == 0)
                continue;
            const QByteArrayView bytes(line, size);
            const QString name = showNames::fromUtf8(bytes);
            if (name.isNull())
                ++read.skipped;
            else
                take(name, bytes);
        }
        return read;
    }

} // namespace

QString defaultExportPath(const QString &home, const QDate &today)
{
    const QString name
        = QStringLiteral("subscriptions-%1-%2-%3.txt").arg(today.year()).arg(today.month()).arg(today.day());
    // The save dialog would open somewhere unexpected for a folder that is not there.
    const QString desktop = home + QStringLiteral("/Desktop");
    const QString folder = QDir(desktop).exists() ? desktop : home;
    return QDir::toNativeSeparators(folder + QLatin1Char('/') + name);
}

QString importFolder(const QString &home)
{
    // The open dialog takes the last part of a path that is not there for a
    // file name: it would open in home with "Desktop" typed in.
    const QString desktop = home + QStringLiteral("/Desktop");
    return QDir::toNativeSeparators(QDir(desktop).exists() ? desktop : home);
}

QString exportText(const QStringList &names)
{
    return names.join(QLatin1Char('\n'));
}

reading forEachName(QIODevice &file, const std::function<void(const QString &)> &take, const std::atomic<bool> *stop)
{
    return eachName(
        file, [&take](const QString &name, QByteArrayView) { take(name); }, stop);
}

QStringList readNames(QIODevice &file, qint64 *skipped)
{
    QStringList names;
    const reading read = forEachName(file, [&names](const QString &name) { names << name; });
    if (skipped)
        *skipped = read.skipped;
    return read.binary ? QStringList() : names;
}

keptNames::keptNames()
{
    for (const QString &folder : { localStore::folderPath(), QDir::tempPath() }) {
        fd = unnamedFile(folder);
        if (fd >= 0)
            break;
    }
    if (fd < 0) {
        failed = true;
        errorText = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    writer = std::thread(&keptNames::writeOut, this);
}

keptNames::~keptNames()
{
    finish();
    if (fd >= 0)
        ::close(fd);
}

void keptNames::add(QByteArrayView line)
{
    pending.append(line.data(), line.size());
    pending.append('\n');
    if (pending.size() >= keptPiece)
        hand(std::exchange(pending, QByteArray()));
}

void keptNames::hand(QByteArray piece)
{
    std::unique_lock<std::mutex> lock(guard);
    // A few pieces wait at most: a slow disk holds the reading back, not the memory.
    changed.wait(lock, [this] { return waiting.size() < 4; });
    waiting.push_back(std::move(piece));
    changed.notify_all();
}

bool keptNames::finish()
{
    if (!writer.joinable())
        return isWhole();
    if (!pending.isEmpty())
        hand(std::exchange(pending, QByteArray()));
    {
        const std::lock_guard<std::mutex> lock(guard);
        closed = true;
    }
    changed.notify_all();
    writer.join();
    return isWhole();
}

void keptNames::writeOut()
{
    for (;;) {
        QByteArray piece;
        {
            std::unique_lock<std::mutex> lock(guard);
            changed.wait(lock, [this] { return !waiting.empty() || closed; });
            if (waiting.empty())
                return;
            piece = std::move(waiting.front());
            waiting.pop_front();
            changed.notify_all();
        }
        qsizetype at = 0;
        while (!failed && at < piece.size()) {
            const ssize_t written = ::write(fd, piece.constData() + at, size_t(piece.size() - at));
            if (written > 0) {
                at += written;
            } else if (written < 0 && errno != EINTR) {
                errorText = QString::fromLocal8Bit(std::strerror(errno));
                failed = true;
            }
        }
    }
}

reading keptNames::forEachName(const std::function<void(const QString &)> &take, const std::atomic<bool> *stop) const
{
    QFile file;
    if (!isWhole() || ::lseek(fd, 0, SEEK_SET) != 0
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return {};
    return subscriptionFile::forEachName(file, take, stop);
}

bool keptNames::forEachLine(const std::function<void(QByteArrayView)> &take, const std::atomic<bool> *stop) const
{
    QFile file;
    if (!isWhole() || ::lseek(fd, 0, SEEK_SET) != 0
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return false;
    // Every kept line is a name, so no longer than a name can be.
    char line[maxLineBytes + 1];
    while (!stopped(stop)) {
        qint64 size = file.readLine(line, sizeof line);
        if (size <= 0)
            return size == 0 || file.atEnd();
        if (line[size - 1] == '\n')
            --size;
        take(QByteArrayView(line, size));
    }
    return true;
}

importCheck checkImport(const QString &path, QMutex &dbLock, const std::atomic<bool> &stop)
{
    importCheck check;
    QFile file;
    // A named pipe would hold this thread, and the program's end, in open().
    if (regularFile::openForReading(file, path) != regularFile::found::regular)
        return check;
    check.opened = true;

    std::deque<size_t> known;
    {
        threadConnection connection;
        QMutexLocker lock(&dbLock);
        subscriptionTable::forEachName(
            connection.database(), [&known](const QString &name) { known.push_back(nameHash(name)); });
    }
    std::deque<size_t> named;
    auto kept = std::make_shared<keptNames>();
    const reading read = eachName(
        file,
        [&named, &kept](const QString &name, QByteArrayView line) {
            named.push_back(nameHash(name));
            // The merge stores the line as it is kept: the name as read, so
            // without the byte-order mark the reading passed over.
            if (line.startsWith("\xEF\xBB\xBF"))
                kept->add(name.toUtf8());
            else
                kept->add(line);
        },
        &stop);
    check.skipped = read.skipped;
    check.binary = read.binary;
    if (check.binary)
        return check;
    kept->finish();
    check.names = std::move(kept);

    std::sort(known.begin(), known.end());
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    for (const size_t hash : named) {
        if (!std::binary_search(known.cbegin(), known.cend(), hash))
            ++check.fresh;
    }
    return check;
}

importResult mergeImport(const importCheck &check, QMutex &dbLock, const std::atomic<bool> &stop)
{
    importResult result;
    if (!check.opened || !check.names || !check.names->isWhole())
        return result;
    result.opened = true;
    result.skipped = check.skipped;

    threadConnection connection;
    QSqlDatabase db = connection.database();
    // Held throughout: another connection's statements would meet this
    // transaction's lock and wait out the busy time-out.
    QMutexLocker lock(&dbLock);
    // Takes the write lock at once: a deferred one could find the file
    // changed by a longer write of another connection once it got there.
    // Another program's lock is waited out with dbLock let go, so the window
    // reads the store meanwhile.
    storeTransaction transaction(db, lock, stop);
    bool stored = transaction.begun();
    result.refusal = transaction.problem();
    // Each name checked already, as its UTF-8 line: straight to the store.
    subscriptionTable::nameAdder adder(db);
    const bool read = stored
        && check.names->forEachLine(
            [&](QByteArrayView line) {
                if (!stored || adder.add(line))
                    return;
                stored = false;
                result.refusal = storeTransaction::workRefused(db);
            },
            &stop);
    stored = stored && read && !stop;
    if (stored && !transaction.commit()) {
        stored = false;
        result.refusal = transaction.problem();
    }
    if (!stored)
        return result;
    result.stored = true;
    result.added = adder.added();
    return result;
}

} // namespace subscriptionFile
