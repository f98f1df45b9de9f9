// SPDX-License-Identifier: GPL-3.0-or-later
#include "storedForms.h"

#include <QStringList>

namespace storedForms {

namespace {

    const QString dateFormat = QStringLiteral("yyyy-MM-dd");
    const QString timeFormat = QStringLiteral("hh:mm:ss");

    // Writes `value` as `width` digits at `at`.
    void putDigits(QChar *at, int value, int width)
    {
        // Works from the last place back, since value % 10 gives the lowest digit still left: 7 at
        // width 2 writes '7', then '0', for "07". Exactly `width` places are written, so a value
        // with more digits would lose its leading ones.
        for (int i = width - 1; i >= 0; --i) {
            at[i] = QChar(u'0' + value % 10);
            value /= 10;
        }
    }

} // namespace

QString dateText(const QDate &date)
{
    // The format's own result for every date of four-digit years, without
    // its parse of the format on every call.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return date.toString(dateFormat);
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    // The text begins as ten dashes and the three writes cover places 0-3, 5-6 and 8-9, so the
    // dashes at 4 and 7 stay as the separators.
    QString text(10, QLatin1Char('-'));
    QChar *out = text.data();
    putDigits(out, year, 4);
    putDigits(out + 5, month, 2);
    putDigits(out + 8, day, 2);
    return text;
}

int fixedDigits(QStringView text, qsizetype from, qsizetype count)
{
    // The caller makes sure that `from + count` lies within `text`. A sign or a space counts as a
    // non-digit too, so a valid result is never negative and -1 stays unambiguous.
    int value = 0;
    for (qsizetype k = from; k < from + count; ++k) {
        const char16_t c = text.at(k).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

QDate parseDate(const QString &text)
{
    if (text.size() != 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return QDate::fromString(text, dateFormat);
    return QDate(fixedDigits(text, 0, 4), fixedDigits(text, 5, 2), fixedDigits(text, 8, 2));
}

QString timeText(const QTime &time)
{
    // An invalid QTime gives -1 for its parts, which putDigits cannot write, so Qt handles that
    // case. Milliseconds are dropped in the text.
    if (!time.isValid())
        return time.toString(timeFormat);
    QString text(8, QLatin1Char(':'));
    QChar *out = text.data();
    putDigits(out, time.hour(), 2);
    putDigits(out + 3, time.minute(), 2);
    putDigits(out + 6, time.second(), 2);
    return text;
}

QTime parseTime(const QString &text)
{
    if (text.size() != 8 || text.at(2) != QLatin1Char(':') || text.at(5) != QLatin1Char(':'))
        return QTime::fromString(text, timeFormat);
    // A part that is not all digits arrives as -1, and QTime is invalid for that just as it is for
    // hour 24 or minute 60.
    return QTime(fixedDigits(text, 0, 2), fixedDigits(text, 3, 2), fixedDigits(text, 6, 2));
}

QString momentText(const QDateTime &local)
{
    return local.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString cachedText(const QDateTime &utc)
{
    // The text carries no zone, so the change to UTC has to come before the formatting.
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

QDateTime cachedTime(const QString &text)
{
    // ISO text without a zone mark is read as local time, which is put right below.
    QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    // A text that gives no date and time is tried as a date alone and stands for midnight UTC of
    // that day. If that fails too, the result is invalid.
    if (!t.isValid())
        return QDate::fromString(text, Qt::ISODate).startOfDay(Qt::UTC);
    // This relabels the clock reading without moving it: "2024-05-01T10:00:00" becomes 10:00 UTC.
    // Calling toUTC() alone would shift it by the local offset.
    if (t.timeSpec() == Qt::LocalTime)
        t.setTimeSpec(Qt::UTC);
    return t.toUTC();
}

bool splitPair(const QString &text, QChar separator, int &first, int &second)
{
    const QStringList parts = text.split(separator);
    if (parts.size() < 2)
        return false;
    bool firstOk = false;
    bool secondOk = false;
    // Both parts are read into locals first, so a bad second part cannot leave `first` changed.
    // Trimming lets "800 x 450" read like "800x450".
    const int a = parts[0].trimmed().toInt(&firstOk);
    const int b = parts[1].trimmed().toInt(&secondOk);
    if (!firstOk || !secondOk)
        return false;
    first = a;
    second = b;
    return true;
}

} // namespace storedForms
