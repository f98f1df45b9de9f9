// SPDX-License-Identifier: GPL-3.0-or-later
// The schedule's rows, ranges and steps without a window: the mask and hide
// rules, Aired/Unaired and Season on a small store at a fixed "now", and
// Previous/Next/Reset as pure functions.
#include <QMutexLocker>
#include <QSqlQuery>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "app/storeMessages.h"
#include "schedule/dateRanges.h"
#include "schedule/scheduleRows.h"
#include "store/localStore.h"
#include "storeFixture.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

namespace {

// Alpha runs seasons 09 and 10, with dates known to the day, the month, the
// year or not at all; Beta has three episodes around 5 January 2011, the
// middle one not converted; Gamma's only episode has no season number.
const char *const fixture[] = {
    "insert into subscription (name, lastCached) values ('Alpha', '2100-01-01T00:00:00'), "
    "('Beta', '2100-01-01T00:00:00'), ('Gamma', '2100-01-01T00:00:00')",
    "insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York'), "
    "('BBC One', 'uk', 'Europe/London')",
    "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60), "
    "(2, 2, '19:00', 60), (3, 1, '12:00', 60)",
    "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
    "(1, '09x01', 'Pilot', '', '2011-01-03', '20:00:00', '21:00:00', 3, 'true'), "
    "(1, '10x01', 'Return', '', '2011-01-10', '20:00:00', '21:00:00', 3, 'true'), "
    "(1, '10x02', 'Month', '', '2011-01-30', '20:00:00', '21:00:00', 2, 'false'), "
    "(1, '10x03', 'Year', '', '2011-12-30', '20:00:00', '21:00:00', 1, 'false'), "
    "(1, '10x04', 'Nothing', '', '2011-12-30', '20:00:00', '21:00:00', 0, 'false'), "
    "(2, '01x01', 'Early', '', '2011-01-05', '19:00:00', '20:00:00', 3, 'true'), "
    "(2, '01x02', 'Late', '', '2011-01-05', '21:00:00', '22:00:00', 3, 'false'), "
    "(2, '01x03', 'Tomorrow', '', '2011-01-06', '21:00:00', '22:00:00', 3, 'true'), "
    "(3, 'Special', 'Lunch', '', '2011-01-04', '12:00:00', '13:00:00', 3, 'true')",
};

QDate day(int y, int m, int d)
{
    return QDate(y, m, d);
}

// The time is local and falls on the minute, so a boundary such as 20:00 can be hit exactly
// against the stored end times.
QDateTime moment(int y, int m, int d, int hour, int minute)
{
    return QDateTime(day(y, m, d), QTime(hour, minute));
}

// "a,b" as a list; the rows' titles in the tables below.
QStringList names(const char *text)
{
    // Splits at commas alone, so an entry may hold blanks, brackets or a colon, as "Tomorrow
    // (ended)" and "Beta:0" do further down.
    return QString::fromLatin1(text).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Takes its own copy, so the caller's list keeps its order. The comparison is QString's plain one,
// and the expected lists have to be written in that order: "Late (ended)" comes before "Lunch".
QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and calls a test once for each
// row its _data slot adds. The tests share one store, so a test that changes it has to put it back
// before its first check on the result: a failed check returns at once and would leave the change
// to the tests after it.
class tst_scheduleRows : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. If it fails, Qt Test runs none of the tests.
    void initTestCase();
    void cleanupTestCase();

    void masks_data();
    void masks();
    void hideBoxes_data();
    void hideBoxes();
    void airedUnaired_data();
    void airedUnaired();
    void endedShows_data();
    void endedShows();
    void season_data();
    void season();
    void storedRange_data();
    void storedRange();
    void rowTexts();

    void weekStart_data();
    void weekStart();
    void resetRange_data();
    void resetRange();
    void movedRange_data();
    void movedRange();

private:
    // These two stand outside the slots section, so Qt Test does not take them for tests.
    scheduleResult read(const scheduleQuery &query);
    QStringList titles(const scheduleQuery &query);

    // Declared before the store, so that even without cleanupTestCase the store is destroyed
    // first: members go in reverse order.
    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<localStore> store;
};

// The tests only read, so one store serves them all.
void tst_scheduleRows::initTestCase()
{
    // The order matters: the home first, then the fixture's rows, and the store is opened last, on
    // data that is already there.
    home = std::make_unique<temporaryHome>();
    fillStore(fixture);
    // A failed check inside a helper returns from that helper alone, so the failure has to be
    // asked for here before going on.
    if (QTest::currentTestFailed())
        return;
    store = std::make_unique<localStore>();
    // open() gives a message rather than a bool; an empty text means there is nothing to report,
    // and a failure would show up here.
    QVERIFY(storeMessages::text(store->open()).isEmpty());
}

// Closes in the reverse order of initTestCase. Both pointers may still be null if that stopped
// early, which reset() accepts.
void tst_scheduleRows::cleanupTestCase()
{
    store.reset();
    home.reset();
}

scheduleResult tst_scheduleRows::read(const scheduleQuery &query)
{
    // Hands over the connection together with the mutex that guards it. No test holds dbLock when
    // it calls this; those that lock it for their own statements do so in an inner scope that ends
    // first.
    return scheduleRows::read(query, store->database(), store->dbLock);
}

// The titles of the rows, in name order: the statements leave the order to
// the view's sort.
QStringList tst_scheduleRows::titles(const scheduleQuery &query)
{
    QStringList list;
    // The range-for keeps the temporary result's rows only if they are bound directly, and here
    // the loop just copies titles out of them.
    for (const scheduleRow &row : read(query).rows)
        list << row.title;
    return sorted(list);
}

// The fixture's masks run from 3 (day known) through 2 (month) and 1 (year) to 0 (nothing known),
// and the stored date is the last one possible or near it. Month, for one, is stored as 30 January
// with mask 2: it belongs in a range covering January, but not in the week of 24 to 30 January,
// although that week holds its stored date.
void tst_scheduleRows::masks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("show");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("expected");

