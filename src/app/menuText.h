// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A name shown as a menu entry: its "&" is a letter, not a shortcut mark.
inline QString menuText(QString name)
{
    return name.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
