// SPDX-License-Identifier: GPL-3.0-or-later
#include "backupFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>
#include <QSet>
#include <QSqlQuery>

#include <cmath>

#include "store/airTimes.h"
#include "store/localStore.h"
#include "store/regularFile.h"
#include "store/showTable.h"
#include "store/storeTransaction.h"
#include "store/subscriptionTable.h"
#include "text/showNames.h"
#include "tz/timezoneConverter.h"

namespace backupFile {

namespace {

    // toJson() writes this text as "format", and reader::read() takes only a document that has
    // exactly it.
    const QString formatName = QStringLiteral("kestro-backup");
    // The one version reader::read() goes on with; a document with another whole number is refused
    // before its lists are looked at.
    constexpr int formatVersion = 1;

    // The number goes out as a double, exact up to 2^53, which is also the bound isWhole() keeps
    // on the way in. A missing value becomes null, which number() takes back where `orNull` is
    // set.
    QJsonValue nullable(const std::optional<qint64> &value)
    {
        return value ? QJsonValue(double(*value)) : QJsonValue(QJsonValue::Null);
    }

    QJsonValue nullable(const std::optional<int> &value)
    {
        return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
    }

    // Reads one file's fields, stopping at the first that is wrong.
    class reader
    {
    public:
        // `zones` is held by reference and must outlive the reader. One reader serves one
        // document, as `refused` and `marks` are not reset between reads.
        explicit reader(const timezoneConverter &zones)
            : zones(zones)
        {
        }

        // Checks the frame first: an object, then its format, then its version. The lists are read
        // only when all three are right. A refusal at any point empties the backup, so the caller
        // gets either whole contents or a refusal, not the part read before the error.
        parsed read(const QJsonDocument &document)
        {
            parsed result;
            if (!document.isObject()) {
                refuse(refusal::kind::notABackup);
                result.refused = refused;
                return result;
            }
            const QJsonObject top = document.object();
            if (top.value(QLatin1String("format")).toString() != formatName) {
                refuse(refusal::kind::notABackup);
            } else if (const QJsonValue version = top.value(QLatin1String("version")); !isWhole(version)) {
                // A missing version ends here too, as an undefined value is not a number.
                wrong(QStringLiteral("version"), QCoreApplication::translate("backupFile", "a whole number"));
            } else if (version.toDouble() != formatVersion) {
                refuse(refusal::kind::newerVersion, QString(), QString::number(version.toDouble()));
            } else {
                readSubscriptions(top.value(QLatin1String("subscriptions")), result.backup.subscriptions);
                // Called even when the subscriptions were refused. That does no harm to the
                // message: refuse() keeps the first refusal, and the loop over the networks does
                // not start once one is set.
                readNetworks(top.value(QLatin1String("networks")), result.backup.networks);
            }
            result.refused = refused;
            if (refused)
                result.backup = {};
            return result;
        }

    private:
        static bool isWhole(const QJsonValue &value)
        {
            // Beyond 2^53 a double holds no exact whole number.
            const double n = value.toDouble();
            return value.isDouble() && std::floor(n) == n && std::fabs(n) <= 9007199254740992.0;
        }

        // Only the first refusal is kept, so the user is told the first field that is wrong,
        // whatever the checks after it find. The loops below also test `refused` to know when to
        // end.
        void refuse(refusal::kind what, const QString &where = QString(), const QString &detail = QString())
        {
            if (!refused)
                refused = { what, where, detail, 0 };
        }

        // `must` says what the field has to be. refusalText() puts it after "is not", as in
        // "version is not a whole number".
        void wrong(const QString &where, const QString &must) { refuse(refusal::kind::wrongType, where, must); }

