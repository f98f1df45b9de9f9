// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Whether a window can be opened at all: Qt's X11 and Wayland platforms end
// the program with an abort, and advice to reinstall it, when their display
// cannot be reached. Asked before the application object is made.
namespace desktopSession {

// What the look found: empty when the platform Qt will use can be reached
// (or is one this look does not know, such as offscreen), else one line for
// the terminal that says a desktop session is needed and what was tried.
// `arguments` are the whole command line after the program's name.
QString unreachable(const QStringList &arguments);

} // namespace desktopSession
