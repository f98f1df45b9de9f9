// SPDX-License-Identifier: GPL-3.0-or-later
// What Kestro answers on the terminal: --help and --version print and end before
// anything opens a display, claims the home or touches the store.
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QTextDocument>
#include <QtTest>

#include "app/kestro.h"
#include "dialogs/about.h"
#include "startedWindow.h"
#include "terminalRun.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

namespace {

using answer = terminalAnswer;

// Runs the program in `home` where no display can be reached, unless `set`
// says otherwise (see runOnTerminal).
answer run(const QString &home, const QStringList &arguments,
    const QStringList &set = { u"QT_QPA_PLATFORM=xcb"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s })
{
    // A bare name such as DISPLAY takes that variable out of the program's environment, while
    // NAME=value sets it; the rows that expect "DISPLAY is not set" rest on this.
    return runOnTerminal(arguments, QStringList(set) << u"HOME="_s + home);
}

// Hidden entries count too: the store's folder, .kestro, begins with a dot and would otherwise go
// unseen. Without "." and "..", an untouched home gives an empty list.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

// The tests run the program as a separate process under a temporaryHome and judge it by what it
// prints; only versionIsTheAboutBoxs also opens a window in the test's own process.
class tst_commandLine : public QObject
{
    Q_OBJECT

private slots:
    void versionIsTheAboutBoxs();
    void answersAndEnds_data();
    void answersAndEnds();
    void helpNamesOptionsAndStore();
    void noDesktopTellsWhatItTried_data();
    void noDesktopTellsWhatItTried();
};

void tst_commandLine::versionIsTheAboutBoxs()
{
    // Filled in the inner scope, whose end closes the window and then drops its home, so the
    // program started below gets a fresh one.
    QString shown;
    {
        temporaryHome home;
        startedWindow window(QStringList { u"-quiet"_s });
        window.showAbout();
        const QList<about *> boxes = window.findChildren<about *>();
        QCOMPARE(boxes.size(), 1);
        // The label holds markup; going through a document leaves plain text, with its line breaks
        // as '\n'.
        QTextDocument text;
        text.setHtml(boxes.first()->findChild<QLabel *>(u"label_2"_s)->text());
        const QStringList lines = text.toPlainText().split(u'\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().startsWith(u"version "_s));
        // Skips the 8 characters of "version ", so "version 1.2" would leave "1.2".
        shown = lines.last().mid(8);
    }
    QVERIFY(!shown.isEmpty());

    temporaryHome home;
    const answer printed = run(home.path(), { u"--version"_s });
    QCOMPARE(printed.exitCode, 0);
    QCOMPARE(printed.out, u"Kestro "_s + shown + u'\n');
}

void tst_commandLine::answersAndEnds_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("firstLine");

    const QString usage = u"Usage: kestro [-quiet]"_s;
    // QStringLiteral takes only a literal, so KESTRO_VERSION must be defined with its quotes.
    const QString version = u"Kestro "_s + QStringLiteral(KESTRO_VERSION);
    QTest::newRow("--version") << QStringList { u"--version"_s } << version;
    QTest::newRow("--help") << QStringList { u"--help"_s } << usage;
    QTest::newRow("-h") << QStringList { u"-h"_s } << usage;
    QTest::newRow("-h after -quiet") << QStringList { u"-quiet"_s, u"-h"_s } << usage;
    QTest::newRow("after -quiet") << QStringList { u"-quiet"_s, u"--version"_s } << version;
    // The option is found behind words that mean nothing to the program, not just in first or
    // second place.
    QTest::newRow("third argument") << QStringList { u"one"_s, u"two"_s, u"--help"_s } << usage;
    QTest::newRow("the first of both") << QStringList { u"--help"_s, u"--version"_s } << usage;
}

void tst_commandLine::answersAndEnds()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, firstLine);

    temporaryHome home;
    // The default environment asks for xcb without a DISPLAY, which ends in exit code 1 once a
    // display is needed (see the "xcb chosen" row). Exit code 0 thus shows that the answer came
    // first.
    const answer printed = run(home.path(), arguments);
    QCOMPARE(printed.exitCode, 0);
    QCOMPARE(printed.out.section(u'\n', 0, 0), firstLine);
    QCOMPARE(printed.err, QString());
    // Neither the single-start lock nor the store was made.
    QCOMPARE(entries(home.path()), QStringList());
}

