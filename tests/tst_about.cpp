// SPDX-License-Identifier: GPL-3.0-or-later
// The about box: modal, a new one for every opening, closed by Escape or Close.
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QtTest>
#include <memory>

#include "app/kestro.h"
#include "dialogs/about.h"
#include "startedWindow.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

class tst_about : public QObject
{
    Q_OBJECT

private slots:
    void twoBoxesOneAfterTheOther();

private:
    about *open(kestro &window);
};

about *tst_about::open(kestro &window)
{
    window.showAbout();
    const QList<about *> boxes = window.findChildren<about *>();
    return boxes.isEmpty() ? nullptr : boxes.last();
}

void tst_about::twoBoxesOneAfterTheOther()
{
    temporaryHome home;
    startedWindow window(QStringList { u"-quiet"_s });

    QPointer<about> first = open(window);
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QVERIFY(first->isModal());
    QCOMPARE(first->windowTitle(), u"About Kestro"_s);
    QTextDocument text;
    text.setHtml(first->findChild<QLabel *>(u"label_2"_s)->text());
    QCOMPARE(text.toPlainText(), u"Kestro\nversion "_s + QStringLiteral(KESTRO_VERSION));
    QTest::keyClick(first, Qt::Key_Escape);
    QVERIFY(!first->isVisible());

    QPointer<about> second = open(window);
    QVERIFY(second);
    QVERIFY(second != first);
    QVERIFY(second->isVisible());
    QCOMPARE(second->findChild<QLabel *>(u"label_2"_s)->text(), first->findChild<QLabel *>(u"label_2"_s)->text());
    QCOMPARE(window.findChildren<about *>().size(), 2);
    second->findChild<QDialogButtonBox *>(u"buttonBox"_s)->button(QDialogButtonBox::Close)->click();
    QVERIFY(!second->isVisible());
    // Closed boxes stay with the window until it goes.
    QVERIFY(first);
}

QTEST_MAIN(tst_about)
#include "tst_about.moc"
