// SPDX-License-Identifier: GPL-3.0-or-later
// Where the schedule stands, as one value without a window: Previous, Next and
// Reset in every mode, a mode's start, the hide boxes, the filters as values
// (a network named "All" among them) and the four settings rows it keeps.
#include <QSqlQuery>
#include <QtTest>

#include <memory>

#include "app/storeMessages.h"
#include "schedule/scheduleNavigation.h"
#include "schedule/scheduleRows.h"
#include "store/localStore.h"
#include "store/settingsTable.h"
#include "storeFixture.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

namespace {

// A network and a show both really named "All", beside NBC's Alpha.
const char *const fixture[] = {
    "insert into subscription (name, lastCached) values ('Alpha', '2100-01-01T00:00:00'), "
    "('All', '2100-01-01T00:00:00')",
    "insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York'), "
    "('All', 'uk', 'Europe/London')",
    "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60), "
    "(2, 2, '19:00', 60)",
    "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
    "(1, '01x01', 'Pilot', '', '2011-01-03', '20:00:00', '21:00:00', 3, 'true'), "
    "(2, '01x01', 'Everything', '', '2011-01-04', '19:00:00', '20:00:00', 3, 'true')",
};

QDate day(int y, int m, int d)
{
    return QDate(y, m, d);
}

// Wednesday 5 January 2011.
const QDate today = day(2011, 1, 5);

// Shown by QCOMPARE when two values differ.
QString described(const scheduleNavigation &n)
{
    // Each arg call fills the lowest numbered markers still left, so the order of the calls is the
    // order of the text. Both names go into one call, which keeps a marker inside a name from
    // being filled by the next. The settings round trip compares these texts, so a field missing
    // here is not compared there; firstDayOfWeek is one such field.
    return u"mode %1, %2 to %3, season %4, counts %5,%6, hide %7%8, network %9, show %10"_s.arg(n.mode)
        .arg(n.from.toString(Qt::ISODate), n.to.toString(Qt::ISODate))
        .arg(n.seasonOffset)
        .arg(n.airedCount)
        .arg(n.unairedCount)
        .arg(n.hideAired ? u"aired"_s : QString(), n.hideUnaired ? u"unaired"_s : QString())
        .arg(n.network.value_or(u"none"_s), n.show.value_or(u"none"_s));
}

} // namespace

// Qt Test runs each private slot as a test, feeds it the rows of the slot with the same name plus
// _data, and calls init() and cleanup() around every single row. Each row therefore starts from a
// freshly filled store, and an update made by one row can't reach the next.
class tst_scheduleNavigation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void move_data();
    void move();
    void setMode_data();
    void setMode();
    void hideBoxes();
    void takesWhatTheQueryFound();
    void filtersAreValues_data();
    void filtersAreValues();
    void settingsRoundTrip_data();
    void settingsRoundTrip();
    void oddStoredValues_data();
    void oddStoredValues();

private:
    // Declared outside the slots section, as Qt Test would otherwise take it for a test.
    void exec(const QString &statement);

    std::unique_ptr<temporaryHome> home;
    // Declared after home, so it is also destroyed first if cleanup() did not run.
    std::unique_ptr<localStore> store;
};

// Builds in a fixed order: the home, the fixture rows, then the store that opens on them.
// cleanup() takes them down the other way round.
void tst_scheduleNavigation::init()
{
    home = std::make_unique<temporaryHome>();
    fillStore(fixture);
    // A failed check inside a helper returns from that helper only, so init() has to ask for the
    // failure itself before it goes on to open the store.
    if (QTest::currentTestFailed())
        return;
    store = std::make_unique<localStore>();
    // open() reports through a message; an empty text is what counts as success here.
    QVERIFY(storeMessages::text(store->open()).isEmpty());
}

// The store goes before the home it was opened in. Resetting an empty pointer does nothing, so
// this also holds when init() stopped before making the store.
void tst_scheduleNavigation::cleanup()
{
    store.reset();
    home.reset();
}

