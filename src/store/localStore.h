// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "store/calendarFile.h"
#include "store/settingsTable.h"
#include "store/storedForms.h"

// The start copy's check waits out the start of the program.
class startGate;

struct sqlite3;

// The one SQLite file that holds every subscription, show, network, episode and
// setting. Every statement, on any thread, runs while `dbLock` is held, but
// for two long ones on worker threads when the file keeps its log: the write
// that works every stored time out again for a new zone (store/airTimes.h),
// which holds the file's write lock instead, and the calendar file's read of
// every episode (store/calendarWriter.h). Reads go on meanwhile; others'
// writes wait for the long write.
//
// SQLite connections may only be used by the thread that opened them, so the GUI
// thread keeps the default connection for the program's life and each worker task
// opens a `threadConnection` of its own to the same file.
class localStore
{
public:
    localStore();
    ~localStore();
    localStore(const localStore &) = delete;
    localStore &operator=(const localStore &) = delete;

    static QString folderPath();
    static QString databasePath();
    // The copy of the last database that could be read through, kept at start.
    static QString backupPath();

    // Creates the folder, opens the file, keeps a backup copy of it, proves it
    // writable and then creates the tables and inserts the default settings.
    // Returns an empty text on success, else what went wrong (the store then
    // carries on empty or read-only: statements that cannot run fail quietly).
    // A file that is empty while a backup exists, or that is no database at
    // all, is left as it is and not opened.
    QString open();

    // What is in the store's place, as far as its first bytes tell.
    enum class fileState
    {
        missing,
        empty,
        folder,
        notAFile, // a device, a pipe, a socket
        unreadable,
        notDatabase,
        damaged, // a database SQLite refuses to read
        database,
    };
    static fileState stateOf(const QString &path);
    // Whether the backup copy is there to be put back.
    static bool backupExists();
    // Why a store in `state` cannot be used, naming the file, the backup when
    // it exists, and what to do; `detail` is SQLite's word on a damaged one.
    static QString unusableText(fileState state, const QString &file, const QString &backup, bool backupExists,
        const QString &detail = QString());
    // open() found the store unusable and a backup to put in its place.
    bool canRestore() const { return restorable; }
    // Puts the backup copy in the store's place, keeping what was there (and
    // any journal beside it) under a name ending in ".damaged-" and the time,
    // given in `keptAs`, and opens the store again. The caller holds dbLock.
    // Empty on success, else why not.
    QString restoreBackup(QString *keptAs = nullptr);

    // Copies the database open on `db` to backupPath(), replacing the old copy
    // only once the new one has been read through whole and found sound.
    // Empty on success, else the error that kept the old copy.
    static QSqlError keepBackup(QSqlDatabase db);
    // keepBackup's two halves: a copy of the file under `db` to `part`, made in
    // a read transaction on `db`, then a check of that copy that puts it in
    // place as `copy` when sound and removes it otherwise. The check may run on
    // any thread.
    static QSqlError copyForBackup(QSqlDatabase db, const QString &part);
    // A `copy` holding more than twice the subscriptions of the new one is
    // kept beside it, under its name followed by "." and the time.
    // `rows`, when given, gets the rows quick_check gave on the copy once it
    // read the copy through, whatever they say; it stays empty when the check
    // could not run to its end.
    static QSqlError finishBackup(const QString &part, const QString &copy, std::optional<QStringList> *rows = nullptr);
    // What the rows of a quick_check that ran to its end say, a problem a line:
    // empty when sound.
    static QStringList findingsOf(const QStringList &rows);

    // The rows quick_check gave on the copy open() kept, which holds the file
    // as it was before the start wrote to it: what a check of the file itself
    // would then have found. Ready once that check ends; no value when no copy
    // was made or its check did not run to its end.
    using copyCheck = std::shared_future<std::optional<QStringList>>;
    copyCheck openCheck() const { return checkOfCopy; }
    // Lets the copy's check begin at once if it still waits for the start to
    // pass, and waits for it to end: the copy is settled when this returns.
    void settleBackup();
    // The handle of the SQLite library under the connection, or null when the
    // driver gives none.
    static sqlite3 *sqliteHandle(const QSqlDatabase &db);
    // Runs a real write on `db` (in one transaction that leaves the stored
    // values as they were). Empty when the store is writable, else what keeps
    // it from being written, in words a user can act on.
    static QString writeProblem(QSqlDatabase db);
    // Why the database cannot be written, told from SQLite's error and the
    // folder's and file's permissions.
    static QString writeProblemText(const QSqlError &error, const QString &folder, const QString &file);
    // Whether `error` is another connection's lock outlasting the busy time-out.
    static bool isBusy(const QSqlError &error);

