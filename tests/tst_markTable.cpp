// SPDX-License-Identifier: GPL-3.0-or-later
// The user's watched marks in the store: kept through every refetch, picked
// "up to here" and by season, listed as Up Next, refused whole, and read by
// an older program's file and statements.
#include <QSqlQuery>
#include <QtTest>

#include "store/episodeTable.h"
#include "store/localStore.h"
#include "store/markTable.h"
#include "store/subscriptionTable.h"
#include "storeFixture.h"
#include "storeRefusal.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

// An episode as a fixture gives it: the guide's id (0: none), its number,
// its air date ("" for none known) and start.
struct fixtureEpisode
{
    qint64 id = 0;
    QString no;
    // Before the time the tests take as now, so an episode given without a date has aired.
    QString date = u"2024-01-01"_s;
    QString airFrom = u"20:00:00"_s;
};
using episodeList = QVector<fixtureEpisode>;

// Lets the type be a column of test data. The macro has to stand outside any namespace, which is
// why the struct does too; Qt then knows lists of it by itself.
Q_DECLARE_METATYPE(fixtureEpisode)

namespace {

// Turns fixture episodes into the rows replaceEpisodes takes. An episode runs an hour, 20:00 to
// 21:00, and an id of 0 becomes no id at all, so that the store falls back on the number.
QVector<storedEpisode> storedRows(const episodeList &episodes)
{
    QVector<storedEpisode> rows;
    for (const fixtureEpisode &e : episodes) {
        const QTime from = QTime::fromString(e.airFrom, u"hh:mm:ss"_s);
        // An episode without a date gets the last day of 2024 with a mask of 0, where a dated one
        // has 3. The mask is what tells the two apart, since the date column is filled either way.
        rows.append({ e.no, u"Title "_s + e.no, QString::fromLatin1("", 0), e.date.isEmpty() ? u"2024-12-31"_s : e.date,
            e.airFrom, from.addSecs(3600).toString(u"hh:mm:ss"_s), e.date.isEmpty() ? 0 : 3, false, std::nullopt,
            e.id > 0 ? std::optional<qint64>(e.id) : std::nullopt });
    }
    return rows;
}

// A subscription `name` with its show and network; the show's rowid.
int addShow(QSqlDatabase db, const QString &name)
{
    // Works in a fresh store, where the first show and its subscription both get rowid 1; several
    // tests rely on that by writing 1 outright.
    QSqlQuery q(db);
    // Inserted on the first call alone, so the network is row 1 and later shows share it.
    q.exec(u"insert into network (name, country, timezone) select 'NBC', 'us', 'America/New_York' where not exists "
           "(select 1 from network)"_s);
    q.prepare(u"insert into subscription (name, lastCached) values (?, '2100-01-01')"_s);
    q.addBindValue(name);
    q.exec();
    // Has to be read before the query is prepared again for the show, whose insert gives an id of
    // its own.
    const QVariant subId = q.lastInsertId();
    q.prepare(u"insert into show (subscription_id, network_id, airtime, runtime) values (?, 1, '20:00', 60)"_s);
    q.addBindValue(subId);
    q.exec();
    return q.lastInsertId().toInt();
}

// Gives the key the id when the fixture has one, and the number in either case.
markTable::episodeKey keyOf(const QString &show, const fixtureEpisode &e)
{
    return { show, 0, e.id > 0 ? std::optional<qint64>(e.id) : std::nullopt, e.no };
}

// Sorted as text, so the tests compare which episodes were picked and not in which order. The
// expected lists have to be written in that order: 01x09, 01xS01, 02x01, N/A.
QStringList numbersOf(const QVector<markTable::episodeKey> &keys)
{
    QStringList numbers;
    for (const markTable::episodeKey &key : keys)
        numbers << key.no;
    numbers.sort();
    return numbers;
}

// Passed to setWatched in place of the real time, so the stored watched_at can be compared letter
// by letter.
const QDateTime markedAt = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);

} // namespace

