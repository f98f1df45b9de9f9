// SPDX-License-Identifier: GPL-3.0-or-later
// The schedule query: rows, texts and ranges in each navigation mode.
#include <QAction>
#include <QCheckBox>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

#include "app/kestro.h"
#include "guide/guideUpdater.h"
#include "schedule/datePicker.h"
#include "schedule/filterBox.h"
#include "schedule/myTextBrowser.h"
#include "schedule/treeViewEpisodes.h"
#include "startedWindow.h"
#include "storeFixture.h"
#include "testSupport.h"

namespace {

// Two networks, three shows. Dates are fixed in January 2011 except for the
// "Now" show, whose episodes lie around today for the Aired/Unaired mode.
const char *const fixture[] = {
    // Recently updated, and no automatic updates: a test never reaches for the guide site.
    "update settings set value = 'false' where name = 'auto_update'",
    "insert into subscription (name, lastCached) values ('Alpha', '2100-01-01T00:00:00'), "
    "('Beta', '2100-01-01T00:00:00'), ('Now', '2100-01-01T00:00:00'), ('Old', '2100-01-01T00:00:00')",
    "insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York'), "
    "('BBC One', 'uk', 'Europe/London')",
    "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60), "
    "(2, 2, '21:00', 30), (3, 1, '22:00', 60), (4, 2, '19:00', 60)",
    // Alpha: seasons 09 and 10, numbered with leading zeros.
    "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
    "(1, '09x01', 'Pilot', 'It starts.', '2011-01-03', '20:00:00', '21:00:00', 3, 'true'), "
    "(1, '09x02', 'Second', '', '2011-01-05', '20:00:00', '21:00:00', 3, 'true'), "
    "(1, '10x01', 'Return', 'Back again.', '2011-01-10', '20:00:00', '21:00:00', 3, 'true'), "
    "(1, '10x02', 'Month', '', '2011-01-30', '20:00:00', '21:00:00', 2, 'false'), "
    "(1, '10x03', 'Year', '', '2011-12-30', '20:00:00', '21:00:00', 1, 'false'), "
    "(1, '10x04', 'Nothing', '', '2011-12-30', '20:00:00', '21:00:00', 0, 'false')",
    // Beta: one converted and one unconverted episode in the same week.
    "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
    "(2, '01x01', 'Tea', 'A cup.', '2011-01-04', '21:00:00', '21:30:00', 3, 'true'), "
    "(2, '01x02', 'Scones', '', '2011-01-06', '21:00:00', '21:30:00', 3, 'false')",
    // Now: yesterday, tomorrow and in a week; Old: a past episode and one known
    // only to its month.
    "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
    "(3, '01x01', 'Yesterday', '', date('now', 'localtime', '-1 day'), '22:00:00', '23:00:00', 3, 'true'), "
    "(3, '01x02', 'Tomorrow', '', date('now', 'localtime', '+1 day'), '22:00:00', '23:00:00', 3, 'true'), "
    "(3, '01x03', 'Next week', '', date('now', 'localtime', '+8 day'), '22:00:00', '23:00:00', 3, 'true'), "
    "(3, '01x04', 'Someday', '', date('now', 'localtime', '-3 day'), '22:00:00', '23:00:00', 2, 'false'), "
    "(4, '01x01', 'Long ago', '', '2001-05-05', '19:00:00', '20:00:00', 3, 'true'), "
    "(4, '02x01', 'Later', '', date('now', 'localtime', '+30 day'), '19:00:00', '20:00:00', 2, 'false')",
};

QDate date(int y, int m, int d)
{
    return QDate(y, m, d);
}

} // namespace

// Each test starts a window on a freshly filled store, sets a navigation mode, a range or a
// filter, and reads the schedule back from the view's model. After setting dates, a filter or a
// season offset the tests call refresh() themselves. Checking a mode action, changing a count or
// ticking a hide box is expected to show in the rows without that call.
class tst_refresh : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void weekRowsAndTexts();
    void partialDatesNeedTheirWholePeriod_data();
    void partialDatesNeedTheirWholePeriod();
    void filters();
    void allModeSpansTheStore();
    void airedUnairedDefaultCounts();
    void airedUnairedCounts();
    void seasonOrderingIsTextual();
    void seasonWithAllShowsNothing();
    void hideBoxes();
    void summaryOfFirstRow();
    void timeFormatFollowsPreference();

