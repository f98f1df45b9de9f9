// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "store/storeProblem.h"
#include "text/showNames.h"

class QIODevice;
class QMutex;

// The plain-text list of subscription names that Export writes and Import
// merges: UTF-8, one name per line.
namespace subscriptionFile {

// "subscriptions-2010-3-7.txt" in the Desktop folder under `home`, or in
// `home` itself when there is no Desktop folder; native separators.
QString defaultExportPath(const QString &home, const QDate &today);
// The folder the import dialog starts in: Desktop under `home`, or `home`
// itself when there is no Desktop folder.
QString importFolder(const QString &home);

// The names one per line, without a line break after the last.
QString exportText(const QStringList &names);

// The longest line that can still hold a name with its line end; a longer
// line is skipped without being held whole.
inline constexpr qsizetype maxLineBytes = 4 * showNames::maxLength + 2;

struct reading
{
    qint64 skipped = 0; // lines that are no show name
    // The file holds a NUL byte: it is no text, let alone a list of names.
    // Reading stops there.
    bool binary = false;
};
// Calls `take` with every line of `file` that is a plausible show name, in
// file order, its "\n" or "\r\n" removed. Empty lines name nothing and are
// passed over; every other line that is no name (too long, invalid UTF-8,
// control characters) is skipped and counted. Reading ends early once `stop`
// is set.
reading forEachName(
    QIODevice &file, const std::function<void(const QString &)> &take, const std::atomic<bool> *stop = nullptr);
// The names of a small text file, as forEachName reads them; none when it is binary.
QStringList readNames(QIODevice &file, qint64 *skipped = nullptr);

// The names an import's check read, kept for its merge: the file the user
// chose is read once, so what is merged is what the question counted, even
// when the file is replaced or rewritten in between. A list may be long, so
// they wait in a file of their own that no folder names, gone with this.
class keptNames
{
public:
    // In the store's folder, else the temporary one; isWhole() says whether
    // the file could be made.
    keptNames();
    ~keptNames();
    keptNames(const keptNames &) = delete;
    keptNames &operator=(const keptNames &) = delete;

    // The UTF-8 line of a name, without its line end.
    void add(QByteArrayView line);
    // Done adding; false when a name could not be kept.
    bool finish();
    bool isWhole() const { return fd >= 0 && !failed; }
    // Why a name could not be kept, in the system's words.
    QString error() const { return errorText; }
    // The names in the order added, as forEachName reads them. After finish().
    reading forEachName(const std::function<void(const QString &)> &take, const std::atomic<bool> *stop) const;
    // The same as their UTF-8 lines, read once already: not checked again.
    // False when the file could not be read.
    bool forEachLine(const std::function<void(QByteArrayView)> &take, const std::atomic<bool> *stop) const;

private:
    // A thread of its own writes the names out while the file is read.
    void hand(QByteArray piece);
    void writeOut();

    int fd = -1;
    std::atomic<bool> failed { false };
    QString errorText; // the writer's until it ends
    QByteArray pending;
    std::thread writer;
    std::mutex guard;
    std::condition_variable changed;
    std::deque<QByteArray> waiting;
    bool closed = false;
};

// What a first reading of an import file found, before anything is stored.
struct importCheck
{
    bool opened = false;
    bool binary = false; // nothing of it is to be added
    qint64 fresh = 0; // names neither subscribed nor earlier in the file
    qint64 skipped = 0; // lines that are no show name
    std::shared_ptr<const keptNames> names; // every name read, for the merge
};
// Reads `path`, which must be a regular file, and counts what it would add.
// Runs on a worker thread with a connection of its own; the store is only
// read, under `dbLock`. Holds a few bytes per name in memory.
importCheck checkImport(const QString &path, QMutex &dbLock, const std::atomic<bool> &stop);

struct importResult
{
    bool opened = false;
    bool stored = false; // false when the store refused the names or reading was stopped
    storeProblem refusal; // what refused them, when the store did
    qint64 added = 0;
    qint64 skipped = 0;
};
// Adds the new names `check` kept, in file order, in one transaction. Runs
// on a worker thread with a connection of its own, holding `dbLock` from the
// start of the transaction to its end; while another program holds the
// file's write lock it waits with `dbLock` let go.
importResult mergeImport(const importCheck &check, QMutex &dbLock, const std::atomic<bool> &stop);

} // namespace subscriptionFile
