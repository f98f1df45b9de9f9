// SPDX-License-Identifier: GPL-3.0-or-later
// The calendar file's text: every event read back by a strict reader, the
// folding of long lines, the escaping of guide texts, UTC across the clock's
// changes, and the identity of each event.
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "calendar/calendarFile.h"
#include "calendarReader.h"

using namespace Qt::StringLiterals;
using calendarFile::episode;
// Checks the calendar's text without a window or a store: episodes are built by hand, calendarFile
// turns them into text, and calendarReader parses that text back. The reader's list of problems
// has to be empty before its values count for anything. A fixed stamp and a fixed time zone keep
// the expected output the same on every computer. Many tests start from the episode of timed() and
// change just the fields they are about. The episode is registered as a metatype because the rows
// of eventReadBack_data() carry it as a column.
Q_DECLARE_METATYPE(calendarFile::episode)

namespace {

// Given in UTC, so it has to appear unshifted in the file, as 20240506T070809Z.
const QDateTime stamp(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);

// An episode that passes every filter: mask 3 and a converted time. Equal texts for `from` and
// `to` stand for an episode without a runtime.
episode timed(const QString &date, const QString &from, const QString &to)
{
    return { u"Lost"_s, u"ABC"_s, u"01x02"_s, u"Pilot"_s, u"A plane crashes."_s, date, from, to, 3, true };
}

// A title that puts a character of `bytes` UTF-8 octets across every place
// the first fold of the SUMMARY line can fall, after `pad` plain letters.
QString acrossFolds(int bytes, int pad)
{
    const QString wide = bytes == 2 ? u"é"_s : bytes == 3 ? u"日"_s : u"😀"_s;
    // The repeated part is 120 octets for each width: 60, 40 or 30 characters. That is longer than
    // one line of 75, so the first fold has to fall inside it.
    return QString(pad, u'x') + wide.repeated(120 / bytes);
}

} // namespace

// Qt Test runs the slots in the order they are declared. A slot ending in _data is no test of its
// own: it fills the rows for the slot of the same name, which then runs once for each row.
class tst_calendarFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void eventReadBack_data();
    void eventReadBack();
    void foldsNeverSplitACharacter_data();
    void foldsNeverSplitACharacter();
    void calendarHeader();
    void guessedDaysLeftOut();
    void localToUtc_data();
    void localToUtc();
    void sameNumberTwiceMakesTwoEvents();
    void uidIsAToken();
    void stampReadBack();
    void changedFileGetsTheNewStamp();
    void longTextsBounded();
};

void tst_calendarFile::initTestCase()
{
    // Stored times are the computer's: these tests read them in Berlin.
    qputenv("TZ", "Europe/Berlin");
}

