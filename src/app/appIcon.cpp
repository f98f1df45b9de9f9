// SPDX-License-Identifier: GPL-3.0-or-later
#include "appIcon.h"

#include <QDirIterator>
#include <QFile>

QIcon applicationIcon()
{
    QIcon icon;
    // The resources hold the same hicolor folders that are installed.
    QDirIterator sizes(QStringLiteral(":/icons/hicolor"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (sizes.hasNext()) {
        const QString file = sizes.next() + QStringLiteral("/apps/" KESTRO_APP_ID ".png");
        if (QFile::exists(file))
            icon.addFile(file);
    }
    return icon;
}
