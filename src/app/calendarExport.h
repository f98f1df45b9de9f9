// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QMutex;
class QWidget;

// File > Export Calendar…: the calendar file's content, written where the user chooses.
namespace calendarExport {

// Where the save dialog starts: the Desktop folder when there is one, else home.
QString defaultPath(const QString &home);
// Asks for a file, then reads and writes off the GUI thread; a failure is told.
void run(QWidget *window, QMutex &dbLock);

} // namespace calendarExport
