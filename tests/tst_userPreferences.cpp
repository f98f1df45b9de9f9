// SPDX-License-Identifier: GPL-3.0-or-later
// The nine user preferences as one value: its defaults, and how it is read
// from and written to the store.
#include <QSqlQuery>
#include <QtTest>

#include <functional>

#include "app/storeMessages.h"
#include "store/localStore.h"
#include "store/userPreferences.h"
#include "testSupport.h"

using namespace Qt::StringLiterals;

// Checks the preferences value against the settings table from both sides: the rows a write
// leaves, and the value a read makes of rows a start, a write or a plain SQL statement put there.
// Tests that need a store declare a temporaryHome first, open a localStore, act on it and compare
// whole values, so equality itself has a test of its own. The _data slots hand complete
// userPreferences values to their tests as table columns, which is what this declaration to the
// meta-type system is for.
Q_DECLARE_METATYPE(userPreferences)

// Shown by QCOMPARE when two values differ.
char *toString(const userPreferences &p)
{
    // Booleans print as 1 or 0, so the defaults read: 1 5 1 10 1 1 0 1 "hh:mm". The format goes in
    // last because arg() would take a "%" marker inside an earlier text for one of its own.
    const QString text = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 \"%9\"")
                             .arg(p.autoUpdate)
                             .arg(p.updateFrequency)
                             .arg(p.notifyEnable)
                             .arg(p.notifyDelay)
                             .arg(p.notifyBefore)
                             .arg(p.startLogin)
                             .arg(p.startMinimize)
                             .arg(p.firstDayIsMonday)
                             .arg(p.timeFormat);
    // QCOMPARE frees the returned text with delete[], so it has to be a copy from qstrdup; the
    // buffer behind qPrintable is gone at the end of this statement.
    return qstrdup(qPrintable(text));
}

namespace {

// The nine rows as "name=value", in the value's order; a value stored as
// anything but text is marked, as statements compare the texts.
QStringList storedRows(const localStore &store)
{
    QStringList rows;
    QSqlQuery q(store.database());
    // One entry is added per name even when its row is gone, so the list keeps its length and
    // order and a failed comparison points at the right preference.
    for (const QString &name : userPreferences::names()) {
        // typeof gives SQLite's storage class of this one value. A frequency kept as a number
        // would come out as "update_frequency=5 as integer" and fail against "update_frequency=5".
        q.exec(u"select value, typeof(value) from settings where name = '%1'"_s.arg(name));
        if (!q.next())
            rows << name + u" missing"_s;
        else if (q.value(1).toString() != u"text"_s)
            rows << name + u'=' + q.value(0).toString() + u" as "_s + q.value(1).toString();
        else
            rows << name + u'=' + q.value(0).toString();
    }
    return rows;
}

// A statement that fails marks the running test as failed and returns from this helper; the caller
// carries on with its next line.
void exec(const localStore &store, const QString &statement)
{
    QSqlQuery q(store.database());
    QVERIFY2(q.exec(statement), qPrintable(statement));
}

} // namespace

// Qt Test runs the slots in this order, and a slot with a _data partner once for every row of its
// table, with the row's name in the report.
class tst_userPreferences : public QObject
{
    Q_OBJECT

private slots:
    void namesInTheDialogsOrder();
    void defaultsAreWhatAFirstStartStores();
    void firstStartUnderALocale_data();
    void firstStartUnderALocale();
    void writeThenRead_data();
    void writeThenRead();
    void readsAsTheWindowDoes_data();
    void readsAsTheWindowDoes();
    void everyFieldCounts();
};

void tst_userPreferences::namesInTheDialogsOrder()
{
    QCOMPARE(userPreferences::names(),
        QStringList({ QStringLiteral("auto_update"), QStringLiteral("update_frequency"),
            QStringLiteral("notify_enable"), QStringLiteral("notify_delay"), QStringLiteral("notify_before"),
            QStringLiteral("start_login"), QStringLiteral("start_minimize"), QStringLiteral("first_day_is_monday"),
            QStringLiteral("time_format") }));
}

void tst_userPreferences::defaultsAreWhatAFirstStartStores()
{
    // Declared before the store, so it is destroyed after it: the home is still there while the
    // store closes. The tests below keep the same order.
    temporaryHome home;
    localStore store;
    // No text means the store opened. Comparing the message rather than a flag puts the cause in
    // the test's output.
    QCOMPARE(storeMessages::text(store.open()), QString());
    const userPreferences defaults = userPreferences::defaults();
    QCOMPARE(userPreferences::read(store), defaults);
    // A new value holds the same.
    QCOMPARE(userPreferences(), defaults);
    // Days count as in Qt, from 1 for Monday to 7 for Sunday.
    QCOMPARE(defaults.firstDayOfWeek(), 1);
}

