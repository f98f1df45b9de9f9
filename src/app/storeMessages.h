// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include "store/storeProblem.h"

// What the user reads when the store cannot be used, written, checked or put
// back: the store tells the kind, the file and its own detail, and the words
// are all here. No widgets.
namespace storeMessages {

// `problem` in words a user can act on: it names the file, the copy from an
// earlier start when there is one, and what to do. Empty for no problem.
QString text(const storeProblem &problem);

// A write the user asked for that the store refused: `failed` says what
// ("The air time of \"Alpha\" could not be saved"), then a colon and why,
// with what to do. Empty for no problem.
QString refused(const QString &failed, const storeProblem &problem);

// The warning for a damaged file: it names the file and the backup copy, and
// the first of the check's `findings`.
QString damageWarning(const QString &database, const QString &backup, bool backupExists, const QStringList &findings);

} // namespace storeMessages
