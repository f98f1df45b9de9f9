// SPDX-License-Identifier: GPL-3.0-or-later
// The schedule read through SQLite's own calls and sorted in the model, held to
// what the driver and a sorting proxy give on a store full of odd cases:
// empty and numeric fields, unconverted times, specials, names beyond ASCII,
// broken UTF-8, dates the index orders by text, rows tied on every column.
// The fixture's texts are Latin-1; real UTF-8 goes in as cast bytes.
#include <QAction>
#include <QSqlQuery>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "app/kestro.h"
#include "app/storeMessages.h"
#include "guide/guideUpdater.h"
#include "schedule/myTextBrowser.h"
#include "schedule/scheduleRows.h"
#include "schedule/treeViewEpisodes.h"
#include "startedWindow.h"
#include "storeFixture.h"
#include "testSupport.h"

namespace {

const char *const fixture[] = {
    "insert into subscription (name, lastCached) values ('Alpha', '2100-01-01T00:00:00'), "
    "('\xc3\x89mile', '2100-01-01T00:00:00'), ('\xe6\x97\xa5\xe6\x9c\xac', '2100-01-01T00:00:00'), "
    "(CAST(X'5A656420F09F9880' AS TEXT), '2100-01-01T00:00:00'), ('alpha', '2100-01-01T00:00:00')",
    "insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York'), "
    "(NULL, 'uk', 'Europe/London'), ('\xc3\x9cn\xc3\xaf', 'de', 'Europe/Berlin'), ('', 'us', '')",
    "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60), "
    "(2, 2, '19:00', 60), (3, 3, '12:00', 30), (4, 4, '21:00', 60), (5, 1, '20:00', 60)",
    // Later dates first, so table order and date order differ.
    "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
    "(1, '01x03', 'Third', 'Three.', '2011-01-17', '20:00:00', '21:00:00', 3, 'true'), "
    "(1, '01x02', 'Second', '', '2011-01-10', '20:00:00', '21:00:00', 3, 'false'), "
    "(1, '01x01', 'Pilot', 'It starts.\nThen more.', '2011-01-03', '20:00:00', '21:00:00', 3, 'true'), "
    "(1, 'Special', 'Behind', 'Extra.', '2011-01-05', '20:00:00', '21:00:00', 3, 'true'), "
    "(1, '01x04', 'Twin', 'First twin.', '2011-01-24', '20:00:00', '21:00:00', 3, 'true'), "
    "(1, '01x04', 'Twin', 'Second twin.', '2011-01-24', '20:00:00', '21:00:00', 3, 'true'), "
    "(5, '01x01', 'lower', 'Case.', '2011-01-03', '20:00:00', '21:00:00', 3, 'true'), "
    "(2, '02x01', '\xc3\x89t\xc3\xa9', '\xc3\xa0 la plage', '2011-01-04', '19:00:00', '20:00:00', 2, 'false'), "
    "(2, '02x02', 'Year', 'Y.', '2011-06-30', '19:00:00', '20:00:00', 1, 'false'), "
    "(2, '02x03', 'Nothing', 'N.', '2011-12-30', '19:00:00', '20:00:00', 0, 'false'), "
    "(3, '', '', '', '2011-01-06', '', '', '', ''), "
    "(3, 'N/A', 'Short clock', 'S.', '2011-01-06', '8:00:00', '20:00', 3, 'TRUE'), "
    "(3, '01x01', CAST(X'42726F6B656EC328' AS TEXT), CAST(X'C328' AS TEXT), '2011-01-07', '12:00:00', "
    "'12:30:00', 3, 1), "
    "(3, '01x02', 'Odd mask', 'M.', '2011-01-08', 1200, 1230, 'x', 'no'), "
    "(3, '01x03', 'Real mask', 'R.', '2011-01-09', '12:00:00', '12:30:00', 2.5, 0), "
    "(4, '01x01', CAST(X'456D6F6A6920F09F9880' AS TEXT), 'E.', '2011-1-5', '21:00:00', '22:00:00', 3, 'true'), "
    "(4, '01x02', 'Trailing', 'T.', '2011-01-05x', '21:00:00', '22:00:00', 3, 'true'), "
    "(4, '01x03', 'No such day', 'D.', '2011-02-30', '21:00:00', '22:00:00', 3, 'true'), "
    "(4, '01x04', CAST(X'EFBD8177696465' AS TEXT), 'W.', '2011-01-05', '25:61:00', '26:00:00', 3, 'true')",
    // The guide's ids and the watched copies, as the rows carry them, odd ones too.
    "update episode set guide_id = case when show_id = 2 then null when show_id = 3 then '31' else rowid * 1000 end, "
    "watched = case rowid % 4 when 0 then 'true' when 1 then 'false' when 2 then null else 1 end",
};

// Every value of a row, as one text.
QString rowText(const scheduleRow &row)
{
    return QStringList { row.network, row.show, row.number, row.title, row.airdate, row.airtime, row.summary,
        row.date.toString(Qt::ISODate), row.guideId ? QString::number(*row.guideId) : QStringLiteral("none"),
        storedForms::boolText(row.watched) }
        .join(QLatin1Char('|'));
}

QStringList rowTexts(const QVector<scheduleRow> &rows)
{
    QStringList texts;
    for (const scheduleRow &row : rows)
        texts << rowText(row);
    return texts;
}

struct key
{
    int column;
    bool ascending;
};

// A stable sort by `keys` (deciding key first) as a sorting proxy does it:
// Airdate by date, every other column by its text, case-sensitively.
void stableSort(QVector<scheduleRow> &rows, const QList<key> &keys)
{
    const auto cell = [](const scheduleRow &row, int column) -> const QString & {
        const QString *cells[] = { &row.network, &row.show, &row.number, &row.title, &row.airdate, &row.airtime };
        return *cells[column];
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const scheduleRow &a, const scheduleRow &b) {
        for (const key &k : keys) {
            int order = 0;
            if (k.column == 4)
                order = a.date < b.date ? -1 : (b.date < a.date ? 1 : 0);
            else
                order = QString::compare(cell(a, k.column), cell(b, k.column), Qt::CaseSensitive);
            if (order != 0)
                return k.ascending ? order < 0 : order > 0;
        }
        return false;
    });
}

