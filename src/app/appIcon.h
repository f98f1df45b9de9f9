// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// Kestro's icon at every size the hicolor theme is given, all rendered from one
// drawing, so a tray or title bar of any size gets a picture made for it
// rather than a scaled one.
QIcon applicationIcon();
