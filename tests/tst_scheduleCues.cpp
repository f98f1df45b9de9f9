// SPDX-License-Identifier: GPL-3.0-or-later
// What tells the schedule's rows apart: today's, the next to air, those on
// now, aired and not yet aired; how the painter shows each and their
// combinations in light and dark palettes; and the cues moving on with the
// minute tick without reading the rows again.
#include <QAccessible>
#include <QAction>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

#include "app/kestro.h"
#include "schedule/cueDelegate.h"
#include "schedule/episodeModel.h"
#include "schedule/firstColDelegate.h"
#include "schedule/rowCues.h"
#include "schedule/treeViewEpisodes.h"
#include "startedWindow.h"
#include "storeFixture.h"
#include "testSupport.h"
#include "tz/localZone.h"

using namespace Qt::StringLiterals;

namespace {

// Wednesday 5 January 2011, and its 20:30, on the rows' clock.
const QDate firstDay(2011, 1, 5);
// Builds a moment counted from firstDay. days may be negative or cross into the next day:
// at("00:01:00", 1) is 6 January, one minute past midnight. The moments are in UTC, so the zone
// and daylight saving of the machine running the tests can't shift them.
QDateTime at(const QString &clock, int days = 0)
{
    return QDateTime(firstDay.addDays(days), QTime::fromString(clock, QStringLiteral("hh:mm:ss")), Qt::UTC);
}
// The "now" that most tests hand to the model or the query. It is built from firstDay during
// static initialisation, so it has to stay below it in this file.
const QDateTime evening = at(QStringLiteral("20:30:00"));

// A row from "days from-to mask c|u [w]": days from today, the times ("-"
// for none), the date's mask, converted or not, and watched; "none" for a
// row without a date.
scheduleRow rowFrom(const QString &spec)
{
    scheduleRow row;
    row.number = spec;
    // "0 20:00-21:00 3 c w" splits into day, times, mask, conversion and the optional "w". A dated
    // spec needs at least the first four, since parts[3] is read below without a check.
    const QStringList parts = spec.split(QLatin1Char(' '));
    // Read before the early return, so that "none w" gives a watched row without a date.
    row.watched = parts.last() == QLatin1String("w");
    if (parts.first() == QLatin1String("none"))
        return row;
    row.date = firstDay.addDays(parts[0].toInt());
    // A lone "-" splits into two empty strings, and both times then come out as invalid QTimes,
    // which is how a row without an air time is made.
    const QStringList times = parts[1].split(QLatin1Char('-'));
    const QTime from = QTime::fromString(times.value(0), QStringLiteral("hh:mm"));
    const QTime to = QTime::fromString(times.value(1), QStringLiteral("hh:mm"));
    row.airtimeOrder = scheduleRows::airtimeOrder(from, to, parts[3] == QLatin1String("c"));
    // As the cases use it, 3 is a date known to the day, 2 to the month and 1 to the year only.
    row.mask = qint8(parts[2].toInt());
    return row;
}

// Keeps the order of the specs, because the tests pick a row by its position in the list.
QVector<scheduleRow> rowsFrom(const QStringList &specs)
{
    QVector<scheduleRow> rows;
    for (const QString &spec : specs)
        rows << rowFrom(spec);
    return rows;
}

// Reads the cues through the title cell alone. That this speaks for the whole row is checked in
// cues(), which asks the other columns too.
int cuesOf(const episodeModel &model, int row)
{
    return model.index(row, episodeModel::titleColumn).data(episodeModel::cueRole).toInt();
}

// The delegate's option for a cell, as the view would hand it in.
class exposedDelegate : public cueDelegate
{
public:
    using cueDelegate::initStyleOption;
};

// The colours are fixed here so that the results don't hang on the desktop's theme. setColor
// without a group sets the role for all groups, so the Active colours the tests read are these.
QPalette lightPalette()
{
    QPalette p;
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xf7, 0xf7, 0xf7));
    p.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

// The text is lighter than the background here, the reverse of the light palette, so softening has
// to darken it where the other palette's softening lightens it.
QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xec));
    p.setColor(QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
    p.setColor(QPalette::AlternateBase, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9e));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

// HSL lightness from 0 for black to 1 for white. It lets two colours be ordered, and so a third be
// shown to lie between them, in either palette.
double lightness(const QColor &c)
{
    return c.lightnessF();
}

} // namespace

Q_DECLARE_METATYPE(QPalette)

class tst_scheduleCues : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the slot ending in _data first and then runs its partner once for each row
    // added there. The pairing is by name, so both have to be renamed together.
    void cues_data();
    void cues();
    void painted_data();
    void painted();
    void narrowCells_data();
    void narrowCells();
    void todayBar_data();
    void todayBar();
    void accentStandsOut_data();
    void accentStandsOut();
    void tickMovesOnlyChangedRows();
    void readRowsKnowTheirDatesAndMarks_data();
    void readRowsKnowTheirDatesAndMarks();
    void windowTickRepaintsWithoutQuery();
};

