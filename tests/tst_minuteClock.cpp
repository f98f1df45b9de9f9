// SPDX-License-Identifier: GPL-3.0-or-later
// The window's clock: a tick as each minute begins, none while it is hidden.
#include <QLabel>
#include <QtTest>

#include "app/minuteClock.h"

class tst_minuteClock : public QObject
{
    Q_OBJECT

private slots:
    void untilNextMinute_data();
    void untilNextMinute();
    void ticksOnlyWhileShown();
};

void tst_minuteClock::untilNextMinute_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<int>("ms");
    QTest::newRow("on the minute") << QTime(12, 0) << 60000;
    QTest::newRow("a millisecond before") << QTime(12, 0, 59, 999) << 1;
    QTest::newRow("half way") << QTime(23, 59, 30, 250) << 29750;
    QTest::newRow("just after") << QTime(0, 0, 0, 1) << 59999;
}

void tst_minuteClock::untilNextMinute()
{
    QFETCH(QTime, now);
    QFETCH(int, ms);
    QCOMPARE(minuteClock::untilNextMinute(now), ms);
}

void tst_minuteClock::ticksOnlyWhileShown()
{
    QWidget window;
    auto *label = new QLabel(&window);
    int updates = 0;
    minuteClock clock(label, [&updates] { ++updates; });
    QTime time(12, 0, 30);
    clock.now = [&time] { return time; };
    QVERIFY(!clock.ticking());

    // Shown, the time is put up at once and the next tick waits for the next minute.
    window.show();
    QCOMPARE(updates, 1);
    QVERIFY(clock.ticking());
    QCOMPARE(clock.nextTickMs(), 30000 + minuteClock::lateMs);

    // The window in the tray: nothing ticks.
    window.hide();
    QVERIFY(!clock.ticking());
    QTest::qWait(100);
    QCOMPARE(updates, 1);

    // Near the minute's end, the tick comes as the next begins, and again after it.
    time = QTime(12, 0, 59, 990);
    window.show();
    QCOMPARE(updates, 2);
    QCOMPARE(clock.nextTickMs(), 10 + minuteClock::lateMs);
    time = QTime(12, 1, 0, 20);
    QTRY_COMPARE(updates, 3);
    QVERIFY(clock.ticking());
    QCOMPARE(clock.nextTickMs(), 59980 + minuteClock::lateMs);
}

QTEST_MAIN(tst_minuteClock)
#include "tst_minuteClock.moc"
