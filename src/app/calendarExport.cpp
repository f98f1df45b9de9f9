// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendarExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

#include "app/subscriptionFile.h"
#include "calendar/calendarWriter.h"
#include "dialogs/askUser.h"
#include "dialogs/offThread.h"

namespace calendarExport {

// Saves the calendar to a file the user picks: run asks on the GUI thread, starting from
// defaultPath, then calendarWriter does the work in a pool task. The error text is the only result
// passed back, and empty means success.
QString defaultPath(const QString &home)
{
    // Where an exported subscription list goes too: the desktop, or home.
    return QDir::toNativeSeparators(
        QDir::fromNativeSeparators(subscriptionFile::importFolder(home)) + QStringLiteral("/kestro.ics"));
}

void run(QWidget *window, QMutex &dbLock)
{
    const QString title = QCoreApplication::translate("calendarExport", "Export Calendar");
    const QString path = askUser::saveFileName(window, title, defaultPath(QDir::homePath()),
        QCoreApplication::translate("calendarExport", "Calendar Files (*.ics)"));
    if (path.isEmpty())
        return;
    // QMutex cannot be copied, so the task takes its address; the mutex must outlive the task.
    QMutex *lock = &dbLock;
    runOffThread(
        window,
        [path, lock] {
            QString error;
            calendarWriter::writeNow(*lock, path, false, &error);
            return error;
        },
        [window, path, title](const QString &error) {
            // Success ends without a message; only a failure is told.
            if (error.isEmpty())
                return;
            askUser::tell(window, QMessageBox::Warning, title,
                QCoreApplication::translate("calendarExport", "The calendar could not be written to %1: %2")
                    .arg(QDir::toNativeSeparators(path), error));
        });
}

} // namespace calendarExport
