// The subscription list from the main window: the Remove submenu and its
// confirmations, export to and import from a text file.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "app/kestro.h"
#include "app/subscriptionFile.h"
#include "dialogs/askUser.h"
#include "dialogs/subUpdater.h"
#include "guide/guideUpdater.h"
#include "guideServer.h"
#include "schedule/filterBox.h"
#include "schedule/treeViewEpisodes.h"
#include "storeFixture.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

namespace {

// Alpha and Beta share ABC; Gamma is alone on NBC. All three are up to date,
// so no update cycle starts by itself.
const char *const fixture[] = {
    "insert into subscription (name, lastCached) values ('Alpha', strftime('%Y-%m-%dT%H:%M:%S', 'now')), "
    "('Beta', strftime('%Y-%m-%dT%H:%M:%S', 'now')), ('Gamma', strftime('%Y-%m-%dT%H:%M:%S', 'now'))",
    "insert into network (name, country, timezone) values ('ABC', 'us', 'America/New_York'), "
    "('NBC', 'us', 'America/New_York')",
    "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '20:00', 60), "
    "(2, 1, '21:00', 60), (3, 2, '22:00', 60)",
    "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
    "(1, '01x01', 'Pilot', '', '2011-01-03', '20:00:00', '21:00:00', 3, 'true'), "
    "(2, '01x01', 'Start', '', '2011-01-04', '21:00:00', '22:00:00', 3, 'true'), "
    "(3, '01x01', 'Begin', '', '2011-01-05', '22:00:00', '23:00:00', 3, 'true')",
};

const QString clearTitle = u"Clear Subscriptions"_s;
const QString clearText = u"Remove <u>All</u> subscriptions?"_s;

} // namespace

class tst_subscriptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyMenuOffersOnlyAll();
    void menuListsNamesEachOpening();
    void removeOneKeepsSharedNetwork();
    void subscriptionNamedAllGoesAlone();
    void markupInNameShowsAsText();
    void removingShownShowResetsFilter();
    void removeAllEmptiesStore();
    void declineChangesNothing_data();
    void declineChangesNothing();
    void defaultExportPath_data();
    void defaultExportPath();
    void exportWritesSortedNames_data();
    void exportWritesSortedNames();
    void importMerges_data();
    void importMerges();
    void exportThenImportAddsNothing();
    void importThatEndsEarly_data();
    void importThatEndsEarly();

private:
    void openWindow(bool withFixture = true);
    // Opens the Remove submenu as the user would and picks the entry for
    // `name`; a null name picks "All".
    void choose(const QString &name);
    QStringList rows(const QString &sql);
    QStringList storeDump();
    QStringList names() { return rows(u"select name from subscription order by name"_s); }
    bool cycleShown();
    void writeFile(const QString &path, const QByteArray &bytes);

    std::unique_ptr<temporaryHome> home;
    std::unique_ptr<kestro> window;
    QStringList questions;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    QStringList fileDialogs;
    QString fileAnswer;
};

void tst_subscriptions::initTestCase()
{
    askUser::setFileHandler([this](QWidget *, const QString &caption, const QString &path, const QString &filter) {
        fileDialogs << caption + u"|"_s + path + u"|"_s + filter;
        return fileAnswer;
    });
}

void tst_subscriptions::init()
{
    home = std::make_unique<temporaryHome>();
    questions.clear();
    fileDialogs.clear();
    fileAnswer.clear();
    answer = QMessageBox::Yes;
    askUser::setQuestionHandler([this](QWidget *, const QString &title, const QString &text) {
        questions << title + u"|"_s + text;
        return answer;
    });
}

void tst_subscriptions::cleanup()
{
    window.reset();
    QThreadPool::globalInstance()->waitForDone();
    home.reset();
}

void tst_subscriptions::openWindow(bool withFixture)
{
    if (withFixture) {
        fillStore(fixture);
        QVERIFY(!QTest::currentTestFailed());
    }
    window = std::make_unique<kestro>(QStringList { u"-quiet"_s });
    window->parts().actionAll->setChecked(true);
}

void tst_subscriptions::choose(const QString &name)
{
    emit window->parts().removeMenu->aboutToShow();
    for (QAction *entry : window->parts().removeMenu->actions()) {
        if (entry->isSeparator())
            continue;
        if (name.isNull() ? !entry->data().isValid() : entry->data() == QVariant(name)) {
            entry->trigger();
            return;
        }
    }
    QFAIL(qPrintable(u"no entry for "_s + name));
}

QStringList tst_subscriptions::rows(const QString &sql)
{
    QMutexLocker lock(&window->updater()->dbLock);
    return queryRows(window->updater()->database(), sql);
}

