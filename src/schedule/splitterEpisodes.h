// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSplitter>

// Holds the schedule (index 0, takes the extra room, never collapses) above the
// summary panel (index 1).
class splitterEpisodes : public QSplitter
{
    Q_OBJECT

public:
    explicit splitterEpisodes(QWidget *schedule, QWidget *summary, QWidget *parent = nullptr);
};