class tst_markTable : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void marksFollowTheirEpisodeThroughARefetch_data();
    void marksFollowTheirEpisodeThroughARefetch();
    void unmarkingRemovesEveryMarkThatApplies();
    void upToHereAndSeasonPickOnlyAiredEpisodes_data();
    void upToHereAndSeasonPickOnlyAiredEpisodes();
    void upNextListsTheOldestUnwatchedOfEachShow();
    void announcedSurvivesARefetch_data();
    void announcedSurvivesARefetch();
    void watchedEpisodesAreNotDue();
    void refusedMarkChangesNothing();
    void marksGoOnlyWithTheirSubscription();
    void olderFileGainsTheColumnsAndOlderProgramReadsTheNew();

private:
    // The store's file lies in the home, so the home is made first and deleted last.
    temporaryHome *home = nullptr;
    localStore *store = nullptr;
};

void tst_markTable::init()
{
    home = new temporaryHome;
    store = new localStore;
    // As a number, so that a failure prints which kind of problem it was.
    QCOMPARE(int(store->open().what), int(storeProblem::kind::none));
}

// Leaves both pointers null, so it can run twice: the older file's test calls it in its middle,
// and QtTest calls it again at the end.
void tst_markTable::cleanup()
{
    delete store;
    store = nullptr;
    delete home;
    home = nullptr;
}

void tst_markTable::marksFollowTheirEpisodeThroughARefetch_data()
{
    QTest::addColumn<episodeList>("before");
    QTest::addColumn<QStringList>("marked"); // numbers in `before`
    QTest::addColumn<QVector<episodeList>>("refetches");
    QTest::addColumn<QStringList>("watched"); // numbers after the last refetch
    QTest::addColumn<QStringList>("marks"); // "guide id|no|season|number"

    const episodeList three { { 11, u"01x01"_s }, { 12, u"01x02"_s }, { 13, u"01x03"_s } };
    QTest::newRow("the same list") << three << QStringList { u"01x02"_s } << QVector<episodeList> { three }
                                   << QStringList { u"01x02"_s } << QStringList { u"12|01x02|1|2"_s };
    // The mark goes by id 12, so it follows the episode to 01x03, and the mark's own number is
    // rewritten to match. The episode now called 01x02 is id 13 and stays unwatched.
    QTest::newRow("renumbered: same id, new number")
        << three << QStringList { u"01x02"_s }
        << QVector<episodeList> { { { 11, u"01x01"_s }, { 12, u"01x03"_s }, { 13, u"01x02"_s } } }
        << QStringList { u"01x03"_s } << QStringList { u"12|01x03|1|3"_s };
    QTest::newRow("reordered") << three << QStringList { u"01x01"_s, u"01x03"_s }
                               << QVector<episodeList> { { three[2], three[0], three[1] } }
                               << QStringList { u"01x01"_s, u"01x03"_s }
                               << QStringList { u"11|01x01|1|1"_s, u"13|01x03|1|3"_s };
    // No episode is left to show as watched, yet the mark's row stays as it was, ready for the
    // next case.
    QTest::newRow("vanished, kept") << three << QStringList { u"01x02"_s }
                                    << QVector<episodeList> { { three[0], three[2] } } << QStringList()
                                    << QStringList { u"12|01x02|1|2"_s };
    // Two refetches in turn: the first loses the episode, the second brings it back, and the kept
    // mark applies again.
    QTest::newRow("vanished and back") << three << QStringList { u"01x02"_s }
                                       << QVector<episodeList> { { three[0], three[2] }, three }
                                       << QStringList { u"01x02"_s } << QStringList { u"12|01x02|1|2"_s };
    // A source without guide ids, where the number is all there is to match by. 1xS1 has a season
    // but no number within it, and N/A has neither.
    const episodeList site { { 0, u"1x01"_s }, { 0, u"1x02"_s }, { 0, u"1xS1"_s }, { 0, u"N/A"_s } };
    // The refetch drops 1xS1 and turns the order around, so a match by position would fail. N/A is
    // matched by its whole text, its season and number being empty in the mark.
    QTest::newRow("no guide ids, reordered")
        << site << QStringList { u"1x02"_s, u"N/A"_s } << QVector<episodeList> { { site[3], site[1], site[0] } }
        << QStringList { u"1x02"_s, u"N/A"_s } << QStringList { u"|1x02|1|2"_s, u"|N/A||"_s };
    QTest::newRow("a special") << site << QStringList { u"1xS1"_s } << QVector<episodeList> { site }
                               << QStringList { u"1xS1"_s } << QStringList { u"|1xS1|1|"_s };
    // The guide gave no ids, then did: a mark by number still applies.
    QTest::newRow("ids given later") << episodeList { { 0, u"01x01"_s }, { 0, u"01x02"_s } }
                                     << QStringList { u"01x02"_s } << QVector<episodeList> { three }
                                     << QStringList { u"01x02"_s } << QStringList { u"|01x02|1|2"_s };
}