void tst_scheduleCues::cues_data()
{
    // The columns are filled by position, so the values streamed into each row have to follow this
    // order and have exactly these types.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("checked");
    QTest::addColumn<int>("cues");
    QTest::addColumn<QString>("words");

    using namespace rowCues;
    // The moment is 20:30 throughout. A case holds a whole schedule, as being next depends on the
    // other rows: "next tonight" and "later tonight" share the rows 22:00 and 21:00, and only row
    // 1, at 21:00, is next, while row 0 is merely today's.
    const struct
    {
        const char *name;
        QStringList rows; // "days from-to mask c|u", see rowFrom
        // Index into rows of the one whose cues are compared; the others are there to compete with
        // it.
        int checked;
        int cues;
        // The description in full. A row that is neither aired nor on now says "not aired yet",
        // although no cue bit stands for that.
        const char *words;
    } cases[] = {
        { "aired yesterday", { QStringLiteral("-1 20:00-21:00 3 c") }, 0, aired, "Aired" },
        { "aired earlier today", { QStringLiteral("0 19:00-20:00 3 c") }, 0, today | aired, "Today, aired" },
        // Hide aired's rule: an end at this very moment has not passed.
        { "ends now", { QStringLiteral("0 20:00-20:30 3 c") }, 0, today | onNow, "Today, on now" },
        { "on now", { QStringLiteral("0 20:00-21:00 3 c") }, 0, today | onNow, "Today, on now" },
        { "starts now", { QStringLiteral("0 20:30-21:00 3 c") }, 0, today | nextToAir,
            "Today, next to air, not aired yet" },
        { "next tonight", { QStringLiteral("0 22:00-23:00 3 c"), QStringLiteral("0 21:00-22:00 3 c") }, 1,
            today | nextToAir, "Today, next to air, not aired yet" },
        { "later tonight", { QStringLiteral("0 22:00-23:00 3 c"), QStringLiteral("0 21:00-22:00 3 c") }, 0, today,
            "Today, not aired yet" },
        { "next tomorrow", { QStringLiteral("0 19:00-20:00 3 c"), QStringLiteral("1 20:00-21:00 3 c") }, 1, nextToAir,
            "Next to air, not aired yet" },
        { "tied starts are both next", { QStringLiteral("1 20:00-21:00 3 c"), QStringLiteral("1 20:00-20:30 3 c") }, 0,
            nextToAir, "Next to air, not aired yet" },
        { "on now is not next", { QStringLiteral("0 20:00-21:00 3 c"), QStringLiteral("0 21:00-22:00 3 c") }, 0,
            today | onNow, "Today, on now" },
        // As the tray names its next episode: only a converted time is trusted.
        { "unconverted is never next", { QStringLiteral("0 21:00-22:00 3 u"), QStringLiteral("0 22:00-23:00 3 c") }, 0,
            today, "Today, not aired yet" },
        { "converted after an unconverted",
            { QStringLiteral("0 21:00-22:00 3 u"), QStringLiteral("0 22:00-23:00 3 c") }, 1, today | nextToAir,
            "Today, next to air, not aired yet" },
        { "month known only", { QStringLiteral("0 21:00-22:00 2 c") }, 0, 0, "Not aired yet" },
        { "month known only, at its time", { QStringLiteral("0 20:00-21:00 2 c") }, 0, 0, "Not aired yet" },
        { "year known only", { QStringLiteral("0 21:00-22:00 1 c") }, 0, 0, "Not aired yet" },
        { "month known only, aired", { QStringLiteral("-3 21:00-22:00 2 c") }, 0, aired, "Aired" },
        { "ends after midnight", { QStringLiteral("0 23:30-00:30 3 c") }, 0, today | nextToAir,
            "Today, next to air, not aired yet" },
        { "ended after midnight", { QStringLiteral("-1 23:30-00:30 3 c") }, 0, aired, "Aired" },
        { "from yesterday, on now", { QStringLiteral("-1 23:00-20:45 3 c") }, 0, onNow, "On now" },
        // Hide aired's rule: without an end the day's first moment ends it.
        { "no air time", { QStringLiteral("0 - 3 c") }, 0, today | aired, "Today, aired" },
        { "no air time tomorrow", { QStringLiteral("1 - 3 c") }, 0, 0, "Not aired yet" },
        { "no date", { QStringLiteral("none") }, 0, aired, "Aired" },
        { "watched", { QStringLiteral("-1 20:00-21:00 3 c w") }, 0, aired | watched, "Aired, watched" },
        { "watched today", { QStringLiteral("0 19:00-20:00 3 c w") }, 0, today | aired | watched,
            "Today, aired, watched" },
        { "watched, on now", { QStringLiteral("0 20:00-21:00 3 c w") }, 0, today | onNow | watched,
            "Today, on now, watched" },
        // Marked ahead, as a single toggle may: still next to air.
        { "watched, next", { QStringLiteral("1 20:00-21:00 3 c w"), QStringLiteral("2 20:00-21:00 3 c") }, 0,
            nextToAir | watched, "Next to air, not aired yet, watched" },
        { "watched, no date", { QStringLiteral("none w") }, 0, aired | watched, "Aired, watched" },
    };
    // The words are converted because the column was added as QString, and Qt Test checks the type
    // of what is streamed in.
    for (const auto &c : cases)
        QTest::newRow(c.name) << c.rows << c.checked << c.cues << QString::fromLatin1(c.words);
}

