// SPDX-License-Identifier: GPL-3.0-or-later
#include "backupMenus.h"

#include <QDir>
#include <QMutexLocker>
#include <QWidget>

#include "app/storeMessages.h"
#include "app/subscriptionFile.h"
#include "dialogs/askUser.h"
#include "dialogs/offThread.h"
#include "guide/guideUpdater.h"
#include "store/localStore.h"
#include "store/storeEvents.h"
#include "tz/localZone.h"

namespace {

// Runs the backup's export and import from the menu: each asks for a file on the GUI thread, hands
// the work to a pool task through runOffThread and tells the outcome in a message box. The flag
// busy is shared by both, so neither starts while the other's task is under way. The updater's
// dbLock guards the store in both tasks, and its shuttingDown flag reaches into a running merge. A
// merge that added something is announced through the store's change signals before the user is
// told.
const char *const exportTitle = QT_TRANSLATE_NOOP("backupMenus", "Export Backup");
// The macro only marks the text for the translation tools; tr() looks it up at each use. Its
// context must stay the class name, or tr() would not find the translation.
const char *const importTitle = QT_TRANSLATE_NOOP("backupMenus", "Import Backup");

// `one` or `many`, each with a %1 for the count: English tells 1 from more
// without a translation loaded.
QString counted(qint64 count, const QString &one, const QString &many)
{
    // 1 gives "1 subscription"; 0 and 2 give "0 subscriptions" and "2 subscriptions".
    return (count == 1 ? one : many).arg(count);
}

} // namespace

// The window is also the QObject parent, so this object is deleted with it. The updater is kept by
// reference and must outlive it.
backupMenus::backupMenus(guideUpdater &updater, QWidget *window)
    : QObject(window)
    , updater(updater)
    , window(window)
{
}

QString backupMenus::defaultExportPath(const QString &home, const QDate &today)
{
    return QDir::toNativeSeparators(QDir::fromNativeSeparators(subscriptionFile::importFolder(home))
        + QStringLiteral("/kestro-backup-") + today.toString(Qt::ISODate) + QStringLiteral(".json"));
}

void backupMenus::exportBackup()
{
    if (busy)
        return;
    const QString path = askUser::saveFileName(window, tr(exportTitle),
        defaultExportPath(QDir::homePath(), localZone::computer().today()), tr("Kestro Backups (*.json)"));
    // A cancelled dialog ends here with busy still false, and exportEnded is not emitted.
    if (path.isEmpty())
        return;
    busy = true;
    // The store outlives every pool task: the core waits for them first.
    QMutex *dbLock = &updater.dbLock;
    struct written
    {
        QString error;
        qsizetype subscriptions = 0;
        qsizetype marks = 0;
    };
    runOffThread(
        this,
        [path, dbLock] {
            written result;
            backupFile::contents backup;
            {
                // This block ends before the JSON is written, so a slow disk does not keep dbLock
                // held. The lock is declared last and so let go first, then the connection goes.
                threadConnection connection;
                QMutexLocker lock(dbLock);
                backup = backupFile::read(connection.database(), &result.error);
            }
            // After a failed read nothing is written, so a file already at the path is not
            // replaced by an empty backup.
            if (result.error.isEmpty())
                result.error = backupFile::writeFile(path, backupFile::toJson(backup));
            result.subscriptions = backup.subscriptions.size();
            for (const backupFile::subscription &sub : std::as_const(backup.subscriptions))
                result.marks += sub.watched.size();
            return result;
        },
        [this, path](const written &result) {
            busy = false;
            const QString file = QDir::toNativeSeparators(path);
            if (!result.error.isEmpty()) {
                askUser::tell(window, QMessageBox::Warning, tr(exportTitle),
                    tr("The backup could not be written to %1: %2").arg(file, result.error));
            } else {
                // The arguments go in with one arg() call, so a "%1" within the file's path is
                // left as it is.
                askUser::tell(window, QMessageBox::Information, tr(exportTitle),
                    tr("Saved %1 and %2 to %3.")
                        .arg(counted(result.subscriptions, tr("%1 subscription"), tr("%1 subscriptions")),
                            counted(result.marks, tr("%1 watched mark"), tr("%1 watched marks")), file));
            }
            emit exportEnded();
        });
}

void backupMenus::importBackup()
{
    // One at a time: a second file waits until the first is in.
    if (busy)
        return;
    const QString path = askUser::openFileName(window, tr(importTitle),
        subscriptionFile::importFolder(QDir::homePath()), tr("Kestro Backups (*.json);;All Files (*)"));
    if (path.isEmpty())
        return;
    busy = true;
    QMutex *dbLock = &updater.dbLock;
    // A pointer to the atomic, not its value, so that the merge sees a shutdown that begins while
    // it runs.
    const std::atomic<bool> *stop = &updater.shuttingDown;
    runOffThread(
        this,
        [path, dbLock, stop] {
            imported result;
            // The file is read and checked before the lock is taken, and a refused one never opens
            // the store.
            const backupFile::parsed read = backupFile::readFile(path, localZone::tables());
            result.refused = read.refused;
            if (read.refused)
                return result;
            threadConnection connection;
            QMutexLocker lock(dbLock);
            // The merge gets the lock object itself because it lets go of dbLock while it waits
            // for another program.
            result.merged = backupFile::merge(connection.database(), read.backup, lock, *stop);
            return result;
        },
        [this, path](const imported &result) { importDone(path, result); });
}

void backupMenus::importDone(const QString &path, const imported &result)
{
    busy = false;
    // During shutdown no message is shown and no fetch started, but importEnded is still emitted.
    if (updater.shuttingDown) {
        emit importEnded();
        return;
    }
    const QString title = tr(importTitle);
    // Asked first: a refused file leaves merged at its defaults, where stored is false, and would
    // otherwise be told as the store's refusal.
    if (result.refused) {
        askUser::tell(window, QMessageBox::Warning, title, backupFile::refusalText(path, result.refused));
    } else if (!result.merged.stored) {
        askUser::tell(window, QMessageBox::Warning, title,
            storeMessages::refused(
                tr("Nothing of the backup %1 was merged").arg(QDir::toNativeSeparators(path)), result.merged.problem));
    } else {
        const backupFile::mergeResult &merged = result.merged;
        // A backup whose content is all there already emits neither signal, yet is still told as
        // added with counts of 0.
        if (merged.subscriptions > 0)
            emit updater.storeChanges().subscriptionsAdded();
        if (merged.marks > 0)
            emit updater.storeChanges().marksChanged(0);
        askUser::tell(window, QMessageBox::Information, title,
            tr("Added %1, %2 and %3.")
                .arg(counted(merged.subscriptions, tr("%1 subscription"), tr("%1 subscriptions")),
                    counted(merged.marks, tr("%1 watched mark"), tr("%1 watched marks")),
                    counted(merged.zones, tr("%1 network time zone"), tr("%1 network time zones"))));
        // The new subscriptions are fetched as an imported list's are.
        updater.recacheAdded(false);
    }
    emit importEnded();
}