// Marks before the refetches, then looks at two places: the watched flag on the episode rows,
// which a refetch writes anew, and the mark table it is worked out from.
void tst_markTable::marksFollowTheirEpisodeThroughARefetch()
{
    QFETCH(episodeList, before);
    QFETCH(QStringList, marked);
    QFETCH(QVector<episodeList>, refetches);
    QFETCH(QStringList, watched);
    QFETCH(QStringList, marks);
    QSqlDatabase db = store->database();
    const int show = addShow(db, u"Alpha"_s);
    // Another show's mark of the same number and id stays its own.
    const int other = addShow(db, u"Beta"_s);
    QVERIFY(episodeTable::replaceEpisodes(db, show, storedRows(before)));
    QVERIFY(episodeTable::replaceEpisodes(db, other, storedRows(before)));
    QVector<markTable::episodeKey> keys;
    for (const fixtureEpisode &e : before) {
        if (marked.contains(e.no))
            keys << keyOf(u"Alpha"_s, e);
    }
    QSet<int> written;
    // setWatched returns a storeProblem that tests as false when nothing went wrong, so the "!"
    // asks for success.
    QVERIFY(!markTable::setWatched(db, keys, true, markedAt, &written));
    // Alpha was added first and is row 1, so Beta is not reported as written although it has the
    // same episodes.
    QCOMPARE(written, QSet<int> { 1 });
    for (const episodeList &rows : refetches)
        QVERIFY(episodeTable::replaceEpisodes(db, show, storedRows(rows)));

    QCOMPARE(queryRows(db, u"select no from episode where show_id = %1 and watched = 'true' order by no"_s.arg(show)),
        watched);
    // "is not 'false'" also counts null, so a flag left unset for Beta would fail as well as a
    // wrong 'true'.
    QCOMPARE(queryRows(db, u"select count(*) from episode where watched is not 'false' and show_id = %1"_s.arg(other)),
        QStringList { u"0"_s });
    // Columns come joined by "|", with null as nothing between the bars: "|1x02|1|2" is a mark
    // without a guide id.
    QCOMPARE(queryRows(db, u"select guide_id, no, season, number from mark order by no"_s), marks);
    // One distinct time for the whole table: a refetch, even one that renumbers a mark, must not
    // touch when it was made.
    QCOMPARE(queryRows(db, u"select distinct watched_at from mark"_s), QStringList { u"2024-03-01T12:00:00Z"_s });
}

void tst_markTable::unmarkingRemovesEveryMarkThatApplies()
{
    QSqlDatabase db = store->database();
    const int show = addShow(db, u"Alpha"_s);
    // Marked by number while the guide gave no ids, then by id.
    QVERIFY(episodeTable::replaceEpisodes(db, show, storedRows({ { 0, u"01x01"_s } })));
    QVERIFY(!markTable::setWatched(db, { { u"Alpha"_s, 0, std::nullopt, u"01x01"_s } }, true, markedAt));
    // The refetch gives 01x01 the id 7, while its mark was made by number alone. From here two
    // kinds of mark can apply to the same episode.
    QVERIFY(episodeTable::replaceEpisodes(db, show, storedRows({ { 7, u"01x01"_s }, { 8, u"01x02"_s } })));
    QVERIFY(!markTable::setWatched(
        db, { { u"Alpha"_s, 0, 7, u"01x01"_s }, { u"Alpha"_s, 0, 8, u"01x02"_s } }, true, markedAt.addDays(1)));
    QCOMPARE(queryRows(db, u"select no from episode where watched = 'true' order by no"_s),
        QStringList({ u"01x01"_s, u"01x02"_s }));

    // The key has id 7, but the mark made by number has to go too; left behind, it would still
    // match 01x01 and turn it back to watched.
    QVERIFY(!markTable::setWatched(db, { { u"Alpha"_s, 0, 7, u"01x01"_s } }, false, markedAt));
    QCOMPARE(queryRows(db, u"select no from episode where watched = 'true'"_s), QStringList { u"01x02"_s });
    QCOMPARE(queryRows(db, u"select guide_id, no from mark"_s), QStringList { u"8|01x02"_s });
    // Marking again keeps the first time.
    QVERIFY(!markTable::setWatched(db, { { u"Alpha"_s, 0, 8, u"01x02"_s } }, true, markedAt.addDays(5)));
    // The second marking was a day after markedAt and the third five days after; 2 March shows
    // that the third changed nothing.
    QCOMPARE(queryRows(db, u"select watched_at from mark"_s), QStringList { u"2024-03-02T12:00:00Z"_s });
    QCOMPARE(markTable::marksOf(db, 1).size(), 1);
    // marksOf reads the time back from its stored text as the same instant in UTC.
    QCOMPARE(markTable::marksOf(db, 1).first().watchedAt, markedAt.addDays(1));
}

