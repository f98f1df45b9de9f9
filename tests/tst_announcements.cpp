// What a minute tick announces, without a window: the span of start or end
// times it covers and the message lines.
#include <QtTest>

#include "app/announcements.h"

using namespace Qt::StringLiterals;

class tst_announcements : public QObject
{
    Q_OBJECT

private slots:
    void tickSpan_data();
    void tickSpan();
    void messageLines();
};

void tst_announcements::tickSpan_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<QString>("tick");
    QTest::addColumn<QString>("moment");
    QTest::addColumn<bool>("covered");
    // Notify before, delay 10, start 20:00:00: the first tick from 19:50:00 on.
    QTest::newRow("before: 19:49:59 too early") << true << "2011-07-04 19:49:59"
                                                << "2011-07-04 20:00:00" << false;
    QTest::newRow("before: 19:50:00") << true << "2011-07-04 19:50:00"
                                      << "2011-07-04 20:00:00" << true;
    QTest::newRow("before: 19:55:30") << true << "2011-07-04 19:55:30"
                                      << "2011-07-04 20:00:00" << true;
    QTest::newRow("before: 20:00:00 at the start") << true << "2011-07-04 20:00:00"
                                                   << "2011-07-04 20:00:00" << true;
    QTest::newRow("before: 20:00:01 too late") << true << "2011-07-04 20:00:01"
                                               << "2011-07-04 20:00:00" << false;
    QTest::newRow("before: across midnight") << true << "2011-07-04 23:55:00"
                                             << "2011-07-05 00:04:00" << true;
    // Notify after, delay 10, end 21:00:00: ticks from 21:10:00 to 21:11:59.
    QTest::newRow("after: 21:09:59 too early") << false << "2011-07-04 21:09:59"
                                               << "2011-07-04 21:00:00" << false;
    QTest::newRow("after: 21:10:00") << false << "2011-07-04 21:10:00"
                                     << "2011-07-04 21:00:00" << true;
    QTest::newRow("after: 21:11:59") << false << "2011-07-04 21:11:59"
                                     << "2011-07-04 21:00:00" << true;
    QTest::newRow("after: 21:12:00 too late") << false << "2011-07-04 21:12:00"
                                              << "2011-07-04 21:00:00" << false;
}

void tst_announcements::tickSpan()
{
    QFETCH(bool, before);
    QFETCH(QString, tick);
    QFETCH(QString, moment);
    QFETCH(bool, covered);
    const QDateTime now = QDateTime::fromString(tick, u"yyyy-MM-dd hh:mm:ss"_s).addMSecs(345);
    QCOMPARE(announcements::tickSpan(now, 10, before).covers(moment), covered);
}

void tst_announcements::messageLines()
{
    const QVector<localStore::dueEpisode> rows {
        { 7, u"Night Shift"_s, u"02x07"_s, u"NBC"_s, QTime(20, 0), QTime(21, 0) },
        { 3, u"Alpha"_s, u"01x01"_s, u"NBC"_s, QTime(20, 30), QTime(21, 5) },
    };
    const announcements::message before = announcements::compose(rows, true, u"hh:mm"_s);
    QCOMPARE(before.lines,
        (QStringList { u"Night Shift [02x07] airs on NBC at 20:00"_s, u"Alpha [01x01] airs on NBC at 20:30"_s }));
    QCOMPARE(before.rowIds, (QVariantList { 7, 3 }));
    const announcements::message after = announcements::compose(rows, false, u"h:mm ap"_s);
    QCOMPARE(after.lines.first(), u"Night Shift [02x07] finished airing on NBC at 9:00 pm"_s);
    QVERIFY(announcements::compose({}, true, u"hh:mm"_s).lines.isEmpty());
}

QTEST_GUILESS_MAIN(tst_announcements)
#include "tst_announcements.moc"