void tst_scheduleCues::cues()
{
    QFETCH(QStringList, rows);
    QFETCH(int, checked);
    QFETCH(int, cues);
    QFETCH(QString, words);

    episodeModel model;
    // The moment goes in with the rows, so the cues are reckoned from it and not from the
    // computer's clock.
    model.setRows(rowsFrom(rows), {}, {}, evening);
    QCOMPARE(cuesOf(model, checked), cues);
    // Every cell of the row says it, in any column a screen reader is on.
    for (int column = 0; column < episodeModel::summaryColumn; ++column) {
        // The loop stops before summaryColumn, so what that column answers is not checked here.
        const QModelIndex cell = model.index(checked, column);
        QCOMPARE(cell.data(episodeModel::cueRole).toInt(), cues);
        // Compared as a whole string, so the order of the parts, the commas and the single leading
        // capital count too.
        QCOMPARE(cell.data(Qt::AccessibleDescriptionRole).toString(), words);
    }
}

void tst_scheduleCues::painted_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<int>("cues");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("soft");
    QTest::addColumn<bool>("marked");

    using namespace rowCues;
    // The expected looks follow from the cues: bold for today, italic for what has not finished
    // airing, soft for aired or watched unless selected, and marked for next to air, on now or
    // watched. Selection takes away only the softening; type and marks stay.
    const struct
    {
        const char *name;
        int cues;
        bool selected, bold, italic, soft, marked;
    } cases[] = {
        { "not aired yet", 0, false, false, true, false, false },
        { "aired", aired, false, false, false, true, false },
        { "aired today", today | aired, false, true, false, true, false },
        { "today, next", today | nextToAir, false, true, true, false, true },
        { "next, another day", nextToAir, false, false, true, false, true },
        { "on now", today | onNow, false, true, true, false, true },
        { "on now, watched", today | onNow | watched, false, true, true, true, true },
        { "aired, selected", aired, true, false, false, false, false },
        { "watched", aired | watched, false, false, false, true, true },
        { "watched today, next", today | nextToAir | watched, false, true, true, true, true },
        { "watched, selected", aired | watched, true, false, false, false, true },
        { "today, next, selected", today | nextToAir, true, true, true, false, true },
    };
    // Each case is run in both palettes, which makes 24 rows from the 12 cases, with names such as
    // "dark, aired".
    const std::pair<const char *, QPalette> palettes[] = { { "light", lightPalette() }, { "dark", darkPalette() } };
    for (const auto &[paletteName, palette] : palettes) {
        for (const auto &c : cases) {
            QTest::addRow("%s, %s", paletteName, c.name)
                << palette << c.cues << c.selected << c.bold << c.italic << c.soft << c.marked;
        }
    }
}