// A failure marks the test as failed and prints the statement, but returns only from here: the
// caller runs on. An update that matches no row still succeeds in SQL, so a misspelt setting name
// would not be noticed at this point.
void tst_scheduleNavigation::exec(const QString &statement)
{
    QSqlQuery q(store->database());
    QVERIFY2(q.exec(statement), qPrintable(statement));
}

// Each row gives a starting state, one step, and the state expected after it. "changed" is the
// return value of move(): false means that nothing was altered. The steps travel as int and move()
// casts them back to rangeMove.
void tst_scheduleNavigation::move_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("firstDay");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<double>("offset");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QDate>("newFrom");
    QTest::addColumn<QDate>("newTo");
    QTest::addColumn<double>("newOffset");

    const int previous = int(rangeMove::previous);
    const int next = int(rangeMove::next);
    const int reset = int(rangeMove::reset);
    const int d = scheduleNavigation::dayMode;
    const int w = scheduleNavigation::weekMode;
    const int m = scheduleNavigation::monthMode;
    const int s = scheduleNavigation::seasonMode;
    QTest::newRow("day previous") << d << 1 << day(2011, 1, 1) << day(2011, 1, 1) << 0.0 << previous << true
                                  << day(2010, 12, 31) << day(2010, 12, 31) << 0.0;
    // Next on a range of several days does not step past it: 5 to 9 January first collapses to its
    // first day, the 5th, and not to the 6th.
    QTest::newRow("day next from a range") << d << 1 << day(2011, 1, 5) << day(2011, 1, 9) << 0.0 << next << true
                                           << day(2011, 1, 5) << day(2011, 1, 5) << 0.0;
    QTest::newRow("day reset") << d << 1 << day(2001, 3, 7) << day(2001, 3, 7) << 0.0 << reset << true << today << today
                               << 0.0;
    // Reset is a valid step in Day mode, yet the result is false because the days already were
    // today's. The return value tells of a change, not of whether the mode can move.
    QTest::newRow("day reset on today changes nothing")
        << d << 1 << today << today << 0.0 << reset << false << today << today << 0.0;
    // 3 January 2011 is a Monday. The start moves by 7 days to the 10th and the end is 6 days
    // later, the 16th.
    QTest::newRow("week next, Monday weeks") << w << 1 << day(2011, 1, 3) << day(2011, 1, 9) << 0.0 << next << true
                                             << day(2011, 1, 10) << day(2011, 1, 16) << 0.0;
    // Days of the week count as in Qt, from 1 for Monday to 7 for Sunday. 2 January 2011 is a
    // Sunday, and 7 days back crosses the year to 26 December.
    QTest::newRow("week previous, Sunday weeks") << w << 7 << day(2011, 1, 2) << day(2011, 1, 8) << 0.0 << previous
                                                 << true << day(2010, 12, 26) << day(2011, 1, 1) << 0.0;
    // The old range plays no part in a reset: the week is worked out from today, Wednesday the
    // 5th, whose Monday is the 3rd. With Sunday weeks the same day gives the 2nd.
    QTest::newRow("week reset, Monday weeks") << w << 1 << day(2001, 3, 7) << day(2001, 4, 9) << 0.0 << reset << true
                                              << day(2011, 1, 3) << day(2011, 1, 9) << 0.0;
    QTest::newRow("week reset, Sunday weeks") << w << 7 << day(2001, 3, 7) << day(2001, 4, 9) << 0.0 << reset << true
                                              << day(2011, 1, 2) << day(2011, 1, 8) << 0.0;
    // A Monday week under Sunday weeks first snaps to the Sunday week it starts in.
    QTest::newRow("week snaps to its first day") << w << 7 << day(2011, 1, 3) << day(2011, 1, 9) << 0.0 << next << true
                                                 << day(2011, 1, 2) << day(2011, 1, 8) << 0.0;
    // The end has to be worked out from the new month's length: 31 January leads to 29 February in
    // 2012, and to the 28th in the 2011 row below.
    QTest::newRow("month next into a leap February") << m << 1 << day(2012, 1, 1) << day(2012, 1, 31) << 0.0 << next
                                                     << true << day(2012, 2, 1) << day(2012, 2, 29) << 0.0;
    QTest::newRow("month next into a common February") << m << 1 << day(2011, 1, 1) << day(2011, 1, 31) << 0.0 << next
                                                       << true << day(2011, 2, 1) << day(2011, 2, 28) << 0.0;
    QTest::newRow("month previous over a year") << m << 1 << day(2011, 1, 1) << day(2011, 1, 31) << 0.0 << previous
                                                << true << day(2010, 12, 1) << day(2010, 12, 31) << 0.0;
    // Guards the way up from a short month: adding a month to 30 April would give 30 May and lose
    // the 31st.
    QTest::newRow("month next from 30 April") << m << 1 << day(2011, 4, 1) << day(2011, 4, 30) << 0.0 << next << true
                                              << day(2011, 5, 1) << day(2011, 5, 31) << 0.0;
    QTest::newRow("month reset") << m << 1 << day(2001, 3, 7) << day(2001, 4, 9) << 0.0 << reset << true
                                 << day(2011, 1, 1) << day(2011, 1, 31) << 0.0;
    // Season steps the offset and leaves the days to the query.
    QTest::newRow("season previous") << s << 1 << day(2011, 1, 3) << day(2011, 1, 10) << -1.0 << previous << true
                                     << day(2011, 1, 3) << day(2011, 1, 10) << -2.0;
    QTest::newRow("season next") << s << 1 << day(2011, 1, 3) << day(2011, 1, 10) << -2.0 << next << true
                                 << day(2011, 1, 3) << day(2011, 1, 10) << -1.0;
    // Reset returns to offset 0 from any distance, here -4, while the days stay as they were until
    // a query result is taken.
    QTest::newRow("season reset") << s << 1 << day(2011, 1, 3) << day(2011, 1, 10) << -4.0 << reset << true
                                  << day(2011, 1, 3) << day(2011, 1, 10) << 0.0;
    // The modes without a range refuse every step tried here: move() returns false and leaves both
    // days and offset alone.
    QTest::newRow("all does not move") << int(scheduleNavigation::allMode) << 1 << day(2011, 1, 3) << day(2011, 1, 10)
                                       << 0.0 << next << false << day(2011, 1, 3) << day(2011, 1, 10) << 0.0;
    QTest::newRow("aired/unaired does not reset")
        << int(scheduleNavigation::airedUnairedMode) << 1 << day(2011, 1, 3) << day(2011, 1, 10) << 0.0 << reset
        << false << day(2011, 1, 3) << day(2011, 1, 10) << 0.0;
}

