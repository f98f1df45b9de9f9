// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader and a keyboard user find: every control of the main
// window and of Preferences has a name that says what it is, Preferences has a
// mnemonic for every control, and the time format is offered as a choice.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "app/kestro.h"
#include "dialogs/preferences.h"
#include "guide/guideUpdater.h"
#include "schedule/datePicker.h"
#include "schedule/filterBox.h"
#include "schedule/myHeaderView.h"
#include "schedule/myTextBrowser.h"
#include "schedule/scheduleAccessible.h"
#include "schedule/treeViewEpisodes.h"
#include "startedWindow.h"
#include "storeFixture.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

namespace {

// One episode today, so the schedule has rows and its hidden summary column.
const char *const fixture[] = {
    "insert into subscription (name, lastCached) values ('Alpha', '2100-01-01T00:00:00')",
    "insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York')",
    "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60)",
    "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
    "(1, '01x01', 'Pilot', 'It starts.', date('now', 'localtime'), '20:00:00', '21:00:00', 3, 'true')",
};

// The name a screen reader says for `widget`: its own name unless that is only
// its value (as a combo box's is on Linux), else the label it is labelled by.
// A view answers its name for its value too; a name given on purpose counts.
QString spokenName(QWidget *widget)
{
    // Asks Qt's accessibility layer, not the widget, so the result is what a screen reader is
    // given. An empty result means that no usable name was found.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    if (!iface)
        return {};
    const QString value = iface->text(QAccessible::Value);
    const QString name = iface->text(QAccessible::Name);
    // A combo box showing "NBC" may answer "NBC" as both name and value, which says nothing of its
    // purpose, so the search goes on to its labels. A view that answers "Episode schedule" for
    // both passes, because that equals its accessibleName().
    if (!name.isEmpty() && (name != value || name == widget->accessibleName()))
        return name;
    // Label relations cover a buddy label and also an enclosing group box, so the result can be a
    // group's title; everyControlHasAName() rules that out.
    for (const auto &[label, relation] : iface->relations(QAccessible::Label)) {
        const QString labelName = label->text(QAccessible::Name);
        if (!labelName.isEmpty() && labelName != value)
            return labelName;
    }
    return {};
}

// The controls of `top` that Tab reaches, as a screen reader sees them: the
// line edit inside a spin box or combo box is part of it, not a control.
QList<QWidget *> focusableControls(QWidget *top)
{
    QList<QWidget *> found;
    // findChildren() also descends into dialogs owned by the window. Comparing window() with `top`
    // keeps the controls of an open dialog out of the main window's list.
    for (QWidget *w : top->findChildren<QWidget *>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(top) || w->window() != top)
            continue;
        // Looks at every ancestor below `top`, not just the parent, since the line edit may sit
        // deeper inside the compound control.
        bool inner = false;
        for (QWidget *up = w->parentWidget(); up && up != top; up = up->parentWidget())
            inner = inner || qobject_cast<QAbstractSpinBox *>(up) || qobject_cast<QComboBox *>(up);
        if (!inner)
            found << w;
    }
    return found;
}

// A screen reader reads what it is given aloud, tags and all.
bool looksLikeMarkup(const QString &text)
{
    // Matches a tag, a named entity or the start of a numeric one. "<b>" and "&amp;" count as
    // markup; "a < 3" and "this & that" do not, as no letter follows the "<" and no name and
    // semicolon follow the "&".
    static const QRegularExpression tag(u"<\\s*/?\\s*[A-Za-z!][^>]*>|&[A-Za-z]+;|&#"_s);
    return tag.match(text).hasMatch();
}

// Class and object name, so that a failure message points to the widget even when it has no spoken
// name.
QString describe(QWidget *w)
{
    return QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
}

} // namespace

// Each test function, and each row of its table, runs between init() and cleanup() with its own
// HOME, store and window, so a changed setting or column order does not reach the next one. The
// helpers return null on failure instead of recording it, so callers check their result.
class tst_accessibility : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void toolBarOverflowHasAName();
    void everyControlHasAName_data();
    void everyControlHasAName();
    void namesSayWhatControlsAre_data();
    void namesSayWhatControlsAre();
    void preferencesMnemonicsAreUnique();
    void mnemonicsReachTheirControls();
    void timeFormatRoundTrip_data();
    void timeFormatRoundTrip();
    void siteAddressIsText();
    void scheduleReadsOnlyShownColumns_data();
    void scheduleReadsOnlyShownColumns();
    void descriptionsArePlainText_data();
    void descriptionsArePlainText();
    void cutCellIsDescribedByItsWholeText();