    // The connection of the GUI thread, which opened the store.
    QSqlDatabase database() const;

    // Readers and writers of the settings table; the caller holds dbLock.
    QVariant readSetting(const QString &name) const;
    bool readBool(const QString &name) const;
    int readInt(const QString &name) const;
    QString readText(const QString &name) const;
    void writeSetting(const QString &name, const QVariant &value) const;
    void writeSettings(const QStringList &names, const QVariantList &values) const;
    // The stored values of `names`, one statement each; a name without a row is
    // missing from the result.
    static QVariantMap settingRows(QSqlDatabase db, const QStringList &names);

    // Removes shows without a subscription, networks without a show and episodes
    // without a show, in that order. The caller holds dbLock.
    void sweepOrphans() const;
    static void sweepOrphans(QSqlDatabase db);

    static void createTables(QSqlDatabase db);
    // The indexes over episodes' dates and times. A write of most rows' times
    // drops them and builds them again, which is faster than keeping them up
    // a row at a time.
    static bool createTimeIndexes(QSqlDatabase db);
    static bool dropTimeIndexes(QSqlDatabase db);
    static void insertDefaults(QSqlDatabase db);

    static QString boolText(bool value) { return storedForms::boolText(value); }

    // The statements of the program, by what they are for. Each takes the
    // connection of the calling thread; the caller holds dbLock.
    struct subscriptionRef
    {
        int id = 0;
        QString name;
    };
    static int subscriptionCount(QSqlDatabase db);
    // Subscriptions whose guide was last stored at or before `threshold`.
    static int staleCount(QSqlDatabase db, const QDateTime &threshold);
    static QVector<subscriptionRef> staleSubscriptions(QSqlDatabase db, const QDateTime &threshold);
    // The oldest lastCached, null when there is no subscription.
    static QString oldestCached(QSqlDatabase db);
    static QVector<subscriptionRef> subscriptionsByName(QSqlDatabase db);
    // In the table's own order.
    static QVector<subscriptionRef> allSubscriptions(QSqlDatabase db);
    // Every subscribed name, sorted, as the Remove menu and an export list them.
    static QStringList subscriptionNames(QSqlDatabase db);
    static bool isSubscribed(QSqlDatabase db, const QString &name);
    // A new subscription, never refreshed; false when the name is there already.
    static bool addSubscription(QSqlDatabase db, const QString &name);
    static void removeSubscription(QSqlDatabase db, const QString &name);
    static void removeAllSubscriptions(QSqlDatabase db);
    // Adds the names not subscribed yet, in list order, in one transaction;
    // a name twice in `names` is added once.
    static void mergeSubscriptions(QSqlDatabase db, const QStringList &names);
    // The same within a transaction the caller holds open; false when a
    // statement failed.
    static bool addNewSubscriptions(QSqlDatabase db, const QStringList &names);
    // False, with `error` telling why, when the statement failed.
    static bool recordCached(QSqlDatabase db, int subId, const QDateTime &when, QString *error = nullptr);
    // Every subscription as never stored, so the next update fetches them all.
    static void markAllStale(QSqlDatabase db);

    // A new subscription to the show the guide knows as `showKey`; false when
    // the name is there already.
    static bool addSubscription(QSqlDatabase db, const QString &name, const QString &showKey);
    // The show a subscription follows at a guide that keeps lasting ids.
    static void rememberShowKey(QSqlDatabase db, int subId, const QString &showKey);
    struct rememberedShow
    {
        int subId = 0;
        QString name;
        QString lastCached;
        QString showKey; // empty when none is remembered
        int showId = 0; // 0 when the show row is not stored yet
        QString airtime;
        int runtime = 0;
        QString zone; // the network's zone as stored
        QString guideZone; // the zone the guide gives the network, empty when not known
    };
    // An update cycle reads its subscriptions a batch at a time, each with
    // what is stored of its show. Stale at `threshold`, by rowid, after `afterId`:
    static QVector<rememberedShow> staleShowsAfter(QSqlDatabase db, const QDateTime &threshold, int afterId, int limit);
    // Every one, by name, after `afterName` (from the first when it is null):
    static QVector<rememberedShow> showsByNameAfter(QSqlDatabase db, const QString &afterName, int limit);
    // The oldest lastCached, stale at `threshold`, of a show that is stored and
    // remembered at the guide; null when there is none.
    static QString oldestRememberedCached(QSqlDatabase db, const QDateTime &threshold);