QStringList tst_subscriptions::storeDump()
{
    QStringList dump;
    for (const char *table : { "subscription", "show", "network", "episode", "settings" })
        dump << rows(u"select '%1', * from %1 order by rowid"_s.arg(QLatin1String(table)));
    return dump;
}

bool tst_subscriptions::cycleShown()
{
    for (subUpdater *dialog : window->findChildren<subUpdater *>()) {
        if (dialog->isVisible())
            return true;
    }
    return false;
}

void tst_subscriptions::writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

void tst_subscriptions::emptyMenuOffersOnlyAll()
{
    openWindow(false);
    emit window->parts().removeMenu->aboutToShow();
    const QList<QAction *> entries = window->parts().removeMenu->actions();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0)->text(), u"All"_s);
    QVERIFY(entries.at(1)->isSeparator());
}

void tst_subscriptions::menuListsNamesEachOpening()
{
    openWindow();
    {
        QMutexLocker lock(&window->updater()->dbLock);
        localStore::addSubscription(window->updater()->database(), u"R&D"_s);
        localStore::addSubscription(window->updater()->database(), u"All"_s);
    }
    for (int opening = 0; opening < 2; ++opening) {
        emit window->parts().removeMenu->aboutToShow();
        QStringList texts;
        QStringList data;
        for (QAction *entry : window->parts().removeMenu->actions()) {
            texts << (entry->isSeparator() ? u"-"_s : entry->text());
            data << entry->data().toString();
        }
        // "&" doubled so it shows as itself rather than marking a shortcut.
        QCOMPARE(texts, (QStringList { u"All"_s, u"-"_s, u"All"_s, u"Alpha"_s, u"Beta"_s, u"Gamma"_s, u"R&&D"_s }));
        QCOMPARE(data, (QStringList { QString(), QString(), u"All"_s, u"Alpha"_s, u"Beta"_s, u"Gamma"_s, u"R&D"_s }));
    }
    // Entries of earlier openings do not pile up.
    QCOMPARE(window->parts().removeMenu->findChildren<QAction *>(Qt::FindDirectChildrenOnly).size(), 8);
}

void tst_subscriptions::removeOneKeepsSharedNetwork()
{
    openWindow();
    choose(u"Alpha"_s);
    QCOMPARE(questions, QStringList { u"Remove Subscription|Remove \"Alpha\"?"_s });
    QCOMPARE(names(), (QStringList { u"Beta"_s, u"Gamma"_s }));
    QCOMPARE(rows(u"select name from network order by name"_s), (QStringList { u"ABC"_s, u"NBC"_s }));
    QCOMPARE(rows(u"select name from episode order by name"_s), (QStringList { u"Begin"_s, u"Start"_s }));
    QCOMPARE(window->parts().showFilter->entries(), (QStringList { u"Beta"_s, u"Gamma"_s }));

    choose(u"Beta"_s);
    QCOMPARE(names(), QStringList { u"Gamma"_s });
    QCOMPARE(rows(u"select name from network"_s), QStringList { u"NBC"_s });
    QCOMPARE(rows(u"select name from episode"_s), QStringList { u"Begin"_s });
    QCOMPARE(window->parts().networkFilter->entries(), QStringList { u"NBC"_s });
}

void tst_subscriptions::subscriptionNamedAllGoesAlone()
{
    openWindow();
    {
        QMutexLocker lock(&window->updater()->dbLock);
        localStore::addSubscription(window->updater()->database(), u"All"_s);
    }
    choose(u"All"_s);
    QCOMPARE(questions, QStringList { u"Remove Subscription|Remove \"All\"?"_s });
    QCOMPARE(names(), (QStringList { u"Alpha"_s, u"Beta"_s, u"Gamma"_s }));
}

void tst_subscriptions::markupInNameShowsAsText()
{
    openWindow();
    const QString name = u"<img src='/etc/x'><b>Bold</b>"_s;
    {
        QMutexLocker lock(&window->updater()->dbLock);
        localStore::addSubscription(window->updater()->database(), name);
    }
    choose(name);
    QCOMPARE(questions.size(), 1);
    const QString text = questions.first().section(u'|', 1);
    QVERIFY(Qt::mightBeRichText(text));
    QTextDocument shown;
    shown.setHtml(text);
    QCOMPARE(shown.toPlainText(), u"Remove \""_s + name + u"\"?"_s);
    QVERIFY(!names().contains(name));
}

