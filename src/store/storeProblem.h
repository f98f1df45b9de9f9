// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What kept the store from being made, opened, written or put back, as
// values: the layer that shows it words it (app/storeMessages.h).
struct storeProblem
{
    enum class kind
    {
        none,
        // The data folder `path` could not be made:
        folderBlocked, // a file of that name is in the way
        homeMissing, // the home folder `otherPath` does not exist
        homeReadOnly, // the home folder `otherPath` is not writable
        folderRefused, // the system refused
        // The database `path` is no store Kestro can use:
        fileMissing, // only its backup is there
        restoreCutShort, // Restore Backup ended before its copy `otherPath` took the store's place
        fileEmpty,
        fileIsFolder,
        notAFile, // a device, a pipe, a socket
        fileUnreadable,
        notADatabase,
        fileDamaged, // SQLite refuses to read it; `detail` is its word, when it gave one
        // SQLite could not open the database `path`; `detail` says why.
        notOpened,
        // The database `path` cannot be written:
        diskFull,
        lockedByOther,
        folderReadOnly, // its folder `otherPath` is read-only
        fileReadOnly,
        writeFailed, // anything else; `detail` is SQLite's error
        // Restore Backup:
        noBackup, // there is no copy at `path`
        notMovedAside, // `path` could not be renamed to `otherPath`; `detail` is the system's error
        copyNotPlaced, // the copy `path` could not be put in place as `otherPath`
    };
    storeProblem() = default;
    storeProblem(
        kind what, const QString &path, const QString &otherPath = QString(), const QString &detail = QString())
        : what(what)
        , path(path)
        , otherPath(otherPath)
        , detail(detail)
    {
    }

    kind what = kind::none;
    QString path;
    QString otherPath;
    QString detail;
    // The copy from an earlier start when one is there to go back to, else empty.
    QString backup;

    explicit operator bool() const { return what != kind::none; }
};
