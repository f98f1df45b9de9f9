// SPDX-License-Identifier: GPL-3.0-or-later
#include "tz/timezoneConverter.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "cLibraryClock.h"
#include "testSupport.h"

#include <cstdlib>
#include <ctime>

// Checks toUtc against the C library reading the same tz source compiled by the
// system's zic: for every zone of the country table, instants from 1970 to 2037
// are turned into wall-clock readings by localtime_r, and toUtc must give each
// instant back. Instants near a clock change are left out, since there the
// reading is ambiguous or does not exist and the engine's choice is deliberate
// (tst_tzConverter covers it).
class tst_tzReference : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyZoneMatchesZic_data();
    void everyZoneMatchesZic();
    void everyReadingMatchesZic();

private:
    temporaryHome home; // child processes (zic, python3) get a throw-away HOME
    QTemporaryDir compiled;
    QByteArray oldTz;
    QByteArray oldTzDir;
    bool hadTz = false;
    bool hadTzDir = false;
};

namespace {

const QString sourceDir = QStringLiteral(KESTRO_TEST_DATA "/../../resources/tz/source");
const char *const sourceFiles[] = { "africa", "antarctica", "asia", "australasia", "europe", "northamerica",
    "southamerica", "etcetera", "backward" };

// Far enough from a clock change that no reading near it repeats or goes missing.
constexpr time_t margin = 6 * 3600;
// A little over two days, so successive samples fall at different times of day.
constexpr time_t step = 2 * 86400 + 7 * 3600 + 13 * 60;

// One field of every line of an embedded table.
QStringList tableField(const QString &table, int field)
{
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList values;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() > field && !fields.at(field).isEmpty())
            values.append(QString::fromLatin1(fields.at(field)));
    }
    return values;
}

void restore(const char *name, bool had, const QByteArray &value)
{
    if (had)
        qputenv(name, value);
    else
        qunsetenv(name);
}

} // namespace

