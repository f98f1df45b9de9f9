// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>

// The language Kestro's texts are shown in. English is what they are written
// in; every other language is a translation built into the program. A
// language is named by its code, as the Language setting stores it: "de",
// "pt_BR"; "en" is English.
namespace uiLanguage {

// English, the texts as written.
inline const QString english = QStringLiteral("en");

// The languages a translation is built in for, by code, sorted.
QStringList shipped();
// What the Language choice offers: English and every shipped language, by code, sorted.
QStringList offered();

// The shipped language for `wanted`, the user's languages, most wanted first
// (QLocale::uiLanguages()): the first with a translation in `available`, by
// language and territory ("pt-BR") or by language alone ("de-AT" finds
// "de"). Empty for English: when English comes first, or none is available.
QString pick(const QStringList &wanted, const QStringList &available);
// The shipped language Kestro starts in for the Language setting `setting`:
// with none, the system's pick; empty for English, also for a language not shipped.
QString chosen(const QString &setting, const QStringList &wanted = QLocale::system().uiLanguages());

// `code` in its own language and script, as a user looks for it in a list:
// "Deutsch", "Português (Brasil)", "English".
QString nativeName(const QString &code);

} // namespace uiLanguage

// Kestro's translation into one language and Qt's own for its standard
// buttons and dialogs, installed in the application while it lives.
class uiTranslations
{
public:
    // Nothing is installed for English, nor for a language whose translation
    // cannot be loaded: the texts then stay English.
    explicit uiTranslations(const QString &language);
    uiTranslations(const uiTranslations &) = delete;
    uiTranslations &operator=(const uiTranslations &) = delete;

    // The language installed; empty for English.
    QString language() const { return installed; }
    // Whether Qt's own translation for it was found beside Qt.
    bool hasQtTranslation() const { return !qtBase.isEmpty(); }

private:
    QTranslator own;
    QTranslator qtBase;
    QString installed;
};
