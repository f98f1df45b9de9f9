#include "datePicker.h"

#include <QCalendarWidget>
#include <QComboBox>

datePicker::datePicker(QWidget *parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    calendarWidget()->setFirstDayOfWeek(Qt::Monday);
    setDisplayFormat(QStringLiteral("ddd ") + displayFormat());
}

QSize datePicker::minimumSizeHint() const
{
    QComboBox box;
    box.setEditable(true);
    box.addItem(text());
    return box.minimumSizeHint();
}
