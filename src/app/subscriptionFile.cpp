// SPDX-License-Identifier: GPL-3.0-or-later
#include "subscriptionFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>
#include <deque>

#include "store/localStore.h"
#include "store/storeTransaction.h"
#include "store/subscriptionTable.h"

namespace subscriptionFile {

namespace {

    // Names go to the store this many at a time.
    constexpr qsizetype mergeChunk = 1000;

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
        const QString name = showNames::fromUtf8(QByteArrayView(line, size));
        if (name.isNull())
            ++read.skipped;
        else
            take(name);
    }
    return read;
}

QStringList readNames(QIODevice &file, qint64 *skipped)
{
    QStringList names;
    const reading read = forEachName(file, [&names](const QString &name) { names << name; });
    if (skipped)
        *skipped = read.skipped;
    return read.binary ? QStringList() : names;
}

importCheck checkImport(const QString &path, QMutex &dbLock, const std::atomic<bool> &stop)
{
    importCheck check;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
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
    const reading read = forEachName(
        file, [&named](const QString &name) { named.push_back(nameHash(name)); }, &stop);
    check.skipped = read.skipped;
    check.binary = read.binary;
    if (check.binary)
        return check;

    std::sort(known.begin(), known.end());
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    for (const size_t hash : named) {
        if (!std::binary_search(known.cbegin(), known.cend(), hash))
            ++check.fresh;
    }
    return check;
}

importResult mergeImport(const QString &path, QMutex &dbLock, const std::atomic<bool> &stop)
{
    importResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    result.opened = true;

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
    const qint64 before = stored ? subscriptionTable::subscriptionCount(db) : 0;
    const auto add = [&](const QStringList &names) {
        stored = stored && subscriptionTable::addNewSubscriptions(db, names);
        if (!stored && !result.refusal)
            result.refusal = storeTransaction::workRefused(db);
    };
    QStringList chunk;
    const reading read = forEachName(
        file,
        [&](const QString &name) {
            chunk << name;
            if (chunk.size() < mergeChunk)
                return;
            add(chunk);
            chunk.clear();
        },
        &stop);
    result.skipped = read.skipped;
    stored = stored && !stop && !read.binary;
    if (stored)
        add(chunk);
    if (stored && !transaction.commit()) {
        stored = false;
        result.refusal = transaction.problem();
    }
    if (!stored)
        return result;
    result.stored = true;
    result.added = subscriptionTable::subscriptionCount(db) - before;
    return result;
}

} // namespace subscriptionFile