void tst_commandLine::helpNamesOptionsAndStore()
{
    temporaryHome home;
    const answer printed = run(home.path(), { u"--help"_s });
    // The space after an option matters: the usage line has "[-quiet]", so "-quiet " is met only
    // by a description further down.
    for (const QString &named : { u"-quiet "_s, u"--export-backup FILE "_s, u"-h, --help "_s, u"--version "_s,
             u"~/.kestro/kestro.db"_s, u"kestro(1)"_s })
        QVERIFY2(printed.out.contains(named), qPrintable(named));
}

void tst_commandLine::noDesktopTellsWhatItTried_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("tried");

    // Without "=", this removes the session type inherited from whoever runs the tests.
    const QString unset = u"XDG_SESSION_TYPE"_s;
    QTest::newRow("no display at all") << QStringList { u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s,
        unset } << QStringList { u"Wayland: WAYLAND_DISPLAY is not set"_s, u"X11: DISPLAY is not set"_s };
    QTest::newRow("X11 display that is not there")
        << QStringList { u"QT_QPA_PLATFORM"_s, u"DISPLAY=:47113"_s, u"WAYLAND_DISPLAY"_s, unset }
        << QStringList { u"Wayland: WAYLAND_DISPLAY is not set"_s, u"X11 display \":47113\": cannot be reached"_s };
    // The runtime folder is set here so that the missing socket is what fails; the next row covers
    // the missing folder.
    QTest::newRow("Wayland display that is not there")
        << QStringList { u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY=kestro-no-such-display"_s,
               u"XDG_RUNTIME_DIR=/tmp"_s, unset }
        << QStringList { u"Wayland display \"kestro-no-such-display\": cannot be reached"_s,
               u"X11: DISPLAY is not set"_s };
    QTest::newRow("Wayland without its runtime folder") << QStringList {
        u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY=wayland-0"_s, u"XDG_RUNTIME_DIR"_s, unset
    } << QStringList { u"Wayland display \"wayland-0\": XDG_RUNTIME_DIR is not set"_s, u"X11: DISPLAY is not set"_s };
    // A chosen platform is the only one tried: WAYLAND_DISPLAY is set, yet no Wayland part may
    // appear.
    QTest::newRow("xcb chosen") << QStringList { u"QT_QPA_PLATFORM=xcb"_s, u"DISPLAY"_s,
        u"WAYLAND_DISPLAY=kestro-no-such-display"_s }
                                << QStringList { u"X11: DISPLAY is not set"_s };
    QTest::newRow("wayland chosen") << QStringList { u"QT_QPA_PLATFORM=wayland"_s, u"DISPLAY=:47113"_s,
        u"WAYLAND_DISPLAY"_s } << QStringList { u"Wayland: WAYLAND_DISPLAY is not set"_s };
}

void tst_commandLine::noDesktopTellsWhatItTried()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, tried);

    temporaryHome home;
    const answer printed = run(home.path(), { u"-quiet"_s }, environment);
    QCOMPARE(printed.exitCode, 1);
    QCOMPARE(printed.out, QString());
    // One line, and not Qt's advice to reinstall.
    QCOMPARE(printed.err.count(u'\n'), 1);
    QVERIFY2(printed.err.startsWith(u"Kestro needs a graphical desktop session; tried "_s), qPrintable(printed.err));
    for (const QString &what : tried)
        QVERIFY2(printed.err.contains(what), qPrintable(printed.err));
    // The fixed beginning has one semicolon and each further attempt adds one: two attempts give
    // two, one gives one. An attempt the row does not list therefore fails here.
    QCOMPARE(printed.err.count(u';'), tried.size());
    QCOMPARE(entries(home.path()), QStringList());
}

// Unlike a guiless main, this one creates the application object that the About box's widgets
// need.
QTEST_MAIN(tst_commandLine)
#include "tst_commandLine.moc"
