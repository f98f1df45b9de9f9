// SPDX-License-Identifier: GPL-3.0-or-later
#include "episodeText.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace episodeText {

// Writes the texts that name an episode and say when it airs, and turns an episode's number into
// an integer that sorts. The functions share no state and can be called in any order. label and
// summaryHeading both cut their pieces through showNames::shown. numberOrder packs season and
// number into bits that seasonOf in the header unpacks, so the two must change together.
QString label(const QString &show, const QString &number, labelLimits limits)
{
    QString text;
    appendLabel(text, show, number, limits,
        [](QString &out, const QString &piece, qsizetype limit) { out += showNames::shown(piece, limit); });
    return text;
}

QString airdateText(const QDate &date, int mask)
{
    // The full date of a year of four digits written directly: the schedule
    // formats thousands of them.
    if ((mask < 0 || mask > 2) && date.year() >= 1000 && date.year() <= 9999) {
        // An invalid date has year 0, so it does not get here. Both tables hold three letters an
        // entry: Wednesday is day 3, so its name starts at 3 * (3 - 1) = 6.
        static const char days[] = "MonTueWedThuFriSatSun";
        static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
        int year = 0;
        int month = 0;
        int day = 0;
        date.getDate(&year, &month, &day);
        char text[16];
        std::memcpy(text, days + 3 * (date.dayOfWeek() - 1), 3);
        text[3] = ',';
        text[4] = ' ';
        std::memcpy(text + 5, months + 3 * (month - 1), 3);
        text[8] = ' ';
        text[9] = char('0' + day / 10);
        text[10] = char('0' + day % 10);
        text[11] = ' ';
        for (int i = 15; i >= 12; --i, year /= 10)
            text[i] = char('0' + year % 10);
        // The buffer has no terminating zero, so the length must be given.
        return QString::fromLatin1(text, 16);
    }
    // X is no format letter to QDate, so it stays in the text as the mark of an unknown part.
    switch (mask) {
    case 2:
        return date.toString(QStringLiteral("XXX, MMM XX yyyy"));
    case 1:
        return date.toString(QStringLiteral("XXX, XXX XX yyyy"));
    case 0:
        return QStringLiteral("XXX, XXX XX XXXX");
    default:
        return date.toString(QStringLiteral("ddd, MMM dd yyyy"));
    }
}

QString airtimeText(const QTime &from, const QTime &to, bool converted, const QString &timeFormat)
{
    // An episode released without a time (on the web) has none to show.
    if (!from.isValid())
        return QString();
    QString text = from.toString(timeFormat) + QLatin1Char('-') + to.toString(timeFormat);
    if (!converted)
        text += QLatin1Char('*');
    return text;
}

QString offsetText(int minutes)
{
    if (minutes == 0)
        return QString();
    // The sign is written apart because -45 / 60 is 0 and would lose it: -45 gives "-", 0 and 45,
    // so "-0:45".
    const int size = qAbs(minutes);
    return QStringLiteral("%1%2:%3")
        .arg(minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(size / 60)
        .arg(size % 60, 2, 10, QLatin1Char('0'));
}

QString summaryHeading(const headingParts &episode)
{
    // Each piece a line at most, as in any other line of the window.
    const auto piece = [](const QString &text) { return showNames::shown(text, showNames::lineLength); };
    QStringList named { piece(episode.show) };
    if (!episode.number.isEmpty())
        named << piece(episode.number);
    QString heading = named.join(QLatin1Char(' '));
    // The punctuation between the pieces is the language's.
    if (!episode.title.isEmpty())
        heading = QCoreApplication::translate("episodeText", "%1: %2", "the show and number: the title")
                      .arg(heading, piece(episode.title));
    QStringList when;
    for (const QString &part : { episode.airdate, episode.airtime, episode.network }) {
        if (!part.isEmpty())
            when << piece(part);
    }
    // Both texts go into one arg call, here and for the title, so a "%2" within a name is not
    // taken for a place to fill.
    if (!when.isEmpty())
        heading = QCoreApplication::translate("episodeText", "%1 — %2", "the episode — when and where it airs")
                      .arg(heading,
                          when.join(QCoreApplication::translate(
                              "episodeText", ", ", "between the airdate, the airtime and the network")));
    return heading;
}

qint64 numberOrder(QStringView number)
{
    // "<season>x<episode>" or "<season>xS<special>", digits only.
    constexpr qint64 otherText = std::numeric_limits<qint64>::max();
    const qsizetype x = number.indexOf(QLatin1Char('x'));
    if (x <= 0)
        return otherText;
    const bool special = number.mid(x + 1, 1) == QLatin1String("S");
    const QStringView seasonText = number.left(x);
    const QStringView numberText = number.mid(x + (special ? 2 : 1));
    // At most nine digits keep a number under 2^30, clear of the bit that marks a special.
    // QChar::isDigit would also let in the digits of other scripts.
    const auto digits = [](QStringView text) {
        return !text.isEmpty() && text.size() <= 9
            && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (!digits(seasonText) || !digits(numberText))
        return otherText;
    // Season from bit 31 up, the special mark in bit 30, the number below: "01x02" gives
    // 2147483650, "01xS02" 3221225474 and "02x01" 4294967297, in that order.
    return (seasonText.toLongLong() << 31) | (qint64(special) << 30) | numberText.toLongLong();
}

} // namespace episodeText
