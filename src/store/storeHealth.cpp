// SPDX-License-Identifier: GPL-3.0-or-later
#include "storeHealth.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadPool>

#include "store/localStore.h"
#include "store/queryRows.h"
#include "store/storeBackup.h"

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
        // Queued to this object: dropped with it should it go first.
        QMetaObject::invokeMethod(
            this,
            [this, findings] {
                emit checked(findings);
                if (!findings.isEmpty())
                    emit damaged(findings);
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
    return storeBackup::findingsOf(queryRows::firstColumn(q));
}
