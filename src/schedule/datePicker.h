// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateEdit>

// A range picker: a date edit with a calendar pop-up whose text starts with the
// day name.
class datePicker : public QDateEdit
{
    Q_OBJECT

public:
    explicit datePicker(QWidget *parent = nullptr);

    // As small as an editable combo box holding the shown text, so the pickers
    // and the filter boxes line up.
    QSize minimumSizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Builds the pop-up's calendar, its week starting on Monday.
    void prepareCalendar();
    bool calendarReady = false;
    // Layouts ask for the hint often; it changes only with the text.
    mutable QString hintText;
    mutable QSize hint;
};
