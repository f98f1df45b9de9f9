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
};
