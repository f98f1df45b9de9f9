// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences dialog: what it shows of the stored settings, what OK
// writes, when the schedule follows, Restore Defaults, the format help link and
// the language.
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

#include "app/appCore.h"
#include "app/kestro.h"
#include "dialogs/askUser.h"
#include "dialogs/preferences.h"
#include "guide/guideUpdater.h"
#include "guide/storedTimes.h"
#include "schedule/treeViewEpisodes.h"
#include "startedWindow.h"
#include "store/storeEvents.h"
#include "storeFixture.h"
#include "storeRefusal.h"
#include "testSupport.h"
#include "text/uiLanguage.h"

using namespace Qt::StringLiterals;

namespace {

// One show with an episode today at 20:00, so the schedule of this week shows it.
const char *const fixture[] = {
    "insert into subscription (name, lastCached) values ('Alpha', '2100-01-01T00:00:00')",
    "insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York')",
    "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60)",
    "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
    "(1, '01x01', 'Today', '', date('now', 'localtime'), '20:00:00', '21:00:00', 3, 'true')",
};

// What the dialog shows, in the order of the settings it edits.
struct shown
{
    // controls() fills this struct by position, so a field that is added or moved must move in its
    // initializer list as well. Two neighbouring booleans swapped there would still compile.
    bool updateAuto;
    // The value the spin box holds, so already inside its range: a stored 45 arrives here as 30.
    int updateDays;
    bool notifyMe;
    int notifyMinutes;
    // False means the `after` radio button is the checked one; controls() checks that the two
    // disagree.
    bool before;
    bool startLogin;
    bool startMinimize;
    // False means Sunday is the chosen first day, by the same rule as for `before`.
    bool monday;
    QString timeFormat;
};

} // namespace

// Each test gets a temporary home, a filled store and a started window of its own. A test changes
// stored rows with exec(), opens the dialog through the window with open(), works its controls and
// buttons, and then compares three places: the controls, the rows in the store through settings(),
// and the preferences the window holds. The three can differ on purpose, since exec() writes to
// the store without telling the window.
class tst_preferences : public QObject
{
    Q_OBJECT

public slots:
    // Stands in for the system's web browser.
    void openUrl(const QUrl &url) { opened << url; }

private slots:
    void init();
    void cleanup();

    void form();
    void opensWithStoredValues_data();
    void opensWithStoredValues();
    void okWritesAllNine_data();
    void okWritesAllNine();
    void restoreDefaultsThenCancelChangesNothing();
    void restoreDefaultsThenOkStoresDefaults();
    void refusedSaveKeepsTheDialogOpen_data();
    void refusedSaveKeepsTheDialogOpen();
    void formatHelpOpensBrowser();
    void languageChoice_data();
    void languageChoice();

private:
    void exec(const QString &sql);
    QStringList settings();
    preferences *open();
    shown controls(preferences *dialog);
    void press(preferences *dialog, QDialogButtonBox::StandardButton button);

    // Declared before `window`, so that it is also destroyed after it; cleanup() keeps the same
    // order by hand.
    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<kestro> window;
    // Filled by openUrl() while it is the handler for https links.
    QList<QUrl> opened;
};

// Qt Test calls this before each test function, and again for each data row, so no row sees what
// another one stored. The store is filled before the window starts, so the start already finds the
// show and its episode.
void tst_preferences::init()
{
    home = std::make_unique<temporaryHome>();
    fillStore(fixture);
    // A failed check inside fillStore() returns only from fillStore(). Without this test the
    // window would start on a half filled store.
    if (QTest::currentTestFailed())
        return;
    window = std::make_unique<startedWindow>(QStringList { u"-quiet"_s });
}

void tst_preferences::cleanup()
{
    // refusedSaveKeepsTheDialogOpen() sets a handler that refers to one of its local variables. It
    // is taken away here and not in the test, because a failing check there returns early and
    // would leave the handler behind with a dangling reference.
    askUser::setMessageHandler(nullptr);
    // The window goes first, while the home it was started in still exists.
    window.reset();
    home.reset();
}

// Runs one statement on the updater's own connection. A statement that fails marks the test as
// failed, but QVERIFY2 returns only from this helper, so the caller still runs on.
void tst_preferences::exec(const QString &sql)
{
    // Held until the function returns. The query is declared after the lock and so is destroyed
    // before the lock is given back.
    QMutexLocker lock(&window->updater()->dbLock);
    QSqlQuery q(window->updater()->database());
    QVERIFY2(q.exec(sql), qPrintable(sql));
}