void tst_markTable::upToHereAndSeasonPickOnlyAiredEpisodes_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("upToHere");
    QTest::addColumn<QStringList>("season");
    // What has aired of season 1. 01x03 is on tonight and 01x10 has no full date, so neither is
    // here, while the special 01xS01 belongs to the season.
    const QStringList firstSeason { u"01x01"_s, u"01x02"_s, u"01x09"_s, u"01xS01"_s };
    // A plain literal is stored by QtTest as a QString, which is what the column needs.
    QTest::newRow("a middle episode") << "01x02" << QStringList { u"01x01"_s, u"01x02"_s } << firstSeason;
    // The target marks the limit even though it has not aired, and is itself left out.
    QTest::newRow("unaired itself: only what aired before")
        << "01x03" << QStringList { u"01x01"_s, u"01x02"_s } << firstSeason;
    // By season and number, not date: 02x01 aired first, 01x10 sorts after 01x09.
    QTest::newRow("a later season") << "02x01"
                                    << QStringList { u"01x01"_s, u"01x02"_s, u"01x09"_s, u"01xS01"_s, u"02x01"_s }
                                    << QStringList { u"02x01"_s };
    // N/A has no season, so it comes last and everything that has aired lies up to it; 02x02, due
    // in 2099, still does not. As a season it stands alone.
    QTest::newRow("text sorts after every number")
        << "N/A" << QStringList { u"01x01"_s, u"01x02"_s, u"01x09"_s, u"01xS01"_s, u"02x01"_s, u"N/A"_s }
        << QStringList { u"N/A"_s };
    // A target the store does not have picks nothing, and the empty list is then marked without a
    // problem.
    QTest::newRow("not stored") << "05x01" << QStringList() << QStringList();
}

void tst_markTable::upToHereAndSeasonPickOnlyAiredEpisodes()
{
    QFETCH(QString, target);
    QFETCH(QStringList, upToHere);
    QFETCH(QStringList, season);
    QSqlDatabase db = store->database();
    const int show = addShow(db, u"Alpha"_s);
    QVERIFY(episodeTable::replaceEpisodes(db, show,
        storedRows({ { 1, u"01x01"_s, u"2024-01-01"_s }, { 2, u"01x02"_s, u"2024-01-08"_s },
            // Airs tonight, after now; ended at 11:00 an hour before now.
            { 3, u"01x03"_s, u"2024-03-01"_s }, { 4, u"01x09"_s, u"2024-03-01"_s, u"10:00:00"_s },
            // A date known only in part has not aired.
            { 5, u"01x10"_s, QString() }, { 6, u"01xS01"_s, u"2024-01-20"_s }, { 7, u"02x01"_s, u"2023-12-01"_s },
            { 8, u"N/A"_s, u"2023-06-01"_s }, { 9, u"02x02"_s, u"2099-01-01"_s } })));
    // The same form as the stored date and time joined. An episode has aired once it has ended:
    // 01x09 from 10:00 ended at 11:00 and counts, 01x03 from 20:00 does not.
    const QString now = u"2024-03-01 12:00:00"_s;
    // The target is given by number alone, as if its guide id were not known.
    const markTable::episodeKey key { u"Alpha"_s, 0, std::nullopt, target };
    const QVector<markTable::episodeKey> picked = markTable::upToHere(db, key, now);
    QCOMPARE(numbersOf(picked), upToHere);
    // Asked before anything is marked, so both picks see the same store.
    QCOMPARE(numbersOf(markTable::seasonOf(db, key, now)), season);

    // What is picked carries the guide's ids, and is what gets marked.
    QVERIFY(!markTable::setWatched(db, picked, true, markedAt));
    QCOMPARE(queryRows(db, u"select no from episode where watched = 'true' order by no"_s), upToHere);
    // The target's key had no id, so an id on every mark shows that the picked keys were filled
    // from the stored rows. A mark by number alone would be lost at the next renumbering.
    QCOMPARE(queryRows(db, u"select count(*) from mark where guide_id is null"_s), QStringList { u"0"_s });
}