private:
    preferences *openPreferences();
    QWidget *top(const QString &which);
    QString storedFormat();

    // Must outlive the window: members are destroyed in reverse order, and cleanup() resets them
    // in that order too.
    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<kestro> window;
};

// The order matters: HOME is redirected first, so that the store is filled in the temporary
// folder, and the window starts last, on a store that already has its rows.
void tst_accessibility::init()
{
    home = std::make_unique<temporaryHome>();
    fillStore(fixture);
    // A failed check inside a helper returns from the helper alone, so the failure has to be asked
    // for here before a window is started on a store that is not ready.
    if (QTest::currentTestFailed())
        return;
    window = std::make_unique<startedWindow>(QStringList { u"-quiet"_s });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void tst_accessibility::cleanup()
{
    window.reset();
    home.reset();
}

// Takes the last dialog in the list because earlier ones may still be children of the window.
// Returns null when none was made or it did not appear in time.
preferences *tst_accessibility::openPreferences()
{
    window->slotPreferences();
    const QList<preferences *> dialogs = window->findChildren<preferences *>();
    if (dialogs.isEmpty())
        return nullptr;
    preferences *dialog = dialogs.last();
    if (!QTest::qWaitForWindowExposed(dialog))
        return nullptr;
    return dialog;
}

// Names a table row's top-level widget. Any text but "window" opens Preferences, so calling this
// twice opens a second dialog.
QWidget *tst_accessibility::top(const QString &which)
{
    if (which == u"window"_s)
        return window.get();
    return openPreferences();
}

QString tst_accessibility::storedFormat()
{
    // The query runs on the updater's own connection, so dbLock is held for as long as the query
    // lives. Callers must not hold it already, as locking a QMutex twice on one thread hangs.
    QMutexLocker lock(&window->updater()->dbLock);
    QSqlQuery q(window->updater()->database());
    q.exec(u"select value from settings where name = 'time_format'"_s);
    // "(none)" tells a missing row from a setting stored as empty text.
    return q.next() ? q.value(0).toString() : u"(none)"_s;
}

void tst_accessibility::toolBarOverflowHasAName()
{
    // Shown when a tool bar is too narrow for its contents, so a screen reader meets it.
    const QList<QToolBar *> bars = window->findChildren<QToolBar *>();
    // Keeps the loop below from passing on an empty or shortened list.
    QVERIFY(bars.size() >= 5);
    for (QToolBar *bar : bars) {
        // Qt's own object name for the extension button it puts in a tool bar.
        auto *more = bar->findChild<QToolButton *>(u"qt_toolbar_ext_button"_s);
        QVERIFY(more);
        QCOMPARE(spokenName(more), u"More of "_s + bar->windowTitle());
    }
}

void tst_accessibility::everyControlHasAName_data()
{
    QTest::addColumn<QString>("which");
    // The least number of controls the walk must find; without it, a walk that found nothing would
    // pass.
    QTest::addColumn<int>("atLeast");
    QTest::newRow("main window") << u"window"_s << 8;
    QTest::newRow("preferences") << u"preferences"_s << 17;
}

void tst_accessibility::everyControlHasAName()
{
    QFETCH(QString, which);
    QFETCH(int, atLeast);
    QWidget *shown = top(which);
    QVERIFY(shown);
    const QList<QWidget *> controls = focusableControls(shown);
    QVERIFY2(controls.size() >= atLeast, qPrintable(QString::number(controls.size())));
    // Collects the offenders instead of stopping at the first, so one run reports them together.
    QStringList unnamed;
    for (QWidget *w : controls) {
        const QString name = spokenName(w);
        // A control inside a group must not borrow the group's title.
        QStringList groups;
        // Qt gives an enclosing group box as a label of the controls in it, so spokenName() can
        // fall back to the group's title. That title is shared by the whole group and does not say
        // which control has the focus, so it counts as no name.
        for (QWidget *up = w->parentWidget(); up; up = up->parentWidget()) {
            if (auto *group = qobject_cast<QGroupBox *>(up))
                groups << group->title();
        }
        if (name.isEmpty() || groups.contains(name))
            unnamed << describe(w) + u" \""_s + name + u'"';
    }
    QCOMPARE(unnamed, QStringList());
}

// For "window" rows, `control` is a key of the table built in the test; for "preferences" rows it
// is the object name looked up in the dialog. A new window row therefore needs an entry in that
// table too.
void tst_accessibility::namesSayWhatControlsAre_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("network filter") << u"window"_s << u"comboBoxNetwork"_s << u"Network filter"_s;
    QTest::newRow("show filter") << u"window"_s << u"comboBoxShow"_s << u"Show filter"_s;
    QTest::newRow("first day") << u"window"_s << u"dateFrom"_s << u"Date range from"_s;
    QTest::newRow("last day") << u"window"_s << u"dateTo"_s << u"Date range to"_s;
    QTest::newRow("aired count") << u"window"_s << u"airedCount"_s << u"Aired episodes per show"_s;
    QTest::newRow("unaired count") << u"window"_s << u"unairedCount"_s << u"Unaired episodes per show"_s;
    QTest::newRow("schedule") << u"window"_s << u"episodes"_s << u"Episode schedule"_s;
    QTest::newRow("summary") << u"window"_s << u"summaryPanel"_s << u"Episode summary"_s;
    QTest::newRow("update days") << u"preferences"_s << u"updateDays"_s << u"Days between updates"_s;
    QTest::newRow("notify minutes") << u"preferences"_s << u"notifyMinutes"_s
                                    << u"Minutes before or after an episode"_s;
    QTest::newRow("time format") << u"preferences"_s << u"timeFormatChoice"_s << u"Time format"_s;
    QTest::newRow("custom format") << u"preferences"_s << u"timeFormat"_s << u"Custom format:"_s;
}