// The nine rows the dialog edits, as "name=value", in its order.
QStringList tst_preferences::settings()
{
    QStringList found;
    QMutexLocker lock(&window->updater()->dbLock);
    QSqlQuery q(window->updater()->database());
    // The order comes from the dialog's own list, and okWritesAllNine() relies on it when it picks
    // entries 3, 7 and 8 by index.
    for (const QString &name : preferences::settingNames()) {
        q.exec(u"select value from settings where name = '%1'"_s.arg(name));
        // A row that is not there gives "(none)", as in `start_login=(none)`, which keeps it apart
        // from a row with an empty value, `start_login=`.
        found << name + u'=' + (q.next() ? q.value(0).toString() : u"(none)"_s);
    }
    return found;
}

// Opens the dialog the way the window does, through its slot, and returns it, or null if none came
// up. The callers check for null first, since controls() and press() use the pointer unchecked.
preferences *tst_preferences::open()
{
    window->slotPreferences();
    const QList<preferences *> dialogs = window->findChildren<preferences *>();
    // A dialog closed earlier may still be a child of the window, so the last one in the list is
    // taken as the one just opened.
    return dialogs.isEmpty() ? nullptr : dialogs.last();
}

// Reads the form through the object names of its widgets. The names must match those in the
// dialog: findChild() returns null for an unknown one, and the lambdas use its result directly.
shown tst_preferences::controls(preferences *dialog)
{
    // QAbstractButton is the common base of check boxes and radio buttons, so one lambda reads
    // both.
    const auto checked
        = [dialog](const char *name) { return dialog->findChild<QAbstractButton *>(QLatin1String(name))->isChecked(); };
    const auto number
        = [dialog](const char *name) { return dialog->findChild<QSpinBox *>(QLatin1String(name))->value(); };
    // Each radio button pair must show exactly one choice.
    [&] {
        // On failure QCOMPARE executes a plain `return;`, which does not compile in a function
        // that returns a value. The lambda around it returns void; a mismatch is recorded as a
        // failure and controls() still goes on to return what it read.
        QCOMPARE(checked("after"), !checked("before"));
        QCOMPARE(checked("sunday"), !checked("monday"));
    }();
    return { checked("updateAuto"), number("updateDays"), checked("notifyMe"), number("notifyMinutes"),
        checked("before"), checked("startLogin"), checked("startMinimize"), checked("monday"),
        dialog->findChild<QLineEdit *>(u"timeFormat"_s)->text() };
}

void tst_preferences::press(preferences *dialog, QDialogButtonBox::StandardButton button)
{
    // click() runs the directly connected slots before it returns, so the tests can look at the
    // dialog and the store right after this call.
    dialog->findChild<QDialogButtonBox *>(u"buttonBox"_s)->button(button)->click();
}

// Pins the fixed traits of the form: title, modality, ranges, the hidden check box, and that a
// second opening builds another dialog.
void tst_preferences::form()
{
    preferences *dialog = open();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), u"Preferences"_s);
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    auto *startLogin = dialog->findChild<QCheckBox *>(u"startLogin"_s);
    // isHidden() asks about the widget itself. A check for not being visible would also pass for
    // any child of a dialog that is not shown.
    QVERIFY(startLogin->isHidden());
    QVERIFY(startLogin->isEnabled());
    auto *days = dialog->findChild<QSpinBox *>(u"updateDays"_s);
    QCOMPARE(days->minimum(), 1);
    QCOMPARE(days->maximum(), 30);
    auto *minutes = dialog->findChild<QSpinBox *>(u"notifyMinutes"_s);
    QCOMPARE(minutes->minimum(), 0);
    QCOMPARE(minutes->maximum(), 59);
    // No dependency between controls.
    dialog->findChild<QCheckBox *>(u"notifyMe"_s)->setChecked(false);
    QVERIFY(minutes->isEnabled());

    // A new dialog for every opening.
    dialog->reject();
    // After reject() the first dialog is only compared by its address, never used again.
    preferences *second = open();
    QVERIFY(second != dialog);
    QVERIFY(second->isVisible());
}

