// SPDX-License-Identifier: GPL-3.0-or-later
#include "findText.h"

#include <algorithm>

namespace findText {

QString folded(QStringView text)
{
    // Titles are mostly plain ASCII: lower case is all they need.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return text.toString().toLower();
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString bare;
    bare.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (!c.isMark())
            bare.append(c);
    }
    // Qt folds one character to one: the one common letter that folds to two
    // is done by hand.
    return bare.toCaseFolded().replace(QChar(0x00DF), QLatin1String("ss"));
}

} // namespace findText