// Sets the fields directly instead of calling setMode(), which would replace the days and the
// offset that the row wants to start from. Today is passed in, so the resets don't depend on the
// clock.
void tst_scheduleNavigation::move()
{
    QFETCH(int, mode);
    QFETCH(int, firstDay);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(double, offset);
    QFETCH(int, step);
    QFETCH(bool, changed);
    QFETCH(QDate, newFrom);
    QFETCH(QDate, newTo);
    QFETCH(double, newOffset);
    scheduleNavigation at;
    at.firstDayOfWeek = firstDay;
    at.mode = mode;
    at.from = from;
    at.to = to;
    at.seasonOffset = offset;
    QCOMPARE(at.move(rangeMove(step), today), changed);
    QCOMPARE(at.from, newFrom);
    QCOMPARE(at.to, newTo);
    QCOMPARE(at.seasonOffset, newOffset);
    // A step never switches the mode, whether or not it changed anything.
    QCOMPARE(at.mode, mode);
}

// Expected days after entering each mode from 7 March 2001. Day, Week and Month take theirs from
// today; the other modes must leave the old day in place, so "kept" has to equal the starting day
// set in setMode().
void tst_scheduleNavigation::setMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("firstDay");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("moves");
    QTest::addColumn<bool>("picksDays");
    // Any mode starts on the latest season; the query sets the days of the others.
    const QDate kept = day(2001, 3, 7);
    QTest::newRow("day") << int(scheduleNavigation::dayMode) << 1 << today << today << true << true;
    QTest::newRow("week, Monday weeks") << int(scheduleNavigation::weekMode) << 1 << day(2011, 1, 3) << day(2011, 1, 9)
                                        << true << true;
    QTest::newRow("week, Sunday weeks") << int(scheduleNavigation::weekMode) << 7 << day(2011, 1, 2) << day(2011, 1, 8)
                                        << true << true;
    QTest::newRow("month") << int(scheduleNavigation::monthMode) << 1 << day(2011, 1, 1) << day(2011, 1, 31) << true
                           << true;
    // Season is the one mode where the two answers differ: Previous and Next work on it, so
    // moves() is true, but it has no days to pick.
    QTest::newRow("season") << int(scheduleNavigation::seasonMode) << 1 << kept << kept << true << false;
    QTest::newRow("all") << int(scheduleNavigation::allMode) << 1 << kept << kept << false << false;
    QTest::newRow("aired/unaired") << int(scheduleNavigation::airedUnairedMode) << 1 << kept << kept << false << false;
}

