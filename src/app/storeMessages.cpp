// SPDX-License-Identifier: GPL-3.0-or-later
#include "storeMessages.h"

#include <QCoreApplication>

namespace storeMessages {

namespace {

    using kind = storeProblem::kind;

    // quick_check lists up to a hundred problems; the first few say enough.
    constexpr int findingsShown = 3;

    // A failure to use the store names the copy to go back to, when there is one.
    QString withCopyNote(const QString &text, const storeProblem &problem)
    {
        // For texts that do not mention the backup themselves; missingText and unusableText do,
        // and are not passed through here.
        if (problem.backup.isEmpty())
            return text;
        return text
            + QCoreApplication::translate(
                "storeMessages", "\n\nA copy of the database from an earlier start is kept at %1.")
                  .arg(problem.backup);
    }

    // Why the data folder could not be made.
    QString folderReason(const storeProblem &problem)
    {
        // Each reason starts in lower case and brings its own full stop, as text() puts it after
        // "could not be created: " and adds nothing.
        switch (problem.what) {
        case kind::folderBlocked:
            return QCoreApplication::translate("storeMessages", "a file of that name is in the way.");
        case kind::homeMissing:
            return QCoreApplication::translate("storeMessages", "the home folder %1 does not exist.")
                .arg(problem.otherPath);
        case kind::homeReadOnly:
            return QCoreApplication::translate("storeMessages", "the home folder %1 is not writable.")
                .arg(problem.otherPath);
        // Reached for folderRefused, which has no cause of its own to name.
        default:
            return QCoreApplication::translate("storeMessages", "the system refused.");
        }
    }

    // A store that is not there, or one a restore cut short was replacing:
    // the backup is what is left to go back to.
    QString missingText(const storeProblem &problem)
    {
        const QString &file = problem.path;
        QString text;
        // For a restore cut short, `path` is still the database and `otherPath` the copy that was
        // about to replace it.
        if (problem.what == kind::restoreCutShort) {
            text = QCoreApplication::translate(
                "storeMessages", "Restore Backup was cut short before its copy %1 took the place of the database %2.")
                       .arg(problem.otherPath, file);
        } else {
            text = QCoreApplication::translate("storeMessages", "The database %1 is missing.").arg(file);
        }
        // With no copy to go back to, there is no Restore Backup to advise, so the statement
        // stands alone.
        if (problem.backup.isEmpty())
            return text;
        if (problem.what == kind::restoreCutShort) {
            // One arg call fills all three places in a single pass, so a path that itself holds
            // "%2" is left as it is; chained calls would replace it.
            return text
                + QCoreApplication::translate("storeMessages",
                    "\n\nChoose Restore Backup to finish putting back the copy %1 from an earlier "
                    "start; what is at %2 now is kept beside it under a name ending in \".damaged-\" and "
                    "the time. Or exit Kestro and remove %3 to go on with %2 as it is.")
                      .arg(problem.backup, file, problem.otherPath);
        }
        // Here it is the copy that is to be moved aside for an empty store, since the database is
        // gone already.
        return text
            + QCoreApplication::translate("storeMessages",
                "\n\nKestro keeps a copy of it from an earlier start at %1. Choose Restore Backup to put "
                "that copy in its place. To begin with an empty store instead, exit Kestro, move %1 "
                "aside and start Kestro again.")
                  .arg(problem.backup);
    }

    // For a database that is there but cannot be used. The cause is chosen first as a bare clause,
    // without a full stop, because the sentence around it ends with one. What follows depends only
    // on whether a backup exists.
    QString unusableText(const storeProblem &problem)
    {
        const QString &file = problem.path;
        QString why;
        switch (problem.what) {
        case kind::fileEmpty:
            why = QCoreApplication::translate("storeMessages", "the file is empty");
            break;
        case kind::fileIsFolder:
            why = QCoreApplication::translate("storeMessages", "it is a folder, not a file");
            break;
        case kind::notAFile:
            why = QCoreApplication::translate("storeMessages", "it is not a plain file");
            break;
        case kind::fileUnreadable:
            why = QCoreApplication::translate("storeMessages", "it cannot be read");
            break;
        case kind::notADatabase:
            why = QCoreApplication::translate("storeMessages", "it is not a database");
            break;
        default:
            // The detail goes in brackets only when there is one: "page 7 is bad" gives "it is
            // damaged (page 7 is bad)", an empty detail just "it is damaged".
            why = problem.detail.isEmpty()
                ? QCoreApplication::translate("storeMessages", "it is damaged")
                : QCoreApplication::translate("storeMessages", "it is damaged (%1)").arg(problem.detail);
            break;
        }
        QString text
            = QCoreApplication::translate("storeMessages", "The database %1 could not be used: %2.").arg(file, why);
        // Both ways back are told, Restore Backup and copying by hand, and both keep the unusable
        // file rather than delete it.
        if (!problem.backup.isEmpty()) {
            text += QCoreApplication::translate("storeMessages",
                "\n\nKestro keeps a copy of it from an earlier start at %1. Choose Restore Backup "
                "to put that copy back; what is at %2 now is kept beside it under a name ending "
                "in \".damaged-\" and the time. Or exit Kestro, move %2 aside and copy %1 in its "
                "place.")
                        .arg(problem.backup, file);
        } else {
            // The one argument fills both places marked %1.
            text += QCoreApplication::translate("storeMessages",
                "\n\nThere is no backup copy to go back to. Exit Kestro, move %1 aside (or remove "
                "it) and start Kestro again to begin with an empty store.")
                        .arg(file);
        }
        return text;
    }

