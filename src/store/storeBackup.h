// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "store/storeProblem.h"

// The start copy's check waits out the start of the program.
class startGate;

// The copy of the store kept at localStore::backupPath(): taken at a start
// before anything changes the file, when the file changed since the last
// copy; read through and put in place only when sound, and put back in the
// store's place when the user asks.
class storeBackup
{
public:
    storeBackup();
    // Settles the copy: its thread reaches files the store may remove next.
    ~storeBackup();
    storeBackup(const storeBackup &) = delete;
    storeBackup &operator=(const storeBackup &) = delete;

    // Whether the copy is there to be put back.
    static bool exists();

    // Copies the database open on `db` to the copy's place, replacing the old
    // copy only once the new one has been read through whole and found
    // sound. Empty on success, else the error that kept the old copy.
    static QSqlError keep(QSqlDatabase db);
    // keep's two halves: a copy of the file under `db` to `part`, made in a
    // read transaction on `db`, then a check of that copy that puts it in
    // place as `copy` when sound and removes it otherwise. The check may run
    // on any thread.
    static QSqlError copyTo(QSqlDatabase db, const QString &part);
    // A `copy` holding more than twice the subscriptions of the new one is
    // kept beside it, under its name followed by "." and the time.
    // `rows`, when given, gets the rows quick_check gave on the copy once it
    // read the copy through, whatever they say; it stays empty when the check
    // could not run to its end.
    static QSqlError finish(const QString &part, const QString &copy, std::optional<QStringList> *rows = nullptr);
    // What the rows of a quick_check that ran to its end say, a problem a
    // line: empty when sound. A check that gave no row at all is one empty
    // finding.
    static QStringList findingsOf(const QStringList &rows);

    // The copy of the file at `database` that a start takes before it writes:
    // a connection of its own holds the file in a read transaction, and a
    // thread copies it from there, lets it go and, once the start is over,
    // checks the copy and puts it in place. The future is ready once the file
    // is let go. `error` gets what kept the file from being held.
    std::future<void> takeAtStart(const QString &database, QSqlError *error);
    // A start with nothing worth a copy: the file is free at once and the
    // check has nothing to tell.
    std::future<void> skipAtStart();
    // A start whose file is the one the copy holds (holdsCurrent): the file
    // is free at once, and the check of that copy, which read the same pages
    // through sound, stands for the file's.
    std::future<void> keptAlready();

    // Whether the copy holds the file at `database` as it is now. A copy of a
    // file with no changes waiting in a log or journal carries the file's
    // modification time; the file is unchanged while its time is that and no
    // log or journal beside it holds changes.
    static bool holdsCurrent(const QString &database);

    // The rows quick_check gave on the copy the start kept, which holds the
    // file as it was before the start wrote to it: what a check of the file
    // itself would then have found. Ready once that check ends; no value when
    // no copy was made or its check did not run to its end.
    using copyCheck = std::shared_future<std::optional<QStringList>>;
    copyCheck openCheck() const { return checkOfCopy; }
    // Lets the copy's check begin at once if it still waits for the start to
    // pass, and waits for it to end: the copy is settled when this returns.
    void settle();

    // Puts the copy in the place of `file`, keeping what is there beside it
    // under a name ending in ".damaged-" and the time (given in `keptAs`,
    // empty when nothing was there), any journal or log beside it under the
    // same name and the journal's ending (a log without its file too). No problem on success, else why
    // not. A crash between any two steps leaves a `file` in place.
    static storeProblem putInPlace(const QString &file, QString *keptAs);
    // The steps of putInPlace in their order: the copy whole and synced
    // beside `file` at restorePart(), then `file` kept under the dated name
    // by a second link (or a copy), then its journals moved there, then the
    // copy renamed over `file`. Tests stop after one to stand for a crash.
    enum class restoreStep
    {
        copied,
        keptAside,
        journalsAside,
        placed,
    };
    static storeProblem putInPlace(const QString &file, QString *keptAs, restoreStep until);
    // Where the copy waits beside `file` until it takes its place; a file
    // there means a restore was cut short.
    static QString restorePart(const QString &file);

private:
    // Takes the copy, checks it and puts it in place; joined by settle().
    std::thread check;
    std::shared_ptr<startGate> checkWait;
    copyCheck checkOfCopy;
};