// Each row gives statements to run on the store and the form expected afterwards, written as one
// line by describe(). The first row runs none and so pins the values a new store begins with.
void tst_preferences::opensWithStoredValues_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("expected"); // the controls, as describe() writes them
    QTest::newRow("defaults") << QStringList() << u"auto 5 notify 10 before login - monday hh:mm"_s;
    QTest::newRow("after and Sunday") << QStringList {
        u"update settings set value = 'false' where name = 'notify_before'"_s,
        u"update settings set value = 'false' where name = 'first_day_is_monday'"_s,
    } << u"auto 5 notify 10 after login - sunday hh:mm"_s;
    // Both numbers are valid in the store but outside the spin boxes' ranges, which form() pins at
    // 1 to 30 and 0 to 59. They show as the nearest end: 45 becomes 30 and 75 becomes 59.
    QTest::newRow("numbers beyond the ranges") << QStringList {
        u"update settings set value = '45' where name = 'update_frequency'"_s,
        u"update settings set value = '75' where name = 'notify_delay'"_s,
    } << u"auto 30 notify 59 before login - monday hh:mm"_s;
    // 'FALSE', '0' and an empty text must show as off, while 'yes' shows as on. The other two
    // settings of the row keep their numbers, 5 and 10.
    QTest::newRow("stored texts read as booleans") << QStringList {
        u"update settings set value = 'FALSE' where name = 'auto_update'"_s,
        u"update settings set value = '0' where name = 'notify_enable'"_s,
        u"update settings set value = '' where name = 'start_login'"_s,
        u"update settings set value = 'yes' where name = 'start_minimize'"_s,
        u"update settings set value = 'h:mm ap' where name = 'time_format'"_s,
    } << u"- 5 - 10 before - minimize monday h:mm ap"_s;
    // Rows deleted while the program runs: the form keeps its own first state.
    QTest::newRow("rows missing") << QStringList {
        u"delete from settings where name = 'start_login'"_s,
        u"delete from settings where name = 'update_frequency'"_s,
        u"delete from settings where name = 'notify_delay'"_s,
    } << u"auto 5 notify 10 before - - monday hh:mm"_s;
}

// Puts the nine values into one line, so a failed comparison prints the whole form at once. Each
// value keeps its place, with "-" for a box that is off. The time format stands last, so a space
// inside it, as in "h:mm ap", cannot be mistaken for the start of another value.
static QString describe(const shown &s)
{
    return QStringList { s.updateAuto ? u"auto"_s : u"-"_s, QString::number(s.updateDays),
        s.notifyMe ? u"notify"_s : u"-"_s, QString::number(s.notifyMinutes), s.before ? u"before"_s : u"after"_s,
        s.startLogin ? u"login"_s : u"-"_s, s.startMinimize ? u"minimize"_s : u"-"_s,
        s.monday ? u"monday"_s : u"sunday"_s, s.timeFormat }
        .join(u' ');
}

void tst_preferences::opensWithStoredValues()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, expected);
    // The window is already running and holds the values from its start. The expected texts
    // therefore appear only if the dialog reads the store anew when it opens.
    for (const QString &statement : statements)
        exec(statement);
    preferences *dialog = open();
    QVERIFY(dialog);
    QCOMPARE(describe(controls(dialog)), expected);
}

// Each row changes one control and lists all nine rows the store must hold after OK, including
// those of the controls left alone.
void tst_preferences::okWritesAllNine_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("value");
    // How often the schedule must be queried because of OK: not at all for a setting that does not
    // touch it, once for one that changes its texts or its week.
    QTest::addColumn<int>("refreshes");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("airtime");
    // Stored in the forms the dialog does not write itself, so every row it
    // writes shows; update_frequency 45 is shown as 30 and written so.
    const QStringList written { u"auto_update=false"_s, u"update_frequency=30"_s, u"notify_enable=true"_s,
        u"notify_delay=25"_s, u"notify_before=true"_s, u"start_login=true"_s, u"start_minimize=true"_s,
        u"first_day_is_monday=true"_s, u"time_format=hh:mm"_s };
    QTest::newRow("notification minutes only") << u"notifyMinutes"_s << u"25"_s << 0 << written << u"20:00-21:00"_s;
    // The indexes below follow the order of settingNames(): 3 is notify_delay, 7 is
    // first_day_is_monday and 8 is time_format. The minutes go back to their default of 10,
    // because only the first row changes them.
    QStringList format = written;
    format[3] = u"notify_delay=10"_s;
    format[8] = u"time_format=h:mm ap"_s;
    QTest::newRow("time format") << u"timeFormat"_s << u"h:mm ap"_s << 1 << format << u"8:00 pm-9:00 pm"_s;
    QStringList sunday = written;
    sunday[3] = u"notify_delay=10"_s;
    sunday[7] = u"first_day_is_monday=false"_s;
    // A radio button is just checked, so the value stays empty. The airtime is the same as in the
    // first row, since the first day of the week has no effect on how times are written.
    QTest::newRow("first day of the week") << u"sunday"_s << QString() << 1 << sunday << u"20:00-21:00"_s;
}

