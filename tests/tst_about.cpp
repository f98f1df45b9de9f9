// SPDX-License-Identifier: GPL-3.0-or-later
// The about box: modal, a new one for every opening, closed by Escape or Close;
// what it says of Kestro, its licence, the guide data and the data folder.
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>
#include <memory>

#include "app/kestro.h"
#include "dialogs/about.h"
#include "startedWindow.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

namespace {

// What a reader makes of a label, with the wording apart from the link targets, so a test can
// compare the two separately.
struct shownText
{
    QString plain;
    // Every target once, in the order of first appearance.
    QStringList links;
};

// Lets QTextDocument parse the label's markup, then walks the fragments of each block for anchors.
// A fragment ends where the character format changes, so a link that is partly bold spans several;
// the contains() check keeps it from being listed twice.
shownText read(const QLabel *label)
{
    QTextDocument document;
    document.setHtml(label->text());
    shownText shown { document.toPlainText(), {} };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString href = it.fragment().charFormat().anchorHref();
            if (!href.isEmpty() && !shown.links.contains(href))
                shown.links << href;
        }
    }
    return shown;
}

} // namespace

class tst_about : public QObject
{
    Q_OBJECT

private slots:
    void twoBoxesOneAfterTheOther();
    void saysWhatItIsAndWhereTheDataLives();

private:
    about *open(kestro &window);
};

// Closed boxes stay among the window's children, so the newest is taken from the end of the list.
// Returns null when no box was made, which callers must check.
about *tst_about::open(kestro &window)
{
    window.showAbout();
    const QList<about *> boxes = window.findChildren<about *>();
    return boxes.isEmpty() ? nullptr : boxes.last();
}

void tst_about::twoBoxesOneAfterTheOther()
{
    // Declared before the window and so destroyed after it: HOME still names the temporary folder
    // while the window closes.
    temporaryHome home;
    startedWindow window(QStringList { u"-quiet"_s });

    // A QPointer turns null once its object is deleted, so the last check of this test proves that
    // the closed box still exists.
    QPointer<about> first = open(window);
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QVERIFY(first->isModal());
    QCOMPARE(first->windowTitle(), u"About Kestro"_s);
    QTextDocument text;
    // The label holds markup; the document turns it into the two plain lines compared below.
    text.setHtml(first->findChild<QLabel *>(u"label_2"_s)->text());
    QCOMPARE(text.toPlainText(), u"Kestro\nversion "_s + QStringLiteral(KESTRO_VERSION));
    QTest::keyClick(first, Qt::Key_Escape);
    QVERIFY(!first->isVisible());

    QPointer<about> second = open(window);
    QVERIFY(second);
    QVERIFY(second != first);
    QVERIFY(second->isVisible());
    // Reads the closed first box as well, which works because closing hides a box and does not
    // delete it.
    QCOMPARE(second->findChild<QLabel *>(u"label_2"_s)->text(), first->findChild<QLabel *>(u"label_2"_s)->text());
    QCOMPARE(window.findChildren<about *>().size(), 2);
    second->findChild<QDialogButtonBox *>(u"buttonBox"_s)->button(QDialogButtonBox::Close)->click();
    QVERIFY(!second->isVisible());
    // Closed boxes stay with the window until it goes.
    QVERIFY(first);
}

void tst_about::saysWhatItIsAndWhereTheDataLives()
{
    temporaryHome home;
    startedWindow window(QStringList { u"-quiet"_s });
    about *box = open(window);
    QVERIFY(box);
    // The sizes compared at the end hold once the box has been laid out and shown.
    QVERIFY(QTest::qWaitForWindowExposed(box));

    const auto label = [box](const QString &name) { return box->findChild<QLabel *>(name); };
    QVERIFY(read(label(u"labelPurpose"_s)).plain.contains(u"TV episodes"_s));

    const shownText licence = read(label(u"labelLicence"_s));
    QVERIFY2(licence.plain.contains(u"GPL-3.0-or-later"_s), qPrintable(licence.plain));
    QCOMPARE(licence.links, QStringList { u"https://www.gnu.org/licenses/gpl-3.0.html"_s });

    const shownText guide = read(label(u"labelGuide"_s));
    QCOMPARE(guide.plain, u"Guide data \u00a9 TVmaze, under CC BY-SA 4.0."_s);
    QCOMPARE(guide.links,
        (QStringList { u"https://www.tvmaze.com/"_s, u"https://creativecommons.org/licenses/by-sa/4.0/"_s }));
    // Links open in the browser, from the mouse or the keyboard.
    for (const QString &name : { u"labelLicence"_s, u"labelGuide"_s }) {
        QVERIFY(label(name)->openExternalLinks());
        QVERIFY(label(name)->textInteractionFlags().testFlag(Qt::LinksAccessibleByKeyboard));
    }

    // The folder as text to select and copy, whatever its name holds.
    const QLabel *folder = label(u"dataFolder"_s);
    QCOMPARE(folder->text(), QDir::toNativeSeparators(home.path() + u"/.kestro"_s));
    QCOMPARE(folder->textFormat(), Qt::PlainText);
    QVERIFY(folder->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    QVERIFY(folder->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));

    // As large as what it holds, no larger, and every line whole.
    QCOMPARE(box->size(), box->sizeHint());
    // A label narrower than its size hint would have its text cut or wrapped.
    for (const QLabel *shown : box->findChildren<QLabel *>())
        QVERIFY2(shown->width() >= shown->sizeHint().width(), qPrintable(shown->objectName()));
}

QTEST_MAIN(tst_about)
#include "tst_about.moc"
