// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The data folder and what Kestro keeps in it are the user's alone: the
// schedule, the settings and the calendar say a lot about someone.
namespace privateFiles {

// Makes `folder` for this user only (0700). An existing folder of the user's
// own, and every file of Kestro's in it, loses what group and others may do.
// False when the folder is not there afterwards.
//
// A folder reached through a link is left as the user made it, and so is
// every file in it: the user placed it, maybe to share it.
bool makeFolder(const QString &folder);
// Takes from the file `path` what group and others may do, when it is the user's.
void keepPrivate(const QString &path);
// Makes the empty file `path` for this user only (0600), unless something is there.
void createFile(const QString &path);

} // namespace privateFiles