void tst_scheduleNavigation::setMode()
{
    QFETCH(int, mode);
    QFETCH(int, firstDay);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, moves);
    QFETCH(bool, picksDays);
    scheduleNavigation at;
    // Must be set before setMode(), which uses it to find the start of the week.
    at.firstDayOfWeek = firstDay;
    at.from = at.to = day(2001, 3, 7);
    // Any value but 0 would do; it makes the check below prove that setMode() clears the offset.
    at.seasonOffset = -3;
    at.setMode(mode, today);
    QCOMPARE(at.mode, mode);
    QCOMPARE(at.from, from);
    QCOMPARE(at.to, to);
    // QCOMPARE allows doubles a small difference relative to their size, which shrinks to none
    // against 0, so this needs an exact zero.
    QCOMPARE(at.seasonOffset, 0.0);
    QCOMPARE(at.moves(), moves);
    QCOMPARE(at.picksDays(), picksDays);
    // Holds in every mode, not just Week: with Sunday weeks, weekStart() of Wednesday the 5th is
    // the 2nd, day 7.
    QCOMPARE(at.weekStart(today).dayOfWeek(), firstDay);
}

// The rule kept is that at most one box is on. Ticking one clears the other, since hiding both
// would leave nothing to show; both off is allowed.
void tst_scheduleNavigation::hideBoxes()
{
    scheduleNavigation at;
    at.setHideAired(true);
    QVERIFY(at.hideAired && !at.hideUnaired);
    at.setHideUnaired(true);
    QVERIFY(!at.hideAired && at.hideUnaired);
    // Unticking one never ticks the other.
    at.setHideAired(false);
    QVERIFY(!at.hideAired && at.hideUnaired);
    at.setHideUnaired(false);
    QVERIFY(!at.hideAired && !at.hideUnaired);
}

// take() copies a query's outcome back into the navigation. The offset is adopted each time, here
// 2 to -1 to 0, but the days only when the query has valid ones.
void tst_scheduleNavigation::takesWhatTheQueryFound()
{
    scheduleNavigation at;
    at.from = day(2011, 1, 3);
    at.to = day(2011, 1, 9);
    at.seasonOffset = 2;
    // A season without stored episodes keeps the days shown.
    at.take({ QDate(), QDate(), -1, true });
    QCOMPARE(at.from, day(2011, 1, 3));
    QCOMPARE(at.to, day(2011, 1, 9));
    QCOMPARE(at.seasonOffset, -1.0);
    at.take({ day(2010, 9, 6), day(2010, 12, 13), 0, true });
    QCOMPARE(at.from, day(2010, 9, 6));
    QCOMPARE(at.to, day(2010, 12, 13));
    QCOMPARE(at.seasonOffset, 0.0);
}

