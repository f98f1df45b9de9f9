// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

#include <atomic>
#include <optional>

#include "store/markTable.h"
#include "store/storeProblem.h"

class timezoneConverter;

// A backup of what the user made, as one JSON file (docs/backup-format.md):
// the subscriptions with their TVmaze ids and air-time offsets, the zones
// chosen for networks and every watched mark. Unlike the store's own copy it
// holds nothing a guide can give again, and is merged, not put in place.
namespace backupFile {

struct subscription
{
    QString name;
    std::optional<qint64> tvmazeId;
    int airOffset = 0; // minutes
    QVector<markTable::mark> watched;
};
struct network
{
    QString name;
    QString country;
    QString zone; // stored form, with underscores
};
struct contents
{
    QVector<subscription> subscriptions;
    QVector<network> networks;
};

// A file larger than this is refused before it is read; it would hold more
// than anyone marks in a lifetime.
inline constexpr qint64 maxBytes = 64 * 1024 * 1024;
// What a file may hold once read.
inline constexpr qsizetype maxSubscriptions = 20000;
inline constexpr qsizetype maxNetworks = 20000;
inline constexpr qsizetype maxMarks = 1000000;
// An episode's number text, as no guide writes a longer one.
inline constexpr qsizetype maxNumberLength = 64;

// Everything of the store that goes into a backup, read in one read
// transaction on `db` (the caller holds dbLock when it is the program's), so
// a writer elsewhere changes nothing between its statements. Empty, with
// `error` telling why, when a statement failed.
contents read(QSqlDatabase db, QString *error);
QByteArray toJson(const contents &backup);

// Why a file is no backup to merge; every one refuses the file whole.
struct refusal
{
    enum class kind
    {
        none,
        unreadable, // `detail`: the system's words
        notAFile,
        tooLarge,
        notJson, // `detail`: the parser's words, at byte `at`
        tooDeep,
        notABackup,
        newerVersion, // `detail`: the version
        wrongType, // the field `where` is not `detail` (a description of what it must be)
        tooMany, // `where` holds more than `detail`
        twice, // `where` names a subscription or network listed before
        badName, // `where` is no show or network name
        badZone, // `where` names a zone (`detail`) the time-zone tables do not know
    };
    kind what = kind::none;
    QString where;
    QString detail;
    qint64 at = 0;

    explicit operator bool() const { return what != kind::none; }
};
struct parsed
{
    contents backup;
    refusal refused;
};
// Reads `bytes` as a backup; checks every field, every name against the
// name rules and every zone against `zones`.
parsed parse(const QByteArray &bytes, const timezoneConverter &zones);
// The same for the file at `path`, whose size is bounded before it is read.
parsed readFile(const QString &path, const timezoneConverter &zones);
// What the user reads of `refused`, about the file `path`.
QString refusalText(const QString &path, const refusal &refused);

struct mergeResult
{
    bool stored = false;
    storeProblem problem; // what refused the merge, when the store did
    int subscriptions = 0; // added
    int marks = 0; // added, of new and kept subscriptions alike
    int zones = 0; // chosen for networks not stored
};
// Merges `backup` into the store in one transaction: adds the subscriptions
// that are missing, with their TVmaze ids and offsets, adds every mark not
// there yet and the zones of networks not stored; what is there keeps its
// offset, zone and mark times. Runs on a worker thread's `db`, holding
// `held` (dbLock) from its start to its end, with dbLock let go while
// another program's lock is waited out.
mergeResult merge(QSqlDatabase db, const contents &backup, QMutexLocker<QMutex> &held, const std::atomic<bool> &stop);

// Writes `json` to `path` whole or not at all, for the user alone (0600).
// Empty on success, else the system's words.
QString writeFile(const QString &path, const QByteArray &json);

// kestro --export-backup: reads the store under the current HOME on a
// connection of its own (read-only, in a read transaction, so it works
// beside a running Kestro and never changes the store) and writes the backup
// to `path`. Empty on success, else one line saying why not.
QString exportStore(const QString &path);

} // namespace backupFile