// Four shows, one for each case: Alpha has episodes waiting, Beta is watched to its end, Gamma has
// not aired, and Gone has lost its subscription.
void tst_markTable::upNextListsTheOldestUnwatchedOfEachShow()
{
    QSqlDatabase db = store->database();
    const int alpha = addShow(db, u"Alpha"_s);
    const int beta = addShow(db, u"Beta"_s);
    const int gamma = addShow(db, u"Gamma"_s);
    const int gone = addShow(db, u"Gone"_s);
    // Two of the same day: by number, so 01x09 before 01x10.
    QVERIFY(episodeTable::replaceEpisodes(db, alpha,
        storedRows({ { 1, u"01x01"_s, u"2024-01-01"_s }, { 2, u"01x10"_s, u"2024-01-08"_s },
            { 3, u"01x09"_s, u"2024-01-08"_s }, { 4, u"01x11"_s, u"2024-02-01"_s },
            { 5, u"01x12"_s, u"2099-01-01"_s } })));
    QVERIFY(episodeTable::replaceEpisodes(db, beta, storedRows({ { 21, u"01x01"_s, u"2024-01-01"_s } })));
    QVERIFY(episodeTable::replaceEpisodes(db, gamma, storedRows({ { 31, u"01x01"_s, u"2099-01-01"_s } })));
    QVERIFY(episodeTable::replaceEpisodes(db, gone, storedRows({ { 41, u"01x01"_s, u"2024-01-01"_s } })));
    QVERIFY(!markTable::setWatched(
        db, { { u"Alpha"_s, 0, 1, u"01x01"_s }, { u"Beta"_s, 0, 21, u"01x01"_s } }, true, markedAt));
    // Deletes the subscription's row alone, so the show and its episode stay behind without an
    // owner. They must not be listed or counted.
    QSqlQuery(db).exec(u"delete from subscription where name = 'Gone'"_s);

    const QString now = u"2024-03-01 12:00:00"_s;
    markTable::upNextList list = markTable::upNext(db, now);
    // Alpha's 01x09, 01x10 and 01x11. 01x01 is watched and 01x12 airs in 2099.
    QCOMPARE(list.waiting, 3);
    // The count has a call of its own, which must agree with the list's total.
    QCOMPARE(markTable::waitingCount(db, now), 3);
    QCOMPARE(list.shows.size(), 1);
    // Refers into list, so it may be used only until list is assigned again below.
    const markTable::upNextEpisode &next = list.shows.first();
    QCOMPARE(next.key.show, u"Alpha"_s);
    // The id tells the two episodes of 8 January apart: 3 is 01x09, although 01x10 was stored
    // before it.
    QCOMPARE(next.key.guideId, std::optional<qint64>(3));
    QCOMPARE(next.key.no, u"01x09"_s);
    QCOMPARE(next.title, u"Title 01x09"_s);
    QCOMPARE(next.network, u"NBC"_s);
    QCOMPARE(next.date, QDate(2024, 1, 8));
    QCOMPARE(next.airFrom, QTime(20, 0));
    // Counts the listed episode itself along with the two after it.
    QCOMPARE(next.waiting, 3);

    // Watching it moves Alpha on; the Beta finale airs and joins.
    QVERIFY(!markTable::setWatched(db, { next.key }, true, markedAt));
    // replaceEpisodes takes the show's whole list, so the watched 01x01 is given again next to the
    // new episode, and its mark must still apply.
    QVERIFY(episodeTable::replaceEpisodes(
        db, beta, storedRows({ { 21, u"01x01"_s, u"2024-01-01"_s }, { 22, u"01x02"_s, u"2024-02-20"_s } })));
    list = markTable::upNext(db, now);
    // Still three, though made up differently: two left for Alpha and one new for Beta.
    QCOMPARE(list.waiting, 3);
    QCOMPARE(list.shows.size(), 2);
    QCOMPARE(list.shows[0].key.no, u"01x10"_s);
    QCOMPARE(list.shows[0].waiting, 2);
    QCOMPARE(list.shows[1].key.show, u"Beta"_s);
    QCOMPARE(list.shows[1].waiting, 1);
}