    // Qt Test compares the type of each value with that of its column, so the modes are turned
    // into int before they are streamed.
    const int dayMode = scheduleQuery::dayMode;
    const int weekMode = scheduleQuery::weekMode;
    const int monthMode = scheduleQuery::monthMode;
    const QString all; // no filter
    // Year and Nothing stay out because their stored date is in December, not because of their
    // masks.
    QTest::newRow("month holds a month-only date")
        << monthMode << all << day(2011, 1, 1) << day(2011, 1, 31) << day(2011, 1, 5)
        << names("Early,Late,Lunch,Month,Pilot,Return,Tomorrow");
    QTest::newRow("week with a month-only date")
        << weekMode << all << day(2011, 1, 24) << day(2011, 1, 30) << day(2011, 1, 5) << QStringList();
    // The range is exactly the stored date of Month, which still does not make it an episode of
    // that day.
    QTest::newRow("day with a month-only date")
        << dayMode << all << day(2011, 1, 30) << day(2011, 1, 30) << day(2011, 1, 5) << QStringList();
    // A year-only date also needs today at or after the range's start.
    QTest::newRow("year-only, today in range")
        << monthMode << all << day(2011, 12, 1) << day(2011, 12, 31) << day(2011, 12, 15) << names("Year");
    // The same range as the row above, with today moved from 15 December back to 1 June: that
    // alone drops Year.
    QTest::newRow("year-only, today before range")
        << monthMode << all << day(2011, 12, 1) << day(2011, 12, 31) << day(2011, 6, 1) << QStringList();
    // Both episodes are stored under 30 December 2011. Nothing appears because the range reaches
    // 31 December 2012, the end of the following year; in the December rows above, which end in
    // 2011, it is missing. Year passes since today, 1 January 2012, is after the range's start.
    QTest::newRow("unknown date needs the next year's end")
        << dayMode << all << day(2011, 12, 30) << day(2012, 12, 31) << day(2012, 1, 1) << names("Nothing,Year");
    // Null dates set no limits here, and the nine titles are the whole fixture.
    QTest::newRow("all keeps every mask") << int(scheduleQuery::allMode) << all << QDate() << QDate() << day(2011, 1, 5)
                                          << names("Early,Late,Lunch,Month,Nothing,Pilot,Return,Tomorrow,Year");
    // Pilot is missing because of its season, 09, and not its mask: without an offset the latest
    // season, 10, is read.
    QTest::newRow("season keeps every mask") << int(scheduleQuery::seasonMode) << QStringLiteral("Alpha") << QDate()
                                             << QDate() << day(2011, 1, 5) << names("Month,Nothing,Return,Year");
}

