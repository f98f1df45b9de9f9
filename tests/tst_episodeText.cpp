// SPDX-License-Identifier: GPL-3.0-or-later
// How an episode's air date reads in the schedule's Airdate cell, as far as
// the guide knew it.
#include <QtTest>

#include "text/episodeText.h"

namespace {

QDate date(int y, int m, int d)
{
    return QDate(y, m, d);
}

} // namespace

class tst_episodeText : public QObject
{
    Q_OBJECT

private slots:
    void airdateText_data();
    void airdateText();
    void fullAirdateReadsAsTheFormat();
};

void tst_episodeText::airdateText_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("text");
    QTest::newRow("3") << 3 << "Sun, Jan 30 2011";
    QTest::newRow("2") << 2 << "XXX, Jan XX 2011";
    QTest::newRow("1") << 1 << "XXX, XXX XX 2011";
    QTest::newRow("0") << 0 << "XXX, XXX XX XXXX";
    QTest::newRow("other") << 7 << "Sun, Jan 30 2011";
}

void tst_episodeText::airdateText()
{
    QFETCH(int, mask);
    QFETCH(QString, text);
    QCOMPARE(episodeText::airdateText(date(2011, 1, 30), mask), text);
}

void tst_episodeText::fullAirdateReadsAsTheFormat()
{
    // Every weekday, month and day of the month, leap days, and the years
    // either side of four digits.
    QList<QDate> dates;
    for (QDate day(2011, 12, 1); day <= QDate(2013, 1, 31); day = day.addDays(1))
        dates << day;
    dates << date(999, 12, 31) << date(1000, 1, 1) << date(1900, 2, 28) << date(2000, 2, 29) << date(9999, 12, 31)
          << date(10000, 1, 1) << date(-44, 3, 15) << QDate();
    for (const QDate &day : qAsConst(dates)) {
        for (const int mask : { 3, -1, 4 })
            QCOMPARE(episodeText::airdateText(day, mask), day.toString(QStringLiteral("ddd, MMM dd yyyy")));
    }
}

QTEST_GUILESS_MAIN(tst_episodeText)
#include "tst_episodeText.moc"
