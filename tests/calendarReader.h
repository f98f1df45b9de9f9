// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QVector>
#include <QtTest>

// A strict reader of the iCalendar files Kestro writes: it checks the rules
// of RFC 5545 that a calendar program relies on and gives the events back
// with their values unescaped. Whatever breaks a rule lands in `problems`.
struct calendarReader
{
    // One component's properties: "DTSTART;VALUE=DATE" -> "20240201".
    using properties = QMap<QString, QString>;
    // BEGIN:VCALENDAR always selects this one map, so a second calendar in the same text would
    // show up as properties given twice.
    properties calendar;
    QVector<properties> events;
    QStringList problems;

    // All the work happens here, in two passes: physical lines are checked and unfolded into
    // logical ones, then read() parses those. Reading goes on after a problem, so one run can
    // report several.
    explicit calendarReader(const QByteArray &text)
    {
        if (!text.endsWith("\r\n"))
            problems << QStringLiteral("the file does not end in CRLF");
        QList<QByteArray> physical = text.split('\n');
        // Splitting leaves an empty piece after the final LF. Without that LF, the piece dropped
        // is the unfinished last line, and the CRLF check above has already reported the file.
        physical.removeLast();
        QList<QByteArray> logical;
        for (QByteArray line : physical) {
            if (!line.endsWith('\r')) {
                problems << QStringLiteral("a line ends in a bare LF: ") + QString::fromUtf8(line);
                continue;
            }
            line.chop(1);
            if (line.contains('\r'))
                problems << QStringLiteral("a bare CR inside a line");
            // Counted in bytes, before unfolding and without the line break: 75 passes, 76 is
            // reported.
            if (line.size() > 75)
                problems << QStringLiteral("a line of %1 octets").arg(line.size());
            // A fresh stateless decoder for each physical line makes a character split by folding
            // an error instead of carrying it over. The decoding runs only on conversion to
            // QString, so hasError() has to come after it.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            (void)QString(utf8(line));
            if (utf8.hasError())
                problems << QStringLiteral("a line cut inside a UTF-8 sequence");
            if (line.startsWith(' ') || line.startsWith('\t')) {
                // Unfolding removes exactly one leading space or tab; any further ones belong to
                // the value. With no line to extend, the continuation is dropped, since last()
                // needs a non-empty list.
                if (logical.isEmpty())
                    problems << QStringLiteral("a continuation first");
                else
                    logical.last() += line.mid(1);
            } else {
                logical << line;
            }
        }
        read(logical);
    }

    // The value of a TEXT property with its escapes undone; a ; or , left
    // bare, or an escape the format does not know, is a problem.
    QString unescape(const QString &value)
    {
        QString out;
        for (qsizetype k = 0; k < value.size(); ++k) {
            const QChar c = value.at(k);
            if (c == QLatin1Char(';') || c == QLatin1Char(',')) {
                problems << QStringLiteral("a bare %1 in a text").arg(c);
                out += c;
            } else if (c != QLatin1Char('\\')) {
                out += c;
            } else if (k + 1 < value.size()) {
                // Advancing k consumes the escaped character, so in \\n the second backslash
                // cannot start a new escape: the result is a backslash and an n, not a line break.
                const QChar next = value.at(++k);
                if (next == QLatin1Char('n') || next == QLatin1Char('N'))
                    out += QLatin1Char('\n');
                else if (next == QLatin1Char('\\') || next == QLatin1Char(';') || next == QLatin1Char(','))
                    out += next;
                else
                    problems << QStringLiteral("an unknown escape \\") + next;
            } else {
                problems << QStringLiteral("a text ends in a backslash");
            }
        }
        return out;
    }

private:
    // Keeps the open components as a stack of names, outermost first, while current points to the
    // map that receives properties, or is null outside the calendar.
    void read(const QList<QByteArray> &lines)
    {
        static const QStringList textNames = { QStringLiteral("SUMMARY"), QStringLiteral("LOCATION"),
            QStringLiteral("DESCRIPTION"), QStringLiteral("X-WR-CALNAME") };
        QStringList open;
        properties *current = nullptr;
        for (const QByteArray &line : lines) {
            const QString text = QString::fromUtf8(line);
            const qsizetype colon = text.indexOf(QLatin1Char(':'));
            // Covers both a missing colon (-1) and an empty name (0).
            if (colon <= 0) {
                problems << QStringLiteral("no name and value: ") + text;
                continue;
            }
            const QString name = text.left(colon);
            QString value = text.mid(colon + 1);
            if (name == QLatin1String("BEGIN")) {
                if (open.isEmpty() && value == QLatin1String("VCALENDAR")) {
                    current = &calendar;
                } else if (open == QStringList { QStringLiteral("VCALENDAR") } && value == QLatin1String("VEVENT")) {
                    events.append(properties());
                    // Appending may move the vector's elements, so the pointer is taken
                    // afterwards. It stays good because no other event can begin until this one
                    // has ended.
                    current = &events.last();
                } else {
                    problems << QStringLiteral("BEGIN:%1 out of place").arg(value);
                }
                // Pushed even when out of place, so that its own END still matches. Meanwhile its
                // properties go to whatever current was before.
                open << value;
                continue;
            }
            if (name == QLatin1String("END")) {
                // takeLast() also pops the name, whether or not it matches; the isEmpty() test
                // must come first to protect it.
                if (open.isEmpty() || open.takeLast() != value)
                    problems << QStringLiteral("END:%1 out of place").arg(value);
                current = open.isEmpty() ? nullptr : (open.size() == 1 ? &calendar : current);
                continue;
            }
            if (!current) {
                problems << QStringLiteral("a property outside the calendar: ") + text;
                continue;
            }
            // Parameters are cut off for this test only. Other properties stay raw, as bare commas
            // and semicolons can be legitimate there.
            if (textNames.contains(name.section(QLatin1Char(';'), 0, 0)))
                value = unescape(value);
            if (current->contains(name))
                problems << QStringLiteral("%1 twice in a component").arg(name);
            // On a duplicate the later value replaces the earlier one.
            current->insert(name, value);
        }
        if (!open.isEmpty())
            problems << QStringLiteral("unclosed: ") + open.join(QLatin1Char(','));
        for (const char *required : { "VERSION", "PRODID" }) {
            if (!calendar.contains(QLatin1String(required)))
                problems << QStringLiteral("the calendar has no ") + QLatin1String(required);
        }
        for (const properties &event : std::as_const(events)) {
            for (const char *required : { "UID", "DTSTAMP" }) {
                if (!event.contains(QLatin1String(required)))
                    problems << QStringLiteral("an event without ") + QLatin1String(required);
            }
        }
    }
};

// The SUMMARY of every event in `text`, a calendar that must break no rule.
inline QStringList calendarSummaries(const QByteArray &text)
{
    calendarReader reader(text);
    // A failing QCOMPARE executes a plain return, which needs a void function, hence the lambda.
    // The failure is recorded and the summaries are still returned.
    [&] { QCOMPARE(reader.problems, QStringList()); }();
    QStringList found;
    // An event without a SUMMARY adds an empty string, keeping one entry per event in file order.
    for (const calendarReader::properties &event : std::as_const(reader.events))
        found << event.value(QStringLiteral("SUMMARY"));
    return found;
}