void tst_scheduleRows::masks()
{
    QFETCH(int, mode);
    QFETCH(QString, show);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QDate, today);
    QFETCH(QStringList, expected);
    scheduleQuery query;
    query.mode = mode;
    // The filter is an optional, built here from the table's plain string.
    query.show = filterOn(show);
    query.from = from;
    query.to = to;
    query.now = QDateTime(today, QTime(12, 0));
    QCOMPARE(titles(query), expected);
}

// What counts is the end of an episode. At 20:30 Early (19:00 to 20:00) has aired and Late (21:00
// to 22:00) has not, though both are on the same day.
void tst_scheduleRows::hideBoxes_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("hideAired");
    QTest::addColumn<bool>("hideUnaired");
    QTest::addColumn<QStringList>("expected");
    // Early ends at 20:00 on 5 January, Late at 22:00, Tomorrow a day later.
    const QDateTime evening = moment(2011, 1, 5, 20, 30);
    QTest::newRow("neither") << evening << false << false << names("Early,Late,Tomorrow");
    QTest::newRow("hide aired") << evening << true << false << names("Late,Tomorrow");
    QTest::newRow("hide unaired") << evening << false << true << names("Early");
    // Now equals Early's end, 20:00, and Early survives hiding the aired ones: an episode has
    // aired only once its end lies before now.
    QTest::newRow("ending this minute has not ended")
        << moment(2011, 1, 5, 20, 0) << true << false << names("Early,Late,Tomorrow");
    // At midnight Late, over since 22:00, counts as aired, while Tomorrow is still to come that
    // evening and is hidden.
    QTest::newRow("the next day") << moment(2011, 1, 6, 0, 0) << false << true << names("Early,Late");
}

void tst_scheduleRows::hideBoxes()
{
    QFETCH(QDateTime, now);
    QFETCH(bool, hideAired);
    QFETCH(bool, hideUnaired);
    QFETCH(QStringList, expected);
    scheduleQuery query;
    query.mode = scheduleQuery::weekMode;
    query.show = QStringLiteral("Beta");
    // This week holds all three Beta episodes, so any title missing from a result was removed by
    // the hide boxes.
    query.from = day(2011, 1, 3);
    query.to = day(2011, 1, 9);
    query.hideAired = hideAired;
    query.hideUnaired = hideUnaired;
    query.now = now;
    QCOMPARE(titles(query), expected);
}

// The counts apply to each show separately. With one of each at 20:30 on 5 January, Alpha gives
// Pilot and Return, Beta gives Early and Late, and Gamma gives Lunch alone, having nothing to
// come: five rows in total.
void tst_scheduleRows::airedUnaired_data()
{
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("show");
    QTest::addColumn<int>("aired");
    QTest::addColumn<int>("unaired");
    QTest::addColumn<bool>("hideAired");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QStringList>("expected");
    const QString all; // no filter
    const QDateTime evening = moment(2011, 1, 5, 20, 30);
    QTest::newRow("one of each, every show")
        << all << all << 1 << 1 << false << evening << names("Early,Late,Lunch,Pilot,Return");
    QTest::newRow("network narrows the shows")
        << QStringLiteral("BBC One") << all << 1 << 1 << false << evening << names("Early,Late");
    QTest::newRow("unaired only") << all << QStringLiteral("Beta") << 0 << 2 << false << evening
                                  << names("Late,Tomorrow");
    // Long after Alpha's last date only its fully known ones count as aired.
    QTest::newRow("aired needs a full date")
        << all << QStringLiteral("Alpha") << 9 << 0 << false << moment(2012, 6, 1, 12, 0) << names("Pilot,Return");
    // Beta's one aired episode, Early, is picked and then hidden; no other row takes its place.
    QTest::newRow("hide boxes apply too")
        << all << QStringLiteral("Beta") << 1 << 1 << true << evening << names("Late");
}