// The seven cells of every row as the view shows them.
QStringList displayed(const QAbstractItemModel *shown)
{
    QStringList rows;
    for (int r = 0; r < shown->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 7; ++c)
            cells << shown->index(r, c).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The same cells of rows as they were read, in their order.
QStringList cellTexts(const QVector<scheduleRow> &rows)
{
    QStringList list;
    for (const scheduleRow &row : rows) {
        list << QStringList { row.network, row.show, row.number, row.title, row.airdate, row.airtime, row.summary }
                    .join(QLatin1Char('|'));
    }
    return list;
}

} // namespace

Q_DECLARE_METATYPE(scheduleQuery)
Q_DECLARE_METATYPE(QList<key>)

class tst_directRows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sameRowsAsTheDriver_data();
    void sameRowsAsTheDriver();
    void numericDateKeepsTheRange();
    void allViewReadsAsBefore();
    void everyModeSortsAsBefore_data();
    void everyModeSortsAsBefore();
    void singleEntryOrderKeepsQueryOrder();

private:
    scheduleQuery allQuery() const;

    std::unique_ptr<temporaryHome> home;
};

void tst_directRows::init()
{
    home = std::make_unique<temporaryHome>();
    fillStore(fixture);
}

void tst_directRows::cleanup()
{
    home.reset();
}

scheduleQuery tst_directRows::allQuery() const
{
    scheduleQuery query;
    query.mode = scheduleQuery::allMode;
    query.now = QDateTime(QDate(2011, 1, 6), QTime(20, 30));
    return query;
}

void tst_directRows::sameRowsAsTheDriver_data()
{
    QTest::addColumn<scheduleQuery>("query");
    const auto in = [this](int mode, const QString &network, const QString &show, const QDate &from, const QDate &to) {
        scheduleQuery query = allQuery();
        query.mode = mode;
        query.network = filterOn(network);
        query.show = filterOn(show);
        query.from = from;
        query.to = to;
        return query;
    };
    const QDate none;
    QTest::newRow("all") << in(scheduleQuery::allMode, QString(), QString(), none, none);
    QTest::newRow("all on a network") << in(scheduleQuery::allMode, QStringLiteral("NBC"), QString(), none, none);
    QTest::newRow("all of a show") << in(
        scheduleQuery::allMode, QString(), QString::fromLatin1("\xc3\x89mile"), none, none);
    scheduleQuery hidden = in(scheduleQuery::allMode, QString(), QString(), none, none);
    hidden.hideAired = true;
    hidden.timeFormat = QStringLiteral("h:mm AP");
    QTest::newRow("all, aired hidden, 12-hour clock") << hidden;
    QTest::newRow("week") << in(scheduleQuery::weekMode, QString(), QString(), QDate(2011, 1, 3), QDate(2011, 1, 9));
    QTest::newRow("month") << in(scheduleQuery::monthMode, QString(), QString(), QDate(2011, 1, 1), QDate(2011, 1, 31));
    QTest::newRow("day") << in(scheduleQuery::dayMode, QString(), QString(), QDate(2011, 1, 6), QDate(2011, 1, 6));
    QTest::newRow("season") << in(scheduleQuery::seasonMode, QString(), QStringLiteral("Alpha"), none, none);
}

