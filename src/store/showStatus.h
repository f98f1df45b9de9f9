// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Whether a show still airs, told from the guide's own word for it, which is
// stored as the guide gives it (show.status) and shown as it stands. Code
// that decides by it compares this, never the text.
enum class showStatus
{
    running,
    ended,
    other, // planned, undecided, or not known
};

// TVmaze's "Running" and "Ended"; the site's "Returning Series",
// "Canceled/Ended" and the like. A null or unknown text is other.
showStatus statusOf(const QString &text);
