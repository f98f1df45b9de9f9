// SPDX-License-Identifier: GPL-3.0-or-later
// A show's name, title or network from outside as every place shows it: cut to
// the cap, control characters as spaces, never read as markup or a shortcut.
// Names are put in the store directly, as a list imported before the cap was.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSqlQuery>
#include <QTextDocument>
#include <QtTest>
#include <memory>

#include "app/desktopTray.h"
#include "app/kestro.h"
#include "app/updateDialogs.h"
#include "dialogs/askUser.h"
#include "dialogs/subUpdater.h"
#include "dialogs/subadd.h"
#include "dialogs/tzedit.h"
#include "guide/guideUpdater.h"
#include "startedWindow.h"
#include "testSupport.h"
#include "text/showNames.h"

using namespace Qt::StringLiterals;

namespace {

// What a person reads in a label or a message box: its text, or what the
// text renders to when the widget takes it for rich text.
QString readable(const QString &text, Qt::TextFormat format)
{
    // Follows the choice a Qt widget makes: plain text is shown as it is, and AutoText only counts
    // as markup when Qt takes it for such. Everything else is rendered, so a name put into rich
    // text without escaping would lose its tags here and fail the comparison.
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    // Rendering drops tags and turns entities such as "&lt;" back into characters, which leaves
    // what a person would read.
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// Uses the label's own format, so a label set to plain text and one left to guess are each read as
// they would appear.
QString readable(const QLabel *label)
{
    return readable(label->text(), label->textFormat());
}

// A menu entry as shown: "&&" is one "&", a single "&" only marks a shortcut.
QString readable(const QAction *entry)
{
    const QString text = entry->text();
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An "&" is skipped and the character after it is taken as it is: "&All" gives "All" and
        // "A&&B" gives "A&B". With nothing after the last "&" the loop ends.
        if (text[i] == u'&' && ++i == text.size())
            break;
        shown += text[i];
    }
    return shown;
}

QStringList readableEntries(const QMenu *menu)
{
    QStringList entries;
    for (const QAction *entry : menu->actions()) {
        if (!entry->isSeparator())
            entries << readable(entry);
    }
    return entries;
}

} // namespace

// Every test runs with the same three awkward names. Each compares what is readable on screen with
// showNames::shown() of the name, so a place that forgets to cut, escape or double an "&" differs
// from it.
class tst_namesShown : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Qt Test finds a data table by the test's name plus "_data", so each test needs its own slot
    // even though they all share names().
    void progressDialog_data() { names(); }
    void progressDialog();
    void trayMenu_data() { names(); }
    void trayMenu();
    void notification_data() { names(); }
    void notification();
    void removeMenu_data() { names(); }
    void removeMenu();
    void timeZonesMenu_data() { names(); }
    void timeZonesMenu();
    void addDialogResult_data() { names(); }
    void addDialogResult();

private:
    static void names();
    // A window over a store holding one subscription, show, network (of the
    // country `name` in capitals) and an episode, all named `name`, starting
    // five minutes from now.
    void openWindow(const QString &name);

    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<kestro> window;
    // The texts put to the user through askUser, in order. Emptied before each run, as the test
    // object is shared by all of them.
    QStringList questions;
};

void tst_namesShown::names()
{
    QTest::addColumn<QString>("name");
    // 204,800 times five characters, less the last space, makes 1,023,999 characters.
    QTest::newRow("a megabyte") << u"Lost "_s.repeated(200 * 1024).chopped(1);
    QTest::newRow("markup") << u"<img src=x>&<b>Bold</b>"_s;
    QTest::newRow("control characters") << u"Line\nBreak\tTab\u0007Bell"_s;
}

void tst_namesShown::init()
{
    home = std::make_unique<temporaryHome>();
    // Set before the window is made, so that the tray is taken as present on a machine that has
    // none.
    desktopTray::presentForTests = true;
    questions.clear();
    // The answer is no, so a test can check the question without anything being removed.
    askUser::setQuestionHandler([this](QWidget *, const QString &, const QString &text) {
        questions << text;
        return QMessageBox::No;
    });
}

void tst_namesShown::cleanup()
{
    window.reset();
    askUser::setQuestionHandler({});
    // Like the question handler, this setting belongs to the whole program and would carry over
    // into later tests.
    desktopTray::presentForTests.reset();
    home.reset();
}

void tst_namesShown::openWindow(const QString &name)
{
    {
        // Opened on the new home before the inserts, and closed at the end of the block, before
        // the window starts on the same store.
        localStore store;
        store.open();
        QSqlQuery q(store.database());
        // Date and time are both taken from this one value, so they agree past midnight: at 23:57
        // the episode starts at 00:02 on the next day.
        const QDateTime soon = QDateTime::currentDateTime().addSecs(5 * 60);
        QVERIFY(q.prepare(u"insert into subscription (name, lastCached) values (?, '2100-01-01')"_s));
        // Bound as a value, not written into the statement, so quotes and control characters
        // arrive unchanged.
        q.addBindValue(name);
        QVERIFY(q.exec());
        QVERIFY(q.prepare(u"insert into network (name, country, timezone) values (?, ?, 'America/New_York')"_s));
        q.addBindValue(name);
        q.addBindValue(name.toUpper());
        QVERIFY(q.exec());
        // The ids are 1 because the store was empty and the rows above are the first in their
        // tables.
        QVERIFY(
            q.exec(u"insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60)"_s));
        QVERIFY(q.prepare(u"insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) "
                          "values (1, ?, ?, ?, ?, ?, '23:59:00', 3, 'true')"_s));
        // Five values for the five placeholders, in order: number, name and summary are all
        // `name`, then come the date and the start.
        for (const QVariant &value : { QVariant(name), QVariant(name), QVariant(name),
                 QVariant(soon.date().toString(u"yyyy-MM-dd"_s)), QVariant(soon.time().toString(u"hh:mm:ss"_s)) })
            q.addBindValue(value);
        QVERIFY(q.exec());
    }
    window = std::make_unique<startedWindow>(QStringList { u"-quiet"_s });
}