void tst_scheduleRows::airedUnaired()
{
    QFETCH(QString, network);
    QFETCH(QString, show);
    QFETCH(int, aired);
    QFETCH(int, unaired);
    QFETCH(bool, hideAired);
    QFETCH(QDateTime, now);
    QFETCH(QStringList, expected);
    scheduleQuery query;
    query.mode = scheduleQuery::airedUnairedMode;
    query.network = filterOn(network);
    query.show = filterOn(show);
    query.airedCount = aired;
    query.unairedCount = unaired;
    query.hideAired = hideAired;
    query.now = now;
    // Reads directly rather than through titles(), which would drop the dates checked below.
    const scheduleResult result = read(query);
    QStringList list;
    for (const scheduleRow &row : result.rows)
        list << row.title;
    QCOMPARE(sorted(list), expected);
    // The pickers show the whole store.
    QCOMPARE(result.from, day(2011, 1, 3));
    // The range goes from Pilot's date to the last stored one, whatever the filters, counts and
    // hide box of the row are.
    QCOMPARE(result.to, day(2011, 12, 30));
}

// With unaired episodes asked for, a show with none to come either gives its last aired episode,
// if its status says it ended, or is listed as left out with a reason. In the first row Alpha
// gives Return, due that evening, Beta gives Tomorrow of 6 January, and Gamma is left out.
void tst_scheduleRows::endedShows_data()
{
    QTest::addColumn<QString>("betaStatus"); // as the guide gives it
    QTest::addColumn<int>("aired");
    QTest::addColumn<int>("unaired");
    QTest::addColumn<bool>("hideAired");
    QTest::addColumn<QStringList>("expected"); // titles, "(ended)" after those of an ended show
    QTest::addColumn<QStringList>("leftOut"); // name:reason
    // On 10 January 2011 Beta has nothing to come, nor has Gamma, whose status is not known.
    QTest::newRow("ended: its last aired episode")
        << u"Ended"_s << 0 << 1 << false << names("Return,Tomorrow (ended)") << names("Gamma:0");
    // Asking for two unaired episodes gives Alpha two, Return and Month, but an ended show still
    // just one.
    QTest::newRow("the site's words for it")
        << u"Canceled/Ended"_s << 0 << 2 << false << names("Month,Return,Tomorrow (ended)") << names("Gamma:0");
    // Tomorrow is both among Beta's last two aired episodes and its closing one, yet it is listed
    // once. Gamma has a row through Lunch, so it is not left out.
    QTest::newRow("ended, aired ones asked for too")
        << u"Ended"_s << 2 << 1 << false << names("Late (ended),Lunch,Pilot,Return,Tomorrow (ended)") << QStringList();
    QTest::newRow("running: left out") << u"Running"_s << 0 << 1 << false << names("Return") << names("Beta:0,Gamma:0");
    // With no unaired episodes asked for, Beta's row carries no ended mark in spite of its status.
    QTest::newRow("aired only") << u"Ended"_s << 1 << 0 << false << names("Lunch,Pilot,Tomorrow") << QStringList();
    // Hiding aired episodes takes away Beta's closing episode as well, and the reason changes from
    // 0 to 3 for both shows.
    QTest::newRow("aired hidden") << u"Ended"_s << 0 << 1 << true << names("Return") << names("Beta:3,Gamma:3");
}

void tst_scheduleRows::endedShows()
{
    QFETCH(QString, betaStatus);
    QFETCH(int, aired);
    QFETCH(int, unaired);
    QFETCH(bool, hideAired);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, leftOut);
    // Subscription 2 is Beta, the second name inserted. The lock lasts until the lambda returns,
    // so it is free again when read() is called. A failed check in here leaves the lambda, not the
    // test.
    const auto setStatus = [this](const QString &status) {
        QMutexLocker lock(&store->dbLock);
        QSqlQuery q(store->database());
        q.prepare(u"update show set status = ? where subscription_id = 2"_s);
        q.addBindValue(status);
        QVERIFY(q.exec());
    };
    setStatus(betaStatus);
    scheduleQuery query;
    query.mode = scheduleQuery::airedUnairedMode;
    query.airedCount = aired;
    query.unairedCount = unaired;
    query.hideAired = hideAired;
    query.now = moment(2011, 1, 10, 9, 0);
    const scheduleResult result = read(query);
    // Clears Beta's status before the comparisons, because a failing one would return and leave it
    // set for later tests.
    setStatus(QString());
    QStringList list;
    for (const scheduleRow &row : result.rows)
        list << row.title + (row.ended ? u" (ended)"_s : QString());
    QCOMPARE(sorted(list), expected);
    QStringList left;
    for (const leftOutShow &show : result.leftOut)
        left << show.name + u':' + QString::number(show.why);
    // Compared unsorted, so the order of the left-out shows is checked too: Beta before Gamma.
    QCOMPARE(left, leftOut);
}