private:
    QStringList column(int c) const;
    void selectShow(const QString &name);
    void setRange(const QDate &from, const QDate &to);

    // Declared before `window` and so destroyed after it, the order cleanup() follows too.
    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<kestro> window;
};

// Runs before each test function and each data row. The store has to be filled first, because the
// window reads it as it starts.
void tst_refresh::init()
{
    home = std::make_unique<temporaryHome>();
    fillStore(fixture);
    // A check that fails in fillStore() does not leave this function by itself, so its outcome is
    // asked for before the window is started.
    if (QTest::currentTestFailed())
        return;
    window = std::make_unique<startedWindow>(QStringList { QStringLiteral("-quiet") });
}

void tst_refresh::cleanup()
{
    // The window must be gone before the home that holds its files.
    window.reset();
    home.reset();
}

// The texts of one column from top to bottom, so a comparison covers both the rows and their
// order. The columns are 0 network, 1 show, 2 number, 3 title, 4 airdate, 5 airtime and 6 summary.
QStringList tst_refresh::column(int c) const
{
    QStringList texts;
    const QAbstractItemModel *m = window->parts().episodes->model();
    for (int r = 0; r < m->rowCount(); ++r)
        texts << m->index(r, c).data().toString();
    return texts;
}

// Picks a show by its name in the filter and queries again. An unknown name fails the test here,
// but the caller goes on with the filter unchanged.
void tst_refresh::selectShow(const QString &name)
{
    const int i = window->parts().showFilter->findText(name);
    QVERIFY(i >= 0);
    window->parts().showFilter->setCurrentIndex(i);
    window->parts().navigation->refresh();
}

// Sets both ends and queries once with the finished range. Call it after the mode has been chosen,
// because a mode can set the dates itself, as All and Season do.
void tst_refresh::setRange(const QDate &from, const QDate &to)
{
    window->parts().dateFrom->setDate(from);
    window->parts().dateTo->setDate(to);
    window->parts().navigation->refresh();
}

void tst_refresh::weekRowsAndTexts()
{
    window->parts().actionWeek->setChecked(true);
    // A full week from Monday to Sunday. Alpha's next episode, on 10 January, falls just outside.
    setRange(date(2011, 1, 3), date(2011, 1, 9));
    // Sorted by the default order: Airdate, then Airtime, Network, Show, No., Title.
    QCOMPARE(column(3),
        QStringList(
            { QStringLiteral("Pilot"), QStringLiteral("Tea"), QStringLiteral("Second"), QStringLiteral("Scones") }));
    QCOMPARE(column(4),
        QStringList({ QStringLiteral("Mon, Jan 03 2011"), QStringLiteral("Tue, Jan 04 2011"),
            QStringLiteral("Wed, Jan 05 2011"), QStringLiteral("Thu, Jan 06 2011") }));
    // The asterisk marks a time that was not converted: of these four episodes only Scones is
    // stored with converted 'false'.
    QCOMPARE(column(5),
        QStringList({ QStringLiteral("20:00-21:00"), QStringLiteral("21:00-21:30"), QStringLiteral("20:00-21:00"),
            QStringLiteral("21:00-21:30*") }));
    QCOMPARE(column(0),
        QStringList(
            { QStringLiteral("NBC"), QStringLiteral("BBC One"), QStringLiteral("NBC"), QStringLiteral("BBC One") }));
    QCOMPARE(column(2),
        QStringList(
            { QStringLiteral("09x01"), QStringLiteral("01x01"), QStringLiteral("09x02"), QStringLiteral("01x02") }));

    const QAbstractItemModel *m = window->parts().episodes->model();
    QCOMPARE(m->columnCount(), 7);
    // The summary travels with each row but is not shown as a column; the test below reads it from
    // the model.
    QVERIFY(window->parts().episodes->isColumnHidden(6));
    QCOMPARE(m->index(0, 6).data().toString(), QStringLiteral("It starts."));
    // The displayed airdate is a text, "Tue, Jan 04 2011" for this row. The date itself sits under
    // a role of its own.
    QCOMPARE(m->index(1, 4).data(Qt::UserRole + 1).toDate(), date(2011, 1, 4));
    QCOMPARE(m->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Airdate"));
}

// The mask tells how much of a stored date is known: in these rows 3 is a full date, 2 a month and
// 1 only a year. Such an episode still has a complete date in the store, so a range that contains
// that date is not enough to list it.
void tst_refresh::partialDatesNeedTheirWholePeriod_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("titles");
    // The mask-2 episode of January 2011 needs all of January in range.
    QTest::newRow("week with its date") << int(kestro::weekMode) << date(2011, 1, 24) << date(2011, 1, 30)
                                        << QStringList();
    QTest::newRow("month") << int(kestro::monthMode) << date(2011, 1, 1) << date(2011, 1, 31)
                           << QStringList { QStringLiteral("Pilot"), QStringLiteral("Tea"), QStringLiteral("Second"),
                                  QStringLiteral("Scones"), QStringLiteral("Return"), QStringLiteral("Month") };
    // The range is exactly the stored date of the episode "Month", 30 January, and still must not
    // list it, since its day is only an estimate.
    QTest::newRow("day of month estimate")
        << int(kestro::dayMode) << date(2011, 1, 30) << date(2011, 1, 30) << QStringList();
    // The counterpart with mask 3: here the single day is enough.
    QTest::newRow("day, full date") << int(kestro::dayMode) << date(2011, 1, 10) << date(2011, 1, 10)
                                    << QStringList { QStringLiteral("Return") };
    // Year-only episodes need the range to reach 31 December of their year.
    QTest::newRow("December") << int(kestro::monthMode) << date(2011, 12, 1) << date(2011, 12, 31)
                              << QStringList { QStringLiteral("Year") };
    // "Nothing" has mask 0 and the same stored date as "Year". It is absent while the range ends
    // on 31 December 2011, as in the row above, and appears once the range reaches 31 December
    // 2012.
    QTest::newRow("December, next year reached") << int(kestro::dayMode) << date(2011, 12, 30) << date(2012, 12, 31)
                                                 << QStringList { QStringLiteral("Year"), QStringLiteral("Nothing") };
}