void tst_scheduleCues::painted()
{
    QFETCH(QPalette, palette);
    QFETCH(int, cues);
    QFETCH(bool, selected);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, soft);
    QFETCH(bool, marked);

    // A plain model in place of episodeModel, so that any combination of cues can be set directly,
    // without finding air times that lead to it.
    QStandardItemModel model(1, episodeModel::summaryColumn);
    for (int column = 0; column < model.columnCount(); ++column) {
        model.setData(model.index(0, column), QStringLiteral("text"));
        // Set on each cell, as a row of episodeModel reports its cues in whichever column is
        // asked.
        model.setData(model.index(0, column), cues, episodeModel::cueRole);
    }
    exposedDelegate delegate;
    // Starts from a fresh option each time, so that a font, colour or icon set for one column
    // can't leak into the checks of the next.
    const auto optionFor = [&](int column) {
        QStyleOptionViewItem option;
        option.palette = palette;
        // Enabled and active, so that the Active colour group applies, the one the checks below
        // read.
        option.state = QStyle::State_Enabled | QStyle::State_Active;
        if (selected)
            option.state |= QStyle::State_Selected;
        delegate.initStyleOption(&option, model.index(0, column));
        return option;
    };

    for (const int column : { int(episodeModel::airdateColumn), int(episodeModel::airtimeColumn) }) {
        const QStyleOptionViewItem option = optionFor(column);
        QCOMPARE(option.font.bold(), bold);
        QCOMPARE(option.font.italic(), italic);
        // Eliding and the cell's size go by the type it is drawn in.
        const QString date = QStringLiteral("Wed, Jan 05 2011");
        // The option carries its font metrics apart from its font, and changing the font does not
        // update them. Left as they were, a bold date would be measured in regular type and could
        // be cut off in a cell thought wide enough.
        QCOMPARE(option.fontMetrics.horizontalAdvance(date), QFontMetrics(option.font).horizontalAdvance(date));
    }
    // Only the date and time take the type's cues.
    QVERIFY(!optionFor(episodeModel::titleColumn).font.bold());
    QVERIFY(!optionFor(episodeModel::titleColumn).font.italic());

    // Softened lies between the palette's text and its background, and
    // keeps to the palette: no colour of its own.
    const QColor text = optionFor(episodeModel::titleColumn).palette.color(QPalette::Active, QPalette::Text);
    // The palette's own text colour, to be compared with what the delegate made of it. Selected
    // rows must keep it unchanged, hence their soft is false.
    const QColor plain = palette.color(QPalette::Active, QPalette::Text);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    QCOMPARE(text != plain, soft);
    if (soft) {
        // A row both aired and watched is softened once, by the watched amount; the two amounts
        // don't add up.
        const qreal by = (cues & rowCues::watched) ? cueDelegate::watchedSoftening : cueDelegate::airedSoftening;
        QCOMPARE(text, cueDelegate::softened(plain, base, by));
        // Strictly between the two, so a colour equal to the plain text or to the background
        // fails. qMin and qMax make the same check hold whether the text is the darker or the
        // lighter one.
        QVERIFY(qMin(lightness(plain), lightness(base)) < lightness(text));
        QVERIFY(lightness(text) < qMax(lightness(plain), lightness(base)));
    }

    // The marks go before the title, leaving the number its whole cell.
    const QStyleOptionViewItem title = optionFor(episodeModel::titleColumn);
    // The flag and the icon have to agree: the style makes room for a decoration only when the
    // flag is set, and an unmarked title should not lose any width.
    QCOMPARE(bool(title.features & QStyleOptionViewItem::HasDecoration), marked);
    QCOMPARE(!title.icon.isNull(), marked);
    if (marked) {
        QCOMPARE(title.decorationPosition, QStyleOptionViewItem::Left);
        // The marks are drawn in the palette's colours: the next-to-air
        // marker in the accent, the check mark as the row's text, both in
        // the selection's own text colour when selected.
        const QImage image
            = title.icon.pixmap(title.decorationSize, selected ? QIcon::Selected : QIcon::Normal).toImage();
        // Collects the wholly opaque colours only. Pixels on a smoothed edge are partly
        // transparent and belong to no exact colour, while QColor::rgb() is opaque and so compares
        // directly with what is kept here.
        QSet<QRgb> solid;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) == 255)
                    solid << image.pixel(x, y);
            }
        }
        const QColor selection = palette.color(QPalette::Active, QPalette::HighlightedText);
        const QColor accent = selected ? selection : cueDelegate::accent(palette);
        // The check mark follows the row's text as softened, not the palette's plain text, so it
        // fades together with the title.
        const QColor check = selected ? selection : text;
        // Next to air and on now share one marker colour; the cue behind it is told by the shape,
        // further down.
        const bool marker = cues & (rowCues::nextToAir | rowCues::onNow);
        // Read as "if there is a marker, its colour is found". Nothing more can be asked of a
        // selected row, where marker and check mark have the same colour: "watched, selected" has
        // no marker, yet its check mark puts that colour in the image.
        QVERIFY(solid.contains(accent.rgb()) || !marker);
        QVERIFY(solid.contains(check.rgb()) || !(cues & rowCues::watched));
        // Unselected, the two colours differ, so the absence of a mark can be checked as well as
        // its presence.
        if (!selected) {
            QCOMPARE(solid.contains(accent.rgb()), marker);
            QCOMPARE(solid.contains(check.rgb()), bool(cues & rowCues::watched));
        }
        // The next to air's marker is filled, the one on now's hollow: told
        // apart by shape, not colour.
        if (marker) {
            // The marker comes last; its middle, in the image's own pixels.
            const qreal side = title.decorationSize.height();
            // The decoration size is in logical pixels and the image in device pixels. For a
            // decoration of 32 by 16 at ratio 2, side is 16 and the point read is int((32 - 16 +
            // 6.88) * 2) = 45 across and 16 down.
            const qreal ratio = image.devicePixelRatio();
            const QRgb middle
                = image.pixel(int((title.decorationSize.width() - side + 0.43 * side) * ratio), int(side / 2 * ratio));
            // Hollow means that this pixel is not fully opaque; for a row on now it must not be,
            // for the next to air it must.
            QCOMPARE(qAlpha(middle) == 255, bool(cues & rowCues::nextToAir));
        }
    }
    // Checked for all cases, so the number cell stays without a decoration even when the title has
    // one.
    QVERIFY(!(optionFor(episodeModel::numberColumn).features & QStyleOptionViewItem::HasDecoration));
}

