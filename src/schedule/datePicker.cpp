// SPDX-License-Identifier: GPL-3.0-or-later
#include "datePicker.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFontMetrics>
#include <QHash>
#include <QLocale>
#include <QStyle>

datePicker::datePicker(QWidget *parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("ddd ") + displayFormat());
}

void datePicker::mousePressEvent(QMouseEvent *event)
{
    // The calendar is built when it is first asked for, which a press on the
    // arrow does; most starts never open it.
    prepareCalendar();
    QDateEdit::mousePressEvent(event);
}

void datePicker::keyPressEvent(QKeyEvent *event)
{
    prepareCalendar();
    QDateEdit::keyPressEvent(event);
}

void datePicker::prepareCalendar()
{
    if (calendarReady)
        return;
    calendarReady = true;
    calendarWidget()->setFirstDayOfWeek(Qt::Monday);
}

QSize datePicker::minimumSizeHint() const
{
    if (hint.isValid() && displayFormat() == hintFormat && font() == hintFont)
        return hint;
    hintFormat = displayFormat();
    hintFont = font();
    // The pickers of a window ask alike: the second takes the first's answer.
    static QHash<QString, QSize> measured;
    const QString key = hintFormat + QLatin1Char('\n') + hintFont.key() + QLatin1Char('\n') + locale().name()
        + QLatin1Char('\n') + style()->name();
    const auto found = measured.constFind(key);
    if (found != measured.constEnd()) {
        hint = *found;
        return hint;
    }
    QComboBox box;
    box.setFont(font());
    box.setEditable(true);
    box.addItem(widestDate(displayFormat(), locale(), fontMetrics()));
    hint = box.minimumSizeHint();
    measured.insert(key, hint);
    return hint;
}

QString datePicker::widestDate(const QString &format, const QLocale &locale, const QFontMetrics &metrics)
{
    // Days 22 to 28 of every month give each day name with each month name;
    // "2" is among the widest digits of most fonts, and other days and times
    // differ only in digits.
    QString widest;
    int widestWidth = -1;
    for (int month = 1; month <= 12; ++month) {
        for (int day = 22; day <= 28; ++day) {
            const QString text = locale.toString(QDateTime(QDate(2022, month, day), QTime(20, 28)), format);
            const int width = metrics.horizontalAdvance(text);
            if (width > widestWidth) {
                widest = text;
                widestWidth = width;
            }
        }
    }
    return widest;
}
