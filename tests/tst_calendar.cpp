// SPDX-License-Identifier: GPL-3.0-or-later
// The calendar file in the window: "Keep a calendar file" in Preferences,
// File > Export Calendar… and the warning when the file cannot be written.
// The file's writes at start and after stored episodes are the core's.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "app/kestro.h"
#include "calendar/calendarFile.h"
#include "calendar/calendarWriter.h"
#include "calendarReader.h"
#include "dialogs/askUser.h"
#include "dialogs/preferences.h"
#include "guide/guideUpdater.h"
#include "startedWindow.h"
#include "storeFixture.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

// Runs the whole window against a temporary home and a filled store, and checks the calendar file
// as a user meets it: the switch in Preferences, the export entry in the first menu and the
// warning box. init() builds a fresh home, store and window for each test, and cleanup() takes
// them down again. The window does its work in the event loop, so the tests wait for a signal, a
// file or a box instead of looking once right after a click.
class tst_calendar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void preferencesSwitch();
    void exportThroughFileDialog();
    void failureToldWithoutBlocking();

private:
    preferences *openPreferences();

    // Declared before the window so that it outlives it: members are destroyed in reverse order.
    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<kestro> window;
};

void tst_calendar::initTestCase()
{
    // Set before init() makes the first window. The export test expects 19:00 UTC, which is 20:00
    // in Berlin in January, whatever zone the computer is in.
    qputenv("TZ", "Europe/Berlin");
    calendarWriter::gatherMs = 20;
}

void tst_calendar::init()
{
    home = std::make_unique<temporaryHome>();
    fillStore(alphaPilot);
    // A check that fails inside fillStore() returns from that function alone, so the failure is
    // asked for here. The window then stays null, and Qt Test skips the test function.
    if (QTest::currentTestFailed())
        return;
    window = std::make_unique<startedWindow>(QStringList { u"-quiet"_s });
}

void tst_calendar::cleanup()
{
    // The window goes first, while the home it was started in still exists.
    window.reset();
    home.reset();
    // The handler of the export test refers to that test's locals, so it must not stay set for the
    // next one.
    askUser::setFileHandler(nullptr);
}

preferences *tst_calendar::openPreferences()
{
    window->slotPreferences();
    const QList<preferences *> dialogs = window->findChildren<preferences *>();
    // An earlier dialog can still be a child of the window, so the newest, found last, is taken.
    return dialogs.isEmpty() ? nullptr : dialogs.last();
}

void tst_calendar::preferencesSwitch()
{
    const QString path = calendarFile::defaultPath();
    // Counts over the whole test: 1 after the start, 2 after switching off, 3 after switching on
    // again. The spy has to exist before the event loop runs, or the first end is missed.
    QSignalSpy ended(window->calendar(), &calendarWriter::writeEnded);
    QTRY_COMPARE(ended.size(), 1);
    // Removed by hand, so the file found at the end can only come from switching on again.
    QFile::remove(path);

    preferences *dialog = openPreferences();
    QVERIFY(dialog);
    auto *keep = dialog->findChild<QCheckBox *>(u"keepCalendar"_s);
    QVERIFY(keep);
    QCOMPARE(keep->text(), u"&Keep a calendar file"_s);
    QVERIFY(keep->isChecked());
    auto *shownPath = dialog->findChild<QLabel *>(u"calendarPath"_s);
    QCOMPARE(shownPath->text(), path);
    QCOMPARE(shownPath->textFormat(), Qt::PlainText);
    QVERIFY(!shownPath->accessibleName().isEmpty());

    keep->setChecked(false);
    dialog->findChild<QDialogButtonBox *>(u"buttonBox"_s)->button(QDialogButtonBox::Ok)->click();
    QTRY_COMPARE(ended.size(), 2);
    QCOMPARE(ended.last().at(0).value<calendarWriter::outcome>(), calendarWriter::outcome::switchedOff);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(storeRows(window->updater()->dbLock, window->updater()->database(),
                 u"select value from settings where name = 'keep_calendar'"_s),
        QStringList { u"false"_s });

    dialog = openPreferences();
    keep = dialog->findChild<QCheckBox *>(u"keepCalendar"_s);
    QVERIFY(!keep->isChecked());
    dialog->findChild<QDialogButtonBox *>(u"buttonBox"_s)->button(QDialogButtonBox::RestoreDefaults)->click();
    QVERIFY(keep->isChecked());
    dialog->findChild<QDialogButtonBox *>(u"buttonBox"_s)->button(QDialogButtonBox::Ok)->click();
    QTRY_COMPARE(ended.size(), 3);
    QVERIFY(QFile::exists(path));
}

void tst_calendar::exportThroughFileDialog()
{
    QAction *entry = window->parts().exportCalendarAction;
    QVERIFY(entry);
    QCOMPARE(entry->text(), u"Export &Calendar…"_s);
    QVERIFY(window->menuBar()->actions().first()->menu()->actions().contains(entry));

    const QString chosen = home->path() + u"/chosen.ics"_s;
    QString caption;
    QString start;
    QString filter;
    askUser::setFileHandler([&](QWidget *, const QString &c, const QString &p, const QString &f) {
        caption = c;
        start = p;
        filter = f;
        return chosen;
    });
    entry->trigger();
    QTRY_VERIFY(QFile::exists(chosen));
    QCOMPARE(caption, u"Export Calendar"_s);
    QCOMPARE(start, QDir::toNativeSeparators(home->path() + u"/kestro.ics"_s));
    QVERIFY(filter.contains(u"*.ics"_s));
    QCOMPARE(calendarSummaries(contents(chosen)), QStringList { u"Alpha [01x01] Pilot"_s });
    calendarReader reader(contents(chosen));
    QCOMPARE(reader.events.value(0).value(u"DESCRIPTION"_s), u"It begins, somewhere; somehow."_s);
    QCOMPARE(reader.events.value(0).value(u"DTSTART"_s), u"20240115T190000Z"_s);
}

void tst_calendar::failureToldWithoutBlocking()
{
    const QString path = calendarFile::defaultPath();
    emit window->calendar()->writeFailed(path, u"Permission denied"_s);
    QMessageBox *box = nullptr;
    // The assignment inside the macro repeats the search on each try, until the box is there.
    QTRY_VERIFY((box = window->findChild<QMessageBox *>()) != nullptr);
    QVERIFY(box->isVisible());
    QVERIFY(!box->isModal());
    QVERIFY(box->text().contains(path));
    QVERIFY(box->text().contains(u"Permission denied"_s));
}

QTEST_MAIN(tst_calendar)
#include "tst_calendar.moc"
