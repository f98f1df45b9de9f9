// SPDX-License-Identifier: GPL-3.0-or-later
#include "layoutFilter.h"

#include "schedule/filterQLabel.h"

layoutFilter::layoutFilter(QWidget *parent, QWidget *networkBox, QWidget *showBox, QWidget *dateFrom, QWidget *dateTo)
    : QGridLayout(parent)
    , networkLink(new filterQLabel(tr("Network:"), parent))
    , showLink(new filterQLabel(tr("Show:"), parent))
{
    setContentsMargins(5, 5, 5, 5);
    // A screen reader would otherwise call the boxes by their value ("All")
    // and the pickers nothing at all. On Linux a combo box's name is its
    // value by design; the label it is labelled by names it there.
    networkLink->setBuddy(networkBox);
    showLink->setBuddy(showBox);
    networkBox->setAccessibleName(tr("Network filter"));
    showBox->setAccessibleName(tr("Show filter"));
    dateFrom->setAccessibleName(tr("Date range from"));
    dateTo->setAccessibleName(tr("Date range to"));
    networkLink->setAccessibleDescription(tr("Shows every network"));
    showLink->setAccessibleDescription(tr("Shows every show"));
    addWidget(networkLink, 0, 0);
    addWidget(networkBox, 0, 1);
    addWidget(showLink, 0, 2);
    addWidget(showBox, 0, 3);
    addWidget(new QLabel(tr("Date Range:"), parent), 0, 4);
    addWidget(dateFrom, 0, 5);
    addWidget(dateTo, 0, 6);
    setRowStretch(0, 0);
    const int stretches[] = { 0, 4, 0, 4, 0, 0, 0 };
    for (int column = 0; column < 7; ++column)
        setColumnStretch(column, stretches[column]);
}
