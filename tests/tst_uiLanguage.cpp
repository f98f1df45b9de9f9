// SPDX-License-Identifier: GPL-3.0-or-later
// The language Kestro starts in: which translation the user's languages and the
// Language setting choose, that each built-in one loads with Qt's own, and that
// English stays when there is none.
#include <QtTest>

#include "text/uiLanguage.h"

using namespace Qt::StringLiterals;

namespace {

// What the translations give for the text Qt lays windows out by.
QString layoutDirection()
{
    // translate() hands back its source text when no installed translator knows it. Getting
    // "QT_LAYOUT_DIRECTION" itself back therefore means that no translation is in force, and the
    // tests below use it as that sign.
    return QCoreApplication::translate("QGuiApplication", "QT_LAYOUT_DIRECTION");
}

} // namespace

class tst_uiLanguage : public QObject
{
    Q_OBJECT

private slots:
    void shipsTheLanguages();
    void pick_data();
    void pick();
    void chosen_data();
    void chosen();
    void eachTranslationLoads_data();
    void eachTranslationLoads();
    void noTranslationLeavesEnglish_data();
    void noTranslationLeavesEnglish();
    void nativeNames_data();
    void nativeNames();
};

void tst_uiLanguage::shipsTheLanguages()
{
    const QStringList shipped = uiLanguage::shipped();
    for (const QString &code : { u"de"_s, u"fr"_s, u"es"_s, u"pt_BR"_s, u"it"_s, u"nl"_s, u"pl"_s, u"ja"_s, u"he"_s })
        QVERIFY2(shipped.contains(code), qPrintable(code));
    // English is offered although it is not among the shipped codes. It is appended before the
    // sort, so the last comparison also fixes the order of offered(): "en" falls between "de" and
    // "es".
    QVERIFY(!shipped.contains(uiLanguage::english));
    QStringList offered = shipped;
    offered << uiLanguage::english;
    offered.sort();
    QCOMPARE(uiLanguage::offered(), offered);
}

void tst_uiLanguage::pick_data()
{
    QTest::addColumn<QStringList>("wanted");
    QTest::addColumn<QString>("picked");
    // As QLocale::uiLanguages() gives them, LANGUAGE's list first.
    QTest::newRow("German") << QStringList { u"de-DE"_s } << u"de"_s;
    // The script between language and territory must not hide the match.
    QTest::newRow("German with a script") << QStringList { u"de-Latn-DE"_s, u"de-DE"_s, u"de"_s } << u"de"_s;
    QTest::newRow("Austrian German finds German") << QStringList { u"de-AT"_s } << u"de"_s;
    QTest::newRow("Brazilian Portuguese") << QStringList { u"pt-Latn-BR"_s, u"pt-BR"_s, u"pt"_s } << u"pt_BR"_s;
    QTest::newRow("underscores as in LANGUAGE") << QStringList { u"pt_BR"_s } << u"pt_BR"_s;
    // The bare "pt" must not be stretched to "pt_BR": only a wish that names Brazil gets the
    // Brazilian translation. The empty result means English.
    QTest::newRow("Portugal's Portuguese is not Brazil's") << QStringList { u"pt-PT"_s, u"pt"_s } << QString();
    QTest::newRow("first with a translation") << QStringList { u"sv-SE"_s, u"fr-FR"_s } << u"fr"_s;
    // English ends the search although no translation is shipped for it. If it were passed over
    // like Swedish in the row above, this user would get German.
    QTest::newRow("English first stays English") << QStringList { u"en-US"_s, u"de-DE"_s } << QString();
    QTest::newRow("English after German") << QStringList { u"de"_s, u"en"_s } << u"de"_s;
    QTest::newRow("Hebrew") << QStringList { u"he-Hebr-IL"_s, u"he-IL"_s, u"he"_s } << u"he"_s;
    QTest::newRow("Japanese") << QStringList { u"ja-JP"_s } << u"ja"_s;
    QTest::newRow("C locale") << QStringList { u"C"_s } << QString();
    QTest::newRow("no translation") << QStringList { u"zh-Hant-TW"_s, u"sv"_s } << QString();
    QTest::newRow("nothing wanted") << QStringList() << QString();
    // An empty entry and a lone separator are passed over rather than ending the search, so the
    // Dutch after them is still found.
    QTest::newRow("empty entries") << QStringList { QString(), u"-"_s, u"nl-NL"_s } << u"nl"_s;
}

void tst_uiLanguage::pick()
{
    QFETCH(QStringList, wanted);
    QFETCH(QString, picked);
    QCOMPARE(uiLanguage::pick(wanted, uiLanguage::shipped()), picked);
}

