// SPDX-License-Identifier: GPL-3.0-or-later
#include "minuteClock.h"

#include <QEvent>
#include <QWidget>

#include "tz/localZone.h"

// Each tick is a single shot: it runs `update`, then arms the next from a fresh reading of the
// clock, so lateness never adds up. Show and Hide events carry this chain on and off; a widget
// visible already sends no Show, so the constructor arms the timer itself.
minuteClock::minuteClock(QWidget *shown, std::function<void()> update, QObject *parent)
    : QObject(parent)
    , now([] { return localZone::computer().now().time(); })
    , update(std::move(update))
{
    tick.setSingleShot(true);
    // A coarse timer may be late by a twentieth of its interval: three seconds of the old minute.
    tick.setTimerType(Qt::PreciseTimer);
    connect(&tick, &QTimer::timeout, this, &minuteClock::fire);
    shown->installEventFilter(this);
    if (shown->isVisible())
        schedule();
}

int minuteClock::untilNextMinute(const QTime &now)
{
    // At 12:34:56.250 this gives 60000 - 56250 = 3750; at the minute's first instant, the full
    // 60000.
    return 60000 - (now.second() * 1000 + now.msec());
}

bool minuteClock::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show)
        fire();
    else if (event->type() == QEvent::Hide)
        tick.stop();
    return QObject::eventFilter(watched, event);
}

void minuteClock::fire()
{
    update();
    schedule();
}

void minuteClock::schedule()
{
    tick.start(untilNextMinute(now()) + lateMs);
}