void tst_userPreferences::firstStartUnderALocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("firstDayOfWeek");
    QTest::addColumn<QString>("timeFormat");
    QTest::newRow("US") << "en_US" << 7 << "h:mm AP";
    QTest::newRow("C") << "C" << 1 << "hh:mm";
    QTest::newRow("de_DE") << "de_DE" << 1 << "hh:mm";
}

void tst_userPreferences::firstStartUnderALocale()
{
    // What Restore Defaults shows is what a store made under the locale holds.
    QFETCH(QString, locale);
    QFETCH(int, firstDayOfWeek);
    QFETCH(QString, timeFormat);
    temporaryHome home;
    localStore store;
    QCOMPARE(storeMessages::text(store.open(QLocale(locale))), QString());
    // Store and expected value get the same locale by separate ways. Agreement alone would also
    // hold if both were wrong, so the week's first day and the format are then held to the table's
    // literals.
    const userPreferences expected = userPreferences::firstStart(QLocale(locale));
    QCOMPARE(userPreferences::read(store), expected);
    QCOMPARE(expected.firstDayOfWeek(), firstDayOfWeek);
    QCOMPARE(expected.timeFormat, timeFormat);
}

void tst_userPreferences::writeThenRead_data()
{
    QTest::addColumn<userPreferences>("written");
    QTest::addColumn<QStringList>("stored");
    const userPreferences defaults = userPreferences::defaults();
    QTest::newRow("defaults") << defaults
                              << QStringList { u"auto_update=true"_s, u"update_frequency=5"_s, u"notify_enable=true"_s,
                                     u"notify_delay=10"_s, u"notify_before=true"_s, u"start_login=true"_s,
                                     u"start_minimize=false"_s, u"first_day_is_monday=true"_s, u"time_format=hh:mm"_s };
    // Each of the nine fields is moved off its default, for example 5 to 12 and "hh:mm" to "h:mm
    // ap", so a field left out of write or read comes back with the wrong value.
    userPreferences changed;
    changed.autoUpdate = false;
    changed.updateFrequency = 12;
    changed.notifyEnable = false;
    changed.notifyDelay = 45;
    changed.notifyBefore = false;
    changed.startLogin = false;
    changed.startMinimize = true;
    changed.firstDayIsMonday = false;
    changed.timeFormat = QStringLiteral("h:mm ap");
    QTest::newRow("every one changed") << changed
                                       << QStringList { u"auto_update=false"_s, u"update_frequency=12"_s,
                                              u"notify_enable=false"_s, u"notify_delay=45"_s, u"notify_before=false"_s,
                                              u"start_login=false"_s, u"start_minimize=true"_s,
                                              u"first_day_is_monday=false"_s, u"time_format=h:mm ap"_s };
    // One boolean apart from the others, so a value written under the wrong
    // name shows.
    userPreferences minimized = defaults;
    // Here start_login is the one false among the six booleans. Were it swapped with
    // notify_before, the defaults would not tell, as both are true there; this row would show
    // notify_before=false.
    minimized.startMinimize = true;
    minimized.startLogin = false;
    QTest::newRow("minimized, not at login")
        << minimized
        << QStringList { u"auto_update=true"_s, u"update_frequency=5"_s, u"notify_enable=true"_s, u"notify_delay=10"_s,
               u"notify_before=true"_s, u"start_login=false"_s, u"start_minimize=true"_s, u"first_day_is_monday=true"_s,
               u"time_format=hh:mm"_s };
    // Starts from the changed value, so notify_enable stays false while notify_before turns true:
    // the two are stored independently of each other.
    userPreferences after = changed;
    after.notifyBefore = true;
    // Stored as an empty text, as the dialog's cleared field is.
    after.timeFormat = QString();
    QTest::newRow("before alone on, no format")
        << after
        << QStringList { u"auto_update=false"_s, u"update_frequency=12"_s, u"notify_enable=false"_s,
               u"notify_delay=45"_s, u"notify_before=true"_s, u"start_login=false"_s, u"start_minimize=true"_s,
               u"first_day_is_monday=false"_s, u"time_format="_s };
}