    // Records the network (a new one gets `zone`, or the default_timezone
    // setting when that is empty; one that exists keeps its zone) and the
    // subscription's show row. Without a network name the show keeps the
    // network it had, else it goes under noNetwork().
    static QString noNetwork() { return QStringLiteral("(no network)"); }
    struct recordedShow
    {
        int showId = 0;
        QString zone; // the network's zone as stored
    };
    static recordedShow recordShow(QSqlDatabase db, int subId, const QString &networkName, const QString &country,
        const QString &zone, const QString &airtime, int runtime);
    // The zone the guide itself gives the network, beside the one in use.
    static void recordGuideZone(QSqlDatabase db, const QString &networkName, const QString &zone);
    // The countries of the stored networks, upper case, each once; "" stands
    // for the networks without a country, and comes last.
    static QStringList networkCountries(QSqlDatabase db);
    struct networkZone
    {
        QString name;
        QString zone; // stored form, with underscores
    };
    // The networks of `country`, in any letter case, by name; "" gives those
    // without a country.
    static QVector<networkZone> countryNetworks(QSqlDatabase db, const QString &country);
    struct networkPlace
    {
        QString country; // upper case, as networkCountries gives it
        QString zone; // stored form
    };
    // Where the network called `name` is and its zone; nothing when there is no such network.
    static std::optional<networkPlace> placeOfNetwork(QSqlDatabase db, const QString &name);
    // Gives the network `zone` and marks its subscriptions as never stored, so
    // the next update fetches them again.
    static void assignNetworkZone(QSqlDatabase db, const QString &network, const QString &zone);
    // A subscription's lastCached, written with its episodes.
    // Value-initialised ({}): subId 0, and none is written.
    struct cachedMark
    {
        int subId;
        QDateTime at;
    };
    // Stores a show's episodes in place of the old ones, and `cached` with
    // them, in one transaction that takes the write lock before it deletes.
    // False, with the old rows kept and `error` telling why, when any
    // statement fails.
    static bool replaceEpisodes(QSqlDatabase db, int showId, const QVector<storedEpisode> &rows,
        QString *error = nullptr, const cachedMark &cached = {});

    static QStringList networkNames(QSqlDatabase db);
    // Subscriptions that have a show, on any network or on `network`.
    static QStringList showNames(QSqlDatabase db);
    static QStringList showNames(QSqlDatabase db, const QString &network);

    // The tray's overview: "name [no]" of every episode stored for `day`, in
    // order of start, network, name, number.
    static QStringList trayEpisodes(QSqlDatabase db, const QDate &day);
    // Converted episodes not yet announced whose start (`before`) or end lies
    // between the two "yyyy-MM-dd hh:mm:ss" limits, both included. An end
    // earlier in the day than the start is on the day after the start.
    struct dueEpisode
    {
        qint64 rowId = 0;
        QString name;
        QString no;
        QString network;
        QTime airFrom;
        QTime airTo;
    };
    static QVector<dueEpisode> dueEpisodes(QSqlDatabase db, bool before, const QString &from, const QString &to);
    static void markAnnounced(QSqlDatabase db, const QVariantList &rowIds);
    // Hands every stored episode of a subscribed show to `add`, for the
    // calendar file: by show name, each show's in the order the guide gave
    // them. Returns SQLite's words when the store could not be read through.
    static QString eachCalendarEpisode(
        QSqlDatabase db, const std::function<bool(const calendarFile::episodeBytes &)> &add);
    // Whether the file keeps a write-ahead log, so that reads on a connection
    // of their own see the rows as they were until another's write commits.
    static bool keepsLog(QSqlDatabase db);
    // The first converted episode that starts at `from` or later, in the
    // overview's order; none when nothing is to come.
    struct upcomingEpisode
    {
        QString name;
        QString no;
        QString title;
        QDate date;
        QTime airFrom;
    };
    static std::optional<upcomingEpisode> nextEpisode(QSqlDatabase db, const QDateTime &from);

    QMutex dbLock;

private:
    // The connection of the GUI thread, added once and reopened by a restore.
    QSqlDatabase connection();

    QString connectionName;
    bool restorable = false;
    // Takes the copy at open(), checks it and puts it in place; joined when
    // the store goes, so the copy is settled by then.
    std::thread backupCheck;
    std::shared_ptr<startGate> checkWait;
    copyCheck checkOfCopy;
};

// A connection to the store's file for one worker task, opened by the thread
// that uses it and removed when it goes.
class threadConnection
{
public:
    threadConnection();
    ~threadConnection();
    threadConnection(const threadConnection &) = delete;
    threadConnection &operator=(const threadConnection &) = delete;

    QSqlDatabase database() const;

private:
    QString name;
};
