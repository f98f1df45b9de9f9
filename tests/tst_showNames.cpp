// SPDX-License-Identifier: GPL-3.0-or-later
// The rule every show name passes on its way in, and the form a stored one is
// shown in.
#include <QtTest>

#include "text/showNames.h"

// Checks the two ends of a name's way: fromUtf8() takes raw bytes and answers with the name or a
// null string, and shown() turns a name into one that fits a limit. Lengths are counted in
// QString's UTF-16 units, not in bytes or visible characters, which the rows at the cap and around
// the emoji depend on. No state is shared between the tests.
class tst_showNames : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void shownForm_data();
    void shownForm();
};

void tst_showNames::lines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << QByteArray("Alpha Show") << true;
    QTest::newRow("accents and CJK") << QByteArray("Caf\xc3\xa9 \xe6\x9d\xb1\xe4\xba\xac") << true;
    QTest::newRow("astral (emoji)") << QByteArray("Show \xf0\x9f\x93\xba") << true;
    QTest::newRow("markup is a name") << QByteArray("<b>Bold</b> & Co") << true;
    QTest::newRow("at the cap") << QByteArray(showNames::maxLength, 'a') << true;
    // Three times as many bytes as the row above but the same number of characters, so a cap
    // counted in bytes would wrongly refuse it.
    QTest::newRow("cap in CJK (3 bytes each)") << QByteArray("\xe6\x9d\xb1").repeated(showNames::maxLength) << true;
    QTest::newRow("one past the cap") << QByteArray(showNames::maxLength + 1, 'a') << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("blank") << QByteArray(" \t ") << false;
    QTest::newRow("tab inside") << QByteArray("Al\tpha") << false;
    QTest::newRow("escape") << QByteArray("Al\x1bpha") << false;
    QTest::newRow("DEL") << QByteArray("Al\x7fpha") << false;
    // The bytes c2 85 are valid UTF-8 for U+0085, so this has to be refused as a control character
    // and not as bad encoding.
    QTest::newRow("C1 control") << QByteArray("Al\xc2\x85pha") << false;
    // The length is given because the constructor would otherwise stop at the NUL and pass on a
    // plain "Al".
    QTest::newRow("NUL") << QByteArray("Al\0pha", 6) << false;
    QTest::newRow("invalid UTF-8") << QByteArray("Al\xffpha") << false;
    QTest::newRow("truncated sequence") << QByteArray("Alpha\xe6\x9d") << false;
    QTest::newRow("encoded surrogate") << QByteArray("Al\xed\xa0\x80pha") << false;
    QTest::newRow("noncharacter U+FFFE") << QByteArray("Al\xef\xbf\xbepha") << false;
    QTest::newRow("noncharacter U+1FFFF") << QByteArray("Al\xf0\x9f\xbf\xbfpha") << false;
}

void tst_showNames::lines()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, accepted);
    const QString name = showNames::fromUtf8(line);
    // Null is the sign of refusal, hence isNull() and not isEmpty().
    QCOMPARE(!name.isNull(), accepted);
    if (accepted)
        QCOMPARE(name, QString::fromUtf8(line));
}

void tst_showNames::shownForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short stays") << QStringLiteral("Alpha") << 10 << QStringLiteral("Alpha");
    QTest::newRow("exactly the limit") << QStringLiteral("0123456789") << 10 << QStringLiteral("0123456789");
    // Eleven characters against a limit of 10: nine are kept and the ellipsis is the tenth.
    QTest::newRow("cut with an ellipsis") << QStringLiteral("0123456789A") << 10 << QStringLiteral("012345678…");
    QTest::newRow("controls become spaces") << QStringLiteral("A\nB\tC") << 10 << QStringLiteral("A B C");
    // Seven digits, a two-unit emoji and "xx" make 11 units against a limit of 9. Keeping eight
    // beside the ellipsis would split the emoji, so seven stay and the result is 8 long.
    QTest::newRow("no half surrogate pair")
        << (QStringLiteral("1234567") + QString::fromUcs4(U"\U0001F4FA") + QStringLiteral("xx")) << 9
        << QStringLiteral("1234567…");
}

void tst_showNames::shownForm()
{
    QFETCH(QString, name);
    QFETCH(int, limit);
    QFETCH(QString, shown);
    QCOMPARE(showNames::shown(name, limit), shown);
    QVERIFY(showNames::shown(name, limit).size() <= limit);
}

QTEST_GUILESS_MAIN(tst_showNames)
#include "tst_showNames.moc"