void tst_accessibility::namesSayWhatControlsAre()
{
    QFETCH(QString, which);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QWidget *shown = top(which);
    QVERIFY(shown);
    const windowParts &parts = window->parts();
    QHash<QString, QWidget *> members;
    members.insert(u"comboBoxNetwork"_s, parts.networkFilter);
    members.insert(u"comboBoxShow"_s, parts.showFilter);
    members.insert(u"dateFrom"_s, parts.dateFrom);
    members.insert(u"dateTo"_s, parts.dateTo);
    members.insert(u"airedCount"_s, parts.airedCount);
    members.insert(u"unairedCount"_s, parts.unairedCount);
    members.insert(u"episodes"_s, parts.episodes);
    members.insert(u"summaryPanel"_s, parts.summaryPanel);
    // An unknown key or object name gives null here and fails the next check.
    QWidget *w = which == u"window"_s ? members.value(control) : shown->findChild<QWidget *>(control);
    QVERIFY(w);
    // A combo box's name is its value on Linux; its own name is what other
    // platforms say, and a label names it on Linux.
    if (qobject_cast<QComboBox *>(w))
        QCOMPARE(w->accessibleName(), name);
    else
        QCOMPARE(spokenName(w), name);
    // Combo boxes were compared by accessibleName() above, which does not show that a screen
    // reader on this platform finds a name for them. This does.
    QVERIFY(!spokenName(w).isEmpty());
}