void tst_markTable::announcedSurvivesARefetch_data()
{
    QTest::addColumn<fixtureEpisode>("refetched");
    QTest::addColumn<bool>("announced");
    QTest::newRow("same episode, same time") << fixtureEpisode { 5, u"01x01"_s, u"2099-07-04"_s } << true;
    // The guide's id and the time decide; a new number alone does not make the episode news.
    QTest::newRow("renumbered, same time") << fixtureEpisode { 5, u"01x02"_s, u"2099-07-04"_s } << true;
    // The user was told 20:00, so the flag is cleared and the new time of 21:00 can be announced.
    QTest::newRow("moved later: told again")
        << fixtureEpisode { 5, u"01x01"_s, u"2099-07-04"_s, u"21:00:00"_s } << false;
    // The flag stays although the time changed: with the start already past, there is nothing left
    // to announce.
    QTest::newRow("moved into the past: not told") << fixtureEpisode { 5, u"01x01"_s, u"2000-07-04"_s } << true;
    // Id 6 takes the slot of id 5. The time is the same, but nobody was told of this episode.
    QTest::newRow("another episode at that time") << fixtureEpisode { 6, u"01x02"_s, u"2099-07-04"_s } << false;
}

void tst_markTable::announcedSurvivesARefetch()
{
    QFETCH(fixtureEpisode, refetched);
    QFETCH(bool, announced);
    QSqlDatabase db = store->database();
    const int show = addShow(db, u"Alpha"_s);
    QVERIFY(episodeTable::replaceEpisodes(db, show, storedRows({ { 5, u"01x01"_s, u"2099-07-04"_s } })));
    // Sets the flag directly in the table, as if the episode had been announced, so the test needs
    // no notifier.
    QSqlQuery(db).exec(u"update episode set announced = 'true'"_s);
    QVERIFY(episodeTable::replaceEpisodes(db, show, storedRows({ refetched })));
    // One row is expected, so this also shows that the refetch replaced the old episode and did
    // not add to it.
    QCOMPARE(queryRows(db, u"select announced from episode"_s), QStringList { storedForms::boolText(announced) });
}

void tst_markTable::watchedEpisodesAreNotDue()
{
    QSqlDatabase db = store->database();
    const int show = addShow(db, u"Alpha"_s);
    QVector<storedEpisode> rows
        = storedRows({ { 5, u"01x01"_s, u"2024-01-10"_s }, { 6, u"01x02"_s, u"2024-01-10"_s } });
    // The rows are set to converted before they are stored, as dueEpisodes is asked below with its
    // flag true.
    for (storedEpisode &row : rows)
        row.converted = true;
    QVERIFY(episodeTable::replaceEpisodes(db, show, rows));
    QVERIFY(!markTable::setWatched(db, { { u"Alpha"_s, 0, 6, u"01x02"_s } }, true, markedAt));
    // Both episodes start at 20:00, in the middle of the ten minutes asked for, so the mark on
    // 01x02 is the one thing that sets them apart.
    const QVector<episodeTable::dueEpisode> due
        = episodeTable::dueEpisodes(db, true, u"2024-01-10 19:55:00"_s, u"2024-01-10 20:05:00"_s);
    QCOMPARE(due.size(), 1);
    QCOMPARE(due.first().no, u"01x01"_s);
}

