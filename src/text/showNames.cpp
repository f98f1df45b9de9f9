// SPDX-License-Identifier: GPL-3.0-or-later
#include "showNames.h"

#include <QStringDecoder>

namespace showNames {

namespace {

    bool unwanted(char32_t c)
    {
        // C0 and C1 controls and DEL.
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
            return true;
        // Noncharacters: U+FDD0..U+FDEF and the last two of every plane.
        return (c >= 0xfdd0 && c <= 0xfdef) || (c & 0xfffe) == 0xfffe;
    }

} // namespace

bool plausible(QStringView name)
{
    if (name.size() > maxLength || name.trimmed().isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, name[i + 1]);
            ++i;
        } else if (c.isSurrogate()) {
            return false;
        }
        if (unwanted(code))
            return false;
    }
    return true;
}

QString fromUtf8(QByteArrayView line)
{
    // Four bytes a character at most: anything longer cannot pass the cap,
    // and is not decoded at all.
    if (line.size() > 4 * maxLength)
        return QString();
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = decode(line);
    if (decode.hasError() || !plausible(name))
        return QString();
    return name;
}

QString shown(const QString &name, qsizetype limit)
{
    QString text = name.size() > limit ? name.left(qMax<qsizetype>(limit - 1, 0)) : name;
    // Never leave half a surrogate pair at the cut.
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    if (text.size() < name.size())
        text += QChar(0x2026);
    return text;
}

} // namespace showNames