void tst_subscriptions::removingShownShowResetsFilter()
{
    openWindow();
    window->parts().showFilter->setCurrentIndex(window->parts().showFilter->findText(u"Gamma"_s));
    window->parts().episodes->refresh();
    QCOMPARE(window->parts().episodes->model()->rowCount(), 1);

    // Another show: the filter stays on Gamma.
    choose(u"Alpha"_s);
    QCOMPARE(window->parts().showFilter->currentText(), u"Gamma"_s);
    QCOMPARE(window->parts().episodes->model()->rowCount(), 1);

    // The shown one: back to All, and the schedule shows what is left.
    choose(u"Gamma"_s);
    QCOMPARE(window->parts().showFilter->currentText(), u"All"_s);
    QCOMPARE(window->parts().episodes->model()->rowCount(), 1);
    QCOMPARE(window->parts().episodes->model()->index(0, 0).data().isValid(), true);
}

void tst_subscriptions::removeAllEmptiesStore()
{
    guideServer server;
    server.useForGuide();
    guideServer::answer slow;
    slow.delayMs = 60000;
    server.set(u"/search.php?search=Alpha"_s, slow);
    openWindow();
    {
        QMutexLocker lock(&window->updater()->dbLock);
        QSqlQuery(window->updater()->database()).exec(u"update subscription set lastCached = '1900-01-01'"_s);
    }
    window->updater()->recacheAll(false, false);
    QVERIFY(!window->updater()->pendingReplies.isEmpty());

    choose(QString());
    QCOMPARE(questions, QStringList { clearTitle + u"|"_s + clearText });
    for (const char *table : { "subscription", "show", "network", "episode" })
        QCOMPARE(rows(u"select count(*) from %1"_s.arg(QLatin1String(table))), QStringList { u"0"_s });
    QVERIFY(rows(u"select count(*) from settings"_s).value(0).toInt() > 0);
    // Outstanding guide requests are cut off.
    QVERIFY(window->updater()->pendingReplies.isEmpty());
    QCOMPARE(window->parts().showFilter->entries(), QStringList());
    QCOMPARE(window->parts().networkFilter->entries(), QStringList());
    QCOMPARE(window->parts().episodes->model()->rowCount(), 0);
}

void tst_subscriptions::declineChangesNothing_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    const QString removeTitle = u"Remove Subscription"_s;
    QTest::newRow("All, No") << QString() << false << clearTitle << clearText;
    QTest::newRow("All, Escape") << QString() << true << clearTitle << clearText;
    QTest::newRow("one, No") << u"Alpha"_s << false << removeTitle << u"Remove \"Alpha\"?"_s;
    QTest::newRow("one, Escape") << u"Alpha"_s << true << removeTitle << u"Remove \"Alpha\"?"_s;
}

void tst_subscriptions::declineChangesNothing()
{
    QFETCH(QString, entry);
    QFETCH(bool, escape);
    openWindow();
    const QStringList before = storeDump();
    QString shown;
    if (escape) {
        // The real question box, left with Escape.
        askUser::setQuestionHandler(nullptr);
        QTimer::singleShot(0, this, [&shown] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = box->windowTitle() + u"|"_s + box->text() + u"|"_s
                + QString::number(box->defaultButton() == box->button(QMessageBox::No));
            QTest::keyClick(box, Qt::Key_Escape);
        });
    } else {
        answer = QMessageBox::No;
    }
    choose(entry);
    QFETCH(QString, title);
    QFETCH(QString, text);
    if (escape)
        QCOMPARE(shown, title + u"|"_s + text + u"|1"_s);
    else
        QCOMPARE(questions, QStringList { title + u"|"_s + text });
    QCOMPARE(storeDump(), before);
    QCOMPARE(window->parts().showFilter->entries(), (QStringList { u"Alpha"_s, u"Beta"_s, u"Gamma"_s }));
}

void tst_subscriptions::defaultExportPath_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("path");
    QTest::newRow("7 March 2010") << true << QDate(2010, 3, 7) << u"/Desktop/subscriptions-2010-3-7.txt"_s;
    QTest::newRow("two-digit month and day")
        << true << QDate(2011, 12, 25) << u"/Desktop/subscriptions-2011-12-25.txt"_s;
    QTest::newRow("no Desktop folder") << false << QDate(2010, 3, 7) << u"/subscriptions-2010-3-7.txt"_s;
}

void tst_subscriptions::defaultExportPath()
{
    QFETCH(bool, desktop);
    QFETCH(QDate, today);
    QFETCH(QString, path);
    if (desktop)
        QVERIFY(QDir(home->path()).mkdir(u"Desktop"_s));
    QCOMPARE(subscriptionFile::defaultExportPath(home->path(), today), QDir::toNativeSeparators(home->path() + path));
}