// Gathers the mnemonic of every control that Tab reaches and reports those without one or with one
// already taken. Two controls sharing a key would make the shortcut ambiguous: it would move
// between them instead of working at once.
void tst_accessibility::preferencesMnemonicsAreUnique()
{
    preferences *dialog = openPreferences();
    QVERIFY(dialog);
    QMap<QString, QString> owners;
    QStringList problems;
    for (QWidget *w : focusableControls(dialog)) {
        auto *label = qobject_cast<QLabel *>(w);
        // A link is opened by Tab and Enter; it has no caption to underline.
        if (label && label->textFormat() == Qt::RichText)
            continue;
        // A button carries its mnemonic in its own text. Other controls have none and take it from
        // the label whose buddy they are; without such a label the caption stays empty and the
        // control is reported.
        QString caption;
        if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            caption = button->text();
        } else {
            for (QLabel *l : dialog->findChildren<QLabel *>()) {
                if (l->buddy() == w)
                    caption = l->text();
            }
        }
        // "&Days" gives "Alt+D"; a caption without a marked letter gives an empty sequence.
        const QString key = QKeySequence::mnemonic(caption).toString();
        if (key.isEmpty())
            problems << describe(w) + u" has none"_s;
        else if (owners.contains(key))
            problems << describe(w) + u" shares "_s + key + u" with "_s + owners.value(key);
        // Replaces an earlier owner of the same key, so a third control with that key is reported
        // against the second.
        owners.insert(key, describe(w));
    }
    QCOMPARE(problems, QStringList());
    // Each distinct key counts once; the minimum guards against a walk that found too few
    // controls.
    QVERIFY(owners.size() >= 16);
}

void tst_accessibility::mnemonicsReachTheirControls()
{
    preferences *dialog = openPreferences();
    QVERIFY(dialog);
    // Shortcuts go to the active window, so being visible is not enough for the key presses below.
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto *custom = dialog->findChild<QLineEdit *>(u"timeFormat"_s);
    // Alt+T to the format box, Down to 12-hour, Down to Custom, Alt+F to the field.
    QTest::keyClick(dialog, Qt::Key_T, Qt::AltModifier);
    // A label's mnemonic moves the focus to its buddy. The Down presses that follow go to
    // whichever widget has the focus, so this check must come before them.
    QCOMPARE(QApplication::focusWidget(), dialog->findChild<QWidget *>(u"timeFormatChoice"_s));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // On a preset entry the field shows the preset's format but cannot be edited.
    QVERIFY(!custom->isEnabled());
    QCOMPARE(custom->text(), u"h:mm AP"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // Must hold before Alt+F is sent, because a disabled field cannot take the focus.
    QVERIFY(custom->isEnabled());
    QTest::keyClick(dialog, Qt::Key_F, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), custom);
    QTest::keyClick(dialog, Qt::Key_D, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), dialog->findChild<QWidget *>(u"updateDays"_s));
    QTest::keyClick(dialog, Qt::Key_I, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), dialog->findChild<QWidget *>(u"notifyMinutes"_s));
    // A check box's mnemonic ticks it.
    auto *minimize = dialog->findChild<QAbstractButton *>(u"startMinimize"_s);
    // Has to start unticked, or Alt+M would untick it and the last check would fail.
    QVERIFY(!minimize->isChecked());
    QTest::keyClick(dialog, Qt::Key_M, Qt::AltModifier);
    // Qt animates a button that is pressed through its shortcut and toggles it a moment later, so
    // the state is polled rather than read at once.
    QTRY_VERIFY(minimize->isChecked());
}

// The format box lists 24-hour, 12-hour and Custom in that order, and `downs` counts from the
// entry that `stored` selects. From "hh:mm", one Down reaches 12-hour and two reach Custom; from
// "h:mm AP", -1 is one Up, back to 24-hour.
void tst_accessibility::timeFormatRoundTrip_data()
{
    QTest::addColumn<QString>("stored"); // the format in the store when the dialog opens
    QTest::addColumn<int>("downs"); // presses of Down in the format box
    QTest::addColumn<QString>("typed"); // typed into the custom field, if anything
    QTest::addColumn<QString>("written"); // the stored format after OK
    QTest::addColumn<QString>("shownAs"); // the box's entry when the dialog opens again
    QTest::newRow("24-hour to 12-hour") << u"hh:mm"_s << 1 << QString() << u"h:mm AP"_s << u"12-hour (1:45 PM)"_s;
    QTest::newRow("12-hour to 24-hour") << u"h:mm AP"_s << -1 << QString() << u"hh:mm"_s << u"24-hour (13:45)"_s;
    QTest::newRow("24-hour to custom") << u"hh:mm"_s << 2 << u"H.mm"_s << u"H.mm"_s << u"Custom"_s;
    // Typed by hand before the choice existed: it stays as it is.
    QTest::newRow("old lower-case am/pm") << u"h:mm ap"_s << 0 << QString() << u"h:mm ap"_s << u"Custom"_s;
}