// The offset counts from the latest season and is held to the range from season 1 to the latest.
// Alpha's latest is 10, so -1 gives 9 and +1 is cut back to 10 with offset 0. With -20 the sum is
// -10, which becomes season 1, and the offset kept is 1 - 10 = -9.
void tst_scheduleRows::season_data()
{
    QTest::addColumn<QString>("show");
    QTest::addColumn<double>("offset");
    QTest::addColumn<int>("season");
    QTest::addColumn<double>("keptOffset");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("expected");
    const QString alpha = QStringLiteral("Alpha");
    QTest::newRow("latest") << alpha << 0.0 << 10 << 0.0 << day(2011, 1, 10) << day(2011, 12, 30)
                            << names("Month,Nothing,Return,Year");
    QTest::newRow("previous") << alpha << -1.0 << 9 << -1.0 << day(2011, 1, 3) << day(2011, 1, 3) << names("Pilot");
    QTest::newRow("beyond the latest") << alpha << 1.0 << 10 << 0.0 << day(2011, 1, 10) << day(2011, 12, 30)
                                       << names("Month,Nothing,Return,Year");
    // A season without episodes keeps the pickers' dates.
    QTest::newRow("a season without episodes") << alpha << -5.0 << 5 << -5.0 << QDate() << QDate() << QStringList();
    QTest::newRow("before season 1") << alpha << -20.0 << 1 << -9.0 << QDate() << QDate() << QStringList();
    // No season numbers at all: today, without a season filter.
    QTest::newRow("no seasons") << QStringLiteral("Gamma") << -3.0 << 0 << 0.0 << day(2011, 1, 4) << day(2011, 1, 4)
                                << names("Lunch");
}

void tst_scheduleRows::season()
{
    QFETCH(QString, show);
    QFETCH(double, offset);
    QFETCH(int, season);
    QFETCH(double, keptOffset);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, expected);
    scheduleQuery query;
    query.mode = scheduleQuery::seasonMode;
    query.show = filterOn(show);
    query.seasonOffset = offset;
    query.now = moment(2011, 1, 4, 9, 0);
    const scheduleResult result = read(query);
    QCOMPARE(result.currentSeason, season);
    QCOMPARE(result.seasonOffset, keptOffset);
    QCOMPARE(result.from, from);
    QCOMPARE(result.to, to);
    QVERIFY(result.seasonEnabled);
    QVERIFY(!result.nothing);
    // A second read of the same query, which the first took by const reference.
    QCOMPARE(titles(query), expected);

    // Every show at once has no seasons to browse.
    query.show.reset();
    const scheduleResult nothing = read(query);
    QVERIFY(nothing.nothing);
    QVERIFY(!nothing.seasonEnabled);
    QVERIFY(nothing.rows.isEmpty());
    // With no show there is no season to hold the offset to, so it comes back as asked, even -20.
    QCOMPARE(nothing.seasonOffset, offset);
}

void tst_scheduleRows::storedRange_data()
{
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::newRow("first to last episode") << false << day(2011, 1, 3) << day(2011, 12, 30);
    QTest::newRow("empty store: today") << true << day(2015, 6, 1) << day(2015, 6, 1);
}

void tst_scheduleRows::storedRange()
{
    QFETCH(bool, empty);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    // A QSqlDatabase is a handle: copies share one connection. That is why read() sees the
    // deletion below although it is never committed.
    QSqlDatabase db = store->database();
    if (empty) {
        // Rolled back below, so the other tests keep their episodes.
        QMutexLocker lock(&store->dbLock);
        QVERIFY(db.transaction());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("delete from episode")));
    }
    scheduleQuery query;
    query.mode = scheduleQuery::allMode;
    // A range far from the stored dates, to show that the answer does not simply repeat the one
    // asked for.
    query.from = query.to = day(2000, 1, 1);
    query.now = moment(2015, 6, 1, 12, 0);
    const scheduleResult result = read(query);
    // Rolled back before the comparisons, since a failing one would return with the transaction
    // still open and the episodes gone.
    if (empty) {
        QMutexLocker lock(&store->dbLock);
        QVERIFY(db.rollback());
    }
    QCOMPARE(result.from, from);
    QCOMPARE(result.to, to);
    QCOMPARE(result.rows.size(), empty ? 0 : 9);
}

