// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVector>

#include <functional>
#include <optional>

#include "store/storedForms.h"
#include "tz/localZone.h"

// The schedule as an iCalendar file (RFC 5545) that any calendar program can
// subscribe to: one event per episode whose day is known, in UTC.
namespace calendarFile {

// Raised whenever the text a set of rows gives changes, so that a file an
// older program kept is written again.
inline constexpr int formatVersion = 1;

// One stored episode, as the store keeps it.
struct episode
{
    QString show; // the subscription's name
    QString network;
    QString no;
    QString title;
    QString summary; // plain text already
    QString date; // "yyyy-MM-dd", the computer's local date when converted
    QString airFrom; // "hh:mm:ss", local
    QString airTo;
    int mask = 0;
    bool converted = false;
    // When it airs (a converted row's air_utc) and its show's offset in
    // minutes: the local times are worked out from these.
    std::optional<qint64> airUtc = std::nullopt;
    int offsetMinutes = 0;
};

// One stored episode as the store's row holds it, its texts in UTF-8.
using episodeBytes = storedEpisodeBytes;
// Hands every episode in turn to `add` until it returns false; returns what
// kept it from reading them all, empty when nothing did.
using episodeSource = std::function<QString(const std::function<bool(const episodeBytes &)> &add)>;

// Content lines are cut after this many octets.
inline constexpr qsizetype foldOctets = 75;
// An episode whose stored end equals its start (no runtime known) lasts this long.
inline constexpr int defaultMinutes = 30;
// Guide texts are bounded: a summary past this many characters is cut.
inline constexpr qsizetype summaryLength = 4000;

// ~/.kestro/kestro.ics
QString defaultPath();

// The whole file. `stamp` is the DTSTAMP of every event: when the schedule's
// content last changed, so an unchanged schedule gives the same bytes.
QByteArray text(const QVector<episode> &episodes, const QDateTime &stamp);

// The first DTSTAMP in `text`, invalid when there is none.
QDateTime stampOf(const QByteArray &text);

// A TEXT value with \ ; , and line breaks escaped, as UTF-8.
QByteArray escaped(QStringView value);
// `line` (without its CRLF) cut into lines of at most foldOctets octets, each
// ending in CRLF, continuations starting with a blank; never inside a UTF-8
// sequence.
void appendFolded(QByteArray &out, const QByteArray &line);
// What names the episode for good: its show and number, and which of the
// show's episodes with that number it is (1 for the first), as a token.
QByteArray uid(const QString &show, const QString &no, int occurrence = 1);
// The same of the UTF-8 `show` and `no`, onto `out`.
void appendUid(QByteArray &out, QByteArrayView show, QByteArrayView no, int occurrence);
// The UTC instant of a local wall-clock reading on the computer's clock
// (localZone::computer()). A reading the clock skips counts with the offset
// before the skip; one it passes twice is the first. An episode with its
// instant stored needs none of this: its start is that instant, moved by its
// show's offset as the store moves its local times.
QDateTime localToUtc(const QDate &date, const QTime &time);

// How a write into place went.
struct writeResult
{
    bool written = false; // false also when the file already held `text`
    QString error; // empty on success
};
// Puts the calendar of `episodes` at `path` whole (a temporary file, then a
// rename), unless it holds that content already: an unchanged schedule keeps
// the file's stamp and its time. A failed write leaves the file as it was.
// A named pipe or a device at `path` (or at the end of a link there) is
// neither read nor replaced: the write fails at once.
writeResult writeIfChanged(const QString &path, const QVector<episode> &episodes, const QDateTime &now);
// The same of the episodes `source` hands, which it may hand only once: the
// text is written as it is built and compared with the file's on the way.
writeResult writeIfChanged(const QString &path, const episodeSource &source, const QDateTime &now);

} // namespace calendarFile