void tst_preferences::okWritesAllNine()
{
    QFETCH(QString, control);
    QFETCH(QString, value);
    QFETCH(int, refreshes);
    QFETCH(QStringList, stored);
    QFETCH(QString, airtime);
    // Three values in a form that OK rewrites: 'FALSE' comes back as false, 45 as 30 and 'yes' as
    // true. If OK saved only the control that was changed, these rows would keep their old text
    // and the comparison would fail.
    exec(u"update settings set value = 'FALSE' where name = 'auto_update'"_s);
    exec(u"update settings set value = '45' where name = 'update_frequency'"_s);
    exec(u"update settings set value = 'yes' where name = 'start_minimize'"_s);
    preferences *dialog = open();
    QVERIFY(dialog);
    // The type of the control decides how the value is entered. findChild() returns null when the
    // name belongs to another type, so each branch falls through to the next, and the last one
    // takes the name for a radio button.
    if (auto *spin = dialog->findChild<QSpinBox *>(control))
        spin->setValue(value.toInt());
    else if (auto *edit = dialog->findChild<QLineEdit *>(control))
        edit->setText(value);
    else
        dialog->findChild<QRadioButton *>(control)->setChecked(true);

    // Created after the dialog is open and just before OK, so that queries from the window's start
    // or from opening the dialog are not counted.
    QSignalSpy refreshed(window->parts().episodes, &treeViewEpisodes::queried);
    press(dialog, QDialogButtonBox::Ok);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(settings(), stored);
    QCOMPARE(refreshed.size(), refreshes);

    // The window holds what was stored.
    QCOMPARE(window->currentPreferences().autoUpdate, false);
    QCOMPARE(window->currentPreferences().updateFrequency, 30);
    // section() from field 1 gives the text after the first equals sign: "notify_delay=25" becomes
    // 25.
    QCOMPARE(window->currentPreferences().notifyDelay, stored[3].section(u'=', 1).toInt());
    QCOMPARE(window->currentPreferences().timeFormat, stored[8].section(u'=', 1));
    // Days count as in Qt::DayOfWeek, from 1 for Monday to 7 for Sunday.
    QCOMPARE(window->currentPreferences().firstDayOfWeek(), stored[7].endsWith(u"true"_s) ? 1 : 7);
    // The one episode airs today, and today lies in the current week whichever day that week
    // begins on.
    QCOMPARE(window->parts().episodes->model()->rowCount(), 1);
    QCOMPARE(window->parts().episodes->model()->index(0, 5).data().toString(), airtime);
}

void tst_preferences::restoreDefaultsThenCancelChangesNothing()
{
    exec(u"update settings set value = 'false' where name = 'notify_before'"_s);
    exec(u"update settings set value = 'false' where name = 'start_login'"_s);
    exec(u"update settings set value = '12' where name = 'update_frequency'"_s);
    exec(u"update settings set value = 'h:mm ap' where name = 'time_format'"_s);
    // Taken after the edits above, so the later comparisons look for changes made by the dialog
    // alone.
    const QStringList before = settings();
    // The window was not told about the edits above, so this is the format it has held since its
    // start. Cancel must neither load the stored one nor the default.
    const QString windowFormat = window->currentPreferences().timeFormat;
    preferences *dialog = open();
    QVERIFY(dialog);
    QCOMPARE(describe(controls(dialog)), u"auto 12 notify 10 after - - monday h:mm ap"_s);

    press(dialog, QDialogButtonBox::RestoreDefaults);
    QVERIFY(dialog->isVisible());
    QCOMPARE(describe(controls(dialog)), u"auto 5 notify 10 before login - monday hh:mm"_s);
    // Restore Defaults changes the controls only; the store still holds the edited values, 12 days
    // among them.
    QCOMPARE(settings(), before);

    press(dialog, QDialogButtonBox::Cancel);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(settings(), before);
    QCOMPARE(window->currentPreferences().timeFormat, windowFormat);
}

