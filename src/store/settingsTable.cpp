// SPDX-License-Identifier: GPL-3.0-or-later
#include "settingsTable.h"

#include <QSqlQuery>

#include "store/storedForms.h"

namespace settingsTable {

const std::vector<settingDeclaration> &all()
{
    using storedForms::boolText;
    using type = settingType;
    // selected_mode has always been stored as a number, every other default as text.
    constexpr bool asNumber = true;
    // Built on first use: the setting:: defaults are read from here while
    // the program's statics are still being set up.
    static const std::vector<settingDeclaration> table {
        { setting::defaultTimezone, type::text, QStringLiteral("America/New_York") },
        { setting::sortOrder, type::text, QStringLiteral("3:A,2:A,1:A,0:A,5:A,4:A") },
        // Airdate, Airtime in 12-hour times too and No. show whole in a window
        // of 800 pixels, the first start's.
        { setting::columnSize, type::text, QStringLiteral("0.13,0.13,0.08,0.27,0.18,0.21,0") },
        { setting::columnOrder, type::text, QStringLiteral("0,1,2,3,4,5,6") },
        { setting::selectedMode, type::integer, QStringLiteral("0"), { 0, 6 }, asNumber },
        { setting::fixedMode, type::text, QStringLiteral("0,1") },
        { setting::hideAired, type::boolean, boolText(false) },
        { setting::hideUnaired, type::boolean, boolText(false) },
        { setting::windowState, type::bytes, QString() },
        { setting::windowSize, type::text, QStringLiteral("800x450") },
        { setting::autoUpdate, type::boolean, boolText(true) },
        { setting::updateFrequency, type::integer, QStringLiteral("5"), { 1, 30 } },
        { setting::notifyEnable, type::boolean, boolText(true) },
        { setting::notifyDelay, type::integer, QStringLiteral("10"), { 0, 59 } },
        { setting::notifyBefore, type::boolean, boolText(true) },
        { setting::startLogin, type::boolean, boolText(true) },
        { setting::startMinimize, type::boolean, boolText(false) },
        { setting::firstDayIsMonday, type::boolean, boolText(true) },
        { setting::timeFormat, type::text, QStringLiteral("hh:mm") },
        { setting::guideSource, type::text, QStringLiteral("tvmaze") },
        { setting::keepCalendar, type::boolean, boolText(true) },
        { setting::localZone, type::text, QString() },
        // Last: an older store gains the row at the next start.
        { setting::hideWatched, type::boolean, boolText(false) },
        { setting::language, type::text, QString() },
    };
    return table;
}

const settingDeclaration *find(const QString &name)
{
    for (const settingDeclaration &row : all()) {
        if (row.name == name)
            return &row;
    }
    return nullptr;
}

bool isSettingName(const QString &name)
{
    return find(name) != nullptr;
}

QVariant defaultValue(const QString &name)
{
    const settingDeclaration *row = find(name);
    if (!row)
        return {};
    if (row->storedAsNumber)
        return row->defaultText.toLongLong();
    return row->defaultText;
}

QString defaultText(const QString &name)
{
    const settingDeclaration *row = find(name);
    return row ? row->defaultText : QString();
}

settingBounds bounds(const QString &name)
{
    const settingDeclaration *row = find(name);
    return row ? row->bounds : settingBounds();
}

namespace {

    // Whether the locale's times carry AM/PM: an "a" or "A" outside quoted text.
    bool twelveHourTimes(const QLocale &locale)
    {
        bool quoted = false;
        for (const QChar c : locale.timeFormat(QLocale::ShortFormat)) {
            if (c == u'\'')
                quoted = !quoted;
            else if (!quoted && (c == u'a' || c == u'A'))
                return true;
        }
        return false;
    }

} // namespace

QString firstStartText(const settingDeclaration &row, const QLocale &locale)
{
    // The setting knows Monday and Sunday only: Sunday where the locale's week
    // starts on it, Monday for every other first day.
    if (row.name == setting::firstDayIsMonday)
        return storedForms::boolText(locale.firstDayOfWeek() != Qt::Sunday);
    if (row.name == setting::timeFormat && twelveHourTimes(locale))
        return setting::defaults::twelveHourTimeFormat;
    return row.defaultText;
}

namespace {

    // SQLite's driver binds a bool as 1/0; the store keeps "true"/"false".
    QVariant storedValue(const QVariant &value)
    {
        return value.typeId() == QMetaType::Bool ? QVariant(storedForms::boolText(value.toBool())) : value;
    }

} // namespace

QVariant readSetting(QSqlDatabase db, const QString &name)
{
    // Setting names are spelled into the statement text; only our own may get there.
    if (!isSettingName(name))
        return {};
    QSqlQuery q(db);
    q.exec(QStringLiteral("select value from settings where name = '%1'").arg(name));
    return q.next() ? q.value(0) : QVariant();
}

bool readBool(QSqlDatabase db, const QString &name)
{
    return readSetting(db, name).toBool();
}

int readInt(QSqlDatabase db, const QString &name)
{
    return readSetting(db, name).toInt();
}

QString readText(QSqlDatabase db, const QString &name)
{
    return readSetting(db, name).toString();
}

bool writeSetting(QSqlDatabase db, const QString &name, const QVariant &value)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update settings set value = ? where name = ?"));
    q.addBindValue(storedValue(value));
    q.addBindValue(name);
    return q.exec();
}

bool writeSettings(QSqlDatabase db, const QStringList &names, const QVariantList &values)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update settings set value = ? where name = ?"));
    QVariantList stored;
    stored.reserve(values.size());
    for (const QVariant &value : values)
        stored << storedValue(value);
    q.addBindValue(stored);
    q.addBindValue(QVariantList(names.cbegin(), names.cend()));
    return q.execBatch();
}

QVariantMap settingRows(QSqlDatabase db, const QStringList &names)
{
    QVariantMap rows;
    QSqlQuery q(db);
    for (const QString &name : names) {
        if (!isSettingName(name))
            continue;
        q.exec(QStringLiteral("select value from settings where name  = '%1'").arg(name));
        if (q.next())
            rows.insert(name, q.value(0));
    }
    return rows;
}

} // namespace settingsTable