void tst_scheduleCues::narrowCells_data()
{
    QTest::addColumn<QString>("row"); // see rowFrom
    QTest::addColumn<bool>("ended");
    // How many episodes wait to be watched, as Up Next counts them; the rows with 0 expect no
    // count.
    QTest::addColumn<int>("waiting");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("padding"); // as the first ("before") or last ("after") column has it
    QTest::addColumn<QString>("fits"); // the text the cell is just wide enough for
    QTest::addColumn<QString>("whole"); // the text drawn, when drawn whole
    QTest::addColumn<QString>("ends"); // what an elided text keeps at its end
    QTest::addColumn<QString>("count");

    // Measured against 20:30 on firstDay: next starts tomorrow, onNow spans the moment, watched
    // and aired ended yesterday, and watchedNext is a coming episode already marked.
    const QString next = u"1 20:00-21:00 3 c"_s;
    const QString onNow = u"0 20:00-21:00 3 c"_s;
    const QString watched = u"-1 20:00-21:00 3 c w"_s;
    const QString watchedNext = u"1 20:00-21:00 3 c w"_s;
    const QString aired = u"-1 20:00-21:00 3 c"_s;
    // Held as plain ints, since the column was added as int and a streamed enum value would be of
    // another type.
    const int number = episodeModel::numberColumn;
    const int show = episodeModel::showColumn;
    const int title = episodeModel::titleColumn;
    const QString count = u"18 to watch"_s;
    // Empty, with a meaning for each column: no padding, no whole text because an ellipsis is
    // expected, nothing kept after that ellipsis, or no count shown.
    const QString none;
    // The number, just wide enough unmarked, is whole whatever marks its row.
    QTest::newRow("number, next") << next << false << 0 << number << none << u"01x02"_s << u"01x02"_s << none << none;
    QTest::newRow("number, on now") << onNow << false << 0 << number << none << u"01x02"_s << u"01x02"_s << none
                                    << none;
    QTest::newRow("number, watched") << watched << false << 0 << number << none << u"01x02"_s << u"01x02"_s << none
                                     << none;
    QTest::newRow("number, watched and next")
        << watchedNext << false << 0 << number << none << u"01x02"_s << u"01x02"_s << none << none;
    // fits is given without the padding, which the test adds itself before measuring; whole is
    // compared as it is and so has to include the two spaces.
    QTest::newRow("number, first column")
        << watchedNext << false << 0 << number << u"before"_s << u"01x02"_s << u"  01x02"_s << none << none;
    // An ended show's name is elided before what says so.
    QTest::newRow("ended, room") << aired << true << 0 << show << none << u"Echo Valley (ended)"_s
                                 << u"Echo Valley (ended)"_s << none << none;
    // The cell has room for "Echo V (ended)", less than the full "Echo Valley (ended)". The name
    // has to give way, and the text must still end in " (ended)".
    QTest::newRow("ended, narrow") << aired << true << 0 << show << none << u"Echo V (ended)"_s << none << u" (ended)"_s
                                   << none;
    QTest::newRow("ended, first column") << aired << true << 0 << show << u"before"_s << u"Echo V (ended)"_s << none
                                         << u" (ended)"_s << none;
    // The last column's padding belongs to what is kept, so the text ends in " (ended)" and two
    // spaces.
    QTest::newRow("ended, last column") << aired << true << 0 << show << u"after"_s << u"Echo V (ended)"_s << none
                                        << u" (ended)  "_s << none;
    // Up Next: the Show cell is the name's, the count goes to the title's end.
    QTest::newRow("up next, show") << aired << false << 18 << show << none << u"Delta Station"_s << u"Delta Station"_s
                                   << none << none;
    // With 18 waiting the Show cell still reports no count, and with nothing to keep the ellipsis
    // is the last character.
    QTest::newRow("up next, show cut") << aired << false << 18 << show << none << u"Delta"_s << none << none << none;
    // The count comes back apart from the text, so whole holds the title alone. The four spaces in
    // fits stand for the gap between the two.
    QTest::newRow("up next, title with room")
        << aired << false << 18 << title << none << u"Delta Station episode 3    18 to watch"_s
        << u"Delta Station episode 3"_s << none << count;
    QTest::newRow("up next, title narrow")
        << aired << false << 18 << title << none << u"Delta S    18 to watch"_s << none << none << count;
    QTest::newRow("up next, title last") << aired << false << 18 << title << u"after"_s << u"Delta S    18 to watch"_s
                                         << none << u"  "_s << count;
    QTest::newRow("up next, watched and next")
        << watchedNext << false << 18 << title << none << u"Delta S    18 to watch"_s << none << none << count;
    // Room for "18 to" is less than the count needs. The count is then left out altogether, not
    // cut, and the title has the cell to itself, elided.
    QTest::newRow("up next, no room for the count")
        << aired << false << 18 << title << none << u"18 to"_s << none << none << none;
}

void tst_scheduleCues::narrowCells()
{
    QFETCH(QString, row);
    QFETCH(bool, ended);
    QFETCH(int, waiting);
    QFETCH(int, column);
    QFETCH(QString, padding);
    QFETCH(QString, fits);
    QFETCH(QString, whole);
    QFETCH(QString, ends);
    QFETCH(QString, count);

    // The spec decides only the date, the times and the watched mark, and through them the cues;
    // the texts that are measured are set over it below.
    scheduleRow given = rowFrom(row);
    given.number = u"01x02"_s;
    given.show = ended ? u"Echo Valley"_s : u"Delta Station"_s;
    given.title = u"Delta Station episode 3"_s;
    given.ended = ended;
    given.waiting = waiting;
    episodeModel model;
    // The only row of its model, so a coming episode is always the next to air.
    model.setRows({ given }, {}, {}, evening);
    const QModelIndex cell = model.index(0, column);
    const int cues = cell.data(episodeModel::cueRole).toInt();

    exposedDelegate delegate;
    const auto padded = [&](QString text) {
        if (padding == u"before"_s)
            text.prepend(u"  "_s);
        if (padding == u"after"_s)
            text.append(u"  "_s);
        return text;
    };
    const auto optionFor = [&](const QModelIndex &index) {
        QStyleOptionViewItem option;
        option.state = QStyle::State_Enabled | QStyle::State_Active;
        // As the view hands it in.
        option.textElideMode = Qt::ElideRight;
        delegate.initStyleOption(&option, index);
        // Added after initStyleOption, because that fills the text from the model and would
        // overwrite padding put there earlier.
        option.text = padded(option.text);
        return option;
    };
    QStyleOptionViewItem option = optionFor(cell);
    // Marks take room in the title, never in the number.
    QCOMPARE(bool(optionFor(model.index(0, episodeModel::titleColumn)).features & QStyleOptionViewItem::HasDecoration),
        bool(cues & (rowCues::nextToAir | rowCues::onNow | rowCues::watched)));
    // A copy that differs from the option only in its text. The size the style gives for it
    // therefore includes the same font, margins and marks, and the cell is just wide enough for
    // fits beside them.
    QStyleOptionViewItem sized = option;
    sized.text = padded(fits);
    option.rect = QRect(QPoint(0, 0), QApplication::style()->sizeFromContents(QStyle::CT_ItemViewItem, &sized, {}));

    const cueDelegate::shownText shown = cueDelegate::fitted(option, cell);
    QCOMPARE(shown.count, count);
    if (!whole.isEmpty()) {
        QCOMPARE(shown.text, whole);
    } else {
        QVERIFY2(shown.text.contains(u'…'), qPrintable(shown.text));
        // The ellipsis has to stand directly before the kept part: "ended, narrow" must end in "…
        // (ended)", so nothing of the name may follow the cut.
        QVERIFY2(shown.text.endsWith(u"…"_s + ends), qPrintable(shown.text));
        // Something of the name is left before the ellipsis.
        QVERIFY2(shown.text.indexOf(u'…') > (padding == u"before"_s ? 2 : 0), qPrintable(shown.text));
    }
    // The style draws it as it stands: no second eliding cuts what is kept.
    const auto drawn = [&](Qt::TextElideMode mode) {
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem drawnOption = option;
        drawnOption.text = shown.text;
        drawnOption.textElideMode = mode;
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &drawnOption, &painter);
        return image;
    };
    // Drawn once with eliding allowed and once without. Had the style found the text too wide, it
    // would have cut it in the first image and the two would differ.
    QCOMPARE(drawn(Qt::ElideRight), drawn(Qt::ElideNone));
    // The cell asks for room enough for all it shows, so a cut one is told apart.
    if (!count.isEmpty())
        QVERIFY(delegate.sizeHint(option, cell).width() > option.fontMetrics.horizontalAdvance(given.title + count));
}

