// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGridLayout>

class filterQLabel;

// The filter bar's one row: "Network:" link, network box, "Show:" link, show
// box, "Date Range:", first and last day. The two boxes take the spare width.
class layoutFilter : public QGridLayout
{
    Q_OBJECT

public:
    layoutFilter(QWidget *parent, QWidget *networkBox, QWidget *showBox, QWidget *dateFrom, QWidget *dateTo);

    filterQLabel *networkLink;
    filterQLabel *showLink;
};