    // Why a read-only store cannot be changed, after "... could not be saved: "
    // or, with a capital, standing alone: two sentences, as a language may
    // change more than the first letter.
    QString readOnlyReason(const storeProblem &problem, bool standalone)
    {
        // For a read-only folder, `otherPath` is the folder and `path` the database in it; for a
        // folder that could not be made, `path` is the folder itself.
        if (problem.what == kind::folderReadOnly) {
            return (standalone ? QCoreApplication::translate("storeMessages",
                        "The folder %1 is read-only, so the database %2 cannot be changed. "
                        "Make the folder writable for your user.")
                               : QCoreApplication::translate("storeMessages",
                                   "the folder %1 is read-only, so the database %2 cannot be changed. "
                                   "Make the folder writable for your user."))
                .arg(problem.otherPath, problem.path);
        }
        return (standalone ? QCoreApplication::translate(
                    "storeMessages", "The database %1 is read-only. Make the file writable for your user.")
                           : QCoreApplication::translate(
                               "storeMessages", "the database %1 is read-only. Make the file writable for your user."))
            .arg(problem.path);
    }

    // Whole sentences for a message that stands alone. They advise starting Kestro again, where
    // refusalReason, for a program that goes on running, advises trying again.
    QString writeText(const storeProblem &problem)
    {
        const QString &file = problem.path;
        switch (problem.what) {
        case kind::diskFull:
            return QCoreApplication::translate("storeMessages",
                "The disk that holds the database %1 is full. Free some space there and start Kestro again.")
                .arg(file);
        case kind::lockedByOther:
            return QCoreApplication::translate("storeMessages",
                "The database %1 is locked by another program. Close that program and start Kestro again.")
                .arg(file);
        case kind::folderReadOnly:
        case kind::fileReadOnly:
            // True asks for the wording with a capital, since nothing comes before it here.
            return readOnlyReason(problem, true);
        // Reached for writeFailed: no advice fits an unknown cause, so the detail is passed on as
        // it came.
        default:
            return QCoreApplication::translate("storeMessages", "The database %1 could not be used: %2")
                .arg(file, problem.detail);
        }
    }