void tst_directRows::sameRowsAsTheDriver()
{
    QFETCH(scheduleQuery, query);
    localStore store;
    QVERIFY(storeMessages::text(store.open()).isEmpty());
    const scheduleResult direct = scheduleRows::read(query, store.database(), store.dbLock);
    const scheduleResult driver = scheduleRows::readThroughDriver(query, store.database(), store.dbLock);
    QVERIFY(!driver.rows.isEmpty());
    // In the same order too: the view keeps it for rows its sort cannot tell apart.
    QCOMPARE(rowTexts(direct.rows), rowTexts(driver.rows));
    // Each row's mark and guide id are its own episode's.
    const QStringList stored = queryRows(store.database(),
        QStringLiteral("select e.name || '|' || e.summary || '|' || ifnull(e.guide_id, 'none') || '|' || case when "
                       "e.watched in ('true', 1) then 'true' else 'false' end from episode as e"));
    for (const scheduleRow &row : direct.rows) {
        const QString mark = row.title + QLatin1Char('|') + row.summary + QLatin1Char('|')
            + (row.guideId ? QString::number(*row.guideId) : QStringLiteral("none")) + QLatin1Char('|')
            + storedForms::boolText(row.watched);
        QVERIFY2(stored.contains(mark), qPrintable(mark));
    }
    QCOMPARE(direct.from, driver.from);
    QCOMPARE(direct.to, driver.to);
}

void tst_directRows::numericDateKeepsTheRange()
{
    // A date stored as a number sorts first and reads as no date: the range
    // then starts today, and the direct read must leave out the same rows.
    {
        localStore store;
        QVERIFY(storeMessages::text(store.open()).isEmpty());
        QSqlQuery q(store.database());
        QVERIFY(q.exec(QStringLiteral("insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, "
                                      "converted) values (1, '09x09', 'Numeric', '', 20110105, '20:00:00', "
                                      "'21:00:00', 3, 'true')")));
    }
    localStore store;
    QVERIFY(storeMessages::text(store.open()).isEmpty());
    const scheduleResult direct = scheduleRows::read(allQuery(), store.database(), store.dbLock);
    const scheduleResult driver = scheduleRows::readThroughDriver(allQuery(), store.database(), store.dbLock);
    QCOMPARE(direct.from, allQuery().now.date());
    QCOMPARE(rowTexts(direct.rows), rowTexts(driver.rows));
}

void tst_directRows::allViewReadsAsBefore()
{
    startedWindow window({ QStringLiteral("-quiet") });
    treeViewEpisodes *view = window.parts().episodes;
    window.parts().actionAll->setChecked(true);
    const QAbstractItemModel *shown = view->model();
    const auto texts = cellTexts;

    // The rows of the statement as it stood, sorted by the default order.
    const scheduleQuery query = window.currentQuery();
    QVector<scheduleRow> expected
        = scheduleRows::readThroughDriver(query, window.updater()->database(), window.updater()->dbLock).rows;
    QVERIFY(expected.size() > 15);
    stableSort(expected, { { 4, true }, { 5, true }, { 0, true }, { 1, true }, { 2, true }, { 3, true } });
    QCOMPARE(displayed(shown), texts(expected));

    // Each click sorts the rows as they are shown, stably, by the new order.
    const QList<QPair<int, QList<key>>> clicks {
        { 1, { { 1, false }, { 4, true }, { 5, true }, { 0, true }, { 2, true }, { 3, true } } },
        { 3, { { 3, false }, { 1, false }, { 4, true }, { 5, true }, { 0, true }, { 2, true } } },
        { 0, { { 0, false }, { 3, false }, { 1, false }, { 4, true }, { 5, true }, { 2, true } } },
        { 4, { { 4, false }, { 0, false }, { 3, false }, { 1, false }, { 5, true }, { 2, true } } },
    };
    for (const auto &click : clicks) {
        view->sortUpdate(click.first, Qt::AscendingOrder);
        stableSort(expected, click.second);
        QCOMPARE(displayed(shown), texts(expected));
    }
    // A refresh sorts the rows as the statement returns them again.
    window.parts().navigation->refresh();
    expected = scheduleRows::readThroughDriver(query, window.updater()->database(), window.updater()->dbLock).rows;
    stableSort(expected, clicks.last().second);
    QCOMPARE(displayed(shown), texts(expected));
    // A selected row shows its own summary.
    const int twin = int(displayed(shown).indexOf(QRegularExpression(QStringLiteral(".*Second twin\\.$"))));
    QVERIFY(twin >= 0);
    view->setCurrentIndex(shown->index(twin, 3));
    // Under the line that names the episode.
    QVERIFY(window.parts()
                .summaryPanel->toPlainText()
                .section(QLatin1Char('\n'), 1)
                .startsWith(QStringLiteral("Second twin.")));
}

