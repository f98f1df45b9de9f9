// SPDX-License-Identifier: GPL-3.0-or-later
#include "datePicker.h"

#include <QCalendarWidget>
#include <QComboBox>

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
    const QString shown = text();
    if (hint.isValid() && shown == hintText)
        return hint;
    QComboBox box;
    box.setEditable(true);
    box.addItem(shown);
    hintText = shown;
    hint = box.minimumSizeHint();
    return hint;
}