void tst_refresh::partialDatesNeedTheirWholePeriod()
{
    QFETCH(int, mode);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, titles);
    // The mode comes first, so that the dates set next are the ones the query uses.
    window->modeAction(mode)->setChecked(true);
    setRange(from, to);
    QCOMPARE(column(3), titles);
}

void tst_refresh::filters()
{
    window->parts().actionMonth->setChecked(true);
    setRange(date(2011, 1, 1), date(2011, 1, 31));
    // Both Beta episodes of January are on this network. Alpha's, on NBC, must disappear.
    window->parts().networkFilter->setCurrentIndex(window->parts().networkFilter->findText(QStringLiteral("BBC One")));
    window->parts().navigation->refresh();
    QCOMPARE(column(3), QStringList({ QStringLiteral("Tea"), QStringLiteral("Scones") }));

    // Entry 0 stands for no filter. The network is cleared first, or Alpha would be looked for on
    // BBC One and give no rows.
    window->parts().networkFilter->setCurrentIndex(0);
    selectShow(QStringLiteral("Alpha"));
    // Four of Alpha's six episodes are listed: Pilot, Second, Return and Month. The other two are
    // dated in December.
    QCOMPARE(column(1), QStringList(4, QStringLiteral("Alpha")));
    // Season mode needs one chosen show, so its action is enabled with Alpha selected and disabled
    // again with all shows.
    QVERIFY(window->parts().actionSeason->isEnabled());
    window->parts().showFilter->setCurrentIndex(0);
    window->parts().navigation->refresh();
    QVERIFY(!window->parts().actionSeason->isEnabled());
}

void tst_refresh::allModeSpansTheStore()
{
    window->parts().actionAll->setChecked(true);
    // The range runs from the oldest stored episode, "Long ago", to the newest, "Later", which the
    // fixture puts 30 days after today.
    QCOMPARE(window->parts().dateFrom->date(), date(2001, 5, 5));
    QCOMPARE(window->parts().dateTo->date(), QDate::currentDate().addDays(30));
    // No range tests: every row stays, partial dates read by their mask.
    QCOMPARE(window->parts().episodes->model()->rowCount(), 14);
    // This is the airdate of "Nothing": with mask 0 no part of its stored date is shown.
    QVERIFY(column(4).contains(QStringLiteral("XXX, XXX XX XXXX")));
}