// An empty string in a row stands for no filter; filterOn() turns it into an unset value. Titles
// are listed in alphabetical order because the test sorts what it finds.
void tst_scheduleNavigation::filtersAreValues_data()
{
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("show");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("no filter") << QString() << QString() << QStringList { u"Everything"_s, u"Pilot"_s };
    // The word is a name like any other, not "no filter".
    QTest::newRow("the network named All") << u"All"_s << QString() << QStringList { u"Everything"_s };
    QTest::newRow("the show named All") << QString() << u"All"_s << QStringList { u"Everything"_s };
    QTest::newRow("NBC") << u"NBC"_s << QString() << QStringList { u"Pilot"_s };
    // The two filters must both match. NBC has Alpha only, and the show All is on the network All,
    // so no episode is left.
    QTest::newRow("NBC has no show named All") << u"NBC"_s << u"All"_s << QStringList();
}

void tst_scheduleNavigation::filtersAreValues()
{
    QFETCH(QString, network);
    QFETCH(QString, show);
    QFETCH(QStringList, titles);
    scheduleQuery query;
    query.network = filterOn(network);
    query.show = filterOn(show);
    // The episodes air on 3 and 4 January, which lie in the week of 5 January whether it starts on
    // Monday the 3rd or Sunday the 2nd. The filters alone thus decide which titles appear.
    query.setMode(scheduleNavigation::weekMode, today);
    // Season mode depends on a show being chosen; a network alone, as in the NBC row, does not
    // offer it. The result must later report the same answer.
    QCOMPARE(query.seasonAvailable(), !show.isEmpty());
    const scheduleResult result = scheduleRows::read(query, store->database(), store->dbLock);
    QStringList found;
    for (const scheduleRow &row : result.rows)
        found << row.title;
    found.sort();
    QCOMPARE(found, titles);
    QCOMPARE(result.found().seasonAvailable, !show.isEmpty());
}

// The stored texts follow the order of settingNames(): the mode as its number, the counts as
// "aired,unaired", then the hide boxes, aired before unaired. The last text is false in every row.
void tst_scheduleNavigation::settingsRoundTrip_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("aired");
    QTest::addColumn<int>("unaired");
    QTest::addColumn<bool>("hideAired");
    QTest::addColumn<bool>("hideUnaired");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("as a first start leaves it") << int(scheduleNavigation::weekMode) << 0 << 1 << false << false
                                                << QStringList { u"1"_s, u"0,1"_s, u"false"_s, u"false"_s, u"false"_s };
    QTest::newRow("day, aired hidden") << int(scheduleNavigation::dayMode) << 2 << 3 << true << false
                                       << QStringList { u"0"_s, u"2,3"_s, u"true"_s, u"false"_s, u"false"_s };
    QTest::newRow("aired/unaired at the counts' ends")
        << int(scheduleNavigation::airedUnairedMode) << 999 << 0 << false << true
        << QStringList { u"5"_s, u"999,0"_s, u"false"_s, u"true"_s, u"false"_s };
}

// Checks both directions: first the exact text that write() leaves in the table, then that read()
// rebuilds an equal value from it. Checking only the second would miss a changed format that both
// sides agree on.
void tst_scheduleNavigation::settingsRoundTrip()
{
    QFETCH(int, mode);
    QFETCH(int, aired);
    QFETCH(int, unaired);
    QFETCH(bool, hideAired);
    QFETCH(bool, hideUnaired);
    QFETCH(QStringList, stored);
    scheduleNavigation written;
    written.setMode(mode, today);
    written.setCounts(aired, unaired);
    written.setHideAired(hideAired);
    written.setHideUnaired(hideUnaired);
    written.write(*store);
    QStringList rows;
    for (const QString &name : scheduleNavigation::settingNames())
        rows << settingsTable::readText(store->database(), name);
    QCOMPARE(rows, stored);

    // Read back into a value that stands elsewhere.
    scheduleNavigation read;
    // Counts and a box that differ from the rows' values, so read() has to overwrite them, and
    // also has to clear a box that is stored as false.
    read.setCounts(7, 7);
    read.setHideAired(true);
    read.read(*store, true, today);
    QCOMPARE(described(read), described(written));
}