void tst_scheduleRows::rowTexts()
{
    scheduleQuery query;
    query.mode = scheduleQuery::dayMode;
    query.show = QStringLiteral("Beta");
    query.from = query.to = day(2011, 1, 5);
    query.timeFormat = QStringLiteral("h:mm ap");
    const scheduleResult result = read(query);
    // Has to come first: the lines below index rows 0 and 1.
    QCOMPARE(result.rows.size(), 2);
    // The rows come in no promised order, so Late is found by its title. The reference points into
    // result, which lives to the end of the test.
    const scheduleRow &late = result.rows.at(result.rows.at(0).title == QLatin1String("Late") ? 0 : 1);
    QCOMPARE(late.network, QStringLiteral("BBC One"));
    QCOMPARE(late.number, QStringLiteral("01x02"));
    QCOMPARE(late.date, day(2011, 1, 5));
    QCOMPARE(late.airdate, QStringLiteral("Wed, Jan 05 2011"));
    // Not converted to the local clock: marked.
    QCOMPARE(late.airtime, QStringLiteral("9:00 pm-10:00 pm*"));
    // Takes whichever row Late is not, by comparing addresses.
    const scheduleRow &early = result.rows.at(&late == &result.rows.at(0) ? 1 : 0);
    QCOMPARE(early.airtime, QStringLiteral("7:00 pm-8:00 pm"));
}

// firstDay uses Qt's day numbers, 1 for Monday to 7 for Sunday. Wednesday 5 January goes back two
// days to Monday the 3rd, or three to Sunday the 2nd. A date that is itself the first day stays
// put, while a Sunday in Monday weeks goes back six days, here into 2010.
void tst_scheduleRows::weekStart_data()
{
    QTest::addColumn<int>("firstDay");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("start");
    QTest::newRow("Wednesday, Monday weeks") << 1 << day(2011, 1, 5) << day(2011, 1, 3);
    QTest::newRow("Wednesday, Sunday weeks") << 7 << day(2011, 1, 5) << day(2011, 1, 2);
    QTest::newRow("Sunday, Monday weeks, over a year") << 1 << day(2011, 1, 2) << day(2010, 12, 27);
    QTest::newRow("Sunday, Sunday weeks") << 7 << day(2011, 1, 2) << day(2011, 1, 2);
}

void tst_scheduleRows::weekStart()
{
    QFETCH(int, firstDay);
    QFETCH(QDate, date);
    QFETCH(QDate, start);
    QCOMPARE(scheduleRows::weekStart(date, firstDay), start);
}

void tst_scheduleRows::resetRange_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("firstDay");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    // This is 10 February 2012, a Friday in a leap year, and not the 29th itself.
    const QDate leapDay = day(2012, 2, 10);
    QTest::newRow("day") << int(scheduleQuery::dayMode) << 1 << leapDay << leapDay << leapDay;
    QTest::newRow("week, Monday weeks") << int(scheduleQuery::weekMode) << 1 << leapDay << day(2012, 2, 6)
                                        << day(2012, 2, 12);
    QTest::newRow("week, Sunday weeks") << int(scheduleQuery::weekMode) << 7 << leapDay << day(2012, 2, 5)
                                        << day(2012, 2, 11);
    QTest::newRow("month, leap February")
        << int(scheduleQuery::monthMode) << 1 << leapDay << day(2012, 2, 1) << day(2012, 2, 29);
    // Season and all have no range of their own to reset to, so both ends are null.
    QTest::newRow("season") << int(scheduleQuery::seasonMode) << 1 << leapDay << QDate() << QDate();
    QTest::newRow("all") << int(scheduleQuery::allMode) << 1 << leapDay << QDate() << QDate();
}

void tst_scheduleRows::resetRange()
{
    QFETCH(int, mode);
    QFETCH(int, firstDay);
    QFETCH(QDate, today);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    const dateRange range = scheduleRows::resetRange(mode, today, firstDay);
    QCOMPARE(range.from, from);
    QCOMPARE(range.to, to);
    // Reset from anywhere lands on the same range.
    const dateRange moved
        = scheduleRows::movedRange(mode, rangeMove::reset, { day(2001, 3, 7), day(2001, 4, 9) }, today, firstDay);
    QCOMPARE(moved.from, from);
    QCOMPARE(moved.to, to);
}

