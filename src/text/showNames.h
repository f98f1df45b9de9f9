// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

// What counts as a show's name anywhere it enters Kestro (an imported list,
// the add dialog, a guide's answer) and how a stored one is shown.
namespace showNames {

// No real title comes near this; a longer text is not a name but a mistake
// or an attack, and whole it would overflow window titles and menus.
inline constexpr qsizetype maxLength = 250;
// A name within a line of a dialog or in a menu entry is cut shorter, so the
// window or the menu stays on the screen.
inline constexpr qsizetype lineLength = 80;

// Not empty or blank, at most maxLength characters, and free of control
// characters, lone surrogates and noncharacters.
bool plausible(QStringView name);

// `line` as a name when it is valid UTF-8 and plausible; a null text otherwise.
QString fromUtf8(QByteArrayView line);

// `name` as every label, title, menu and message shows it: control characters
// become spaces and anything past `limit` characters is cut, ending in "…".
// Markup is not touched: callers show the result as plain text.
QString shown(const QString &name, qsizetype limit = maxLength);

} // namespace showNames
