// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <functional>

#include "schedule/scheduleRows.h"

class treeViewEpisodes;

// Says, in the empty schedule, why it is empty and what to do about it, and
// below the rows which shows Aired/Unaired left out. A label over the view's
// viewport, so a screen reader reads it too; clicks go through it to the view.
class emptyScheduleNote : public QLabel
{
    Q_OBJECT

public:
    explicit emptyScheduleNote(treeViewEpisodes *view);

    // Whether any show is subscribed; asked only while the schedule is empty.
    std::function<bool()> anySubscription;

    // What the empty schedule says for the query `query`, naming the shows
    // it left out.
    static QString textFor(bool anySubscription, const scheduleQuery &query, const QVector<leftOutShow> &leftOut = {});

    // The shows the query left out, a line for each reason; empty when none.
    static QString leftOutText(const QVector<leftOutShow> &leftOut);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shows the note while the view has no rows, hides it otherwise.
    void follow();

    treeViewEpisodes *view;
};
