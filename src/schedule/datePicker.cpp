#include "datePicker.h"

#include <QCalendarWidget>

datePicker::datePicker(QWidget *parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    calendarWidget()->setFirstDayOfWeek(Qt::Monday);
    setDisplayFormat(QStringLiteral("ddd ") + displayFormat());
}