// Puts a format in the store, changes it through the dialog and confirms with OK, then checks the
// result in three places: the store, the window's current preferences and a newly opened dialog.
void tst_accessibility::timeFormatRoundTrip()
{
    QFETCH(QString, stored);
    QFETCH(int, downs);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QString, shownAs);
    {
        // The inner block ends the query and frees dbLock before the dialog opens, since code that
        // locks it again on this thread would hang.
        QMutexLocker lock(&window->updater()->dbLock);
        QSqlQuery q(window->updater()->database());
        // An update without a matching row succeeds and changes nothing; the comparison of the
        // field with `stored` below would show that.
        q.prepare(u"update settings set value = ? where name = 'time_format'"_s);
        q.addBindValue(stored);
        QVERIFY(q.exec());
    }
    preferences *dialog = openPreferences();
    QVERIFY(dialog);
    auto *choice = dialog->findChild<QComboBox *>(u"timeFormatChoice"_s);
    auto *custom = dialog->findChild<QLineEdit *>(u"timeFormat"_s);
    QCOMPARE(custom->text(), stored);
    choice->setFocus();
    // The sign of `downs` picks the key and its size the number of presses; 0 sends none.
    for (int i = 0; i < qAbs(downs); ++i)
        QTest::keyClick(choice, downs > 0 ? Qt::Key_Down : Qt::Key_Up);
    if (!typed.isEmpty()) {
        QVERIFY(custom->isEnabled());
        // Typing then replaces the preset's text instead of adding to it.
        custom->selectAll();
        QTest::keyClicks(custom, typed);
    }
    dialog->findChild<QDialogButtonBox *>(u"buttonBox"_s)->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(storedFormat(), written);
    QCOMPARE(window->currentPreferences().timeFormat, written);

    preferences *again = openPreferences();
    // Comparing with the first dialog makes sure that the values below come from a newly built one
    // and not from widgets that still hold what was typed.
    QVERIFY(again && again != dialog);
    QCOMPARE(again->findChild<QComboBox *>(u"timeFormatChoice"_s)->currentText(), shownAs);
    auto *field = again->findChild<QLineEdit *>(u"timeFormat"_s);
    QCOMPARE(field->text(), written);
    // Only Custom lets the text be edited.
    QCOMPARE(field->isEnabled(), shownAs == u"Custom"_s);
}

