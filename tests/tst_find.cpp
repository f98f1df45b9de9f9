// SPDX-License-Identifier: GPL-3.0-or-later
// Find: which rows a find text keeps (case, accents, each of show, title,
// network and number, several words), that the rows keep their order through sorts and new
// rows, and the find bar by keyboard: Ctrl+F and Edit > Find, Enter and
// Shift+Enter, Escape, the count, and a refresh that keeps the text applied.
#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

#include "app/kestro.h"
#include "guide/guideUpdater.h"
#include "schedule/emptyScheduleNote.h"
#include "schedule/episodeModel.h"
#include "schedule/filterBox.h"
#include "schedule/findBar.h"
#include "schedule/mySortFilterProxyModel.h"
#include "schedule/myTextBrowser.h"
#include "schedule/treeViewEpisodes.h"
#include "startedWindow.h"
#include "storeFixture.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

namespace {

// Names with accents, a sharp s and a ligature, in every field a find looks in.
QVector<scheduleRow> accentedRows()
{
    const auto row = [](const char *network, const char *show, const char *number, const char *title) {
        scheduleRow r;
        r.network = QString::fromUtf8(network);
        r.show = QString::fromUtf8(show);
        r.number = QString::fromUtf8(number);
        r.title = QString::fromUtf8(title);
        r.airdate = u"Mon, Jan 15 2024"_s;
        r.date = QDate(2024, 1, 15);
        return r;
    };
    return {
        row("Canal+", "Les Revenants", "01x02", "Café de la Gare"),
        row("NBC", "Alpha", "02x10", "Pilot"),
        row("ÖRF", "Straße der Lieder", "03x01", "Finale"),
        row("Fox", "Beta Nights", "10x01", "The ﬁrst Cut"),
    };
}

QStringList shows(const QAbstractItemModel *rows)
{
    QStringList names;
    for (int r = 0; r < rows->rowCount(); ++r)
        names << rows->index(r, episodeModel::showColumn).data().toString();
    return names;
}

// Alpha, Beta and Gamma on three networks, two episodes each, long aired;
// the fixture's statements are read as Latin-1, so accents are made by char().
const char *const threeShows[] = {
    "insert into subscription (name, lastCached) values ('Alpha', '2100-01-01T00:00:00'), "
    "('Beta Nights', '2100-01-01T00:00:00'), ('Gamma & Sons', '2100-01-01T00:00:00')",
    "insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York'), "
    "('Fox', 'us', 'America/New_York'), (char(84, 233, 108, 233, 32, 81, 117, 233, 98, 101, 99), 'ca', "
    "'America/Toronto')",
    "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60), "
    "(2, 2, '21:00', 60), (3, 3, '22:00', 60)",
    "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
    "(1, '01x01', 'Pilot', '', '2010-09-06', '20:00:00', '21:00:00', 3, 'true'), "
    "(1, '01x02', 'Second Night', '', '2010-09-13', '20:00:00', '21:00:00', 3, 'true'), "
    "(2, '01x01', 'Start', '', '2010-09-07', '21:00:00', '22:00:00', 3, 'true'), "
    "(2, '01x02', 'Night Falls', '', '2010-09-14', '21:00:00', '22:00:00', 3, 'true'), "
    "(3, '01x01', char(201, 116, 233), '', '2010-09-08', '22:00:00', '23:00:00', 3, 'true'), "
    "(3, '01x02', 'Night Shift', '', '2010-09-15', '22:00:00', '23:00:00', 3, 'true')",
};

} // namespace

class tst_find : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void matching_data();
    void matching();
    void sortedRowsStayFound();
    void newRowsAreLookedIn();

    void ctrlFAndEditFind();
    void enterEscapeAndCount();
    void refreshKeepsFind();
    void nothingFound();
    void trayEntryPassesFind();

private:
    void start();
    void typeFind(const QString &text);
    QString count() const { return window->parts().find->count()->text(); }
    QString currentTitle() const;

    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<kestro> window;
};

void tst_find::cleanup()
{
    window.reset();
    home.reset();
}