void tst_scheduleCues::todayBar_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<int>("cues");
    QTest::addColumn<bool>("selected");
    // The role whose colour the bar should have; NoRole means that no bar is expected.
    QTest::addColumn<QPalette::ColorRole>("bar");

    // A single cue is cast to int to match its column; two joined with | are an int already.
    QTest::newRow("light, today") << lightPalette() << int(rowCues::today) << false << QPalette::Highlight;
    QTest::newRow("light, today selected")
        << lightPalette() << int(rowCues::today) << true << QPalette::HighlightedText;
    QTest::newRow("dark, today aired") << darkPalette() << (rowCues::today | rowCues::aired) << false
                                       << QPalette::Highlight;
    QTest::newRow("light, another day") << lightPalette() << 0 << false << QPalette::NoRole;
    QTest::newRow("dark, another day selected") << darkPalette() << int(rowCues::aired) << true << QPalette::NoRole;
}

void tst_scheduleCues::todayBar()
{
    QFETCH(QPalette, palette);
    QFETCH(int, cues);
    QFETCH(bool, selected);
    QFETCH(QPalette::ColorRole, bar);

    // Two cells with the same text, of which only the first is given cues. The second is the
    // control: it shows what the delegate and the style paint there without a bar.
    QStandardItemModel model(1, 2);
    model.setData(model.index(0, 0), QStringLiteral("NBC"));
    model.setData(model.index(0, 0), cues, episodeModel::cueRole);
    model.setData(model.index(0, 1), QStringLiteral("NBC"));
    QStyleOptionViewItem option;
    option.palette = palette;
    option.rect = QRect(0, 0, 120, 20);
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    if (selected)
        option.state |= QStyle::State_Selected;
    firstColDelegate delegate;
    const auto drawn = [&](const QModelIndex &cell) {
        QImage image(option.rect.size(), QImage::Format_RGB32);
        // A colour that neither palette sets, so a pixel left unpainted can't pass for a bar.
        image.fill(QColor(0x80, 0x40, 0x20));
        QPainter painter(&image);
        delegate.paint(&painter, option, cell);
        return image;
    };
    // At the row's very start, in the padding before the text; a cell
    // without cues shows what is there without the bar.
    const QColor found = drawn(model.index(0, 0)).pixelColor(1, 10);
    // Without a bar the pixel must match the control, which is drawn with the same option and so
    // has the selection's background too when selected.
    if (bar == QPalette::NoRole)
        QCOMPARE(found, drawn(model.index(0, 1)).pixelColor(1, 10));
    else if (bar == QPalette::Highlight)
        QCOMPARE(found, cueDelegate::accent(palette));
    else
        QCOMPARE(found, palette.color(QPalette::Active, bar));
}

void tst_scheduleCues::accentStandsOut_data()
{
    QTest::addColumn<QPalette>("palette");
    // Whether the accent should be the palette's selection colour itself or one moved away from
    // it.
    QTest::addColumn<bool>("asGiven");

    QTest::newRow("light") << lightPalette() << true;
    // Its selection colour is too dim on its background for a thin mark.
    QTest::newRow("dark") << darkPalette() << false;
    // The extreme case: white selection on white background, where a mark in the selection colour
    // could not be seen at all.
    QPalette same = lightPalette();
    same.setColor(QPalette::Highlight, same.color(QPalette::Base));
    QTest::newRow("selection as the background") << same << false;
}