void tst_calendarFile::eventReadBack_data()
{
    QTest::addColumn<episode>("input");
    QTest::addColumn<calendarReader::properties>("expected");

    // Builds what the reader should find, without UID and DTSTAMP, which eventReadBack() checks by
    // themselves. An empty location or description is not inserted at all, so the file has to
    // leave the property out and not write it empty.
    const auto event = [](const char *start, const char *end, const QString &summary, const QString &location,
                           const QString &description, bool allDay = false) {
        calendarReader::properties p;
        // The parameter is part of the key, so an event with a time never compares equal to one
        // that is only a day.
        p.insert(allDay ? u"DTSTART;VALUE=DATE"_s : u"DTSTART"_s, QString::fromLatin1(start));
        p.insert(allDay ? u"DTEND;VALUE=DATE"_s : u"DTEND"_s, QString::fromLatin1(end));
        p.insert(u"SUMMARY"_s, summary);
        if (!location.isEmpty())
            p.insert(u"LOCATION"_s, location);
        if (!description.isEmpty())
            p.insert(u"DESCRIPTION"_s, description);
        return p;
    };

    QTest::newRow("converted, winter") << timed(u"2024-01-15"_s, u"20:00:00"_s, u"21:00:00"_s)
                                       << event("20240115T190000Z", "20240115T200000Z", u"Lost [01x02] Pilot"_s,
                                              u"ABC"_s, u"A plane crashes."_s);
    // Berlin is two hours ahead of UTC in July and one in January, so the same 20:00 becomes 18:00
    // here and 19:00 in the row above.
    QTest::newRow("converted, summer") << timed(u"2024-07-15"_s, u"20:00:00"_s, u"20:45:00"_s)
                                       << event("20240715T180000Z", "20240715T184500Z", u"Lost [01x02] Pilot"_s,
                                              u"ABC"_s, u"A plane crashes."_s);
    // An end earlier than the start belongs to the next day: 00:30 on the 16th in Berlin is 23:30
    // UTC on the 15th.
    QTest::newRow("ends after midnight") << timed(u"2024-01-15"_s, u"23:30:00"_s, u"00:30:00"_s)
                                         << event("20240115T223000Z", "20240115T233000Z", u"Lost [01x02] Pilot"_s,
                                                u"ABC"_s, u"A plane crashes."_s);
    // Start and end are the same, and the event still gets half an hour: 19:00 to 19:30 UTC.
    QTest::newRow("no runtime") << timed(u"2024-01-15"_s, u"20:00:00"_s, u"20:00:00"_s)
                                << event("20240115T190000Z", "20240115T193000Z", u"Lost [01x02] Pilot"_s, u"ABC"_s,
                                       u"A plane crashes."_s);
    // A day of the clock's change: the day's offset is not the one of the
    // day's start.
    QTest::newRow("evening of the spring change")
        << timed(u"2024-03-31"_s, u"20:00:00"_s, u"21:00:00"_s)
        << event("20240331T180000Z", "20240331T190000Z", u"Lost [01x02] Pilot"_s, u"ABC"_s, u"A plane crashes."_s);

    // The end of an all-day event is the first day after it, so the leap day ends on 1 March.
    episode allDay { u"Lost"_s, u"ABC"_s, u"02x01"_s, u"Day"_s, QString(), u"2024-02-29"_s, QString(), QString(), 3,
        false };
    QTest::newRow("all day") << allDay
                             << event("20240229", "20240301", u"Lost [02x01] Day"_s, u"ABC"_s, QString(), true);
    // Not converted but with the guide's own clock: the day is all that is sure.
    episode unconverted = timed(u"2024-12-31"_s, u"21:00:00"_s, u"22:00:00"_s);
    // The times are still filled in, so the flag alone has to turn this into an all-day event. Its
    // end also crosses the year.
    unconverted.converted = false;
    QTest::newRow("unconverted time") << unconverted
                                      << event("20241231", "20250101", u"Lost [01x02] Pilot"_s, u"ABC"_s,
                                             u"A plane crashes."_s, true);

    // Commas, semicolons, backslashes and line breaks have to survive the way there and back,
    // while markup stays plain text. A backslash followed by n must not come back as a line break,
    // and CR LF as well as a lone CR come back as one line feed.
    episode escapes { u"Law & Order; SVU, \\ <b>"_s, u"A,B;C\\D"_s, u"03x04"_s, u"<i>Title</i>, \"a\"; b\\c\nnext"_s,
        u"Line one,\nline two; <p>three</p> \\n not a break\r\nfour\rfive"_s, u"2024-01-15"_s, u"20:00:00"_s,
        u"21:00:00"_s, 3, true };
    QTest::newRow("every escape") << escapes
                                  << event("20240115T190000Z", "20240115T200000Z",
                                         u"Law & Order; SVU, \\ <b> [03x04] <i>Title</i>, \"a\"; b\\c\nnext"_s,
                                         u"A,B;C\\D"_s,
                                         u"Line one,\nline two; <p>three</p> \\n not a break\nfour\nfive"_s);
    episode controls = timed(u"2024-01-15"_s, u"20:00:00"_s, u"21:00:00"_s);
    // The tab is kept, while the bell and the null each come back as a space. The null is added as
    // a QChar and has text after it, so a text cut off at the null would fail the comparison.
    controls.title = u"Tab\there, bell\aand null"_s + QChar(0) + u"end"_s;
    QTest::newRow("control characters") << controls
                                        << event("20240115T190000Z", "20240115T200000Z",
                                               u"Lost [01x02] Tab\there, bell and null end"_s, u"ABC"_s,
                                               u"A plane crashes."_s);
    episode longLine = timed(u"2024-01-15"_s, u"20:00:00"_s, u"21:00:00"_s);
    // One round is 26 octets of UTF-8, so 30 rounds make 780 and need many folds. The trailing
    // space has to come back too, so nothing may trim the text.
    longLine.summary = u"Straße, 東京 and 😀; "_s.repeated(30);
    QTest::newRow("long line") << longLine
                               << event("20240115T190000Z", "20240115T200000Z", u"Lost [01x02] Pilot"_s, u"ABC"_s,
                                      longLine.summary);
    episode noNetwork = timed(u"2024-01-15"_s, u"20:00:00"_s, u"21:00:00"_s);
    // This placeholder counts as no network, so no LOCATION is expected. Without a title, the
    // summary ends at the bracket, with no space after it.
    noNetwork.network = u"(no network)"_s;
    noNetwork.title.clear();
    noNetwork.summary.clear();
    QTest::newRow("bare") << noNetwork
                          << event("20240115T190000Z", "20240115T200000Z", u"Lost [01x02]"_s, QString(), QString());
}