void tst_preferences::restoreDefaultsThenOkStoresDefaults()
{
    // Together with the four statements below, this moves all nine rows away from their defaults.
    // Each default found at the end must therefore have been written by OK and cannot be a
    // leftover.
    for (const QString &name : preferences::settingNames())
        exec(u"update settings set value = 'false' where name = '%1'"_s.arg(name));
    exec(u"update settings set value = '3' where name = 'update_frequency'"_s);
    exec(u"update settings set value = '1' where name = 'notify_delay'"_s);
    exec(u"update settings set value = 'true' where name = 'start_minimize'"_s);
    exec(u"update settings set value = 'h' where name = 'time_format'"_s);
    preferences *dialog = open();
    QVERIFY(dialog);
    press(dialog, QDialogButtonBox::RestoreDefaults);
    press(dialog, QDialogButtonBox::Ok);
    // The hidden start_login too.
    QCOMPARE(settings(),
        (QStringList { u"auto_update=true"_s, u"update_frequency=5"_s, u"notify_enable=true"_s, u"notify_delay=10"_s,
            u"notify_before=true"_s, u"start_login=true"_s, u"start_minimize=false"_s, u"first_day_is_monday=true"_s,
            u"time_format=hh:mm"_s }));
    QCOMPARE(window->currentPreferences().startLogin, true);
    QCOMPARE(window->currentPreferences().timeFormat, u"hh:mm"_s);
}

void tst_preferences::refusedSaveKeepsTheDialogOpen_data()
{
    // Shared rows, one for each way in which the store refuses a write; they supply the `how` that
    // the test fetches.
    refusalRows();
}

void tst_preferences::refusedSaveKeepsTheDialogOpen()
{
    QFETCH(refusal, how);
    // The start's look at the stored times writes under dbLock; it ends first.
    QTRY_VERIFY(!window->storedTimeKeeper()->busy());
    QStringList told;
    // Records each message as "title|text". The lambda refers to `told`, so it must not outlive
    // this test; cleanup() removes it.
    askUser::setMessageHandler([&told](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
        told << title + u"|"_s + text;
    });
    const QStringList before = settings();
    // A copy, so it can be compared with the window's preferences after the refused save.
    const userPreferences held = window->currentPreferences();
    QSignalSpy changed(&window->core().events(), &storeEvents::settingsChanged);
    preferences *dialog = open();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    dialog->findChild<QSpinBox *>(u"notifyMinutes"_s)->setValue(25);
    dialog->findChild<QLineEdit *>(u"timeFormat"_s)->setText(u"h:mm ap"_s);
    {
        // The refusal lasts for this block only. The second OK further down runs after it has
        // ended and has to succeed with the same choices.
        refusingStore refusing(how, window->updater()->dbLock, window->updater()->database());
        press(dialog, QDialogButtonBox::Ok);
        // Told while the other program still holds its lock: the window did not wait for it.
        QVERIFY(refusing.refusing());
    }
    QCOMPARE(told, QStringList { u"Preferences|The preferences could not be saved: "_s + refusalReason(how) });
    // Not closed as saved: the choices are still there to save again.
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->findChild<QSpinBox *>(u"notifyMinutes"_s)->value(), 25);
    QCOMPARE(settings(), before);
    // No signal for a save that failed, or listeners would act on settings the store does not
    // hold.
    QCOMPARE(changed.count(), 0);
    QVERIFY(window->currentPreferences() == held);

    // The controls are not touched between the two attempts: what is saved now is what the refused
    // attempt left in the form. The count of messages stays at one, so this save reports nothing.
    press(dialog, QDialogButtonBox::Ok);
    QCOMPARE(told.size(), 1);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(window->currentPreferences().notifyDelay, 25);
    QCOMPARE(window->currentPreferences().timeFormat, u"h:mm ap"_s);
    QVERIFY(settings().contains(u"notify_delay=25"_s));
}

