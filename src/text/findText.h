// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// How a text typed to find an episode meets the texts it is looked for in.
namespace findText {

// `text` as find compares it: compatibility-decomposed with its combining
// marks dropped, then case-folded, so "CAFÉ", "Café" and "cafe" read alike,
// as do "ﬁ" and "fi" or full-width letters and plain ones; "ß" reads "ss".
// Letters that do not decompose (ø, ł, æ) stay as they are.
QString folded(QStringView text);

} // namespace findText