    // Why a write was refused, after "... could not be saved: ".
    QString refusalReason(const storeProblem &problem)
    {
        // These reasons follow a colon in refused(), so they begin in lower case and end with
        // their own full stop.
        const QString &file = problem.path;
        switch (problem.what) {
        case kind::lockedByOther:
            return QCoreApplication::translate(
                "storeMessages", "the database is busy. Something else is writing to %1; try again in a moment.")
                .arg(file);
        case kind::diskFull:
            return QCoreApplication::translate("storeMessages",
                "the database is full: the disk that holds %1 has no room left. Free some space there and try again.")
                .arg(file);
        case kind::folderReadOnly:
        case kind::fileReadOnly:
            // False asks for the wording that continues a sentence.
            return readOnlyReason(problem, false);
        case kind::notOpened:
            return QCoreApplication::translate("storeMessages", "the database %1 could not be opened.").arg(file);
        // Any kind without a reason of its own ends here, so a refused write is never left
        // unexplained; the brackets are dropped when there is no detail to put in them.
        default:
            return problem.detail.isEmpty()
                ? QCoreApplication::translate("storeMessages", "the database %1 refused it.").arg(file)
                : QCoreApplication::translate("storeMessages", "the database %1 refused it (%2).")
                      .arg(file, problem.detail);
        }
    }

} // namespace

// Picks the helper by kind, and with it what `path` and `otherPath` mean, which differs from kind
// to kind. A problem of kind none gives an empty text, so a caller can tell that there is nothing
// to show.
QString text(const storeProblem &problem)
{
    switch (problem.what) {
    case kind::none:
        return QString();
    case kind::folderBlocked:
    case kind::homeMissing:
    case kind::homeReadOnly:
    case kind::folderRefused:
        // `path` is the folder here. The note about the copy is added last, after all places are
        // filled, so nothing in the backup's path is taken for a marker.
        return withCopyNote(QCoreApplication::translate("storeMessages", "The folder %1 could not be created: %2")
                                .arg(problem.path, folderReason(problem)),
            problem);
    // No withCopyNote: missingText speaks of the backup itself, and the copy would be named twice.
    case kind::fileMissing:
    case kind::restoreCutShort:
        return missingText(problem);
    case kind::fileEmpty:
    case kind::fileIsFolder:
    case kind::notAFile:
    case kind::fileUnreadable:
    case kind::notADatabase:
    case kind::fileDamaged:
        // unusableText, too, tells of the backup or of its absence.
        return unusableText(problem);
    case kind::notOpened:
        return withCopyNote(QCoreApplication::translate("storeMessages", "The database %1 could not be opened: %2")
                                .arg(problem.path, problem.detail),
            problem);
    case kind::diskFull:
    case kind::lockedByOther:
    case kind::folderReadOnly:
    case kind::fileReadOnly:
    case kind::writeFailed:
        // writeText gives the cause alone, so the copy is named here, if there is one.
        return withCopyNote(writeText(problem), problem);
    case kind::noBackup:
        // `path` is where the backup was looked for, not the database.
        return QCoreApplication::translate("storeMessages", "There is no backup copy at %1.").arg(problem.path);
    case kind::notMovedAside:
        // `path` is what was to be moved and `otherPath` the name it was to get.
        return QCoreApplication::translate("storeMessages", "%1 could not be moved aside to %2: %3")
            .arg(problem.path, problem.otherPath, problem.detail);
    case kind::copyNotPlaced:
        // `path` is the copy and `otherPath` its destination, the other way round from
        // restoreCutShort.
        return QCoreApplication::translate("storeMessages", "The copy %1 could not be put in place as %2.")
            .arg(problem.path, problem.otherPath);
    }
    // The switch has no default, so a compiler can warn of a kind added without a case; this line
    // answers for a value outside the enumeration.
    return QString();
}

QString refused(const QString &failed, const storeProblem &problem)
{
    // No problem gives no text, so the result can be tested for emptiness instead of the problem.
    if (!problem)
        return QString();
    // The joining is translated as well, as languages space a colon differently. Both parts go in
    // at once: `failed` may hold an episode's name, and a "%2" in it must stay as it is.
    return QCoreApplication::translate("storeMessages", "%1: %2").arg(failed, refusalReason(problem));
}

// Unlike text(), this is for a damaged database that Kestro still goes on using. `backup` is named
// only when `backupExists` is true; otherwise the advice is to copy the database itself before it
// changes further.
QString damageWarning(const QString &database, const QString &backup, bool backupExists, const QStringList &findings)
{
    // A check that gave no row at all is an empty finding.
    QStringList shown;
    // mid() gives what there is when the list is shorter than the limit.
    for (const QString &finding : findings.mid(0, findingsShown))
        shown << (finding.isEmpty() ? QCoreApplication::translate("storeMessages", "the check gave no answer")
                                    : finding);
    QString text = QCoreApplication::translate("storeMessages", "The database %1 is damaged: %2")
                       .arg(database, shown.join(QLatin1String("; ")));
    // Counted from the whole list: five findings show three, then " (and 2 more)"; exactly three
    // add nothing.
    if (findings.size() > findingsShown)
        text += QCoreApplication::translate("storeMessages", " (and %1 more)").arg(findings.size() - findingsShown);
    if (backupExists) {
        // Going back is described as a copy made by hand after exiting, since the file must not be
        // replaced while Kestro has it in use.
        text += QCoreApplication::translate("storeMessages",
            "\n\nKestro keeps a copy of the last database it could read through at %1. To go back to it, exit "
            "Kestro and copy that file over %2.")
                    .arg(backup, database);
    } else {
        text += QCoreApplication::translate("storeMessages",
            "\n\nThere is no backup copy yet; copy %1 somewhere safe before Kestro changes it "
            "further.")
                    .arg(database);
    }
    return text;
}

} // namespace storeMessages
