// SPDX-License-Identifier: GPL-3.0-or-later
// What a minute tick announces, without a window: the span of start or end
// times it covers, the message lines, and which tick of a run announces an
// episode stored in the store.
#include <QSqlQuery>
#include <QtTest>

#include "app/announcements.h"
#include "store/episodeTable.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

namespace {

// Alpha on NBC, its show the store's first.
void addAlpha(QSqlQuery &q)
{
    QVERIFY(q.exec(u"insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York')"_s));
    QVERIFY(q.exec(u"insert into subscription (name, lastCached) values ('Alpha', '2100-01-01')"_s));
    // The ids 1 and 1 are literals, so this must run once on a fresh store, before any other
    // subscription or network is inserted; the episodes the tests insert count on show id 1 in the
    // same way.
    QVERIFY(q.exec(u"insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60)"_s));
}

} // namespace

// Qt Test runs the private slots in order and calls each one ending in _data first, to build the
// rows for the slot of the same name. The Q_OBJECT class sits in a .cpp file, so the moc output
// has to be included at the end.
class tst_announcements : public QObject
{
    Q_OBJECT

private slots:
    void tickSpan_data();
    void tickSpan();
    void messageLines();
    void announcedOnce_data();
    void announcedOnce();
    void spanCarriesOverToANewClock();
    void refetchInTheWindowIsNotAnnouncedAgain();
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
    // Ten minutes on is 20:05:30, so the start lies between the tick and its reach. A lone tick
    // covers that whole stretch, not just the minute at its far end.
    QTest::newRow("before: 19:55:30") << true << "2011-07-04 19:55:30"
                                      << "2011-07-04 20:00:00" << true;
    QTest::newRow("before: 20:00:00 at the start") << true << "2011-07-04 20:00:00"
                                                   << "2011-07-04 20:00:00" << true;
    QTest::newRow("before: 20:00:01 too late") << true << "2011-07-04 20:00:01"
                                               << "2011-07-04 20:00:00" << false;
    // The reach is 00:05:00 on the next day. Moments carry their date, as a bare 00:04 would sort
    // before 23:55.
    QTest::newRow("before: across midnight") << true << "2011-07-04 23:55:00"
                                             << "2011-07-05 00:04:00" << true;
    // Notify after, delay 10, end 21:00:00: ticks from 21:10:00 to 21:11:59.
    QTest::newRow("after: 21:09:59 too early") << false << "2011-07-04 21:09:59"
                                               << "2011-07-04 21:00:00" << false;
    QTest::newRow("after: 21:10:00") << false << "2011-07-04 21:10:00"
                                     << "2011-07-04 21:00:00" << true;
    // Less the delay this tick stands at 21:01:59, 119 seconds after the end, the furthest back a
    // tick without a predecessor looks.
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
    // The 345 milliseconds imitate a timer that fires between whole seconds. The fraction must not
    // count: a tick at 20:00:00.345 still covers a start at 20:00:00.
    const QDateTime now = QDateTime::fromString(tick, u"yyyy-MM-dd hh:mm:ss"_s).addMSecs(345);
    QCOMPARE(announcements::tickSpan(now, 10, before).covers(moment), covered);
}

void tst_announcements::messageLines()
{
    // Row 7 stands before row 3 so that any sorting by id would show: lines and ids have to keep
    // the order of the rows given.
    const QVector<episodeTable::dueEpisode> rows {
        { 7, u"Night Shift"_s, u"02x07"_s, u"NBC"_s, QTime(20, 0), QTime(21, 0) },
        { 3, u"Alpha"_s, u"01x01"_s, u"NBC"_s, QTime(20, 30), QTime(21, 5) },
    };
    const announcements::message before = announcements::compose(rows, true, u"hh:mm"_s);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(before.lines,
        (QStringList { u"Night Shift [02x07] airs on NBC at 20:00"_s, u"Alpha [01x01] airs on NBC at 20:30"_s }));
    QCOMPARE(before.rowIds, (QVariantList { 7, 3 }));
    // With before false the line takes the second time of the row, the end: 21:00 in this format
    // reads 9:00 pm.
    const announcements::message after = announcements::compose(rows, false, u"h:mm ap"_s);
    QCOMPARE(after.lines.first(), u"Night Shift [02x07] finished airing on NBC at 9:00 pm"_s);
    QVERIFY(announcements::compose({}, true, u"hh:mm"_s).lines.isEmpty());
}