void tst_userPreferences::writeThenRead()
{
    QFETCH(userPreferences, written);
    QFETCH(QStringList, stored);
    temporaryHome home;
    {
        // This store is closed at the end of the block, before the second one opens in the same
        // home. The rows are compared as well as the value read back, as a write and a read with
        // the same mistake would cancel out.
        localStore store;
        QCOMPARE(storeMessages::text(store.open()), QString());
        written.write(store);
        QCOMPARE(storedRows(store), stored);
    }
    // Through a new start, as the next run of the program reads them.
    localStore store;
    store.open();
    const userPreferences read = userPreferences::read(store);
    // A null and an empty QString compare equal, so the row without a format passes although its
    // text went through the store.
    QCOMPARE(read, written);
    QCOMPARE(read.firstDayOfWeek(), written.firstDayIsMonday ? 1 : 7);
}

void tst_userPreferences::readsAsTheWindowDoes_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<userPreferences>("expected");
    const userPreferences defaults = userPreferences::defaults();
    // Text turns into a boolean as in QVariant::toBool: empty, "0" and "false" in any letter case
    // are false, and other text such as "yes" is true. Each expected value here is the opposite of
    // its default.
    userPreferences texts = defaults;
    texts.autoUpdate = false;
    texts.notifyEnable = false;
    texts.startLogin = false;
    texts.startMinimize = true;
    QTest::newRow("texts read as booleans") << QStringList {
        QStringLiteral("update settings set value = 'FALSE' where name = 'auto_update'"),
        QStringLiteral("update settings set value = '0' where name = 'notify_enable'"),
        QStringLiteral("update settings set value = '' where name = 'start_login'"),
        QStringLiteral("update settings set value = 'yes' where name = 'start_minimize'"),
    } << texts;
    // The form holds numbers to its range; reading does not.
    userPreferences beyond = defaults;
    // The second statement stores 75 without quotes and the first stores '45' as text; both have
    // to read as the same kind of number.
    beyond.updateFrequency = 45;
    beyond.notifyDelay = 75;
    QTest::newRow("numbers beyond the form's ranges") << QStringList {
        QStringLiteral("update settings set value = '45' where name = 'update_frequency'"),
        QStringLiteral("update settings set value = 75 where name = 'notify_delay'"),
    } << beyond;
    userPreferences missing = defaults;
    // A missing row reads as 0, false or an empty text. The defaults are 5, true and "hh:mm", so
    // falling back to them would be noticed.
    missing.updateFrequency = 0;
    missing.firstDayIsMonday = false;
    missing.timeFormat = QString();
    QTest::newRow("rows gone read as nothing, not as defaults") << QStringList {
        QStringLiteral("delete from settings where name = 'update_frequency'"),
        QStringLiteral("delete from settings where name = 'first_day_is_monday'"),
        QStringLiteral("delete from settings where name = 'time_format'"),
    } << missing;
}

void tst_userPreferences::readsAsTheWindowDoes()
{
    QFETCH(QStringList, statements);
    QFETCH(userPreferences, expected);
    temporaryHome home;
    localStore store;
    QCOMPARE(storeMessages::text(store.open()), QString());
    // Run after the open, which has filled in the default rows by then; the updates and deletions
    // need those rows to act on.
    for (const QString &statement : statements)
        exec(store, statement);
    QCOMPARE(userPreferences::read(store), expected);
}

void tst_userPreferences::everyFieldCounts()
{
    // In the order of names(), because the index of a change also picks the name printed when its
    // check fails.
    const QList<std::function<void(userPreferences &)>> changes {
        [](userPreferences &p) { p.autoUpdate = !p.autoUpdate; },
        [](userPreferences &p) { ++p.updateFrequency; },
        [](userPreferences &p) { p.notifyEnable = !p.notifyEnable; },
        [](userPreferences &p) { ++p.notifyDelay; },
        [](userPreferences &p) { p.notifyBefore = !p.notifyBefore; },
        [](userPreferences &p) { p.startLogin = !p.startLogin; },
        [](userPreferences &p) { p.startMinimize = !p.startMinimize; },
        [](userPreferences &p) { p.firstDayIsMonday = !p.firstDayIsMonday; },
        [](userPreferences &p) { p.timeFormat += QLatin1Char('m'); },
    };
    const userPreferences base = userPreferences::defaults();
    for (int i = 0; i < changes.size(); ++i) {
        // A fresh copy for each change, so exactly one field differs from the base. With changes
        // piling up, a field that the comparison ignores would hide behind an earlier one.
        userPreferences changed = base;
        changes[i](changed);
        QVERIFY2(changed != base, qPrintable(userPreferences::names().at(i)));
        // Equality is asked separately from inequality, so both operators have to notice the
        // field.
        QVERIFY2(!(changed == base), qPrintable(userPreferences::names().at(i)));
    }
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_userPreferences)
#include "tst_userPreferences.moc"
