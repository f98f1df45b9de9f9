// SPDX-License-Identifier: GPL-3.0-or-later
// The settings table: what a first start stores, the names the store accepts
// and the ranges the forms allow.
#include <QSqlQuery>
#include <QtTest>

#include "app/storeMessages.h"
#include "store/localStore.h"
#include "store/settingsTable.h"
#include "testSupport.h"

// Each test runs once per row of the slot with the same name plus _data, so a case is added by
// adding a row there. All tests except bounds() open a localStore inside a temporaryHome and then
// question settingsTable through the store's database; bounds() needs no store, since it asks for
// declarations alone. Expected values are written out here rather than taken from the table, so
// changing a declared default means changing its row as well.
class tst_settingsTable : public QObject
{
    Q_OBJECT

private slots:
    void firstStartStores_data();
    void firstStartStores();
    void firstStartFollowsTheLocale_data();
    void firstStartFollowsTheLocale();
    void unknownNamesAreRefused_data();
    void unknownNamesAreRefused();
    void bounds_data();
    void bounds();
};

void tst_settingsTable::firstStartStores_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("storageClass"); // as SQLite's typeof() names it
    // The setting's name doubles as the row's tag, so a failure names the setting. Leaving out the
    // third argument expects text storage.
    const auto row = [](const char *name, const char *stored, const char *storageClass = "text") {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(stored)
                            << QString::fromLatin1(storageClass);
    };
    row("default_timezone", "America/New_York");
    row("sort_order", "3:A,2:A,1:A,0:A,5:A,4:A");
    row("column_size", "0.13,0.13,0.08,0.27,0.18,0.21,0");
    row("column_order", "0,1,2,3,4,5,6");
    // The one row expected as an integer. Values that merely look like numbers, such as the "5" of
    // update_frequency, are stored as text.
    row("selected_mode", "0", "integer");
    row("fixed_mode", "0,1");
    row("hide_aired", "false");
    row("hide_unaired", "false");
    // Text is expected here too, so the row has to hold a string and not NULL, for which typeof()
    // would say "null".
    row("window_state", "");
    row("window_size", "800x450");
    row("auto_update", "true");
    row("update_frequency", "5");
    row("notify_enable", "true");
    row("notify_delay", "10");
    row("notify_before", "true");
    row("start_login", "true");
    row("start_minimize", "false");
    row("first_day_is_monday", "true");
    row("time_format", "hh:mm");
    row("guide_source", "tvmaze");
    row("keep_calendar", "true");
    row("hide_watched", "false");
    row("language", "");
}

void tst_settingsTable::firstStartStores()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    QFETCH(QString, storageClass);
    // Declared before the store, so that the store is destroyed first and the home outlives it.
    temporaryHome home;
    localStore store;
    // An empty message means that open() reported no problem.
    QCOMPARE(storeMessages::text(store.open()), QString());
    QSqlQuery q(store.database());
    // typeof() is asked as well because toString() hides the difference: the integer 0 and the
    // text "0" both come back as "0".
    q.prepare(QStringLiteral("select value, typeof(value) from settings where name = ?"));
    q.addBindValue(name);
    QVERIFY(q.exec());
    // Fails when the first start left out the row altogether.
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), stored);
    QCOMPARE(q.value(1).toString(), storageClass);
    // What the table gives as the default is what the store reads back.
    const QVariant read = settingsTable::readSetting(store.database(), name);
    // The same value by two routes: the stored row above, the declaration here.
    const QVariant declared = settingsTable::defaultValue(name);
    // The types are compared on their own, since QVariant can call two numbers of different types
    // equal.
    QCOMPARE(declared.typeId(), read.typeId());
    QCOMPARE(declared, read);
}

void tst_settingsTable::firstStartFollowsTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("storeExists");
    QTest::addColumn<QString>("deletedRow"); // removed by hand before the start under `locale`
    QTest::addColumn<QString>("firstDayIsMonday");
    QTest::addColumn<QString>("timeFormat");
    QTest::newRow("US: Sunday weeks, 12-hour times") << "en_US" << false << ""
                                                     << "false"
                                                     << "h:mm AP";
    QTest::newRow("C: as declared") << "C" << false << ""
                                    << "true"
                                    << "hh:mm";
    QTest::newRow("de_DE: Monday weeks, 24-hour times") << "de_DE" << false << ""
                                                        << "true"
                                                        << "hh:mm";
    QTest::newRow("fr_CA: a quoted h is no 12-hour clock") << "fr_CA" << false << ""
                                                           << "false"
                                                           << "hh:mm";
    QTest::newRow("ko_KR: AM/PM before the hour") << "ko_KR" << false << ""
                                                  << "false"
                                                  << "h:mm AP";
    // The setting can only say Monday or not, and the false rows are those of Sunday weeks.
    // Saturday has no value of its own and is expected as true.
    QTest::newRow("ar_EG: a Saturday week starts on Monday") << "ar_EG" << false << ""
                                                             << "true"
                                                             << "h:mm AP";
    // The earlier start ran under the C locale and stored "true" and "hh:mm". A new store under
    // en_US would get "false" and "h:mm AP", so the expected values show that the second start
    // left both rows alone.
    QTest::newRow("existing store keeps what it has") << "en_US" << true << ""
                                                      << "true"
                                                      << "hh:mm";
    // Only time_format is deleted. It returns as "hh:mm" although the start runs under en_US, so
    // the locale counts when the store is new and not when a single row is filled in again.
    QTest::newRow("row removed since comes back as declared") << "en_US" << true << "time_format"
                                                              << "true"
                                                              << "hh:mm";
}