void tst_calendarFile::eventReadBack()
{
    QFETCH(episode, input);
    QFETCH(calendarReader::properties, expected);
    calendarReader reader(calendarFile::text({ input }, stamp));
    QCOMPARE(reader.problems, QStringList());
    QCOMPARE(reader.events.size(), 1);
    // A copy to take things from: once UID and DTSTAMP are out, comparing the whole rest also
    // catches a property that should not be there.
    calendarReader::properties event = reader.events.first();
    QCOMPARE(event.take(u"UID"_s), QString::fromLatin1(calendarFile::uid(input.show, input.no)));
    QCOMPARE(event.take(u"DTSTAMP"_s), u"20240506T070809Z"_s);
    QCOMPARE(event, expected);
}

void tst_calendarFile::foldsNeverSplitACharacter_data()
{
    QTest::addColumn<int>("bytes");
    QTest::newRow("two-octet") << 2;
    QTest::newRow("three-octet") << 3;
    QTest::newRow("four-octet") << 4;
}

void tst_calendarFile::foldsNeverSplitACharacter()
{
    QFETCH(int, bytes);
    // "SUMMARY:Lost [01x02] " takes 21 octets and leaves 54 on a line of 75. Paddings 0 to 3 leave
    // 54, 53, 52 and 51, so even a character of four octets meets the fold at each possible
    // offset.
    for (int pad = 0; pad < 4; ++pad) {
        episode e = timed(u"2024-01-15"_s, u"20:00:00"_s, u"21:00:00"_s);
        e.title = acrossFolds(bytes, pad);
        // DESCRIPTION is a longer name than SUMMARY, so the same text meets its folds at other
        // places there.
        e.summary = e.title;
        const QByteArray text = calendarFile::text({ e }, stamp);
        calendarReader reader(text);
        QCOMPARE(reader.problems, QStringList());
        QCOMPARE(reader.events.size(), 1);
        QCOMPARE(reader.events[0].value(u"DESCRIPTION"_s), e.summary);
        QCOMPARE(reader.events[0].value(u"SUMMARY"_s), u"Lost [01x02] "_s + e.title);
        // Lines are filled: only a character that would not fit moves on.
        const QList<QByteArray> lines = text.split('\n');
        // A next line that starts with a space continues this one. Splitting at the line feed
        // leaves the CR on the line, hence the - 1. With three octets a folded line must hold more
        // than 72: at 72, one more character would still have fitted.
        for (qsizetype k = 0; k + 1 < lines.size(); ++k) {
            if (lines[k + 1].startsWith(' '))
                QVERIFY2(lines[k].size() - 1 > 75 - bytes, lines[k].constData());
        }
    }
}

void tst_calendarFile::calendarHeader()
{
    // No episodes still have to give a complete calendar, just without events.
    calendarReader reader(calendarFile::text({}, stamp));
    QCOMPARE(reader.problems, QStringList());
    QCOMPARE(reader.events.size(), 0);
    QCOMPARE(reader.calendar.value(u"VERSION"_s), u"2.0"_s);
    QCOMPARE(reader.calendar.value(u"X-WR-CALNAME"_s), u"Kestro"_s);
    QVERIFY(!reader.calendar.value(u"PRODID"_s).isEmpty());
}

