// SPDX-License-Identifier: GPL-3.0-or-later
#include "userPreferences.h"

#include <tuple>

#include "store/localStore.h"
#include "store/settingsTable.h"
#include "store/storedForms.h"

namespace {

// Builds a tuple of references, copying nothing, so it must not outlive `p`. Both sides of
// operator== go through it: a preference added to the struct but not listed here would be ignored
// when two values are compared.
auto fields(const userPreferences &p)
{
    return std::tie(p.autoUpdate, p.updateFrequency, p.notifyEnable, p.notifyDelay, p.notifyBefore, p.startLogin,
        p.startMinimize, p.firstDayIsMonday, p.timeFormat);
}

} // namespace

userPreferences userPreferences::defaults()
{
    // The empty braces run the member initialisers, which take each value from
    // settingsTable::defaultValue.
    return {};
}

userPreferences userPreferences::firstStart(const QLocale &locale)
{
    userPreferences p;
    // The result of find() is dereferenced unchecked, so this may only be called with names the
    // settings table knows.
    const auto text
        = [&locale](const QString &name) { return settingsTable::firstStartText(*settingsTable::find(name), locale); };
    // The setting comes as text. QVariant turns "false", "0" and an empty text into false and any
    // other text into true.
    p.firstDayIsMonday = QVariant(text(setting::firstDayIsMonday)).toBool();
    p.timeFormat = text(setting::timeFormat);
    return p;
}

const QStringList &userPreferences::names()
{
    // The order is a contract with write(), which passes its values in the same sequence. Swapping
    // the first two names here alone would store the frequency's number under autoUpdate. The list
    // is built at the first call and lasts, so the returned reference stays valid.
    static const QStringList names { setting::autoUpdate, setting::updateFrequency, setting::notifyEnable,
        setting::notifyDelay, setting::notifyBefore, setting::startLogin, setting::startMinimize,
        setting::firstDayIsMonday, setting::timeFormat };
    return names;
}

userPreferences userPreferences::read(const localStore &store)
{
    // `p` starts with the defaults, but each of the nine members is overwritten below, so none of
    // them survives. A member added without a line here would keep its default whatever is stored.
    userPreferences p;
    p.autoUpdate = settingsTable::readBool(store.database(), setting::autoUpdate);
    p.updateFrequency = settingsTable::readInt(store.database(), setting::updateFrequency);
    p.notifyEnable = settingsTable::readBool(store.database(), setting::notifyEnable);
    p.notifyDelay = settingsTable::readInt(store.database(), setting::notifyDelay);
    p.notifyBefore = settingsTable::readBool(store.database(), setting::notifyBefore);
    p.startLogin = settingsTable::readBool(store.database(), setting::startLogin);
    p.startMinimize = settingsTable::readBool(store.database(), setting::startMinimize);
    p.firstDayIsMonday = settingsTable::readBool(store.database(), setting::firstDayIsMonday);
    p.timeFormat = settingsTable::readText(store.database(), setting::timeFormat);
    return p;
}

bool userPreferences::write(const localStore &store) const
{
    using storedForms::boolText;
    // The dialog's line edit gives an empty text, never a null one, which
    // would be stored as NULL.
    const QString format = timeFormat.isNull() ? QString::fromLatin1("") : timeFormat;
    // Numbers as plain decimals, whatever digits the locale shows them with.
    return settingsTable::writeSettings(store.database(), names(),
        { boolText(autoUpdate), QString::number(updateFrequency), boolText(notifyEnable), QString::number(notifyDelay),
            boolText(notifyBefore), boolText(startLogin), boolText(startMinimize), boolText(firstDayIsMonday),
            format });
}

bool userPreferences::operator==(const userPreferences &other) const
{
    // Comparing the tuples compares the members pairwise, so two values are equal only when all
    // nine agree.
    return fields(*this) == fields(other);
}