void tst_find::matching_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("kept");

    const QStringList all { u"Les Revenants"_s, u"Alpha"_s, u"Straße der Lieder"_s, u"Beta Nights"_s };
    QTest::newRow("nothing typed keeps every row") << QString() << all;
    QTest::newRow("show, other case") << u"ALPHA"_s << QStringList { u"Alpha"_s };
    QTest::newRow("show, part of a word") << u"evenan"_s << QStringList { u"Les Revenants"_s };
    QTest::newRow("title") << u"pilot"_s << QStringList { u"Alpha"_s };
    QTest::newRow("network") << u"nbc"_s << QStringList { u"Alpha"_s };
    QTest::newRow("number") << u"02x1"_s << QStringList { u"Alpha"_s };
    QTest::newRow("numbers of two rows") << u"x01"_s << QStringList { u"Straße der Lieder"_s, u"Beta Nights"_s };
    QTest::newRow("accent in the title, none typed") << u"cafe"_s << QStringList { u"Les Revenants"_s };
    QTest::newRow("accent typed, none in the title") << u"piLÔt"_s << QStringList { u"Alpha"_s };
    QTest::newRow("accent typed and in the title") << u"CAFÉ"_s << QStringList { u"Les Revenants"_s };
    QTest::newRow("accent in the network") << u"orf"_s << QStringList { u"Straße der Lieder"_s };
    QTest::newRow("sharp s as ss") << u"strasse"_s << QStringList { u"Straße der Lieder"_s };
    QTest::newRow("ligature as its letters") << u"first"_s << QStringList { u"Beta Nights"_s };
    QTest::newRow("words in two fields") << u"beta 10x01"_s << QStringList { u"Beta Nights"_s };
    QTest::newRow("words in any order") << u" Nights  BETA "_s << QStringList { u"Beta Nights"_s };
    QTest::newRow("a word not held") << u"alpha zebra"_s << QStringList {};
    QTest::newRow("a word across two fields") << u"alphapilot"_s << QStringList {};
    QTest::newRow("only spaces") << u"   "_s << all;
    QTest::newRow("no match") << u"zebra"_s << QStringList {};
}

void tst_find::matching()
{
    QFETCH(QString, text);
    QFETCH(QStringList, kept);

    episodeModel rows;
    mySortFilterProxyModel proxy;
    proxy.setSourceModel(&rows);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    rows.setRows(accentedRows());
    proxy.setFindText(text);
    QCOMPARE(shows(&proxy), kept);
    QCOMPARE(proxy.findText(), text);
    // And back to every row, in their order.
    proxy.setFindText(QString());
    QCOMPARE(shows(&proxy), shows(&rows));
}

void tst_find::sortedRowsStayFound()
{
    episodeModel rows;
    mySortFilterProxyModel proxy;
    proxy.setSourceModel(&rows);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    rows.setRows(accentedRows());
    proxy.setFindText(u"x0"_s);
    QCOMPARE(shows(&proxy), (QStringList { u"Les Revenants"_s, u"Straße der Lieder"_s, u"Beta Nights"_s }));
    // A sort moves the rows, not what each one holds.
    rows.sortRows({ { episodeModel::showColumn, Qt::DescendingOrder } });
    QCOMPARE(shows(&proxy), (QStringList { u"Straße der Lieder"_s, u"Les Revenants"_s, u"Beta Nights"_s }));
    proxy.setFindText(u"lied"_s);
    QCOMPARE(shows(&proxy), QStringList { u"Straße der Lieder"_s });
}

void tst_find::newRowsAreLookedIn()
{
    episodeModel rows;
    mySortFilterProxyModel proxy;
    proxy.setSourceModel(&rows);
    rows.setRows(accentedRows());
    proxy.setFindText(u"night"_s);
    QCOMPARE(shows(&proxy), QStringList { u"Beta Nights"_s });
    // Fewer rows, in another order: none of the old folded texts may answer.
    QVector<scheduleRow> other = accentedRows();
    other.removeFirst();
    std::reverse(other.begin(), other.end());
    other[0].title = u"Nightfall"_s;
    rows.setRows(other);
    QCOMPARE(shows(&proxy), (QStringList { u"Beta Nights"_s }));
    other[0].show = u"Delta"_s;
    other.append(other[0]);
    other.last().show = u"Epsilon Night"_s;
    rows.setRows(other);
    QCOMPARE(shows(&proxy), (QStringList { u"Delta"_s, u"Epsilon Night"_s }));
}