void tst_preferences::formatHelpOpensBrowser()
{
    opened.clear();
    // Links with this scheme go to openUrl() from here on and not to a browser. The handler is
    // found by its name, which is why openUrl() must be a slot that takes a QUrl.
    QDesktopServices::setUrlHandler(u"https"_s, this, "openUrl");
    preferences *dialog = open();
    QVERIFY(dialog);
    // The click below needs the label laid out at its final size.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto *help = dialog->findChild<QLabel *>(u"label_9"_s);
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QCOMPARE(help->text().contains(u">Format Help</a>"_s), true);
    // The width of "Form" leads to a point inside the words "Format Help", and half the height
    // puts it on the text line. A click at the label's centre could miss the link if the label is
    // wider than its text.
    QTest::mouseClick(
        help, Qt::LeftButton, {}, QPoint(help->fontMetrics().horizontalAdvance(u"Form"_s), help->height() / 2));
    // Taken back before the comparisons below, as a failing one returns at once and would leave
    // the handler set.
    QDesktopServices::unsetUrlHandler(u"https"_s);
    QCOMPARE(opened, QList<QUrl> { QUrl(u"https://doc.qt.io/qt-6/qtime.html#fromString"_s) });
    QVERIFY(dialog->isVisible());
}

void tst_preferences::languageChoice_data()
{
    // A language code as the store keeps it; empty stands for the system's language.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown"); // the entry the dialog opens with
    QTest::addColumn<QString>("choice"); // a code, or "restore" for Restore Defaults
    QTest::addColumn<QString>("written");
    // The tests run under the C locale, whose language is English.
    QTest::newRow("the system's, then German") << ""
                                               << "System language (English)"
                                               << "de"
                                               << "de";
    QTest::newRow("French, then the system's") << "fr"
                                               << "Français"
                                               << ""
                                               << "";
    // Restore Defaults has to lead back to the system's language, stored as an empty text.
    QTest::newRow("Hebrew, then Restore Defaults") << "he"
                                                   << "עברית"
                                                   << "restore"
                                                   << "";
    QTest::newRow("Brazilian Portuguese, then English") << "pt_BR"
                                                        << "Português (Brasil)"
                                                        << "en"
                                                        << "en";
    // "sv" is not among the offered languages, so the dialog opens on English and not on an empty
    // entry.
    QTest::newRow("not shipped: English, as the start takes it") << "sv"
                                                                 << "English"
                                                                 << "ja"
                                                                 << "ja";
}

void tst_preferences::languageChoice()
{
    QFETCH(QString, stored);
    // This local variable hides the struct `shown` inside the function.
    QFETCH(QString, shown);
    QFETCH(QString, choice);
    QFETCH(QString, written);
    exec(u"update settings set value = '%1' where name = 'language'"_s.arg(stored));
    preferences *dialog = open();
    QVERIFY(dialog);
    auto *language = dialog->findChild<QComboBox *>(u"language"_s);
    QVERIFY(language);
    QCOMPARE(language->currentText(), shown);
    // The system's first, then English and every translation, each in its own words.
    QStringList entries;
    for (int i = 0; i < language->count(); ++i)
        entries << language->itemText(i);
    QCOMPARE(
        entries.mid(0, 4), (QStringList { u"System language (English)"_s, u"Deutsch"_s, u"English"_s, u"Español"_s }));
    QVERIFY(entries.contains(u"日本語"_s));
    // The one entry beyond the offered languages is the system's.
    QCOMPARE(language->count(), 1 + uiLanguage::offered().size());
    // It says when a choice applies, to the eye and to a screen reader.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto *note = dialog->findChild<QLabel *>(u"languageNote"_s);
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), u"Applies at the next start."_s);
    QCOMPARE(language->accessibleDescription(), note->text());

    if (choice == u"restore")
        press(dialog, QDialogButtonBox::RestoreDefaults);
    else
        language->setCurrentIndex(language->findData(choice));
    press(dialog, QDialogButtonBox::Ok);
    QVERIFY(!dialog->isVisible());
    QMutexLocker lock(&window->updater()->dbLock);
    QSqlQuery q(window->updater()->database());
    // typeof() tells an empty text from a null. Both read back as an empty string through
    // toString(), so the comparison of the value alone would accept a null for the system's
    // language.
    QVERIFY(q.exec(u"select value, typeof(value) from settings where name = 'language'"_s));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), written);
    QCOMPARE(q.value(1).toString(), u"text"_s);
    // Nothing changes until the next start.
    QCOMPARE(QCoreApplication::translate("QGuiApplication", "QT_LAYOUT_DIRECTION"), u"QT_LAYOUT_DIRECTION"_s);
    // translate() returns its key when no loaded translation has it, so the line above passes only
    // while none that sets a direction is loaded. The layout direction is checked as well, since a
    // right-to-left language would turn it.
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

// Supplies main() with an application object for the widgets. The include after it brings in the
// meta-object code that a Q_OBJECT class defined in a .cpp file needs.
QTEST_MAIN(tst_preferences)
#include "tst_preferences.moc"
