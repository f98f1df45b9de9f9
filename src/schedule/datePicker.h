// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateEdit>
#include <QFont>

class QFontMetrics;
class QLocale;

// A range picker: a date edit with a calendar pop-up whose text starts with the
// day name.
class datePicker : public QDateEdit
{
    Q_OBJECT

public:
    explicit datePicker(QWidget *parent = nullptr);

    // As small as an editable combo box holding the widest date the display
    // format can show, so the pickers and the filter boxes line up and the
    // window does not widen on a long day or month name.
    QSize minimumSizeHint() const override;

    // The widest text `format` (a date or date-time format) gives any date in
    // `locale`, measured with `metrics`: every month and day name is tried.
    static QString widestDate(const QString &format, const QLocale &locale, const QFontMetrics &metrics);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Builds the pop-up's calendar, its week starting on Monday.
    void prepareCalendar();
    bool calendarReady = false;
    // Layouts ask for the hint often; it changes only with the format and font.
    mutable QString hintFormat;
    mutable QFont hintFont;
    mutable QSize hint;
};
