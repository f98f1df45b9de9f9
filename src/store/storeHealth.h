// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QStringList>

#include "store/localStore.h"
#include "store/storeBackup.h"

// SQLite's quick_check of the store's file, run on a pool thread once the
// program is up: reading a large file through takes a while, and a damaged page
// otherwise only shows when a statement happens to touch it.
class storeHealth : public QObject
{
    Q_OBJECT

public:
    // `dbLock` is the store's; the check holds it while it reads.
    explicit storeHealth(QMutex &dbLock, QObject *parent = nullptr);
    // Waits for a check still running, which reaches back into this object.
    ~storeHealth() override;

    // Starts the check on the global pool; `checked` follows on this object's thread.
    void start();
    // The same, taking the findings of `fileAtOpen`, the check of the copy the
    // store kept as it opened, when that check ran to its end: the file is
    // then not read through a second time.
    void start(const storeBackup::copyCheck &fileAtOpen);

    // What quick_check finds on `db`: empty when the file is sound. The caller holds dbLock.
    static QStringList quickCheck(QSqlDatabase db);

signals:
    void checked(const QStringList &findings);
    // Only when the check found damage: what it found, a problem a line.
    void damaged(const QStringList &findings);

private:
    QMutex &dbLock;
    QSemaphore idle { 1 };
};