void tst_subscriptions::exportWritesSortedNames_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::newRow("Desktop folder") << true;
    QTest::newRow("no Desktop folder") << false;
}

void tst_subscriptions::exportWritesSortedNames()
{
    QFETCH(bool, desktop);
    if (desktop)
        QVERIFY(QDir(home->path()).mkdir(u"Desktop"_s));
    openWindow();
    {
        QMutexLocker lock(&window->updater()->dbLock);
        localStore::addSubscription(window->updater()->database(), u"Ωmega & Co"_s);
        localStore::addSubscription(window->updater()->database(), u"Aardvark"_s);
    }
    const QString target = home->path() + u"/out.txt"_s;
    // Longer than what is written: nothing of it may remain.
    writeFile(target, QByteArray(500, 'x'));
    fileAnswer = target;

    window->backupSub();
    QCOMPARE(fileDialogs,
        QStringList { u"Export Subscriptions File|"_s
            + subscriptionFile::defaultExportPath(home->path(), QDate::currentDate()) + u"|Text Files (*.txt)"_s });
    QVERIFY(fileDialogs.first().contains(desktop ? u"/Desktop/subscriptions-"_s : home->path() + u"/subscriptions-"_s));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), u"Aardvark\nAlpha\nBeta\nGamma\nΩmega & Co"_s);
}

void tst_subscriptions::importMerges_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("added");
    QTest::newRow("CR LF, a name twice, a blank line")
        << QByteArray("Delta\r\nEpsilon\r\n\r\nDelta\r\nAlpha\r\n") << QStringList { u"Delta"_s, u"Epsilon"_s };
    QTest::newRow("LF, no final break, UTF-8")
        << QString(u"Zeta\nΩmega & Co"_s).toUtf8() << QStringList { u"Zeta"_s, u"Ωmega & Co"_s };
    QTest::newRow("a NUL byte ends its line")
        << QByteArray("Eta\0junk\nTheta\n", 15) << QStringList { u"Eta"_s, u"Theta"_s };
    QTest::newRow("blanks are kept, case matters")
        << QByteArray(" Alpha\nalpha\n \n") << QStringList { u" "_s, u" Alpha"_s, u"alpha"_s };
    QTest::newRow("only line ends") << QByteArray("\r\n\n\r\n") << QStringList();
}

void tst_subscriptions::importMerges()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, added);
    openWindow();
    const QString source = home->path() + u"/list.txt"_s;
    writeFile(source, bytes);
    fileAnswer = source;

    window->restoreSub();
    QCOMPARE(fileDialogs,
        QStringList { u"Import (merge) Subscriptions File|"_s + QDir::toNativeSeparators(home->path() + u"/Desktop"_s)
            + u"|Text Files (*.txt)"_s });
    QStringList expected = QStringList { u"Alpha"_s, u"Beta"_s, u"Gamma"_s } + added;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(names(), expected);
    // New names were never refreshed: the update cycle starts for them, without a question.
    QCOMPARE(rows(u"select count(*) from subscription where lastCached = '1900-01-01'"_s),
        QStringList { QString::number(added.size()) });
    QCOMPARE(cycleShown(), !added.isEmpty());
    QVERIFY(questions.isEmpty());
}

void tst_subscriptions::exportThenImportAddsNothing()
{
    openWindow();
    const QString path = home->path() + u"/round.txt"_s;
    fileAnswer = path;
    window->backupSub();
    const QStringList before = storeDump();
    window->restoreSub();
    QCOMPARE(storeDump(), before);
    // The cycle runs and, with nothing due, does nothing.
    QVERIFY(!cycleShown());
    QVERIFY(questions.isEmpty());
}

void tst_subscriptions::importThatEndsEarly_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("cancelled") << QString();
    QTest::newRow("no such file") << u"/missing/list.txt"_s;
    QTest::newRow("a folder") << u"/"_s;
}

void tst_subscriptions::importThatEndsEarly()
{
    QFETCH(QString, answer);
    openWindow();
    {
        QMutexLocker lock(&window->updater()->dbLock);
        QSqlQuery(window->updater()->database()).exec(u"update subscription set lastCached = '1900-01-01'"_s);
    }
    const QStringList before = storeDump();
    fileAnswer = answer;
    window->restoreSub();
    QCOMPARE(storeDump(), before);
    // Ended before the update cycle: the stale subscriptions wait for it.
    QVERIFY(!cycleShown());
}

QTEST_MAIN(tst_subscriptions)
#include "tst_subscriptions.moc"