        // A list of exactly `most` entries still passes. An empty result means that a refusal has
        // been recorded, so callers have only to stop.
        std::optional<QJsonArray> array(const QJsonValue &value, const QString &where, qsizetype most)
        {
            if (!value.isArray()) {
                wrong(where, QCoreApplication::translate("backupFile", "a list"));
                return std::nullopt;
            }
            const QJsonArray list = value.toArray();
            if (list.size() > most) {
                refuse(refusal::kind::tooMany, where, QString::number(most));
                return std::nullopt;
            }
            return list;
        }

        std::optional<QJsonObject> object(const QJsonValue &value, const QString &where)
        {
            if (!value.isObject()) {
                wrong(where, QCoreApplication::translate("backupFile", "an object"));
                return std::nullopt;
            }
            return value.toObject();
        }

        // A whole number at least `least`, or null when `orNull`.
        std::optional<std::optional<qint64>> number(
            const QJsonObject &from, const char *field, const QString &at, qint64 least, bool orNull)
        {
            // The outer optional is empty when the field was refused, the inner one when it held a
            // null that `orNull` allows. A missing field is undefined rather than null, so it is
            // refused even with `orNull`.
            const QJsonValue value = from.value(QLatin1String(field));
            if (orNull && value.isNull())
                return std::optional<qint64>();
            if (!isWhole(value) || value.toDouble() < double(least)) {
                wrong(at + QLatin1Char('.') + QLatin1String(field),
                    least > 0 ? (orNull ? QCoreApplication::translate("backupFile", "a whole number above 0 or null")
                                        : QCoreApplication::translate("backupFile", "a whole number above 0"))
                              : (orNull ? QCoreApplication::translate("backupFile", "a whole number or null")
                                        : QCoreApplication::translate("backupFile", "a whole number")));
                return std::nullopt;
            }
            // The cast loses nothing, since isWhole() lets no fraction and nothing beyond 2^53
            // through.
            return std::optional<qint64>(qint64(value.toDouble()));
        }

        // An empty text passes; whether a field may be empty is for the caller to check.
        std::optional<QString> text(const QJsonObject &from, const char *field, const QString &at)
        {
            const QJsonValue value = from.value(QLatin1String(field));
            if (!value.isString()) {
                wrong(
                    at + QLatin1Char('.') + QLatin1String(field), QCoreApplication::translate("backupFile", "a text"));
                return std::nullopt;
            }
            return value.toString();
        }

        // A name the name rules take, not listed before in its list.
        bool newName(const QString &name, const QString &at, QSet<QString> &seen)
        {
            if (!showNames::plausible(name))
                refuse(refusal::kind::badName, at + QStringLiteral(".name"));
            else if (seen.contains(name))
                refuse(refusal::kind::twice, at + QStringLiteral(".name"));
            else
                seen.insert(name);
            // Callers stop at the first refusal, so `refused` can only have been set by the checks
            // above and tells whether this name was taken.
            return !refused;
        }

        // The set of names belongs to this list alone: a show listed twice is refused, while a
        // network may have the same name as a show. Leaving by return is enough after a failed
        // check, as the refusal is already kept in the reader.
        void readSubscriptions(const QJsonValue &value, QVector<subscription> &into)
        {
            const std::optional<QJsonArray> list = array(value, QStringLiteral("subscriptions"), maxSubscriptions);
            QSet<QString> seen;
            for (qsizetype i = 0; list && !refused && i < list->size(); ++i) {
                const QString at = QStringLiteral("subscriptions[%1]").arg(i);
                const std::optional<QJsonObject> entry = object(list->at(i), at);
                if (!entry)
                    return;
                subscription sub;
                const std::optional<QString> name = text(*entry, "name", at);
                const auto id = number(*entry, "tvmaze_id", at, 1, true);
                // number() knows only a lower bound; offsetAllowed() decides below whether the
                // offset is taken.
                const auto offset = number(*entry, "air_offset", at, -airTimes::maxOffsetMinutes, false);
                // All three fields have been read by now. If several are wrong, the first one read
                // is the one reported.
                if (!name || !id || !offset)
                    return;
                if (!newName(*name, at, seen))
                    return;
                if (!airTimes::offsetAllowed(**offset)) {
                    wrong(at + QStringLiteral(".air_offset"),
                        QCoreApplication::translate("backupFile", "a whole number of minutes within two days"));
                    return;
                }
                sub.name = *name;
                sub.tvmazeId = *id;
                sub.airOffset = int(**offset);
                // A refusal among the marks does not return from here: the entry is still
                // appended, the loop ends on `refused`, and read() then empties the whole backup.
                readMarks(entry->value(QLatin1String("watched")), at + QStringLiteral(".watched"), sub.watched);
                into.append(std::move(sub));
            }
        }