void tst_calendarFile::guessedDaysLeftOut()
{
    QVector<episode> rows;
    // Only mask 3 may get through. The numbers run from 01x00 to 01x03, so the summary that is
    // left tells which row it was.
    for (int mask : { 0, 1, 2, 3 }) {
        episode e = timed(u"2024-01-15"_s, u"20:00:00"_s, u"21:00:00"_s);
        e.no = u"01x0%1"_s.arg(mask);
        e.mask = mask;
        rows << e;
    }
    // This row has mask 3, so it is the unreadable date alone that keeps it out.
    rows << timed(u"not a date"_s, u"20:00:00"_s, u"21:00:00"_s);
    calendarReader reader(calendarFile::text(rows, stamp));
    QCOMPARE(reader.problems, QStringList());
    QCOMPARE(reader.events.size(), 1);
    QCOMPARE(reader.events[0].value(u"SUMMARY"_s), u"Lost [01x03] Pilot"_s);
}

void tst_calendarFile::localToUtc_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QDateTime>("utc");
    const auto utc = [](int month, int day, int hour, int minute) {
        return QDateTime(QDate(2024, month, day), QTime(hour, minute), Qt::UTC);
    };
    QTest::newRow("winter") << QDate(2024, 1, 15) << QTime(20, 0) << utc(1, 15, 19, 0);
    QTest::newRow("summer") << QDate(2024, 7, 15) << QTime(20, 0) << utc(7, 15, 18, 0);
    // The last minute in winter time. One minute later the clock shows 03:00, and the two rows are
    // 00:59 and 01:00 UTC, with no gap between them.
    QTest::newRow("before the skip") << QDate(2024, 3, 31) << QTime(1, 59) << utc(3, 31, 0, 59);
    // 02:30 never shows on that night: read with the offset before, as 03:30.
    QTest::newRow("skipped") << QDate(2024, 3, 31) << QTime(2, 30) << utc(3, 31, 1, 30);
    QTest::newRow("after the skip") << QDate(2024, 3, 31) << QTime(3, 0) << utc(3, 31, 1, 0);
    // 02:30 shows twice: the first time, still in summer time.
    QTest::newRow("twice") << QDate(2024, 10, 27) << QTime(2, 30) << utc(10, 27, 0, 30);
    // Back in winter time: the second 02:30 of that night would be 01:30 UTC, and 03:00 is 02:00
    // UTC.
    QTest::newRow("after the repeat") << QDate(2024, 10, 27) << QTime(3, 0) << utc(10, 27, 2, 0);
}

void tst_calendarFile::localToUtc()
{
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(QDateTime, utc);
    QCOMPARE(calendarFile::localToUtc(date, time), utc);
    // The file says the same, on the day of a change as on any other.
    const QString day = date.toString(Qt::ISODate);
    // Serves as start and end alike, as only DTSTART is looked at here.
    const QString from = time.toString(u"hh:mm:ss"_s);
    calendarReader reader(calendarFile::text({ timed(day, from, from) }, stamp));
    QCOMPARE(reader.problems, QStringList());
    QCOMPARE(reader.events.value(0).value(u"DTSTART"_s), utc.toString(u"yyyyMMdd'T'HHmmss'Z'"_s));
}

void tst_calendarFile::sameNumberTwiceMakesTwoEvents()
{
    const episode first = timed(u"2024-01-15"_s, u"20:00:00"_s, u"21:00:00"_s);
    episode second = timed(u"2024-01-22"_s, u"20:00:00"_s, u"21:00:00"_s);
    episode other = second;
    // Only the trailing space differs from the other show's name, and that has to be enough for a
    // UID of its own.
    other.show = u"Lost "_s;
    calendarReader reader(calendarFile::text({ first, second, other }, stamp));
    QCOMPARE(reader.problems, QStringList());
    QCOMPARE(reader.events.size(), 3);
    QCOMPARE(reader.events[0].value(u"UID"_s), QString::fromLatin1(calendarFile::uid(u"Lost"_s, u"01x02"_s)));
    // The second event with the same show and number gets the UID made with the count 2, while the
    // first keeps the plain one. The order of the rows therefore decides which is which.
    QCOMPARE(reader.events[1].value(u"UID"_s), QString::fromLatin1(calendarFile::uid(u"Lost"_s, u"01x02"_s, 2)));
    QSet<QString> uids;
    for (const calendarReader::properties &event : std::as_const(reader.events))
        uids << event.value(u"UID"_s);
    QCOMPARE(uids.size(), 3);
}