void tst_namesShown::progressDialog()
{
    QFETCH(QString, name);
    openWindow(name);
    const QString shown = showNames::shown(name, showNames::lineLength);
    // The one subscription is the only show in this dialog, so the title names it and the count
    // further down reads 1/1.
    subUpdater *dialog = window->progressDialogs()->openProgress(QDateTime(), true);
    QCOMPARE(dialog->windowTitle(), u"Updating '"_s + shown + u"'"_s);
    dialog->updateFailed(1, u"no answer for 30 seconds"_s);
    QCOMPARE(readable(dialog->labelFailed), u"Not updated:\n'"_s + shown + u"': no answer for 30 seconds"_s);
    dialog->updateStatus(1);
    QCOMPARE(readable(dialog->labelUpdated), u"Updated '"_s + shown + u"' (1/1)"_s);
    // A limit for the title as a whole, which holds for the megabyte name too.
    QVERIFY(dialog->windowTitle().size() < 300);
    // Put on screen as well, so that laying out the labels with such a name is part of the test.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
}

void tst_namesShown::trayMenu()
{
    QFETCH(QString, name);
    openWindow(name);
    // The episode starts five minutes from the start of the test, which late in the evening is
    // tomorrow. The tray menu is filled for that day.
    window->parts().tray->populate(QDate::currentDate().addDays(
        QDateTime::currentDateTime().addSecs(5 * 60).date() == QDate::currentDate() ? 0 : 1));
    const QString shown = showNames::shown(name, showNames::lineLength);
    QVERIFY2(readableEntries(window->parts().trayMenu).contains(shown + u" ["_s + shown + u"]"_s),
        qPrintable(readableEntries(window->parts().trayMenu).join(u'|').left(2000)));
}

void tst_namesShown::notification()
{
    QFETCH(QString, name);
    openWindow(name);
    // The start-up tick announced it.
    QCOMPARE(window->parts().tray->notificationCount, 1);
    const QString shown = showNames::shown(name);
    // section() drops what follows the last " at ", the time, which differs from run to run: "X
    // [X] airs on X at 21:05" becomes "X [X] airs on X". The notification uses the default limit,
    // not the shorter one for a line.
    QCOMPARE(
        window->parts().tray->lastText.section(u" at "_s, 0, -2), shown + u" ["_s + shown + u"] airs on "_s + shown);
}

void tst_namesShown::removeMenu()
{
    QFETCH(QString, name);
    openWindow(name);
    QMenu *menu = window->parts().removeMenu;
    // The menu is filled when it is about to show. Sending the signal does that without opening
    // it.
    emit menu->aboutToShow();
    const QString shown = showNames::shown(name, showNames::lineLength);
    QCOMPARE(readableEntries(menu), (QStringList { u"All"_s, shown }));
    menu->actions().last()->trigger();
    QCOMPARE(questions.size(), 1);
    // Read as a message box would read it, guessing the format, so markup in the name must come
    // out as its own characters.
    QCOMPARE(readable(questions.first(), Qt::AutoText), u"Remove \""_s + shown + u"\"?"_s);
}

void tst_namesShown::timeZonesMenu()
{
    QFETCH(QString, name);
    openWindow(name);
    QMenu *menu = window->parts().timeZonesMenu;
    emit menu->aboutToShow();
    // The store holds the country in capitals, so the name is raised first and cut afterwards, as
    // the menu does with the stored text.
    const QString country = showNames::shown(name.toUpper(), showNames::lineLength);
    QCOMPARE(readableEntries(menu), QStringList { country });
    QMenu *countryMenu = menu->actions().first()->menu();
    // The submenu is filled on its own signal, separately from the menu above it.
    emit countryMenu->aboutToShow();
    const QString shown = showNames::shown(name, showNames::lineLength);
    QCOMPARE(readableEntries(countryMenu), QStringList { shown + u" (America/New York)"_s });
    countryMenu->actions().first()->trigger();
    // Looked for without waiting, so the dialog has to exist as soon as the entry has been
    // triggered.
    auto *dialog = window->findChild<tzedit *>();
    QVERIFY(dialog);
    QCOMPARE(readable(dialog->findChild<QLabel *>(u"label"_s)),
        u"Please select the time zone for '"_s + shown + u"' ("_s + country + u"):"_s);
}

void tst_namesShown::addDialogResult()
{
    QFETCH(QString, name);
    // Filled by hand and asked for its text directly; no window or store is needed for this one.
    subadd::result found;
    found.title = name;
    found.premiered = 2004;
    found.network = name;
    // The network beside the title is cut shorter than a name.
    QCOMPARE(found.shown(), showNames::shown(name) + u" (2004, "_s + showNames::shown(name, 60) + u")"_s);
}

QTEST_MAIN(tst_namesShown)
#include "tst_namesShown.moc"