void tst_directRows::everyModeSortsAsBefore_data()
{
    QTest::addColumn<scheduleQuery>("query");
    QTest::addColumn<QString>("sortOrder");
    // The sort keys of sortOrder, deciding key first.
    QTest::addColumn<QList<key>>("keys");
    const QString defaultOrder = QStringLiteral("3:A,2:A,1:A,0:A,5:A,4:A");
    const QList<key> defaultKeys { { 4, true }, { 5, true }, { 0, true }, { 1, true }, { 2, true }, { 3, true } };
    const auto in = [this](int mode, const QString &network, const QString &show) {
        scheduleQuery query = allQuery();
        query.mode = mode;
        query.network = filterOn(network);
        query.show = filterOn(show);
        query.from = QDate(2011, 1, 3);
        query.to = QDate(2011, 1, 9);
        return query;
    };
    QTest::newRow("all") << in(scheduleQuery::allMode, QString(), QString()) << defaultOrder << defaultKeys;
    QTest::newRow("all, another order") << in(scheduleQuery::allMode, QString(), QString())
                                        << QStringLiteral("4:D,0:A,1:D")
                                        << QList<key> { { 1, false }, { 0, true }, { 4, false } };
    QTest::newRow("all on a network") << in(scheduleQuery::allMode, QStringLiteral("NBC"), QString()) << defaultOrder
                                      << defaultKeys;
    QTest::newRow("all of a show") << in(scheduleQuery::allMode, QString(), QStringLiteral("Alpha")) << defaultOrder
                                   << defaultKeys;
    scheduleQuery hidden = in(scheduleQuery::allMode, QString(), QString());
    hidden.hideAired = true;
    QTest::newRow("all, aired hidden") << hidden << defaultOrder << defaultKeys;
    QTest::newRow("week") << in(scheduleQuery::weekMode, QString(), QString()) << defaultOrder << defaultKeys;
    scheduleQuery airedUnaired = in(scheduleQuery::airedUnairedMode, QString(), QString());
    airedUnaired.airedCount = 2;
    airedUnaired.unairedCount = 2;
    QTest::newRow("aired and unaired") << airedUnaired << defaultOrder << defaultKeys;
}

void tst_directRows::everyModeSortsAsBefore()
{
    // Each refresh replaces the rows and the keys they are sorted by: none of
    // an earlier refresh, in another mode or of another size, may stay.
    QFETCH(scheduleQuery, query);
    QFETCH(QString, sortOrder);
    QFETCH(QList<key>, keys);
    startedWindow window({ QStringLiteral("-quiet") });
    treeViewEpisodes *view = window.parts().episodes;
    const QAbstractItemModel *shown = view->model();
    const auto expectedOf = [&window](const scheduleQuery &q, const QList<key> &by) {
        QVector<scheduleRow> rows
            = scheduleRows::readThroughDriver(q, window.updater()->database(), window.updater()->dbLock).rows;
        stableSort(rows, by);
        return cellTexts(rows);
    };
    const QList<key> defaultKeys { { 4, true }, { 5, true }, { 0, true }, { 1, true }, { 2, true }, { 3, true } };
    const scheduleQuery all = allQuery();

    // All, then re-sorted by a click, so the keys were used and moved.
    view->refresh(all);
    view->sortUpdate(1, Qt::AscendingOrder);
    QCOMPARE(displayed(shown), expectedOf(all, QList<key> { { 1, false } } + defaultKeys));

    view->sortOrder = sortOrder;
    view->refresh(query);
    const QStringList wanted = expectedOf(query, keys);
    QVERIFY(!wanted.isEmpty());
    QCOMPARE(displayed(shown), wanted);

    // And back to All from there.
    view->refresh(all);
    QCOMPARE(displayed(shown), expectedOf(all, keys));
}

void tst_directRows::singleEntryOrderKeepsQueryOrder()
{
    // With one entry the order is never applied: the rows stand as the
    // statement returned them, sorted again only by the proxy's last key.
    startedWindow window({ QStringLiteral("-quiet") });
    treeViewEpisodes *view = window.parts().episodes;
    window.parts().actionAll->setChecked(true);
    view->sortOrder = QStringLiteral("3:A");
    window.parts().navigation->refresh();
    QVector<scheduleRow> expected
        = scheduleRows::readThroughDriver(window.currentQuery(), window.updater()->database(), window.updater()->dbLock)
              .rows;
    // The default order's last entry, Airdate ascending, was the last key.
    stableSort(expected, { { 4, true } });
    QStringList shown;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        shown << view->model()->index(r, 6).data().toString() + QLatin1Char('|')
                + view->model()->index(r, 3).data().toString();
    QStringList wanted;
    for (const scheduleRow &row : expected)
        wanted << row.summary + QLatin1Char('|') + row.title;
    QCOMPARE(shown, wanted);
}

QTEST_MAIN(tst_directRows)
#include "tst_directRows.moc"