void tst_tzReference::initTestCase()
{
    QVERIFY(compiled.isValid());
    QString zic = QStandardPaths::findExecutable(QStringLiteral("zic"));
    if (zic.isEmpty())
        zic = QStandardPaths::findExecutable(
            QStringLiteral("zic"), { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") });
    QVERIFY2(!zic.isEmpty(), "zic (Debian package libc-bin) is needed for the reference");
    QStringList arguments { QStringLiteral("-d"), compiled.path() };
    for (const char *file : sourceFiles)
        arguments.append(sourceDir + QLatin1Char('/') + QLatin1String(file));
    QProcess process;
    process.start(zic, arguments);
    QVERIFY(process.waitForFinished(120000));
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
        process.readAllStandardError().constData());

    hadTz = qEnvironmentVariableIsSet("TZ");
    hadTzDir = qEnvironmentVariableIsSet("TZDIR");
    oldTz = qgetenv("TZ");
    oldTzDir = qgetenv("TZDIR");
    qputenv("TZDIR", QFile::encodeName(compiled.path()));
}

void tst_tzReference::cleanupTestCase()
{
    restore("TZ", hadTz, oldTz);
    restore("TZDIR", hadTzDir, oldTzDir);
    tzset();
}

void tst_tzReference::everyZoneMatchesZic_data()
{
    QTest::addColumn<QStringList>("zones");
    QTest::newRow("country table") << tableField(QStringLiteral(":/tz/timezones"), 2);
    QStringList all = tableField(QStringLiteral(":/tz/zones"), 0) + tableField(QStringLiteral(":/tz/links"), 1);
    all.removeDuplicates();
    QTest::newRow("every zone and alias") << all;
}

void tst_tzReference::everyZoneMatchesZic()
{
    QFETCH(QStringList, zones);
    const timezoneConverter converter;
    QVERIFY(zones.size() > 400);

    const time_t first = 0; // 1970-01-01 00:00 UTC
    const time_t last = 2145916800 - 1; // 2037-12-31 23:59:59 UTC
    qint64 checked = 0;
    qint64 skipped = 0;
    qint64 mismatches = 0;
    QMap<QString, int> mismatchesByZone;
    for (const QString &zone : zones) {
        QVERIFY2(QFile::exists(compiled.path() + QLatin1Char('/') + zone), qPrintable(zone));
        qputenv("TZ", zone.toLatin1());
        tzset();
        // A varying start spreads the samples of different zones over the day.
        for (time_t instant = first + (qHash(zone) % 86400); instant <= last; instant += step) {
            struct tm fields
            {
            };
            localtime_r(&instant, &fields);
            if (cLibraryOffset(instant - margin) != fields.tm_gmtoff
                || cLibraryOffset(instant + margin) != fields.tm_gmtoff) {
                ++skipped;
                continue;
            }
            const QDateTime reading(QDate(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday),
                QTime(fields.tm_hour, fields.tm_min, fields.tm_sec), Qt::UTC);
            const qint64 result = converter.toUtc(reading, zone).toSecsSinceEpoch();
            ++checked;
            if (result == qint64(instant))
                continue;
            if (++mismatches <= 20)
                qWarning("%s %s: expected %s, got %s", qPrintable(zone), qPrintable(reading.toString(Qt::ISODate)),
                    qPrintable(QDateTime::fromSecsSinceEpoch(instant, Qt::UTC).toString(Qt::ISODate)),
                    qPrintable(QDateTime::fromSecsSinceEpoch(result, Qt::UTC).toString(Qt::ISODate)));
            ++mismatchesByZone[zone];
        }
    }
    qInfo("%lld readings checked in %lld zones, %lld near clock changes skipped, %lld mismatches in %lld zones",
        checked, qint64(zones.size()), skipped, mismatches, qint64(mismatchesByZone.size()));
    for (auto it = mismatchesByZone.cbegin(); it != mismatchesByZone.cend(); ++it)
        qInfo("  %s: %d", qPrintable(it.key()), it.value());
    QVERIFY(checked > zones.size() * 9000);
    QCOMPARE(mismatches, qint64(0));
}

// The other way, toReading: every instant has exactly one reading, so the
// instants right at each clock change are checked too, found between two
// samples whose offsets differ.
void tst_tzReference::everyReadingMatchesZic()
{
    QStringList zones = tableField(QStringLiteral(":/tz/zones"), 0) + tableField(QStringLiteral(":/tz/links"), 1);
    zones.removeDuplicates();
    const timezoneConverter converter;
    const time_t first = 0;
    const time_t last = 2145916800 - 1;
    qint64 checked = 0;
    qint64 changes = 0;
    qint64 mismatches = 0;
    for (const QString &zone : zones) {
        qputenv("TZ", zone.toLatin1());
        tzset();
        const timezoneConverter::resolvedZone resolved = converter.resolve(zone);
        const auto check = [&](time_t instant) {
            const qint64 expected = qint64(instant) + cLibraryOffset(instant);
            const qint64 result = converter.toReading(instant, resolved);
            ++checked;
            if (result == expected)
                return;
            if (++mismatches <= 20)
                qWarning("%s %s: expected %s, got %s", qPrintable(zone),
                    qPrintable(QDateTime::fromSecsSinceEpoch(instant, Qt::UTC).toString(Qt::ISODate)),
                    qPrintable(QDateTime::fromSecsSinceEpoch(expected, Qt::UTC).toString(Qt::ISODate)),
                    qPrintable(QDateTime::fromSecsSinceEpoch(result, Qt::UTC).toString(Qt::ISODate)));
        };
        changes += walkCLibraryClock(first + (qHash(zone) % 86400), last, step, check);
    }
    qInfo("%lld instants checked in %lld zones, %lld clock changes, %lld mismatches", checked, qint64(zones.size()),
        changes, mismatches);
    QVERIFY(changes > 10000);
    QCOMPARE(mismatches, qint64(0));
}

QTEST_GUILESS_MAIN(tst_tzReference)
#include "tst_tzReference.moc"