void tst_announcements::announcedOnce_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("ticks");
    QTest::addColumn<int>("announcer"); // the tick that announces it, -1 for none
    // Puts one day in front of several times; runs that cross midnight join two such lists with +.
    const auto ticks = [](const char *day, std::initializer_list<const char *> times) {
        QStringList list;
        for (const char *time : times)
            list << QLatin1String(day) + QLatin1Char(' ') + QLatin1String(time);
        return list;
    };
    // The first tick reaches 19:59:30, short of the start, and the second 20:00:30. The third
    // would cover the start too if taken alone, but the span begins where the second left off.
    QTest::newRow("before, delay 10") << true << 10 << "2011-07-04 20:00:00"
                                      << "21:00:00" << ticks("2011-07-04", { "19:49:30", "19:50:30", "19:51:30" }) << 1;
    // At 20:00:30 the start is already past, which a lone tick would not cover. It is announced
    // because the span resumes from the previous tick, at 19:59:30.
    QTest::newRow("before, delay 0") << true << 0 << "2011-07-04 20:00:00"
                                     << "21:00:00" << ticks("2011-07-04", { "19:59:30", "20:00:30", "20:01:30" }) << 1;
    // The start falls exactly on the edge between two spans: it belongs to the tick that reaches
    // it, and the next one must leave it out.
    QTest::newRow("before, delay 0, tick on the second")
        << true << 0 << "2011-07-04 20:00:00"
        << "21:00:00" << ticks("2011-07-04", { "19:59:00", "20:00:00", "20:01:00" }) << 1;
    QTest::newRow("before, across midnight") << true << 10 << "2011-07-05 00:04:00"
                                             << "01:00:00" << ticks("2011-07-04", { "23:53:30", "23:54:30" }) << 1;
    QTest::newRow("before, delay 0, across midnight")
        << true << 0 << "2011-07-05 00:00:00"
        << "01:00:00" << (ticks("2011-07-04", { "23:59:40" }) + ticks("2011-07-05", { "00:00:40" })) << 1;
    // The first tick reached 19:59:00, so the late one picks up from there and still tells of a
    // start one minute gone.
    QTest::newRow("before, a tick that came late")
        << true << 10 << "2011-07-04 20:00:00"
        << "21:00:00" << ticks("2011-07-04", { "19:49:00", "20:01:00" }) << 1;
    // Without an earlier tick there is nothing to resume from, so a start already past stays
    // untold.
    QTest::newRow("before, started before the first tick")
        << true << 10 << "2011-07-04 20:00:00"
        << "21:00:00" << ticks("2011-07-04", { "20:00:30", "20:01:30" }) << -1;
    QTest::newRow("after, delay 10") << false << 10 << "2011-07-04 20:00:00"
                                     << "21:00:00" << ticks("2011-07-04", { "21:09:30", "21:10:30", "21:11:30" }) << 1;
    QTest::newRow("after, delay 0") << false << 0 << "2011-07-04 20:00:00"
                                    << "21:00:00" << ticks("2011-07-04", { "20:59:30", "21:00:30", "21:01:30" }) << 1;
    // The stored date is that of the start, and an end earlier than the start belongs to the next
    // day. The tick at 00:40:30 on the 4th must therefore stay silent, a day too soon.
    QTest::newRow("after, ending past midnight")
        << false << 10 << "2011-07-04 23:30:00"
        << "00:30:00" << (ticks("2011-07-04", { "00:40:30" }) + ticks("2011-07-05", { "00:39:30", "00:40:30" })) << 2;
    QTest::newRow("after, delay 0, ending at midnight")
        << false << 0 << "2011-07-04 23:00:00"
        << "00:00:00" << (ticks("2011-07-04", { "23:59:30" }) + ticks("2011-07-05", { "00:00:30", "00:01:30" })) << 1;
    // Less the delay, the ticks stand at 20:55:00 and 21:04:00. The end is four minutes back,
    // beyond what a lone tick covers, so only the carried span finds it.
    QTest::newRow("after, a tick that came late") << false << 10 << "2011-07-04 20:00:00"
                                                  << "21:00:00" << ticks("2011-07-04", { "21:05:00", "21:14:00" }) << 1;
}