// A range that is exactly one day, week or month moves by one such unit. Anything else first snaps
// to the unit holding its first day, whichever button was pressed: 5 to 7 January with Previous
// becomes the week of 3 to 9 January, not the one before.
void tst_scheduleRows::movedRange_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("firstDay");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("previous");
    QTest::addColumn<QDate>("newFrom");
    QTest::addColumn<QDate>("newTo");
    const int d = scheduleQuery::dayMode;
    const int w = scheduleQuery::weekMode;
    const int m = scheduleQuery::monthMode;
    QTest::newRow("day next over a year")
        << d << 1 << day(2010, 12, 31) << day(2010, 12, 31) << false << day(2011, 1, 1) << day(2011, 1, 1);
    QTest::newRow("day previous into leap day")
        << d << 1 << day(2012, 3, 1) << day(2012, 3, 1) << true << day(2012, 2, 29) << day(2012, 2, 29);
    QTest::newRow("day, partial range snaps to its first day")
        << d << 1 << day(2011, 1, 5) << day(2011, 1, 9) << false << day(2011, 1, 5) << day(2011, 1, 5);
    QTest::newRow("week previous, Monday weeks")
        << w << 1 << day(2011, 1, 3) << day(2011, 1, 9) << true << day(2010, 12, 27) << day(2011, 1, 2);
    QTest::newRow("week next, Sunday weeks")
        << w << 7 << day(2011, 1, 2) << day(2011, 1, 8) << false << day(2011, 1, 9) << day(2011, 1, 15);
    QTest::newRow("week, partial range snaps to its week")
        << w << 1 << day(2011, 1, 5) << day(2011, 1, 7) << true << day(2011, 1, 3) << day(2011, 1, 9);
    // Seven days long, but not a week when weeks start on Sunday, so it snaps to the 2nd to the
    // 8th, the week holding 3 January.
    QTest::newRow("week, Monday week under Sunday weeks snaps")
        << w << 7 << day(2011, 1, 3) << day(2011, 1, 9) << false << day(2011, 1, 2) << day(2011, 1, 8);
    QTest::newRow("month next into leap February")
        << m << 1 << day(2012, 1, 1) << day(2012, 1, 31) << false << day(2012, 2, 1) << day(2012, 2, 29);
    // The end is worked out from the new month: 29 February leads to 31 March, not 29 March.
    QTest::newRow("month next out of leap February")
        << m << 1 << day(2012, 2, 1) << day(2012, 2, 29) << false << day(2012, 3, 1) << day(2012, 3, 31);
    QTest::newRow("month previous over a year")
        << m << 1 << day(2011, 1, 1) << day(2011, 1, 31) << true << day(2010, 12, 1) << day(2010, 12, 31);
    QTest::newRow("month, partial range snaps to its month")
        << m << 1 << day(2011, 1, 10) << day(2011, 1, 31) << false << day(2011, 1, 1) << day(2011, 1, 31);
    // Both ends fit month borders, yet two months are not one unit, so the range shrinks to
    // February and does not go back to January.
    QTest::newRow("month, two months snap to the first")
        << m << 1 << day(2011, 2, 1) << day(2011, 3, 31) << true << day(2011, 2, 1) << day(2011, 2, 28);
    QTest::newRow("season does not move by date")
        << int(scheduleQuery::seasonMode) << 1 << day(2011, 1, 1) << day(2011, 1, 31) << false << QDate() << QDate();
}

void tst_scheduleRows::movedRange()
{
    QFETCH(int, mode);
    QFETCH(int, firstDay);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, previous);
    QFETCH(QDate, newFrom);
    QFETCH(QDate, newTo);
    // The flag can express just these two moves; Reset is checked in resetRange().
    const rangeMove move = previous ? rangeMove::previous : rangeMove::next;
    // Today plays no part outside Reset.
    const dateRange range = scheduleRows::movedRange(mode, move, { from, to }, day(1999, 9, 9), firstDay);
    QCOMPARE(range.from, newFrom);
    QCOMPARE(range.to, newTo);
}

// Runs the tests under a QCoreApplication, so no display is needed. The include after it brings in
// the meta-object code, which is needed there because the Q_OBJECT class is defined in a source
// file rather than a header.
QTEST_GUILESS_MAIN(tst_scheduleRows)
#include "tst_scheduleRows.moc"
