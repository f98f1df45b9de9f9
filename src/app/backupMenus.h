// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QObject>
#include <QString>

#include "app/backupFile.h"

class QWidget;
class guideUpdater;

// File > Export Backup… and Import Backup…: what the user made, to a file of
// their choice and merged back from one (app/backupFile.h). Reading, writing
// and merging run off the GUI thread; what came of them is told.
class backupMenus : public QObject
{
    Q_OBJECT

public:
    backupMenus(guideUpdater &updater, QWidget *window);

    // "kestro-backup-2010-03-07.json" in the Desktop folder under `home`, or
    // in `home` itself when there is none; native separators.
    static QString defaultExportPath(const QString &home, const QDate &today);

    void exportBackup();
    // Merges the chosen file; importEnded follows, whatever came of it.
    void importBackup();

signals:
    void exportEnded();
    void importEnded();

private:
    struct imported
    {
        backupFile::refusal refused;
        backupFile::mergeResult merged;
    };
    void importDone(const QString &path, const imported &result);

    bool busy = false;
    guideUpdater &updater;
    QWidget *window;
};
