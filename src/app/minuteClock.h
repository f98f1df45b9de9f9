// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTime>
#include <QTimer>

#include <functional>

class QWidget;

// Runs `update` as each minute of the computer's clock begins, while `shown`
// is on screen: a label that shows the time to the minute needs no more, and
// a window hidden in the tray is woken by nothing. Shown again, it updates at once.
class minuteClock : public QObject
{
    Q_OBJECT

public:
    minuteClock(QWidget *shown, std::function<void()> update, QObject *parent = nullptr);

    // Milliseconds from `now` until the next minute begins: 1 to 60000.
    static int untilNextMinute(const QTime &now);
    // Past the minute's first instant by this much, a tick reads the new minute.
    static constexpr int lateMs = 20;

    // Where the time of day is read; tests may change it.
    std::function<QTime()> now;
    bool ticking() const { return tick.isActive(); }
    int nextTickMs() const { return tick.interval(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fire();
    void schedule();

    std::function<void()> update;
    QTimer tick;
};
