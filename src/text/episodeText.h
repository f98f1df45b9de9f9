// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDate>
#include <QLatin1String>
#include <QString>
#include <QTime>

#include <limits>

#include "text/showNames.h"

// How an episode is named and its air date and time are written wherever
// Kestro shows one: the schedule's cells and summary, the tray menu and its
// tooltip, the notifications and the calendar file.
namespace episodeText {

// How many characters of the show's name and of the episode's number a label
// keeps; a longer piece is cut as showNames::shown cuts it.
struct labelLimits
{
    qsizetype show = showNames::maxLength;
    qsizetype number = showNames::maxLength;
};
// A menu entry or a line of the tray's tooltip.
inline constexpr labelLimits inLine { showNames::lineLength, showNames::lineLength };
// A notification, which wraps: both whole.
inline constexpr labelLimits whole { showNames::maxLength, showNames::maxLength };
// A calendar event's title: the whole name, the number a line.
inline constexpr labelLimits inCalendar { showNames::maxLength, showNames::lineLength };

namespace detail {
    inline void appendAscii(QString &out, const char *text)
    {
        out += QLatin1String(text);
    }
    inline void appendAscii(QByteArray &out, const char *text)
    {
        out += text;
    }
} // namespace detail

// "show [number]" onto `out`, each piece put there by `append(out, piece,
// limit)`: the label's one shape, for a writer that cuts and escapes its own
// way (the calendar file works on UTF-8 bytes).
template<typename Out, typename Text, typename Append>
void appendLabel(Out &out, const Text &show, const Text &number, labelLimits limits, Append append)
{
    append(out, show, limits.show);
    detail::appendAscii(out, " [");
    append(out, number, limits.number);
    detail::appendAscii(out, "]");
}

// "show [number]", each piece shown as showNames::shown shows a name.
QString label(const QString &show, const QString &number, labelLimits limits);

// How an Airdate cell reads for a date known as far as `mask` says.
QString airdateText(const QDate &date, int mask);
// How an Airtime cell reads: "*" marks times that were not converted to the
// local clock.
QString airtimeText(const QTime &from, const QTime &to, bool converted, const QString &timeFormat);

// A show's air-time offset in minutes: "+1:30", "-0:45", "+48:00"; empty for 0.
QString offsetText(int minutes);

// What the summary's heading names, as the schedule's cells read.
struct headingParts
{
    QString show;
    QString number;
    QString title;
    QString airdate;
    QString airtime;
    QString network;
};
// The line over an episode's summary naming the episode: show, number,
// title, air date and time, network; each piece cut to a line.
QString summaryHeading(const headingParts &episode);

// Where an episode's number text sorts: by season, then the episode's number
// in it, the season's specials ("01xS02") after its numbered episodes in
// their own order, and any other text (N/A) after every numbered episode.
// The schedule's No. column and the watched marks' "up to here" share it.
qint64 numberOrder(QStringView number);
// The season of a number that numberOrder reads, else -1.
inline int seasonOf(qint64 order)
{
    return order == std::numeric_limits<qint64>::max() ? -1 : int(order >> 31);
}

} // namespace episodeText