void tst_announcements::announcedOnce()
{
    QFETCH(bool, before);
    QFETCH(int, delay);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QStringList, ticks);
    QFETCH(int, announcer);
    // Declared before the store, so that it is destroyed after it.
    temporaryHome home;
    localStore store;
    store.open();
    QSqlDatabase db = store.database();
    QSqlQuery q(db);
    addAlpha(q);
    QVERIFY(
        q.exec(u"insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) "
               "values (1, '01x01', 'a', '', '%1', '%2', '%3', 3, 'true')"_s.arg(start.left(10), start.mid(11), end)));

    // One ticker serves the whole run, since it holds what earlier ticks covered; a new one per
    // tick would announce episodes twice.
    announcements::ticker ticker;
    QList<int> announcers;
    QStringList lines;
    for (int i = 0; i < ticks.size(); ++i) {
        // Ticks follow the start of the program, not the wall-clock second.
        const QDateTime now = QDateTime::fromString(ticks[i], u"yyyy-MM-dd hh:mm:ss"_s).addMSecs(250);
        const announcements::message m = ticker.announce(db, now, delay, before, u"hh:mm"_s);
        if (!m.lines.isEmpty())
            announcers << i;
        lines << m.lines;
    }
    // Comparing the whole list catches a repeat as well as a miss: an episode told by ticks 1 and
    // 2 gives two entries.
    QCOMPARE(announcers, announcer < 0 ? QList<int>() : QList<int> { announcer });
    if (announcer >= 0) {
        QCOMPARE(lines.first(),
            before ? u"Alpha [01x01] airs on NBC at %1"_s.arg(start.mid(11, 5))
                   : u"Alpha [01x01] finished airing on NBC at %1"_s.arg(end.left(5)));
    }
}

// The rows moved from New York's clock to Berlin's while ticks were held
// back: the next tick reaches back to where the last one left off, read on
// Berlin's clock, not to New York's reading of it.
void tst_announcements::spanCarriesOverToANewClock()
{
    temporaryHome home;
    localStore store;
    store.open();
    QSqlDatabase db = store.database();
    QSqlQuery q(db);
    addAlpha(q);
    // On Berlin's clock: one ended while the ticks were held back, one two
    // hours before.
    QVERIFY(q.exec(u"insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
                   "(1, '01x01', 'a', '', '2024-01-10', '19:31:10', '20:01:10', 3, 'true'), "
                   "(1, '01x02', 'b', '', '2024-01-10', '17:30:00', '18:00:00', 3, 'true')"_s));

    announcements::ticker ticker;
    const QDateTime first = QDateTime::fromString(u"2024-01-10T19:00:30Z"_s, Qt::ISODate);
    // The first tick sets the mark at 19:00:30 UTC, which is 14:00:30 in New York and 20:00:30 in
    // Berlin.
    QVERIFY(ticker.announce(db, localZone::named("America/New_York"), first, 0, false, u"hh:mm"_s).lines.isEmpty());
    const announcements::message m
        = ticker.announce(db, localZone::named("Europe/Berlin"), first.addSecs(180), 0, false, u"hh:mm"_s);
    // The second tick is at 20:03:30 in Berlin. Starting afresh it would look back only to
    // 20:01:31 and miss the end at 20:01:10; resuming from 14:00:30 it would add the episode that
    // ended at 18:00.
    QCOMPARE(m.lines, QStringList { u"Alpha [01x01] finished airing on NBC at 20:01"_s });
}

// A balloon at 18:22 for an episode at 18:32, the guide read again at 18:29
// (F5) with the episode where it was: the tick at 18:30 does not tell it again.
void tst_announcements::refetchInTheWindowIsNotAnnouncedAgain()
{
    temporaryHome home;
    localStore store;
    store.open();
    QSqlDatabase db = store.database();
    QSqlQuery q(db);
    addAlpha(q);
    // The second episode airs a week later, outside the reach of each tick here, so a line for it
    // would be an error.
    const QVector<storedEpisode> rows {
        { u"01x01"_s, u"a"_s, u""_s, u"2011-07-04"_s, u"18:32:00"_s, u"19:02:00"_s, 3, true, std::nullopt, 71 },
        { u"01x02"_s, u"b"_s, u""_s, u"2011-07-11"_s, u"18:32:00"_s, u"19:02:00"_s, 3, true, std::nullopt, 72 },
    };
    QVERIFY(episodeTable::replaceEpisodes(db, 1, rows));

    announcements::ticker ticker;
    const auto tick = [&](const char *time) {
        const QDateTime now = QDateTime::fromString(u"2011-07-04 "_s + QLatin1String(time), u"yyyy-MM-dd hh:mm:ss"_s);
        return ticker.announce(db, now, 10, true, u"hh:mm"_s).lines;
    };
    // Ten minutes on is 18:32:10, just past the start.
    QCOMPARE(tick("18:22:10"), QStringList { u"Alpha [01x01] airs on NBC at 18:32"_s });
    QVERIFY(tick("18:29:10").isEmpty());
    QVERIFY(episodeTable::replaceEpisodes(db, 1, rows));
    // Taken alone this tick covers 18:30:10 to 18:40:10 and so the start at 18:32. Only what the
    // ticker kept from before the rows were replaced holds it back.
    QVERIFY(tick("18:30:10").isEmpty());
    QVERIFY(tick("18:31:10").isEmpty());
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_announcements)
#include "tst_announcements.moc"