void tst_find::start()
{
    home = std::make_unique<temporaryHome>();
    fillStore(threeShows);
    if (QTest::currentTestFailed())
        return;
    window = std::make_unique<startedWindow>(QStringList { u"-quiet"_s });
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->parts().actionAll->trigger();
    QCOMPARE(window->parts().episodes->model()->rowCount(), 6);
}

void tst_find::typeFind(const QString &text)
{
    QLineEdit *field = window->parts().find->field();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

QString tst_find::currentTitle() const
{
    const QModelIndex current = window->parts().episodes->currentIndex();
    return current.siblingAtColumn(episodeModel::titleColumn).data().toString();
}

void tst_find::ctrlFAndEditFind()
{
    start();
    const windowParts &ui = window->parts();
    QVERIFY(!ui.find->isVisible());
    QCOMPARE(ui.find->field()->accessibleName(), u"Find in schedule"_s);

    // Ctrl+F from the schedule opens the field, ready for typing.
    ui.episodes->setFocus();
    QTest::keySequence(ui.episodes, QKeySequence(u"Ctrl+F"_s));
    QVERIFY(ui.find->isVisible());
    QCOMPARE(QApplication::focusWidget(), ui.find->field());
    QTest::keyClicks(ui.find->field(), u"night"_s);
    QCOMPARE(ui.episodes->model()->rowCount(), 4);

    // Edit > Find… is the same action, with the same key; opened again, the
    // text is selected, so typing replaces it.
    QMenu *edit = nullptr;
    for (QAction *menu : window->menuBar()->actions()) {
        if (menu->text() == u"&Edit"_s)
            edit = menu->menu();
    }
    QVERIFY(edit);
    QCOMPARE(edit->actions().first()->text(), u"&Find…"_s);
    QCOMPARE(edit->actions().first()->shortcut(), QKeySequence(u"Ctrl+F"_s));
    ui.summaryPanel->setFocus();
    edit->actions().first()->trigger();
    QCOMPARE(QApplication::focusWidget(), ui.find->field());
    QCOMPARE(ui.find->field()->selectedText(), u"night"_s);
    QTest::keyClicks(ui.find->field(), u"pilot"_s);
    QCOMPARE(currentTitle(), u"Pilot"_s);
    QCOMPARE(ui.episodes->model()->rowCount(), 1);
}

void tst_find::enterEscapeAndCount()
{
    start();
    const windowParts &ui = window->parts();
    QTest::keySequence(window.get(), QKeySequence(u"Ctrl+F"_s));
    QLineEdit *field = ui.find->field();
    // Typing goes to the first row found, and stays on it while it is found.
    QTest::keyClicks(field, u"SHIFT"_s);
    QCOMPARE(ui.episodes->model()->rowCount(), 1);
    QCOMPARE(count(), u"1 of 1"_s);
    QCOMPARE(currentTitle(), u"Night Shift"_s);
    typeFind(u"Night"_s);
    QCOMPARE(ui.episodes->model()->rowCount(), 4);
    // By air date: Start, Second Night, Night Falls, Night Shift.
    QCOMPARE(count(), u"4 of 4"_s);
    QCOMPARE(currentTitle(), u"Night Shift"_s);

    // After the last, the first; then on; before the first, the last.
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(count(), u"1 of 4"_s);
    QCOMPARE(currentTitle(), u"Start"_s);
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(count(), u"2 of 4"_s);
    QCOMPARE(currentTitle(), u"Second Night"_s);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(count(), u"4 of 4"_s);
    const QString last = currentTitle();
    QCOMPARE(last, u"Night Shift"_s);
    // The row found is the selected one, its summary shown; focus stays typing.
    QCOMPARE(ui.episodes->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(QApplication::focusWidget(), field);

    // A screen reader reads the count as the label's name, and the field's name.
    QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(ui.find->count());
    QVERIFY(heard);
    QCOMPARE(heard->text(QAccessible::Name), u"4 of 4"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Description), u"4 of 4"_s);

    // Escape clears and closes: every row again, the found one still current.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!ui.find->isVisible());
    QCOMPARE(field->text(), QString());
    QCOMPARE(ui.episodes->model()->rowCount(), 6);
    QCOMPARE(currentTitle(), last);
    QCOMPARE(QApplication::focusWidget(), ui.episodes);
    QCOMPARE(ui.find->count()->text(), QString());
}

void tst_find::refreshKeepsFind()
{
    start();
    const windowParts &ui = window->parts();
    QTest::keySequence(window.get(), QKeySequence(u"Ctrl+F"_s));
    QTest::keyClicks(ui.find->field(), u"ete"_s);
    QCOMPARE(ui.episodes->model()->rowCount(), 1);
    QCOMPARE(currentTitle(), u"Été"_s);

    // An update stores another matching episode: the refresh that follows
    // keeps the text applied and looks in the new rows too.
    {
        QMutexLocker lock(&window->updater()->dbLock);
        QSqlQuery q(window->updater()->database());
        QVERIFY(q.exec(u"insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) "
                       "values (1, '01x03', 'Complete', '', '2010-09-20', '20:00:00', '21:00:00', 3, 'true')"_s));
    }
    emit window->core().events().episodesChanged(1);
    QCOMPARE(ui.episodes->sourceModel()->rowCount(), 7);
    QCOMPARE(shows(ui.episodes->model()), (QStringList { u"Gamma & Sons"_s, u"Alpha"_s }));
    QCOMPARE(ui.find->field()->text(), u"ete"_s);
    // The episode being read stays current through the refresh.
    QCOMPARE(currentTitle(), u"Été"_s);
    QCOMPARE(count(), u"1 of 2"_s);
    QTest::keyClick(ui.find->field(), Qt::Key_Return);
    QCOMPARE(count(), u"2 of 2"_s);

    // Another mode and a filter: the find looks within what they show.
    ui.actionWeek->trigger();
    QCOMPARE(ui.episodes->model()->rowCount(), 0);
    ui.actionAll->trigger();
    const int alpha = ui.showFilter->findText(u"Alpha"_s);
    ui.showFilter->setCurrentIndex(alpha);
    emit ui.showFilter->activated(alpha);
    QCOMPARE(shows(ui.episodes->model()), QStringList { u"Alpha"_s });
}

void tst_find::nothingFound()
{
    start();
    const windowParts &ui = window->parts();
    QTest::keySequence(window.get(), QKeySequence(u"Ctrl+F"_s));
    QVERIFY(ui.summaryPanel->toPlainText().contains(u"Pilot"_s));
    QTest::keyClicks(ui.find->field(), u"zebra"_s);
    QCOMPARE(ui.episodes->model()->rowCount(), 0);
    QCOMPARE(count(), u"No matches"_s);
    // No summary of a row no longer shown.
    QVERIFY(!ui.summaryPanel->toPlainText().contains(u"Pilot"_s));
    QVERIFY(ui.summaryPanel->toPlainText().contains(u"No summary available."_s));
    // Enter with nothing found changes nothing.
    QTest::keyClick(ui.find->field(), Qt::Key_Return);
    QCOMPARE(count(), u"No matches"_s);
    // The schedule is not empty, only nothing in it matches: its own note,
    // which would say there are no episodes, stays away.
    QVERIFY(!ui.emptyNote->isVisible());
    emit window->core().events().episodesChanged(1);
    QVERIFY(!ui.emptyNote->isVisible());
    QCOMPARE(count(), u"No matches"_s);
}

void tst_find::trayEntryPassesFind()
{
    start();
    const windowParts &ui = window->parts();
    QTest::keySequence(window.get(), QKeySequence(u"Ctrl+F"_s));
    QTest::keyClicks(ui.find->field(), u"pilot"_s);
    // An episode the find hides, opened from the tray: the find gives way.
    window->showEpisode(u"Beta Nights"_s, u"01x01"_s, QDate(2010, 9, 7));
    QVERIFY(!ui.find->isVisible());
    QCOMPARE(ui.find->field()->text(), QString());
    QCOMPARE(currentTitle(), u"Start"_s);
    QCOMPARE(window->currentMode(), int(kestro::dayMode));
}

QTEST_MAIN(tst_find)
#include "tst_find.moc"