// Two ways for a write to be refused: another program holds the file, and the database fails in
// the middle of the change. Neither may leave a trace.
void tst_markTable::refusedMarkChangesNothing()
{
    QSqlDatabase db = store->database();
    const int show = addShow(db, u"Alpha"_s);
    QVERIFY(episodeTable::replaceEpisodes(db, show, storedRows({ { 5, u"01x01"_s } })));
    const QVector<markTable::episodeKey> keys { { u"Alpha"_s, 0, 5, u"01x01"_s } };
    {
        otherProgram other;
        QVERIFY(other.holding());
        // A value the call would not produce, so finding it again afterwards shows that a refused
        // call leaves the caller's set alone.
        QSet<int> written { 99 };
        const storeProblem problem = markTable::setWatched(db, keys, true, markedAt, &written);
        // Checked again after the call: the refusal came while the other program still held the
        // file, not after it had let go. The block's end releases it for the writes below.
        QVERIFY(other.holding());
        QCOMPARE(int(problem.what), int(storeProblem::kind::lockedByOther));
        QCOMPARE(written, QSet<int> { 99 });
    }
    // Makes the insert of a mark fail inside the database with the words of a full disk, without
    // filling one.
    QSqlQuery(db).exec(
        u"create trigger refuse_mark before insert on mark begin select raise(abort, '%1'); end"_s.arg(fullDiskWords));
    const storeProblem refused = markTable::setWatched(db, keys, true, markedAt);
    QCOMPARE(int(refused.what), int(storeProblem::kind::writeFailed));
    // The database's own words have to reach the caller, so that the user can be told the cause.
    QVERIFY2(refused.detail.contains(fullDiskWords), qPrintable(refused.detail));
    QCOMPARE(queryRows(db, u"select count(*) from mark"_s), QStringList { u"0"_s });
    // The mark and the episode's flag change together or not at all; a flag of 'true' without a
    // mark would be lost at the next refetch.
    QCOMPARE(queryRows(db, u"select watched from episode"_s), QStringList { u"false"_s });
}

void tst_markTable::marksGoOnlyWithTheirSubscription()
{
    QSqlDatabase db = store->database();
    // The subscriptions get the rows 1, 2 and 3 in this order, which the lists below name by
    // number.
    for (const QString &name : { u"Alpha"_s, u"Beta"_s, u"Gamma"_s }) {
        QVERIFY(episodeTable::replaceEpisodes(db, addShow(db, name), storedRows({ { 0, u"01x01"_s } })));
        QVERIFY(!markTable::setWatched(db, { { name, 0, std::nullopt, u"01x01"_s } }, true, markedAt));
    }
    // Every episode gone from the guide: the marks stay.
    QVERIFY(episodeTable::replaceEpisodes(db, 1, {}));
    // The sweep goes by whether the subscription is there, not by episodes: Alpha has none left
    // and keeps its mark.
    localStore::sweepOrphans(db);
    QCOMPARE(queryRows(db, u"select subscription_id from mark order by 1"_s), QStringList({ u"1"_s, u"2"_s, u"3"_s }));
    // Takes the marks along in the same call, with no sweep in between.
    QVERIFY(subscriptionTable::removeSubscription(db, u"Beta"_s));
    QCOMPARE(queryRows(db, u"select subscription_id from mark order by 1"_s), QStringList({ u"1"_s, u"3"_s }));
    // One removed as an older program removes it: the sweep takes its marks.
    QSqlQuery(db).exec(u"delete from subscription where name = 'Gamma'"_s);
    localStore::sweepOrphans(db);
    QCOMPARE(queryRows(db, u"select subscription_id from mark"_s), QStringList { u"1"_s });
    // Alpha's mark, the last one and without an episode, goes with its subscription too.
    QVERIFY(subscriptionTable::removeAllSubscriptions(db));
    QCOMPARE(queryRows(db, u"select count(*) from mark"_s), QStringList { u"0"_s });
}

