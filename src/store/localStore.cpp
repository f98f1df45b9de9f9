#include "localStore.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

struct defaultSetting
{
    const char *name;
    const char *value; // the literal as it appears in the insert
};

// Inserted in this order at every start; an existing row keeps its value.
const defaultSetting defaultSettings[] = {
    { "default_timezone", "'America/New_York'" },
    { "sort_order", "'3:A,2:A,1:A,0:A,5:A,4:A'" },
    { "column_size", "'0.16,0.16,0.07,0.34,0.15,0.12,0'" },
    { "column_order", "'0,1,2,3,4,5,6'" },
    { "selected_mode", "0" },
    { "fixed_mode", "'0,1'" },
    { "hide_aired", "'false'" },
    { "hide_unaired", "'false'" },
    { "window_state", "''" },
    { "window_size", "'800x450'" },
    { "auto_update", "'true'" },
    { "update_frequency", "'5'" },
    { "notify_enable", "'true'" },
    { "notify_delay", "'10'" },
    { "notify_before", "'true'" },
    { "start_login", "'true'" },
    { "start_minimize", "'false'" },
    { "first_day_is_monday", "'true'" },
    { "time_format", "'hh:mm'" },
};

// Setting names are spelled into the statement text; only our own fixed names
// may get there.
bool isSettingName(const QString &name)
{
    for (const auto &setting : defaultSettings) {
        if (name == QLatin1String(setting.name))
            return true;
    }
    return false;
}

// Why the data folder could not be made, in words a user can act on.
QString folderProblem(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return QStringLiteral("a file of that name is in the way.");
    const QFileInfo home(info.absolutePath());
    if (!home.exists())
        return QStringLiteral("the home folder %1 does not exist.").arg(QDir::toNativeSeparators(home.filePath()));
    if (!home.isWritable())
        return QStringLiteral("the home folder %1 is not writable.").arg(QDir::toNativeSeparators(home.filePath()));
    return QStringLiteral("the system refused.");
}

} // namespace

localStore::localStore() = default;

localStore::~localStore()
{
    if (!connectionName.isNull()) {
        QSqlDatabase::database(connectionName, false).close();
        QSqlDatabase::removeDatabase(connectionName);
    }
}

QString localStore::folderPath()
{
    return QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/.kestro"));
}

QString localStore::databasePath()
{
    return QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/.kestro/kestro.db"));
}

QString localStore::open()
{
    QString problem;
    const QString folder = folderPath();
    if (!QDir().mkdir(folder) && !QDir(folder).exists())
        problem = QStringLiteral("The folder %1 could not be created: %2").arg(folder, folderProblem(folder));

    connectionName = QLatin1String(QSqlDatabase::defaultConnection);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(databasePath());
    if (!db.open() && problem.isEmpty())
        problem = QStringLiteral("The database %1 could not be opened: %2").arg(databasePath(), db.lastError().text());

    createTables(db);
    insertDefaults(db);

    // SQLite opens lazily: a file that is not a database, or one we may not
    // write, only shows itself at the first statement.
    QSqlQuery check(db);
    if (problem.isEmpty()
        && !check.exec(QStringLiteral("update settings set value = value where name = 'time_format'")))
        problem = QStringLiteral("The database %1 could not be used: %2").arg(databasePath(), check.lastError().text());
    return problem;
}

void localStore::createTables(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS episode (show_id INTEGER NOT NULL, no TEXT NOT NULL, "
                          "name TEXT NOT NULL, summary TEXT NOT NULL, date DATETIME NOT NULL, "
                          "airFrom DATETIME NOT NULL, airTo DATETIME NOT NULL, mask INTEGER NOT NULL, "
                          "converted BOOL NOT NULL, announced BOOL DEFAULT 'false')"));
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS network (name TEXT, country TEXT, timezone TEXT)"));
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS settings (name PRIMARY KEY NOT NULL, value)"));
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS show (subscription_id INT NOT NULL, network_id NOT NULL, "
                          "airtime NOT NULL, runtime NOT NULL)"));
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS subscription (name TEXT PRIMARY KEY NOT NULL, "
                          "lastCached DATETIME DEFAULT '1900-01-01' NOT NULL)"));
    // The schedule looks episodes up by date and by show; the sweep and the
    // joins look shows up by subscription and networks by name.
    q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS episode_date ON episode (date)"));
    q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS episode_show ON episode (show_id)"));
    q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS show_subscription ON show (subscription_id)"));
    q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS network_name ON network (name)"));
}

void localStore::insertDefaults(QSqlDatabase db)
{
    QSqlQuery q(db);
    for (const auto &setting : defaultSettings) {
        q.exec(QStringLiteral("INSERT INTO \"settings\" VALUES('%1',%2);")
                   .arg(QLatin1String(setting.name), QLatin1String(setting.value)));
    }
}

QSqlDatabase localStore::database() const
{
    return QSqlDatabase::database(connectionName, false);
}

QVariant localStore::readSetting(const QString &name) const
{
    if (!isSettingName(name))
        return {};
    QSqlQuery q(database());
    q.exec(QStringLiteral("select value from settings where name = '%1'").arg(name));
    return q.next() ? q.value(0) : QVariant();
}

bool localStore::readBool(const QString &name) const
{
    return readSetting(name).toBool();
}

int localStore::readInt(const QString &name) const
{
    return readSetting(name).toInt();
}

QString localStore::readText(const QString &name) const
{
    return readSetting(name).toString();
}

void localStore::writeSetting(const QString &name, const QVariant &value) const
{
    QSqlQuery q(database());
    q.prepare(QStringLiteral("update settings set value = ? where name = ?"));
    q.addBindValue(value);
    q.addBindValue(name);
    q.exec();
}

void localStore::writeSettings(const QStringList &names, const QVariantList &values) const
{
    QSqlQuery q(database());
    q.prepare(QStringLiteral("update settings set value = ? where name = ?"));
    q.addBindValue(values);
    q.addBindValue(QVariantList(names.cbegin(), names.cend()));
    q.execBatch();
}

void localStore::sweepOrphans() const
{
    sweepOrphans(database());
}

void localStore::sweepOrphans(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("delete from show where subscription_id not in (select rowid from subscription);"));
    q.exec(QStringLiteral("delete from network where network.rowid not in (select network_id from show);"));
    q.exec(QStringLiteral("delete from episode where episode.show_id not in (select rowid from show);"));
}

threadConnection::threadConnection()
{
    static QAtomicInteger<quint64> counter;
    name = QStringLiteral("kestro-task-%1").arg(counter.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(localStore::databasePath());
    db.open();
}

threadConnection::~threadConnection()
{
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

QSqlDatabase threadConnection::database() const
{
    return QSqlDatabase::database(name, false);
}