void tst_accessibility::siteAddressIsText()
{
    preferences *dialog = openPreferences();
    QVERIFY(dialog);
    // Checked by type because a read-only line edit would also show the address. The cast gives
    // null for a missing widget too, so the label is looked up separately below.
    QVERIFY(!qobject_cast<QLineEdit *>(dialog->findChild<QWidget *>(u"siteAddress"_s)));
    auto *address = dialog->findChild<QLabel *>(u"siteAddress"_s);
    QVERIFY(address);
    QCOMPARE(address->text(), u"http://127.0.0.1:9/"_s);
    QCOMPARE(address->textFormat(), Qt::PlainText);
    QVERIFY(address->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// In `order`, the n-th number is the place on screen of the model's column n. In "1,0,2,3,5,4,6",
// Network goes to place 1 and Show to place 0, so Show is read first; Airdate and Airtime swap
// likewise. `hidden` holds model columns, which do not change when columns move: 3 is Title in any
// order.
void tst_accessibility::scheduleReadsOnlyShownColumns_data()
{
    QTest::addColumn<QString>("order"); // a column_order text, or none
    QTest::addColumn<QList<int>>("hidden"); // columns hidden besides the summary
    QTest::addColumn<QStringList>("titles"); // the headers a screen reader finds, in order
    QTest::newRow("as built") << QString() << QList<int>()
                              << QStringList { u"Network"_s, u"Show"_s, u"No."_s, u"Title"_s, u"Airdate"_s,
                                     u"Airtime"_s };
    QTest::newRow("Title hidden too") << QString() << QList<int> { 3 }
                                      << QStringList { u"Network"_s, u"Show"_s, u"No."_s, u"Airdate"_s, u"Airtime"_s };
    QTest::newRow("moved") << u"1,0,2,3,5,4,6"_s << QList<int>()
                           << QStringList { u"Show"_s, u"Network"_s, u"No."_s, u"Title"_s, u"Airtime"_s, u"Airdate"_s };
    // The last number sends the summary to place 0 and moves the others one to the right. It is
    // hidden, so the titles read as they were built; code that counted places without skipping
    // hidden columns would be off by one here.
    QTest::newRow("summary moved to the front")
        << u"1,2,3,4,5,6,0"_s << QList<int>()
        << QStringList { u"Network"_s, u"Show"_s, u"No."_s, u"Title"_s, u"Airdate"_s, u"Airtime"_s };
    QTest::newRow("reversed, Show hidden")
        << u"6,5,4,3,2,1,0"_s << QList<int> { 1 }
        << QStringList { u"Airtime"_s, u"Airdate"_s, u"Title"_s, u"No."_s, u"Network"_s };
}

// Compares the accessible table with what is on screen: hidden columns must be missing from its
// counts, its children and its cell positions, and moved columns must appear in their order on
// screen.
void tst_accessibility::scheduleReadsOnlyShownColumns()
{
    QFETCH(QString, order);
    QFETCH(QList<int>, hidden);
    QFETCH(QStringList, titles);
    treeViewEpisodes *view = window->parts().episodes;
    QAbstractItemModel *model = view->model();
    // The expected children below are the headers and a single row, so the fixture's one episode
    // must be the one listed.
    QCOMPARE(model->rowCount(), 1);
    if (!order.isEmpty())
        view->applyColumnOrder(order);
    for (const int column : hidden)
        view->hideColumn(column);
    // What each title's column shows in the one row.
    QStringList row;
    for (const QString &title : titles) {
        for (int c = 0; c < model->columnCount(); ++c) {
            if (model->headerData(c, Qt::Horizontal).toString() == title)
                row << model->index(0, c).data().toString();
        }
    }
    // A title that matches no header, or more than one, would make the lengths differ and shift
    // the comparisons that follow.
    QCOMPARE(row.size(), titles.size());

    QAccessibleInterface *schedule = QAccessible::queryAccessibleInterface(view);
    QVERIFY(schedule);
    QAccessibleTableInterface *table = schedule->tableInterface();
    QVERIFY(table);
    const int width = int(titles.size());
    QCOMPARE(table->columnCount(), width);
    QCOMPARE(table->rowCount(), 1);
    // Exactly the headers, then the row, as a screen reader walks the children.
    QStringList exposed;
    for (int i = 0; i < schedule->childCount(); ++i) {
        QAccessibleInterface *child = schedule->child(i);
        QVERIFY(child);
        exposed << child->text(QAccessible::Name);
        QVERIFY2(!child->state().invisible, qPrintable(exposed.last()));
        // A child's number must lead back to that same child, as screen readers go both ways.
        QCOMPARE(schedule->indexOfChild(child), i);
        QCOMPARE(child->role(), i < width ? QAccessible::ColumnHeader : QAccessible::TreeItem);
    }
    QCOMPARE(exposed, titles + row);
    for (int c = 0; c < width; ++c) {
        QCOMPARE(table->columnDescription(c), titles[c]);
        QAccessibleInterface *cell = table->cellAt(0, c);
        QVERIFY(cell);
        // Children are numbered with the headers first and then the cells. With six columns shown,
        // the headers are 0 to 5 and the cells 6 to 11, so the cell in column 2 is child 8.
        QCOMPARE(cell, schedule->child(width + c));
        QAccessibleTableCellInterface *place = cell->tableCellInterface();
        QVERIFY(place);
        // Positions count shown columns from the left, not the model's columns.
        QCOMPARE(place->columnIndex(), c);
        QCOMPARE(place->rowIndex(), 0);
        const QList<QAccessibleInterface *> headers = place->columnHeaderCells();
        QCOMPARE(headers.size(), 1);
        QCOMPARE(headers.first()->text(QAccessible::Name), titles[c]);
    }

    // The view tells a screen reader of its current and selected cells by
    // these numbers; the offscreen platform has no bridge to hear them.
    for (int c = 0; c < model->columnCount(); ++c) {
        // A hidden column must give -1, not the number of a neighbour. With Title hidden there are
        // five headers and Airdate is fourth on screen, so its cell is child 5 + 3 = 8.
        const int child = scheduleAccessible::childIndex(view, model->index(0, c));
        const qsizetype at = titles.indexOf(model->headerData(c, Qt::Horizontal).toString());
        QCOMPARE(child, at < 0 ? -1 : width + int(at));
    }
    view->setCurrentIndex(model->index(0, view->columns()->lastVisibleColumn()));
    QCOMPARE(schedule->focusChild()->text(QAccessible::Name), row.last());
    // The current cell can lie in the hidden summary column, which has no child of its own. The
    // focus must then be reported on the first shown cell of the row, not on nothing.
    view->setCurrentIndex(model->index(0, episodeModel::summaryColumn));
    QCOMPARE(schedule->focusChild()->text(QAccessible::Name), row.first());
}

void tst_accessibility::descriptionsArePlainText_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("main window") << u"window"_s;
    QTest::newRow("preferences") << u"preferences"_s;
}

// Goes through every visible widget, not just those that Tab reaches, as a screen reader can read
// a label as well. Names and descriptions must hold no tags or entities.
void tst_accessibility::descriptionsArePlainText()
{
    QFETCH(QString, which);
    QWidget *shown = top(which);
    QVERIFY(shown);
    // Season's tool tip grows a line while no show is chosen.
    QVERIFY(!window->parts().actionSeason->isEnabled());
    QStringList marked;
    int tips = 0;
    for (QWidget *w : shown->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(shown))
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        if (!iface)
            continue;
        const QString name = iface->text(QAccessible::Name);
        const QString description = iface->text(QAccessible::Description);
        if (looksLikeMarkup(name) || looksLikeMarkup(description))
            marked << describe(w) + u": \""_s + name + u"\" / \""_s + description + u'"';
        // A tool tip is heard as its text.
        if (Qt::mightBeRichText(w->toolTip())) {
            QTextDocument tip;
            tip.setHtml(w->toolTip());
            ++tips;
            // The expected text is the tool tip as QTextDocument renders it, so line breaks and
            // decoded entities must agree as well, not merely the absence of tags.
            QCOMPARE(description, tip.toPlainText());
        }
    }
    QCOMPARE(marked, QStringList());
    // Shows that the comparison above did run for the main window; Preferences has no such
    // minimum.
    if (which == u"window"_s)
        QVERIFY2(tips >= 6, qPrintable(QString::number(tips)));
}

