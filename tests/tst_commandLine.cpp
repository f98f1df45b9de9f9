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
#include "testSupport.h"

using namespace Qt::StringLiterals;

namespace {

struct answer
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program where no display can be reached: with the X11 platform and
// no DISPLAY, creating the application object would abort it.
answer run(const QString &home, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, home);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KESTRO_BINARY), arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
    }
    answer result;
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

class tst_commandLine : public QObject
{
    Q_OBJECT

private slots:
    void versionIsTheAboutBoxs();
    void answersAndEnds_data();
    void answersAndEnds();
    void helpNamesOptionsAndStore();
};

void tst_commandLine::versionIsTheAboutBoxs()
{
    QString shown;
    {
        temporaryHome home;
        startedWindow window(QStringList { u"-quiet"_s });
        window.showAbout();
        const QList<about *> boxes = window.findChildren<about *>();
        QCOMPARE(boxes.size(), 1);
        QTextDocument text;
        text.setHtml(boxes.first()->findChild<QLabel *>(u"label_2"_s)->text());
        const QStringList lines = text.toPlainText().split(u'\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().startsWith(u"version "_s));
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
    const QString version = u"Kestro "_s + QStringLiteral(KESTRO_VERSION);
    QTest::newRow("--version") << QStringList { u"--version"_s } << version;
    QTest::newRow("--help") << QStringList { u"--help"_s } << usage;
    QTest::newRow("-h") << QStringList { u"-h"_s } << usage;
    QTest::newRow("-h after -quiet") << QStringList { u"-quiet"_s, u"-h"_s } << usage;
    QTest::newRow("after -quiet") << QStringList { u"-quiet"_s, u"--version"_s } << version;
    QTest::newRow("third argument") << QStringList { u"one"_s, u"two"_s, u"--help"_s } << usage;
    QTest::newRow("the first of both") << QStringList { u"--help"_s, u"--version"_s } << usage;
}

void tst_commandLine::answersAndEnds()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, firstLine);

    temporaryHome home;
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
    for (const QString &named :
        { u"-quiet "_s, u"-h, --help "_s, u"--version "_s, u"~/.kestro/kestro.db"_s, u"kestro(1)"_s })
        QVERIFY2(printed.out.contains(named), qPrintable(named));
}

QTEST_MAIN(tst_commandLine)
#include "tst_commandLine.moc"