// Takes one file back and forth: made by the older program, opened and marked by this one,
// refetched by the older one, and opened here again. The mark has to come through, and the older
// statements have to keep working on the newer tables.
void tst_markTable::olderFileGainsTheColumnsAndOlderProgramReadsTheNew()
{
    // The older program's schema, as it made its files.
    const char *const olderSchema[] = {
        "CREATE TABLE IF NOT EXISTS episode (show_id INTEGER NOT NULL, no TEXT NOT NULL, name TEXT NOT NULL, "
        "summary TEXT NOT NULL, date DATETIME NOT NULL, airFrom DATETIME NOT NULL, airTo DATETIME NOT NULL, mask "
        "INTEGER NOT NULL, converted BOOL NOT NULL, announced BOOL DEFAULT 'false', air_utc INTEGER)",
        "CREATE TABLE IF NOT EXISTS network (name TEXT, country TEXT, timezone TEXT, guide_zone TEXT)",
        "CREATE TABLE IF NOT EXISTS settings (name PRIMARY KEY NOT NULL, value)",
        "CREATE TABLE IF NOT EXISTS show (subscription_id INT NOT NULL, network_id NOT NULL, airtime NOT NULL, "
        "runtime NOT NULL)",
        "CREATE TABLE IF NOT EXISTS subscription (name TEXT PRIMARY KEY NOT NULL, lastCached DATETIME DEFAULT "
        "'1900-01-01' NOT NULL, tvmaze_id INTEGER, air_offset INTEGER)",
    };
    // The show refers to subscription 1 and network 1, and the episode to show 1, which are the
    // rowids the first inserts get in an empty file. This order therefore matters.
    const char *const olderRows[] = {
        "insert into subscription (name, lastCached) values ('Alpha', '2100-01-01')",
        "insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York')",
        "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60)",
        "INSERT INTO episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted, air_utc) VALUES "
        "(1, '01x01', 'a', '', '2024-01-01', '20:00:00', '21:00:00', 3, 'true', null)",
    };
    // init() has already made a store in the current form. It is thrown away with its home, so
    // that the older program is the one to create the file.
    cleanup();
    home = new temporaryHome;
    // SQLite creates a missing file but not its folder, and no localStore has run in this home
    // yet.
    QVERIFY(QDir().mkpath(localStore::folderPath()));
    // Runs statements over a connection of its own, so nothing of localStore's setup is involved.
    // The inner block ends the query and the handle before removeDatabase, which needs the
    // connection to be out of use.
    const auto runOlder = [](const auto &statements) {
        {
            QSqlDatabase older = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"older"_s);
            older.setDatabaseName(localStore::databasePath());
            QVERIFY(older.open());
            QSqlQuery q(older);
            for (const char *statement : statements)
                QVERIFY2(q.exec(QLatin1String(statement)), statement);
        }
        QSqlDatabase::removeDatabase(u"older"_s);
    };
    runOlder(olderSchema);
    runOlder(olderRows);
    store = new localStore;
    QCOMPARE(int(store->open().what), int(storeProblem::kind::none));
    {
        QSqlDatabase db = store->database();
        // Opening the file added both columns to the row already there: guide_id is null and
        // watched starts as 'false'.
        QCOMPARE(queryRows(db, u"select no, guide_id, watched from episode"_s), QStringList { u"01x01||false"_s });
        QVERIFY(!markTable::setWatched(db, { { u"Alpha"_s, 0, std::nullopt, u"01x01"_s } }, true, markedAt));
    }
    // Closed before the older program opens the file; the block above has let go of its handle by
    // then.
    delete store;
    store = nullptr;

    // The older program opens the new file, refetches and reads it.
    {
        // The older program runs its schema at each start. "IF NOT EXISTS" has to leave the newer
        // tables as they are, extra columns included.
        runOlder(olderSchema);
        // The insert knows nothing of watched, so 01x01 comes back without its flag while the mark
        // table is untouched. The select names date without a table, so it also fails if one of
        // the other tables joined has gained a column of that name.
        const char *const olderRefetch[] = {
            "delete from episode where show_id = 1",
            "INSERT INTO episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted, air_utc) VALUES "
            "(1, '01x01', 'a', '', '2024-01-01', '20:00:00', '21:00:00', 3, 'true', null), "
            "(1, '01x02', 'b', '', '2024-01-08', '20:00:00', '21:00:00', 3, 'true', null)",
            "select n.name, subscription.name, e.no, e.name, e.summary, e.date, e.airFrom, e.airTo, e.mask, "
            "e.converted from episode as e, show, subscription, network as n where "
            "show.subscription_id=subscription.rowid and show.network_id = n.rowid and e.show_id=show.rowid and "
            "date>='2024-01-01' and date <= '2024-12-31'",
        };
        runOlder(olderRefetch);
    }
    // Its rows are worked out from the marks at the next start.
    store = new localStore;
    QCOMPARE(int(store->open().what), int(storeProblem::kind::none));
    // 01x01 is watched again from its mark, and 01x02, which had none, is 'false' and not null.
    QCOMPARE(queryRows(store->database(), u"select no, watched from episode order by no"_s),
        QStringList({ u"01x01|true"_s, u"01x02|false"_s }));
}

QTEST_GUILESS_MAIN(tst_markTable)
#include "tst_markTable.moc"
