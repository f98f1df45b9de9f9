#pragma once
// TEMPORARY STUB, replaced by the store-schedule branch
#include "store/localStore.h"
#include <QString>
#include <QStringList>
struct userPreferences
{
    bool autoUpdate = true;
    int updateFrequency = 5;
    bool notifyEnable = true;
    int notifyDelay = 10;
    bool notifyBefore = true;
    bool startLogin = true;
    bool startMinimize = false;
    bool firstDayIsMonday = true;
    QString timeFormat = QStringLiteral("hh:mm");
    static userPreferences defaults() { return {}; }
    static const QStringList &names()
    {
        static const QStringList n { setting::autoUpdate, setting::updateFrequency, setting::notifyEnable,
            setting::notifyDelay, setting::notifyBefore, setting::startLogin, setting::startMinimize,
            setting::firstDayIsMonday, setting::timeFormat };
        return n;
    }
    static userPreferences read(const localStore &s)
    {
        userPreferences p;
        p.autoUpdate = s.readBool(setting::autoUpdate);
        p.updateFrequency = s.readInt(setting::updateFrequency);
        p.notifyEnable = s.readBool(setting::notifyEnable);
        p.notifyDelay = s.readInt(setting::notifyDelay);
        p.notifyBefore = s.readBool(setting::notifyBefore);
        p.startLogin = s.readBool(setting::startLogin);
        p.startMinimize = s.readBool(setting::startMinimize);
        p.firstDayIsMonday = s.readBool(setting::firstDayIsMonday);
        p.timeFormat = s.readText(setting::timeFormat);
        return p;
    }
    void write(const localStore &store) const
    {
        using storedForms::boolText;
        store.writeSettings(names(),
            { boolText(autoUpdate), QString::number(updateFrequency), boolText(notifyEnable),
                QString::number(notifyDelay), boolText(notifyBefore), boolText(startLogin), boolText(startMinimize),
                boolText(firstDayIsMonday), timeFormat });
    }
    int firstDayOfWeek() const { return firstDayIsMonday ? 1 : 7; }
};
