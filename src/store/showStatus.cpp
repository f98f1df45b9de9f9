// SPDX-License-Identifier: GPL-3.0-or-later
#include "showStatus.h"

#include <QStringList>

// Sorts a guide's status text into running, ended or other by comparing it whole, trimmed and in
// any letter case, with two fixed lists: " canceled " is ended, while "Ended early" or an empty
// text is other.
showStatus statusOf(const QString &text)
{
    static const QStringList running { QStringLiteral("Running"), QStringLiteral("Returning Series"),
        QStringLiteral("New Series"), QStringLiteral("Final Season") };
    static const QStringList ended { QStringLiteral("Ended"), QStringLiteral("Canceled"), QStringLiteral("Cancelled"),
        QStringLiteral("Canceled/Ended") };
    const QString word = text.trimmed();
    if (running.contains(word, Qt::CaseInsensitive))
        return showStatus::running;
    if (ended.contains(word, Qt::CaseInsensitive))
        return showStatus::ended;
    return showStatus::other;
}