// With the counts at 0 aired and 1 unaired, each show gives at most its next episode. "Now" gives
// the one of tomorrow and "Old" the one in 30 days, although only its month is known.
void tst_refresh::airedUnairedDefaultCounts()
{
    window->parts().actionAiredUnaired->setChecked(true);
    QCOMPARE(window->parts().airedCount->value(), 0);
    QCOMPARE(window->parts().unairedCount->value(), 1);
    // One row per show with an episode still to end, of any mask; Alpha and
    // Beta have none.
    QCOMPARE(column(3), QStringList({ QStringLiteral("Tomorrow"), QStringLiteral("Later") }));
}

void tst_refresh::airedUnairedCounts()
{
    window->parts().actionAiredUnaired->setChecked(true);
    selectShow(QStringLiteral("Now"));
    // Two aired episodes are asked for, but "Now" has just one that counts, so the list has three
    // rows: one aired and two unaired.
    window->parts().airedCount->setValue(2);
    window->parts().unairedCount->setValue(2);
    // Aired rows need a full date: the mask-2 episode three days ago never counts.
    QCOMPARE(column(3),
        QStringList({ QStringLiteral("Yesterday"), QStringLiteral("Tomorrow"), QStringLiteral("Next week") }));
    // With no unaired episodes wanted, the aired one remains although the count still allows two.
    window->parts().unairedCount->setValue(0);
    QCOMPARE(column(3), QStringList({ QStringLiteral("Yesterday") }));
}

void tst_refresh::seasonOrderingIsTextual()
{
    // The show has to be chosen before the mode, as Season is disabled while all shows are listed.
    selectShow(QStringLiteral("Alpha"));
    window->parts().actionSeason->setChecked(true);
    // "10x" sorts after "09x", so season 10 is the latest.
    QCOMPARE(window->parts().episodes->currentSeason, 10);
    QCOMPARE(column(2),
        QStringList(
            { QStringLiteral("10x01"), QStringLiteral("10x02"), QStringLiteral("10x03"), QStringLiteral("10x04") }));
    // The season spans its first to its last stored episode.
    QCOMPARE(window->parts().dateFrom->date(), date(2011, 1, 10));
    // The last two episodes of season 10 carry this stored date. Their masks of 1 and 0 do not
    // keep them out of the season.
    QCOMPARE(window->parts().dateTo->date(), date(2011, 12, 30));

    // The offset counts from the latest season: 10 - 1 gives season 9.
    window->setSeasonOffset(-1);
    window->parts().navigation->refresh();
    QCOMPARE(window->parts().episodes->currentSeason, 9);
    QCOMPARE(column(2), QStringList({ QStringLiteral("09x01"), QStringLiteral("09x02") }));

    // Beyond the first season the view stays on season 1 of what exists.
    window->setSeasonOffset(-20);
    window->parts().navigation->refresh();
    QCOMPARE(window->parts().episodes->currentSeason, 1);
    // The offset is pulled back along with the season. 10 - 20 would be -10, the season stops at
    // 1, and the offset that leads there is 1 - 10 = -9. Without the correction, later steps
    // forward would have to use up the surplus before the view moved.
    QCOMPARE(window->currentSeasonOffset(), -9.0);

    // With "9x01" numbering the latest season is 9: "9x" sorts after "10x".
    {
        // The block gives the lock back before refresh() runs the query again.
        QMutexLocker lock(&window->updater()->dbLock);
        QSqlQuery q(window->updater()->database());
        QVERIFY(q.exec(QStringLiteral("update episode set no = '9x01' where no = '09x01'")));
        QVERIFY(q.exec(QStringLiteral("update episode set no = '9x02' where no = '09x02'")));
    }
    // Back to the latest season. Compared as text, "9x02" is greater than "10x04", because "9" is
    // greater than "1" in the first place.
    window->setSeasonOffset(0);
    window->parts().navigation->refresh();
    QCOMPARE(window->parts().episodes->currentSeason, 9);
}