void tst_settingsTable::firstStartFollowsTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(bool, storeExists);
    QFETCH(QString, deletedRow);
    QFETCH(QString, firstDayIsMonday);
    QFETCH(QString, timeFormat);
    temporaryHome home;
    // The block closes the earlier store before the one under test opens the same file.
    if (storeExists) {
        localStore earlier;
        // The C locale leaves the declared values in place, which makes a later change by `locale`
        // visible.
        QCOMPARE(storeMessages::text(earlier.open(QLocale::c())), QString());
        QSqlQuery q(earlier.database());
        q.prepare(QStringLiteral("delete from settings where name = ?"));
        // Bound as a value, so a name that matches no row deletes nothing and the statement still
        // succeeds.
        q.addBindValue(deletedRow);
        QVERIFY(q.exec());
    }
    localStore store;
    QCOMPARE(storeMessages::text(store.open(QLocale(locale))), QString());
    QCOMPARE(settingsTable::readText(store.database(), setting::firstDayIsMonday), firstDayIsMonday);
    QCOMPARE(settingsTable::readText(store.database(), setting::timeFormat), timeFormat);
}

void tst_settingsTable::unknownNamesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    // Pasted between quotes, this would read name = 'x' or name = 'time_format' and fetch a real
    // setting under a false name.
    QTest::newRow("quote that would widen the statement") << "x' or name = 'time_format";
    QTest::newRow("other letter case") << "TIME_FORMAT";
    QTest::newRow("padded") << " time_format";
    QTest::newRow("start of a name") << "time";
    QTest::newRow("table name") << "settings";
    QTest::newRow("empty") << "";
}

void tst_settingsTable::unknownNamesAreRefused()
{
    QFETCH(QString, name);
    temporaryHome home;
    localStore store;
    store.open();
    QVERIFY(!settingsTable::isSettingName(name));
    // An invalid QVariant, which differs from the empty text that a known setting such as
    // window_state may hold.
    QCOMPARE(settingsTable::readSetting(store.database(), name), QVariant());
    // A refused name is dropped from the list without spoiling the rest: two names go in and the
    // one real setting comes out.
    QCOMPARE(settingsTable::settingRows(store.database(), { name, setting::timeFormat }).keys(),
        QStringList { setting::timeFormat });
    QCOMPARE(settingsTable::defaultValue(name), QVariant());
}

void tst_settingsTable::bounds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    // As the Preferences form's spin boxes allow, and the seven navigation modes.
    QTest::newRow("update days") << "update_frequency" << 1 << 30;
    QTest::newRow("notification minutes") << "notify_delay" << 0 << 59;
    QTest::newRow("navigation mode") << "selected_mode" << 0 << 6;
    // 0 to 0 stands for "no range" in this row and the two below, so bounds() alone does not tell
    // a text from an unknown name.
    QTest::newRow("a text has none") << "time_format" << 0 << 0;
    QTest::newRow("a boolean has none") << "auto_update" << 0 << 0;
    QTest::newRow("not ours") << "no_such_setting" << 0 << 0;
}

void tst_settingsTable::bounds()
{
    QFETCH(QString, name);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    const settingBounds found = settingsTable::bounds(name);
    QCOMPARE(found.minimum, minimum);
    QCOMPARE(found.maximum, maximum);
    // Null for no_such_setting, so the pointer is tested before the type is read.
    const settingDeclaration *row = settingsTable::find(name);
    // Only integers have a range to keep to. For selected_mode the default 0 has to lie within 0
    // to 6.
    if (row && row->type == settingType::integer) {
        // A first start must not store what the form would not let a user choose.
        const int fallback = settingsTable::defaultValue(name).toInt();
        QVERIFY2(fallback >= minimum && fallback <= maximum, qPrintable(row->defaultText));
    }
}

// Runs on a QCoreApplication without a GUI, so nothing in these tests may create a widget.
QTEST_GUILESS_MAIN(tst_settingsTable)
#include "tst_settingsTable.moc"
