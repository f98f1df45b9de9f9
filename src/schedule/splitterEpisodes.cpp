// SPDX-License-Identifier: GPL-3.0-or-later
#include "splitterEpisodes.h"

// Stacks two widgets vertically, adding both first because the stretch and collapse settings
// address them by index.
splitterEpisodes::splitterEpisodes(QWidget *schedule, QWidget *summary, QWidget *parent)
    : QSplitter(Qt::Vertical, parent)
{
    addWidget(schedule);
    addWidget(summary);
    setStretchFactor(0, 1);
    setStretchFactor(1, 0);
    setCollapsible(0, false);
}