void tst_refresh::seasonWithAllShowsNothing()
{
    selectShow(QStringLiteral("Alpha"));
    window->parts().actionSeason->setChecked(true);
    // Makes sure there were rows to lose; otherwise the zero below would prove nothing.
    QVERIFY(window->parts().episodes->model()->rowCount() > 0);
    window->parts().showFilter->setCurrentIndex(0);
    // Only the filter changes. The mode is still Season, now without a show to take a season from.
    window->parts().navigation->refresh();
    QCOMPARE(window->parts().episodes->model()->rowCount(), 0);
    QCOMPARE(window->parts().summaryPanel->toPlainText(), QStringLiteral("No summary available."));
    QVERIFY(!window->parts().actionSeason->isEnabled());
}

void tst_refresh::hideBoxes()
{
    selectShow(QStringLiteral("Now"));
    window->parts().actionAll->setChecked(true);
    // All four episodes of "Now" are listed in this mode, the one known only to its month
    // included.
    QCOMPARE(window->parts().episodes->model()->rowCount(), 4);
    window->parts().hideAired->setChecked(true);
    // "Someday" lies three days back by its stored date and goes with "Yesterday", even though its
    // day is an estimate.
    QCOMPARE(column(3), QStringList({ QStringLiteral("Tomorrow"), QStringLiteral("Next week") }));
    window->parts().hideUnaired->setChecked(true);
    // The two boxes exclude each other: checking one clears the other, so they can never empty the
    // list together.
    QVERIFY(!window->parts().hideAired->isChecked());
    QCOMPARE(column(3), QStringList({ QStringLiteral("Someday"), QStringLiteral("Yesterday") }));
    // The boxes apply to the rows Aired/Unaired mode picks too.
    window->parts().actionAiredUnaired->setChecked(true);
    // Of this show the mode picks only "Tomorrow", with its default counts of 0 and 1. The box
    // that hides unaired episodes is still checked and removes that row too.
    QCOMPARE(window->parts().episodes->model()->rowCount(), 0);
}

// The panel follows the first row without any selection by the test. It must cope with an episode
// that has a summary, one that has none, and an empty list.
void tst_refresh::summaryOfFirstRow()
{
    window->parts().actionWeek->setChecked(true);
    setRange(date(2011, 1, 3), date(2011, 1, 9));
    // Under the line that names the episode.
    QVERIFY(window->parts()
                .summaryPanel->toPlainText()
                .section(QLatin1Char('\n'), 1)
                .startsWith(QStringLiteral("It starts.")));
    setRange(date(2011, 1, 5), date(2011, 1, 5));
    window->parts().actionDay->setChecked(true);
    // Set again, because the change of mode may have chosen dates of its own.
    setRange(date(2011, 1, 5), date(2011, 1, 5));
    QCOMPARE(column(3), QStringList { QStringLiteral("Second") });
    // Field 0 of the text split at line breaks is the heading with the episode's title; everything
    // after it is the summary.
    QVERIFY(window->parts()
                .summaryPanel->toPlainText()
                .section(QLatin1Char('\n'), 0, 0)
                .contains(QStringLiteral(": Second")));
    QCOMPARE(window->parts().summaryPanel->toPlainText().section(QLatin1Char('\n'), 1),
        QStringLiteral("No summary available."));
    setRange(date(2020, 1, 1), date(2020, 1, 1));
    QCOMPARE(window->parts().episodes->model()->rowCount(), 0);
    // Without a row there is no episode to name, so the message is the whole text and not just its
    // second line.
    QCOMPARE(window->parts().summaryPanel->toPlainText(), QStringLiteral("No summary available."));
}

void tst_refresh::timeFormatFollowsPreference()
{
    {
        // Starts from a copy of the current preferences, so that only the time format differs when
        // they are applied.
        userPreferences changed = window->currentPreferences();
        changed.timeFormat = QStringLiteral("h:mm ap");
        window->applyPreferences(changed);
    }
    window->parts().actionDay->setChecked(true);
    setRange(date(2011, 1, 6), date(2011, 1, 6));
    // 21:00 to 21:30 in the new format. The asterisk for the unconverted time has to survive the
    // change.
    QCOMPARE(column(5), QStringList { QStringLiteral("9:00 pm-9:30 pm*") });
}

// Provides main() and the application object the window needs; the include below it holds the
// meta-object code for the class in this file.
QTEST_MAIN(tst_refresh)
#include "tst_refresh.moc"