        void readMarks(const QJsonValue &value, const QString &where, QVector<markTable::mark> &into)
        {
            const std::optional<QJsonArray> list = array(value, where, maxMarks);
            // `marks` holds what earlier subscriptions brought, so the bound is on the backup as a
            // whole and not on one show. Were it 100, with 98 marks taken, a list of 3 would be
            // refused before any of its entries is read.
            if (list && marks + list->size() > maxMarks) {
                refuse(refusal::kind::tooMany, QCoreApplication::translate("backupFile", "the backup's marks"),
                    QString::number(maxMarks));
                return;
            }
            for (qsizetype i = 0; list && !refused && i < list->size(); ++i) {
                const QString at = where + QStringLiteral("[%1]").arg(i);
                const std::optional<QJsonObject> entry = object(list->at(i), at);
                if (!entry)
                    return;
                const auto season = number(*entry, "season", at, 0, true);
                const auto episode = number(*entry, "number", at, 0, true);
                const std::optional<QString> no = text(*entry, "no", at);
                const auto guideId = number(*entry, "guide_id", at, 1, true);
                const std::optional<QString> when = text(*entry, "watched_at", at);
                if (!season || !episode || !no || !guideId || !when)
                    return;
                if (no->size() > maxNumberLength || !showNames::plausible(*no)) {
                    wrong(at + QStringLiteral(".no"), QCoreApplication::translate("backupFile", "an episode number"));
                    return;
                }
                // An ISO 8601 time that says its offset, read as UTC.
                const QDateTime watchedAt = QDateTime::fromString(*when, Qt::ISODateWithMs);
                // A time without an offset is read as local time and would be another instant on
                // another computer, so it is refused. One that ends in +02:00 passes, and its
                // 20:00 becomes 18:00 in toUTC() below.
                if (!watchedAt.isValid() || watchedAt.timeSpec() == Qt::LocalTime) {
                    wrong(at + QStringLiteral(".watched_at"),
                        QCoreApplication::translate("backupFile", "a UTC time in ISO 8601"));
                    return;
                }
                // Season and number are read again from the text, as a mark made here has them.
                into.append(markTable::markOf({ QString(), 0, *guideId, *no }, watchedAt.toUTC()));
                ++marks;
            }
        }

        // Works like readSubscriptions(), with its own set of names. All three fields must be
        // texts, but the country may be an empty one.
        void readNetworks(const QJsonValue &value, QVector<network> &into)
        {
            const std::optional<QJsonArray> list = array(value, QStringLiteral("networks"), maxNetworks);
            QSet<QString> seen;
            for (qsizetype i = 0; list && !refused && i < list->size(); ++i) {
                const QString at = QStringLiteral("networks[%1]").arg(i);
                const std::optional<QJsonObject> entry = object(list->at(i), at);
                if (!entry)
                    return;
                const std::optional<QString> name = text(*entry, "name", at);
                const std::optional<QString> country = text(*entry, "country", at);
                const std::optional<QString> zone = text(*entry, "zone", at);
                if (!name || !country || !zone)
                    return;
                if (!newName(*name, at, seen))
                    return;
                if (country->size() > maxNumberLength || (!country->isEmpty() && !showNames::plausible(*country))) {
                    wrong(at + QStringLiteral(".country"), QCoreApplication::translate("backupFile", "a country code"));
                    return;
                }
                // Shown with spaces, stored with underscores.
                const QString stored = QString(*zone).replace(QLatin1Char(' '), QLatin1Char('_'));
                // "America/New York" has become "America/New_York" by now, and this form is looked
                // up and kept. The refusal quotes the zone as the file spells it.
                if (stored.size() > maxNumberLength || !zones.resolve(stored).isKnown()) {
                    refuse(refusal::kind::badZone, at + QStringLiteral(".zone"), *zone);
                    return;
                }
                into.append({ *name, *country, stored });
            }
        }

