// SPDX-License-Identifier: GPL-3.0-or-later
#include "uiLanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

namespace {

// Where the build puts the compiled translations, kestro_<code>.qm.
const QString folder = QStringLiteral(":/i18n");
const QString prefix = QStringLiteral("kestro_");

// Qt lays every window out right to left when this reads "RTL".
//: "RTL" for a language written right to left, "LTR" for one written left to right.
[[maybe_unused]] const char *const layoutDirection = QT_TRANSLATE_NOOP("QGuiApplication", "QT_LAYOUT_DIRECTION");

// "pt-Latn-BR" as the codes here go: "pt_BR", then "pt". A script (four
// letters) is passed over; the territory is two letters or three digits.
QStringList candidates(const QString &uiLanguage)
{
    const QStringList parts = QString(uiLanguage).replace(u'-', u'_').split(u'_', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    const QString language = parts.first().toLower();
    QString territory;
    for (const QString &part : parts.mid(1)) {
        if (part.size() == 2 || (part.size() == 3 && part.front().isDigit()))
            territory = part.toUpper();
    }
    if (territory.isEmpty())
        return { language };
    return { language + u'_' + territory, language };
}

} // namespace

namespace uiLanguage {

QStringList shipped()
{
    QStringList codes;
    const QStringList files = QDir(folder).entryList({ prefix + QStringLiteral("*.qm") }, QDir::Files, QDir::Name);
    for (const QString &file : files)
        codes << file.mid(prefix.size()).chopped(3);
    return codes;
}

QStringList offered()
{
    QStringList codes = shipped() << english;
    codes.sort();
    return codes;
}

QString pick(const QStringList &wanted, const QStringList &available)
{
    for (const QString &entry : wanted) {
        const QStringList codes = candidates(entry);
        if (codes.isEmpty())
            continue;
        // The texts are English already; the C locale is no language at all.
        const QString &language = codes.last();
        if (language == english || language == u"c" || language == u"posix")
            return {};
        for (const QString &code : codes) {
            if (available.contains(code))
                return code;
        }
    }
    return {};
}

QString chosen(const QString &setting, const QStringList &wanted)
{
    const QStringList available = shipped();
    if (setting.isEmpty())
        return pick(wanted, available);
    return available.contains(setting) ? setting : QString();
}

QString nativeName(const QString &code)
{
    // Qt names a few by the country it takes them for ("American English",
    // "español de España"); a language chosen alone is named alone.
    if (code == english)
        return QStringLiteral("English");
    if (code == u"es")
        return QStringLiteral("Español");
    const QLocale locale(code);
    QString name = locale.nativeLanguageName();
    // Most languages write their own name in lower case within a sentence; a list starts it in capitals.
    if (!name.isEmpty())
        name.replace(0, 1, locale.toUpper(name.left(1)));
    if (code.contains(u'_'))
        name += QStringLiteral(" (") + locale.nativeTerritoryName() + u')';
    return name;
}

} // namespace uiLanguage

uiTranslations::uiTranslations(const QString &language)
{
    // Only a file of that name: QTranslator would settle for "de" when asked for "de_AT".
    if (!uiLanguage::shipped().contains(language))
        return;
    if (!own.load(prefix + language, folder) || !QCoreApplication::installTranslator(&own))
        return;
    installed = language;
    // Debian's qt6-translations-l10n; without it Qt's buttons stay English.
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (qtBase.load(QStringLiteral("qtbase_") + language, qtFolder))
        QCoreApplication::installTranslator(&qtBase);
}
