#pragma once

#include <QMutex>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

// The one SQLite file that holds every subscription, show, network, episode and
// setting. Every statement, on any thread, runs while `dbLock` is held.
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

    // Creates the folder, opens the file, creates the tables and inserts the
    // default settings. Returns an empty text on success, else what went wrong
    // (the store then carries on empty: every statement fails quietly).
    QString open();

    // The connection of the GUI thread, which opened the store.
    QSqlDatabase database() const;

    // Readers and writers of the settings table; the caller holds dbLock.
    QVariant readSetting(const QString &name) const;
    bool readBool(const QString &name) const;
    int readInt(const QString &name) const;
    QString readText(const QString &name) const;
    void writeSetting(const QString &name, const QVariant &value) const;
    void writeSettings(const QStringList &names, const QVariantList &values) const;

    // Removes shows without a subscription, networks without a show and episodes
    // without a show, in that order. The caller holds dbLock.
    void sweepOrphans() const;
    static void sweepOrphans(QSqlDatabase db);

    static void createTables(QSqlDatabase db);
    static void insertDefaults(QSqlDatabase db);

    static QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

    QMutex dbLock;

private:
    QString connectionName;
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