        const timezoneConverter &zones;
        refusal refused;
        // Marks taken so far from all subscriptions, for the bound in readMarks().
        qsizetype marks = 0;
    };

} // namespace

// Collects the subscriptions with their marks and the chosen zones, then compares counts to find
// out whether anything was missed. On failure it returns empty contents and sets `error` when
// given. A store with no subscriptions gives empty contents as well, so only the error text tells
// the two apart.
contents read(QSqlDatabase db, QString *error)
{
    contents backup;
    QSqlQuery q(db);
    // A read transaction: every statement below sees the store as it was at the first.
    if (!q.exec(QStringLiteral("BEGIN"))) {
        if (error)
            *error = q.lastError().text();
        return {};
    }
    // A store no Kestro with marks has opened yet (kestro --export-backup after an upgrade).
    if (!q.exec(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name in ('mark', "
                               "'zone_choice')"))
        || !q.next() || q.value(0).toInt() != 2) {
        if (error)
            *error = QCoreApplication::translate(
                "backupFile", "it is from an older Kestro; start Kestro once to bring it up to date");
        // Each way out after a successful BEGIN has to end the transaction, or the connection
        // would stay in it. Nothing was written, so a rollback is enough.
        q.exec(QStringLiteral("ROLLBACK"));
        return {};
    }
    // Added up while reading, to be compared with markCount() below: if the marks of a show were
    // read short, the two differ.
    qsizetype marks = 0;
    for (const subscriptionTable::keptSubscription &kept : subscriptionTable::keptSubscriptions(db)) {
        subscription sub { kept.name, kept.tvmazeId, kept.offset, markTable::marksOf(db, kept.id) };
        marks += sub.watched.size();
        backup.subscriptions.append(std::move(sub));
    }
    for (const showTable::chosenZone &zone : showTable::chosenZones(db))
        backup.networks.append({ zone.name, zone.country, zone.zone });
    // The reads above give no word of a failure; the counts tell whether they read everything.
    const bool whole = q.exec(QStringLiteral("select count(*) from subscription")) && q.next()
        && q.value(0).toLongLong() == backup.subscriptions.size() && markTable::markCount(db) == marks
        && q.exec(QStringLiteral("select count(*) from zone_choice"));
    // Taken before the ROLLBACK, which runs on the same query and would replace its last error.
    const QString failure = q.lastError().text();
    q.exec(QStringLiteral("ROLLBACK"));
    if (!whole) {
        // When no statement failed but the counts differ there is no error text to pass on, so a
        // general one is used.
        if (error)
            *error = failure.isEmpty() ? QCoreApplication::translate("backupFile", "the store could not be read whole")
                                       : failure;
        return {};
    }
    return backup;
}

// The counterpart of the reader: field names, types and nulls have to agree on both sides, or a
// file written here would be refused when it is imported.
QByteArray toJson(const contents &backup)
{
    QJsonArray subscriptions;
    for (const subscription &sub : backup.subscriptions) {
        // Written even when it stays empty, because array() refuses a missing list.
        QJsonArray watched;
        for (const markTable::mark &m : sub.watched) {
            // readMarks() takes "watched_at" only with its offset from UTC, so the text written
            // here has to carry one.
            watched.append(QJsonObject { { QStringLiteral("season"), nullable(m.season) },
                { QStringLiteral("number"), nullable(m.number) }, { QStringLiteral("no"), m.no },
                { QStringLiteral("guide_id"), nullable(m.guideId) },
                { QStringLiteral("watched_at"), markTable::watchedAtText(m.watchedAt) } });
        }
        subscriptions.append(
            QJsonObject { { QStringLiteral("name"), sub.name }, { QStringLiteral("tvmaze_id"), nullable(sub.tvmazeId) },
                { QStringLiteral("air_offset"), sub.airOffset }, { QStringLiteral("watched"), watched } });
    }
    QJsonArray networks;
    for (const network &n : backup.networks) {
        networks.append(QJsonObject { { QStringLiteral("name"), n.name }, { QStringLiteral("country"), n.country },
            { QStringLiteral("zone"), n.zone } });
    }
    const QJsonObject top { { QStringLiteral("format"), formatName }, { QStringLiteral("version"), formatVersion },
        { QStringLiteral("subscriptions"), subscriptions }, { QStringLiteral("networks"), networks } };
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

// Turns bytes into contents or a refusal without touching the store. The size is checked before
// the parser runs, so an oversized input costs no parsing.
parsed parse(const QByteArray &bytes, const timezoneConverter &zones)
{
    parsed result;
    if (bytes.size() > maxBytes) {
        result.refused = { refusal::kind::tooLarge, QString(), QString(), 0 };
        return result;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Asked before the general test, which would also catch it and report the file as not being
    // JSON.
    if (error.error == QJsonParseError::DeepNesting) {
        result.refused = { refusal::kind::tooDeep, QString(), QString(), error.offset };
        return result;
    }
    if (error.error != QJsonParseError::NoError) {
        result.refused = { refusal::kind::notJson, QString(), error.errorString(), error.offset };
        return result;
    }
    return reader(zones).read(document);
}

// Opens the file only if it is a regular one, reads a bounded part of it and leaves the contents
// to parse(). Every failure comes back as a refusal in the result, with the system's words in
// `detail` where there are any.
parsed readFile(const QString &path, const timezoneConverter &zones)
{
    parsed result;
    QFile file;
    QString error;
    switch (regularFile::openForReading(file, path, &error)) {
    case regularFile::found::regular:
        break;
    case regularFile::found::unreadable:
        result.refused = { refusal::kind::unreadable, QString(), error, 0 };
        return result;
    case regularFile::found::missing:
        result.refused
            = { refusal::kind::unreadable, QString(), QCoreApplication::translate("backupFile", "No such file"), 0 };
        return result;
    case regularFile::found::folder:
    case regularFile::found::other:
        result.refused = { refusal::kind::notAFile, QString(), QString(), 0 };
        return result;
    }
    // One byte past the bound is enough to know, however large the file grew.
    if (file.size() > maxBytes) {
        result.refused = { refusal::kind::tooLarge, QString(), QString(), 0 };
        return result;
    }
    // parse() tests the size again on what was really read: a file that grew after the check above
    // gives maxBytes + 1 bytes and is refused there.
    const QByteArray bytes = file.read(maxBytes + 1);
    // The bytes alone do not tell a failed read from the end of the file. Without this question a
    // read cut short would be reported as broken JSON.
    if (file.error() != QFileDevice::NoError) {
        result.refused = { refusal::kind::unreadable, QString(), file.errorString(), 0 };
        return result;
    }
    return parse(bytes, zones);
}

// Words a refusal for the user: each case gives only the reason, and the last line puts it behind
// the file's name. No refusal gives an empty text. The switch has no default, so a compiler can
// warn when a new kind is left out.
QString refusalText(const QString &path, const refusal &refused)
{
    const QString file = QDir::toNativeSeparators(path);
    QString why;
    switch (refused.what) {
    case refusal::kind::none:
        return QString();
    case refusal::kind::unreadable:
        why = QCoreApplication::translate("backupFile", "it could not be read (%1)").arg(refused.detail);
        break;
    case refusal::kind::notAFile:
        why = QCoreApplication::translate("backupFile", "it is not a file");
        break;
    case refusal::kind::tooLarge:
        // The division is in whole numbers, so a bound between two megabytes is shown as the lower
        // one.
        why = QCoreApplication::translate("backupFile", "it is larger than %1 MB, more than any backup holds")
                  .arg(maxBytes / (1024 * 1024));
        break;
    case refusal::kind::notJson:
        why = QCoreApplication::translate("backupFile", "it is not JSON (%1 at byte %2)")
                  .arg(refused.detail)
                  .arg(refused.at);
        break;
    case refusal::kind::tooDeep:
        why = QCoreApplication::translate("backupFile", "it is nested too deep to be a backup");
        break;
    case refusal::kind::notABackup:
        why = QCoreApplication::translate(
            "backupFile", "it is not a Kestro backup (its \"format\" is not \"kestro-backup\")");
        break;
    case refusal::kind::newerVersion:
        why = QCoreApplication::translate("backupFile", "it is of version %1, which this Kestro does not read")
                  .arg(refused.detail);
        break;
    case refusal::kind::wrongType:
        why = QCoreApplication::translate("backupFile", "%1 is not %2").arg(refused.where, refused.detail);
        break;
    case refusal::kind::tooMany:
        why = QCoreApplication::translate("backupFile", "%1 holds more than %2 entries")
                  .arg(refused.where, refused.detail);
        break;
    case refusal::kind::twice:
        why = QCoreApplication::translate("backupFile", "%1 names an entry listed before").arg(refused.where);
        break;
    case refusal::kind::badName:
        why = QCoreApplication::translate(
            "backupFile", "%1 is not a name Kestro takes (empty, too long or with control characters)")
                  .arg(refused.where);
        break;
    case refusal::kind::badZone:
        // The zone comes straight from the file and can be of any length, so it is shortened for
        // display.
        why = QCoreApplication::translate("backupFile", "%1 is \"%2\", a time zone Kestro does not know")
                  .arg(refused.where, showNames::shown(refused.detail, showNames::lineLength));
        break;
    }
    // Both texts go in with one arg() call. With two calls, a path that contains "%2" would have
    // the reason put into it.
    return QCoreApplication::translate("backupFile", "%1 was not imported: %2. Nothing was changed.").arg(file, why);
}

// Adds the backup to the store in one transaction. A show the store already has keeps its offset
// and is only given the marks; a network it already has is left as it is. The result counts as
// stored only after commit() succeeded, and on every other way out its counts are 0.
mergeResult merge(QSqlDatabase db, const contents &backup, QMutexLocker<QMutex> &held, const std::atomic<bool> &stop)
{
    mergeResult result;
    storeTransaction transaction(db, held, stop);
    if (!transaction.begun()) {
        result.problem = transaction.problem();
        return result;
    }
    // Counted inside the transaction, so the difference taken at the end holds only what this
    // merge wrote.
    const qint64 marksBefore = markTable::markCount(db);
    // Why a statement failed is read before the next one runs.
    bool written = true;
    // Keeps the first failure and its reason. It returns `written`, not `done`, so once a step has
    // failed every later check answers false too.
    const auto check = [&db, &written, &result](bool done) {
        if (written && !done) {
            written = false;
            result.problem = storeTransaction::workRefused(db);
        }
        return written;
    };
    for (const subscription &sub : backup.subscriptions) {
        std::optional<int> id = subscriptionTable::idOf(db, sub.name);
        if (!id) {
            if (!check(subscriptionTable::addSubscription(
                    db, sub.name, sub.tvmazeId ? QString::number(*sub.tvmazeId) : QString())))
                break;
            // The id is looked up again, as the offset and the marks are written by id and the row
            // has only now been added.
            id = subscriptionTable::idOf(db, sub.name);
            // `id` is tested first, so a row that cannot be found counts as a failure before
            // anything reads through the empty optional. An offset of 0 runs no statement.
            if (!check(id && (sub.airOffset == 0 || subscriptionTable::writeOffset(db, *id, sub.airOffset))))
                break;
            ++result.subscriptions;
        }
        // Reached for shows new and old alike. `stop` is asked after each show, so the work can
        // end between two of them.
        if (!check(markTable::writeMarks(db, *id, sub.watched)) || stop)
            break;
    }
    // The breaks above leave only the first loop. After a failure or a stop, the test inside ends
    // this one before it writes anything.
    for (const network &n : backup.networks) {
        if (!written || stop)
            break;
        // A stored network keeps the zone it has.
        if (showTable::placeOfNetwork(db, n.name))
            continue;
        // The answer needs no test here: a failure clears `written`, which is looked at in the
        // next round or after the loop. The zone counted in that case is dropped with the rest of
        // the result.
        check(showTable::chooseZoneAhead(db, n.name, n.country, n.zone));
        ++result.zones;
    }
    // A fresh result carries over the problem alone, so no count of undone work reaches the
    // caller.
    if (!written) {
        mergeResult refused;
        refused.problem = result.problem;
        return refused;
    }
    // The growth of the table is counted, not the length of the lists: 40 marks before and 52
    // after give 12, however many the file held.
    result.marks = int(markTable::markCount(db) - marksBefore);
    // `stop` is asked first, so commit() is not even tried once it is set. Both cases share the
    // same way out, with the counts put back to 0.
    if (stop || !transaction.commit()) {
        result.problem = transaction.problem();
        result.subscriptions = result.marks = result.zones = 0;
        return result;
    }
    result.stored = true;
    return result;
}

// Returns an empty text when the file is in place, else the reason it is not.
QString writeFile(const QString &path, const QByteArray &json)
{
    // Written beside the file and put in its place whole, or not at all.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        // The marks say what someone watches: theirs alone, as the store is.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A full disk may take part of it; without the flush's answer the commit would put a cut file in place.
        if (file.write(json) == json.size() && file.flush() && file.commit())
            return QString();
    }
    // Reached when any step failed. Only commit() replaces the file at `path`, so one that was
    // there before is still whole.
    return file.errorString();
}

// Reads the store through a connection of its own, without a localStore object, and writes the
// backup to `path`. An empty text means it was written; otherwise the text is the reason.
QString exportStore(const QString &path)
{
    const QString store = localStore::databasePath();
    switch (localStore::stateOf(store)) {
    case localStore::fileState::database:
        break;
    case localStore::fileState::missing:
        return QCoreApplication::translate("backupFile", "there is no store at %1 to back up").arg(store);
    default:
        return QCoreApplication::translate("backupFile", "the store at %1 cannot be read").arg(store);
    }
    const QString name = QStringLiteral("kestro-export-backup");
    QString error;
    contents backup;
    {
        // This handle lives in a block of its own because removeDatabase() below must find no
        // QSqlDatabase still using the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(store);
        // Read-only: the running program's store is never written from here.
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(localStore::busyTimeoutMs));
        if (!db.open())
            error = db.lastError().text();
        else
            backup = read(db, &error);
        db.close();
    }
    // Done before either return below, so a failed export leaves no connection registered under
    // this name.
    QSqlDatabase::removeDatabase(name);
    // Only the text decides: a store without subscriptions leaves it empty and is exported with
    // empty lists.
    if (!error.isEmpty())
        return QCoreApplication::translate("backupFile", "the store at %1 could not be read: %2").arg(store, error);
    if (const QString failed = writeFile(path, toJson(backup)); !failed.isEmpty())
        return QCoreApplication::translate("backupFile", "%1 could not be written: %2")
            .arg(QDir::toNativeSeparators(path), failed);
    return QString();
}

} // namespace backupFile