// Each row spoils or changes one setting and leaves the others as a first start has them: counts 0
// and 1, both boxes off. "modeSaved" is handed to read() and decides whether the stored mode is
// used at all.
void tst_scheduleNavigation::oddStoredValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("modeSaved");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("aired");
    QTest::addColumn<int>("unaired");
    QTest::addColumn<bool>("hideAired");
    QTest::addColumn<bool>("hideUnaired");
    const int week = scheduleNavigation::weekMode;
    QTest::newRow("mode 9 keeps Week") << "selected_mode"
                                       << "9" << true << week << 0 << 1 << false << false;
    QTest::newRow("mode -1 keeps Week") << "selected_mode"
                                        << "-1" << true << week << 0 << 1 << false << false;
    // Read as a number: 0, Day.
    QTest::newRow("mode not a number") << "selected_mode"
                                       << "month" << true << int(scheduleNavigation::dayMode) << 0 << 1 << false
                                       << false;
    // 2 is a valid mode, Month, but with modeSaved false it is ignored and Week stays. The next
    // row has the same text with true and gets Month.
    QTest::newRow("mode before any close") << "selected_mode"
                                           << "2" << false << week << 0 << 1 << false << false;
    QTest::newRow("mode after a close") << "selected_mode"
                                        << "2" << true << int(scheduleNavigation::monthMode) << 0 << 1 << false
                                        << false;
    // The pair is taken whole or not at all: a lone "5" gives 0 and 1, not 5 and 1.
    QTest::newRow("counts without the second") << "fixed_mode"
                                               << "5" << false << week << 0 << 1 << false << false;
    QTest::newRow("counts not numbers") << "fixed_mode"
                                        << "a,b" << false << week << 0 << 1 << false << false;
    // Numbers out of range are clamped instead of dropped: 1500 becomes 999 and -2 becomes 0.
    QTest::newRow("counts beyond their boxes") << "fixed_mode"
                                               << "1500,-2" << false << week << 999 << 0 << false << false;
    QTest::newRow("hide not a boolean") << "hide_aired"
                                        << "" << false << week << 0 << 1 << false << false;
}

void tst_scheduleNavigation::oddStoredValues()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, modeSaved);
    QFETCH(int, mode);
    QFETCH(int, aired);
    QFETCH(int, unaired);
    QFETCH(bool, hideAired);
    QFETCH(bool, hideUnaired);
    exec(u"update settings set value = '%1' where name = '%2'"_s.arg(value, name));
    scheduleNavigation at;
    // Starts in Week, so a rejected mode shows up as Week kept, and the days to compare with can
    // be noted before read() runs.
    at.setMode(scheduleNavigation::weekMode, today);
    const dateRange week { at.from, at.to };
    at.read(*store, modeSaved, today);
    QCOMPARE(at.mode, mode);
    // Day and Month bring their own days, so the noted week applies only where the mode is still
    // Week.
    if (mode == scheduleNavigation::weekMode) {
        QCOMPARE(at.from, week.from);
        QCOMPARE(at.to, week.to);
    }
    QCOMPARE(at.airedCount, aired);
    QCOMPARE(at.unairedCount, unaired);
    QCOMPARE(at.hideAired, hideAired);
    QCOMPARE(at.hideUnaired, hideUnaired);

    // Both boxes stored on: the second one read wins, as ticking them did.
    exec(u"update settings set value = 'true' where name in ('hide_aired', 'hide_unaired')"_s);
    at.read(*store, modeSaved, today);
    QVERIFY(!at.hideAired);
    QVERIFY(at.hideUnaired);
}

// Runs with a QCoreApplication, so no display is needed. The moc file has to be included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_scheduleNavigation)
#include "tst_scheduleNavigation.moc"
