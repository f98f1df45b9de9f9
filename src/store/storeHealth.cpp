// SPDX-License-Identifier: GPL-3.0-or-later
#include "storeHealth.h"

#include <QFile>
#include <QMetaObject>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadPool>

#include "store/localStore.h"
#include "store/storeBackup.h"

namespace {

// quick_check lists up to a hundred problems; the first few say enough.
constexpr int findingsShown = 3;

} // namespace

storeHealth::storeHealth(QMutex &dbLock, QObject *parent)
    : QObject(parent)
    , dbLock(dbLock)
{
}

storeHealth::~storeHealth()
{
    idle.acquire();
}

void storeHealth::start()
{
    start(storeBackup::copyCheck());
}

void storeHealth::start(const storeBackup::copyCheck &fileAtOpen)
{
    // One check at a time; a second start waits for the first to end.
    idle.acquire();
    QThreadPool::globalInstance()->start([this, fileAtOpen] {
        std::optional<QStringList> rows;
        if (fileAtOpen.valid()) {
            // The copy's check waits for the start to pass: no work meanwhile,
            // so the pool may run another task in this thread's place.
            QThreadPool::globalInstance()->releaseThread();
            rows = fileAtOpen.get();
            QThreadPool::globalInstance()->reserveThread();
        }
        QStringList findings;
        if (rows) {
            findings = storeBackup::findingsOf(*rows);
        } else {
            threadConnection connection;
            QMutexLocker lock(&dbLock);
            findings = quickCheck(connection.database());
        }
        const QString database = localStore::databasePath();
        const QString backup = localStore::backupPath();
        const QString warning
            = findings.isEmpty() ? QString() : damageWarning(database, backup, QFile::exists(backup), findings);
        // Queued to this object: dropped with it should it go first.
        QMetaObject::invokeMethod(
            this,
            [this, findings, warning] {
                emit checked(findings);
                if (!warning.isEmpty())
                    emit damaged(warning);
            },
            Qt::QueuedConnection);
        idle.release();
    });
}

QStringList storeHealth::quickCheck(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA quick_check"))) {
        // Damage in the schema itself fails the statement rather than listing
        // rows; a file we could not open or read for a lock says nothing of damage.
        if (!db.isOpen() || localStore::isBusy(q.lastError()))
            return {};
        return { q.lastError().text() };
    }
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString();
    return storeBackup::findingsOf(rows);
}

QString storeHealth::damageWarning(
    const QString &database, const QString &backup, bool backupExists, const QStringList &findings)
{
    QString text = QStringLiteral("The database %1 is damaged: %2")
                       .arg(database, findings.mid(0, findingsShown).join(QStringLiteral("; ")));
    if (findings.size() > findingsShown)
        text += QStringLiteral(" (and %1 more)").arg(findings.size() - findingsShown);
    if (backupExists) {
        text += QStringLiteral(
            "\n\nKestro keeps a copy of the last database it could read through at %1. To go back to it, exit "
            "Kestro and copy that file over %2.")
                    .arg(backup, database);
    } else {
        text += QStringLiteral("\n\nThere is no backup copy yet; copy %1 somewhere safe before Kestro changes it "
                               "further.")
                    .arg(database);
    }
    return text;
}