void tst_calendarFile::uidIsAToken()
{
    // Whatever the name holds, the UID is letters and digits a line can carry.
    const QRegularExpression token(u"^[0-9a-f]{40}@kestro$"_s);
    // The length has to be 40 for a name of four letters as for one of 400.
    for (const QString &show : { u"Lost"_s, u"Law & Order; SVU\n<b>"_s, u"東京 😀"_s, QString(400, u'x') }) {
        const QString uid = QString::fromLatin1(calendarFile::uid(show, u"01x01"_s));
        QVERIFY2(token.match(uid).hasMatch(), qPrintable(uid));
    }
    // Show and number are told apart, not just run together.
    QVERIFY(calendarFile::uid(u"Lost1"_s, u"x01"_s) != calendarFile::uid(u"Lost"_s, u"1x01"_s));
}

void tst_calendarFile::changedFileGetsTheNewStamp()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"kestro.ics"_s);
    const QVector<calendarFile::episode> before { timed(u"2024-01-15"_s, u"20:00:00"_s, u"21:00:00"_s) };
    // The folder is new and empty, so this first call has nothing to compare with and has to
    // write.
    QVERIFY(calendarFile::writeIfChanged(path, before, stamp).written);

    // Unchanged rows keep the file, stamp and all.
    const QDateTime later = stamp.addDays(3).addSecs(77);
    QVERIFY(!calendarFile::writeIfChanged(path, before, later).written);

    // Changed rows give exactly the text for the new stamp, every event's stamp moved.
    const QVector<calendarFile::episode> after { before.first(), timed(u"2024-01-22"_s, u"20:00:00"_s, u"21:00:00"_s) };
    QVERIFY(calendarFile::writeIfChanged(path, after, later).written);
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    QCOMPARE(text, calendarFile::text(after, later));
    // Three days and 77 seconds after the first stamp: 07:08:09 becomes 07:09:26 on the 9th. The
    // count is 2 because the unchanged first event takes the new stamp as well.
    QCOMPARE(text.count("DTSTAMP:20240509T070926Z"), 2);
}

void tst_calendarFile::stampReadBack()
{
    QCOMPARE(calendarFile::stampOf(calendarFile::text({ timed(u"2024-01-15"_s, u"20:00:00"_s, u"21:00:00"_s) }, stamp)),
        stamp);
    // The stamp is read from an event, so a calendar without events has none, just like text that
    // is no calendar.
    QVERIFY(!calendarFile::stampOf(calendarFile::text({}, stamp)).isValid());
    QVERIFY(!calendarFile::stampOf("not a calendar").isValid());
}

void tst_calendarFile::longTextsBounded()
{
    episode e = timed(u"2024-01-15"_s, u"20:00:00"_s, u"21:00:00"_s);
    // The cut falls inside the pair of the emoji: neither half is kept.
    e.summary = QString(calendarFile::summaryLength - 2, u'a') + u"😀"_s + QString(5000, u'b');
    e.title = QString(10000, u't');
    calendarReader reader(calendarFile::text({ e }, stamp));
    QCOMPARE(reader.problems, QStringList());
    const QString description = reader.events.value(0).value(u"DESCRIPTION"_s);
    // The emoji's two halves are the last two units within the limit. The ellipsis needs one unit
    // itself, so the cut would keep the first half alone; the whole pair goes, and the result is
    // one unit short of summaryLength.
    QCOMPARE(description, QString(calendarFile::summaryLength - 2, u'a') + QChar(0x2026));
    // The title is bounded as well: 10000 letters go in, and the whole summary stays under 300.
    QVERIFY(reader.events.value(0).value(u"SUMMARY"_s).size() < 300);
}

// Nothing here needs a window, so the tests run with a QCoreApplication and no display.
QTEST_GUILESS_MAIN(tst_calendarFile)
#include "tst_calendarFile.moc"