void tst_uiLanguage::chosen_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("wanted");
    QTest::addColumn<QString>("started");
    QTest::newRow("the system's: German") << QString() << QStringList { u"de-DE"_s } << u"de"_s;
    QTest::newRow("the system's: English") << QString() << QStringList { u"en-GB"_s } << QString();
    QTest::newRow("French over a German system") << u"fr"_s << QStringList { u"de-DE"_s } << u"fr"_s;
    QTest::newRow("English over a German system") << u"en"_s << QStringList { u"de-DE"_s } << QString();
    QTest::newRow("Polish over an English system") << u"pl"_s << QStringList { u"en-US"_s } << u"pl"_s;
    // Once the setting names a language, the system's list is out of the question, even when the
    // named one cannot be loaded.
    QTest::newRow("not shipped: English, not the system's") << u"sv"_s << QStringList { u"de-DE"_s } << QString();
    // The setting is taken as it stands, whereas pick() finds German for the wish "de-AT".
    QTest::newRow("a territory not shipped") << u"de_AT"_s << QStringList { u"fr-FR"_s } << QString();
}

void tst_uiLanguage::chosen()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, wanted);
    QFETCH(QString, started);
    QCOMPARE(uiLanguage::chosen(setting, wanted), started);
}

void tst_uiLanguage::eachTranslationLoads_data()
{
    QTest::addColumn<QString>("language");
    // The rows come from shipped() itself, so a newly added language is tested without a new row
    // here.
    for (const QString &code : uiLanguage::shipped())
        QTest::newRow(qPrintable(code)) << code;
}

void tst_uiLanguage::eachTranslationLoads()
{
    QFETCH(QString, language);
    // Checked before loading, so that a translator left installed by an earlier row cannot pass
    // for this one.
    QCOMPARE(layoutDirection(), u"QT_LAYOUT_DIRECTION"_s);
    {
        // The inner block ends the life of the object, and its destructor has to take both
        // translations out again for the checks after the block.
        const uiTranslations translations(language);
        QCOMPARE(translations.language(), language);
        QCOMPARE(layoutDirection(), language == u"he" ? u"RTL"_s : u"LTR"_s);
        // Qt's own, for the standard buttons (qt6-translations-l10n).
        QVERIFY(translations.hasQtTranslation());
        // This needs a word for Cancel that differs from the English in each shipped language.
        QVERIFY(QCoreApplication::translate("QPlatformTheme", "Cancel") != u"Cancel"_s);
    }
    // Both go with it.
    QCOMPARE(layoutDirection(), u"QT_LAYOUT_DIRECTION"_s);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Cancel"_s);
}

void tst_uiLanguage::noTranslationLeavesEnglish_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << u"en"_s;
    QTest::newRow("none") << QString();
    QTest::newRow("not shipped, though Qt has its own") << u"ru"_s;
    QTest::newRow("not shipped at all") << u"sv"_s;
    QTest::newRow("a territory not shipped") << u"de_AT"_s;
    // A code with path parts in it must not lead to a translation file by way of its name.
    QTest::newRow("a path") << u"../i18n/kestro_de"_s;
}

void tst_uiLanguage::noTranslationLeavesEnglish()
{
    QFETCH(QString, language);
    // Quietly: a missing translation is no fault.
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    // Built only after failOnWarning(), because the loading happens here and a warning from it
    // must fail the test.
    const uiTranslations translations(language);
    QCOMPARE(translations.language(), QString());
    QVERIFY(!translations.hasQtTranslation());
    QCOMPARE(layoutDirection(), u"QT_LAYOUT_DIRECTION"_s);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Cancel"_s);
}

void tst_uiLanguage::nativeNames_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("English") << u"en"_s << u"English"_s;
    QTest::newRow("German") << u"de"_s << u"Deutsch"_s;
    // French writes its language names in lower case, so the capital has to be put on.
    QTest::newRow("French, capitalised") << u"fr"_s << u"Français"_s;
    QTest::newRow("Spanish, not Spain's") << u"es"_s << u"Español"_s;
    // The territory belongs to the name here, unlike in the Spanish row, which must read "Español"
    // alone.
    QTest::newRow("Brazilian Portuguese") << u"pt_BR"_s << u"Português (Brasil)"_s;
    QTest::newRow("Japanese") << u"ja"_s << u"日本語"_s;
    QTest::newRow("Hebrew") << u"he"_s << u"עברית"_s;
}

void tst_uiLanguage::nativeNames()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QCOMPARE(uiLanguage::nativeName(code), name);
}

QTEST_GUILESS_MAIN(tst_uiLanguage)
#include "tst_uiLanguage.moc"