void tst_scheduleCues::accentStandsOut()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, asGiven);

    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    const QColor accent = cueDelegate::accent(palette);
    // Equal exactly when the selection colour is good enough. For the other palettes this also
    // proves that the accent has moved away from it.
    QCOMPARE(accent == highlight, asGiven);
    if (asGiven)
        return;
    // Taken from the selection colour toward the text, never past it.
    const double from = lightness(highlight);
    const double to = lightness(text);
    // For the dark palette the selection's lightness is about 0.35 and the text's about 0.93, so
    // the accent has to be above 0.35 and may go as far as 0.93.
    QVERIFY(qMin(from, to) < lightness(accent) && lightness(accent) <= qMax(from, to));
}

void tst_scheduleCues::tickMovesOnlyChangedRows()
{
    episodeModel model;
    // Next at 21:00, then one at 22:00, and an old one.
    model.setRows(rowsFrom({ QStringLiteral("0 21:00-21:30 3 c"), QStringLiteral("-1 20:00-21:00 3 c"),
                      QStringLiteral("0 22:00-23:00 3 c") }),
        {}, {}, at(QStringLiteral("20:59:30")));
    QCOMPARE(cuesOf(model, 0), rowCues::today | rowCues::nextToAir);
    QCOMPARE(cuesOf(model, 2), int(rowCues::today));
    // Made after setRows, so that only the signals of the ticks below are counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // The rows told of; each is told whole, with its cues.
    bool wholeRows = true;
    // Lists the rows told of since the last call and then empties the spy, so each check sees the
    // signals of its own tick alone. A range is written out row by row: one signal from 0 to 2
    // gives 0, 1, 2 and fails where only 0 and 2 changed.
    const auto changedRows = [&changed, &wholeRows] {
        QList<int> rows;
        for (const QList<QVariant> &signal : qAsConst(changed)) {
            const QModelIndex from = signal.at(0).toModelIndex();
            const QModelIndex to = signal.at(1).toModelIndex();
            // Gathers over all ticks and is checked once at the end. The roles have to name
            // cueRole; an empty list, which Qt takes to mean all roles, does not pass here.
            wholeRows = wholeRows && from.column() == 0 && to.column() == to.model()->columnCount() - 1
                && signal.at(2).value<QList<int>>().contains(episodeModel::cueRole);
            for (int r = from.row(); r <= to.row(); ++r)
                rows << r;
        }
        changed.clear();
        return rows;
    };

    // 21:00 has begun: on now, and the marker moves on to 22:00.
    model.setNow(at(QStringLiteral("21:00:10")));
    QCOMPARE(cuesOf(model, 0), rowCues::today | rowCues::onNow);
    // Row 0 began at 21:00, ten seconds before this moment, so 22:00 is the earliest start still
    // ahead.
    QCOMPARE(cuesOf(model, 2), rowCues::today | rowCues::nextToAir);
    QCOMPARE(changedRows(), (QList<int> { 0, 2 }));
    QCOMPARE(model.index(0, 0).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Today, on now"));

    // A minute that changes nothing tells nothing.
    model.setNow(at(QStringLiteral("21:01:10")));
    QCOMPARE(changedRows(), QList<int>());

    // It ended: aired, the one row told.
    model.setNow(at(QStringLiteral("21:31:10")));
    QCOMPARE(cuesOf(model, 0), rowCues::today | rowCues::aired);
    QCOMPARE(changedRows(), QList<int> { 0 });

    // The day moves on: yesterday's 22:00 is no longer today's.
    model.setNow(at(QStringLiteral("00:01:00"), 1));
    QCOMPARE(cuesOf(model, 0), int(rowCues::aired));
    // No tick fell between 21:31 and midnight, so this row goes from next to air straight to aired
    // without having been on now. Row 1 had aired already and is not told.
    QCOMPARE(cuesOf(model, 2), int(rowCues::aired));
    QCOMPARE(changedRows(), (QList<int> { 0, 2 }));
    QVERIFY(wholeRows);
    // A reset would make a view drop its selection and current cell, so the tick has to do with
    // dataChanged alone.
    QCOMPARE(reset.count(), 0);
}

void tst_scheduleCues::readRowsKnowTheirDatesAndMarks_data()
{
    QTest::addColumn<int>("mode");
    // Month is stepped through SQLite's own calls, Aired/Unaired through the driver.
    QTest::newRow("month") << int(scheduleQuery::monthMode);
    QTest::newRow("aired/unaired") << int(scheduleQuery::airedUnairedMode);
}

void tst_scheduleCues::readRowsKnowTheirDatesAndMarks()
{
    QFETCH(int, mode);
    // Declared before the window and so destroyed after it.
    temporaryHome home;
    // "Month" would be on now at 20:30 if its 5 January were taken for a real day, which makes it
    // the sharper test of the mask. The shows, episodes and the mark refer to others by id, 1 for
    // Alpha and 2 for Beta, so the order of the inserts matters.
    const char *const fixture[] = {
        "update settings set value = 'false' where name = 'auto_update'",
        "insert into subscription (name, lastCached) values ('Alpha', '2100-01-01T00:00:00'), "
        "('Beta', '2100-01-01T00:00:00')",
        "insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York')",
        "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '21:00', 60), "
        "(2, 1, '22:00', 60)",
        "insert into episode (show_id, no, name, summary, date, airFrom, airTo, mask, converted) values "
        "(1, '01x01', 'Whole', '', '2011-01-05', '21:00:00', '22:00:00', 3, 'true'), "
        "(2, '01x01', 'Month', '', '2011-01-05', '20:00:00', '21:00:00', 2, 'true')",
        "insert into mark (subscription_id, guide_id, no, season, number, watched_at) values "
        "(2, NULL, '01x01', 1, 1, '2011-01-05T19:00:00Z')",
    };
    // Filled before the window starts, so that the window finds these settings and shows already
    // there.
    fillStore(fixture);
    startedWindow window(QStringList { QStringLiteral("-quiet") });
    scheduleQuery query;
    query.mode = mode;
    query.from = QDate(2011, 1, 1);
    query.to = QDate(2011, 1, 31);
    // With the query's own moment, "Whole" at 21:00 is still ahead, whatever day the test is run
    // on.
    query.now = evening;
    treeViewEpisodes *view = window.parts().episodes;
    view->refresh(query);
    QAbstractItemModel *rows = view->model();
    QCOMPARE(rows->rowCount(), 2);
    // Kept by title, so the check doesn't rest on the order in which the mode sorts the two rows.
    QMap<QString, int> cues;
    for (int r = 0; r < rows->rowCount(); ++r)
        cues[rows->index(r, episodeModel::titleColumn).data().toString()]
            = rows->index(r, 0).data(episodeModel::cueRole).toInt();
    // A date known to the month is neither today's nor next, whatever day
    // stands for it; the user's mark comes with the row.
    QCOMPARE(cues.value(QStringLiteral("Whole")), rowCues::today | rowCues::nextToAir);
    QCOMPARE(cues.value(QStringLiteral("Month")), int(rowCues::watched));
}

void tst_scheduleCues::windowTickRepaintsWithoutQuery()
{
    temporaryHome home;
    // An episode that ended an hour ago, on the computer's clock.
    const QDateTime now = localZone::computer().now();
    const QDateTime start = now.addSecs(-2 * 3600);
    // Date and times are all taken from start. Run at 01:00, the episode began at 23:00 the day
    // before and ended at midnight, and it is the day before that has to be stored.
    const QByteArray episode = QStringLiteral("insert into episode (show_id, no, name, summary, date, airFrom, airTo, "
                                              "mask, converted) values (1, '01x01', 'Gone', '', '%1', '%2', '%3', 3, "
                                              "'true')")
                                   .arg(start.date().toString(Qt::ISODate), start.time().toString(u"hh:mm:ss"),
                                       start.addSecs(3600).time().toString(u"hh:mm:ss"))
                                   .toUtf8();
    // Holds a pointer into episode's bytes, so episode has to live until fillStore is done.
    const char *const fixture[] = {
        "update settings set value = 'false' where name = 'auto_update'",
        "update settings set value = '4' where name = 'selected_mode'",
        "insert into subscription (name, lastCached) values ('Alpha', '2100-01-01T00:00:00')",
        "insert into network (name, country, timezone) values ('NBC', 'us', 'America/New_York')",
        "insert into show (subscription_id, network_id, airtime, runtime) values (1, 1, '21:00', 60)",
        episode.constData(),
    };
    fillStore(fixture);
    startedWindow window(QStringList { QStringLiteral("-quiet") });
    treeViewEpisodes *view = window.parts().episodes;
    QCOMPARE(view->model()->rowCount(), 1);
    // Kept across the tick. That works because the tick only changes data; a reset of the model
    // would make this index invalid.
    const QModelIndex cell = view->model()->index(0, episodeModel::titleColumn);
    // Only the one bit is looked at: whether the row is also today's depends on the hour at which
    // the test is run.
    QVERIFY(cell.data(episodeModel::cueRole).toInt() & rowCues::aired);

    // As if the rows were read before it began.
    view->sourceModel()->setNow(start.addSecs(-60));
    // A minute before the start the model's only row is next to air again and no longer aired, so
    // the tick has something to change.
    QCOMPARE(cell.data(episodeModel::cueRole).toInt() & (rowCues::aired | rowCues::nextToAir), int(rowCues::nextToAir));
    const int queries = view->queryCount;
    // Called directly, without waiting for the timer. It brings the rows back to the computer's
    // clock, and the episode goes from next to air to aired.
    window.timerMinute();
    QVERIFY(cell.data(episodeModel::cueRole).toInt() & rowCues::aired);
    // The same count as before the tick: the cues were worked out anew from rows already held,
    // without another read of the store.
    QCOMPARE(view->queryCount, queries);

    // A screen reader hears it on the cell it is on.
    QAccessibleInterface *schedule = QAccessible::queryAccessibleInterface(view);
    QVERIFY(schedule && schedule->tableInterface());
    QAccessibleInterface *title = schedule->tableInterface()->cellAt(0, episodeModel::titleColumn);
    QVERIFY(title);
    // Case is ignored because the word may come first or later: "Aired" for an episode of the day
    // before, "Today, aired" for one of today.
    QVERIFY2(title->text(QAccessible::Description).contains(QLatin1String("aired"), Qt::CaseInsensitive),
        qPrintable(title->text(QAccessible::Description)));
}

// Supplies main() with a QApplication, which the pixmaps, the style and the window in these tests
// need.
QTEST_MAIN(tst_scheduleCues)
#include "tst_scheduleCues.moc"