void tst_accessibility::cutCellIsDescribedByItsWholeText()
{
    treeViewEpisodes *view = window->parts().episodes;
    const QModelIndex title = view->model()->index(0, episodeModel::titleColumn);
    QAccessibleInterface *schedule = QAccessible::queryAccessibleInterface(view);
    QVERIFY(schedule);
    // At its first width the short title fits, so the cut found later comes from the longer title
    // and the narrowed column.
    QVERIFY(!view->cellCut(title));

    // Too narrow for "Pilot & <Friends>": the tip and the description hold the title.
    {
        QMutexLocker lock(&window->updater()->dbLock);
        QSqlQuery q(window->updater()->database());
        // "&" and "<" have to be escaped in a rich-text tool tip, so this title shows whether the
        // description was taken from the markup without decoding it.
        QVERIFY(q.exec(u"update episode set name = 'Pilot & <Friends> of the long night'"_s));
    }
    // Runs after the block has freed dbLock, and brings the changed title from the store into the
    // view.
    window->parts().navigation->refresh();
    view->header()->resizeSection(episodeModel::titleColumn, 30);
    // Fetched anew, since a model index is not to be kept across a change of the model.
    const QModelIndex cut = view->model()->index(0, episodeModel::titleColumn);
    QVERIFY(view->cellCut(cut));
    const QString description
        = schedule->child(scheduleAccessible::childIndex(view, cut))->text(QAccessible::Description);
    QVERIFY2(description.contains(u"Pilot & <Friends> of the long night"_s), qPrintable(description));
    // Neither an escaped "&" nor a paragraph tag of the tip may be left in what is read aloud.
    QVERIFY2(!description.contains(u"&amp;"_s) && !description.contains(u"<p"_s), qPrintable(description));
}

QTEST_MAIN(tst_accessibility)
#include "tst_accessibility.moc"
