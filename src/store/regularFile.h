// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QFile;

// Files Kestro reads that someone else may have put in place: a named pipe
// there would hold open() until something wrote to it, and a device may never
// end. Only a regular file, or a link to one, is opened, and never by a call
// that can wait.
namespace regularFile {

enum class found
{
    regular, // `file` is open for reading
    missing,
    folder,
    other, // a named pipe, a device, a socket: left unopened
    unreadable, // `error` says why
};

// Opens `path` read-only into `file` (which must be closed) when it is a
// regular file. The type is read before the open and again from what was
// opened, so nothing put in its place in between is read either.
found openForReading(QFile &file, const QString &path, QString *error = nullptr);

} // namespace regularFile
