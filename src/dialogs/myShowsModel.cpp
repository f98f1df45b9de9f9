// SPDX-License-Identifier: GPL-3.0-or-later
#include "myShowsModel.h"

#include <QPainter>

#include "dialogs/tzedit.h"
#include "guide/posterStore.h"
#include "text/episodeText.h"
#include "text/findText.h"
#include "text/showNames.h"

namespace {

// A fetched row reads as network and country, so "One" with country "gb" becomes "One (GB)". Each
// part is cut to line length on its own, so a long network name cannot push the country out.
QString networkText(const showOverview::row &r)
{
    if (r.network.isNull())
        return QString();
    const QString network = showNames::shown(r.network, showNames::lineLength);
    return r.country.isEmpty() ? network
                               : network + QStringLiteral(" (")
            + showNames::shown(r.country.toUpper(), showNames::lineLength) + QLatin1Char(')');
}

QString statusText(const showOverview::row &r)
{
    // The test is for a null network, not an empty one: null marks a show whose details were not
    // fetched, while an empty text is a fetched value and goes on to the status below.
    if (r.network.isNull())
        return myShowsModel::tr("Not fetched yet");
    return r.status.isEmpty() ? myShowsModel::tr("Not known") : showNames::shown(r.status, showNames::lineLength);
}

} // namespace

// Draws the placeholder once. Rows without a poster all get copies of this one pixmap, and
// spoken() recognises it by its cache key.
myShowsModel::myShowsModel(QObject *parent)
    : QAbstractTableModel(parent)
    , placeholder(posterSize())
{
    placeholder.fill(Qt::transparent);
    QPainter painter(&placeholder);
    painter.fillRect(placeholder.rect(), QColor(0xc8, 0xc8, 0xc8));
    painter.setPen(QColor(0x90, 0x90, 0x90));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so the
    // rectangle is shrunk by one to keep the right and bottom edges inside the pixmap.
    painter.drawRect(placeholder.rect().adjusted(0, 0, -1, -1));
}

void myShowsModel::showPosters(posterStore *store)
{
    posters = store;
    if (posters)
        connect(posters, &posterStore::posterReady, this, &myShowsModel::posterReady);
}

void myShowsModel::setRows(QVector<showOverview::row> rows)
{
    // A reset makes attached views drop their selection and indexes, so a caller that wants the
    // same show selected must find it again with rowOf(). Thumbnails outlive the reset because
    // they are keyed by image address, not by row.
    beginResetModel();
    list = std::move(rows);
    endResetModel();
}

// The result is a row of this model; behind a sorting or filtering proxy it has to be mapped
// before a view can use it.
int myShowsModel::rowOf(int subId) const
{
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].subId == subId)
            return i;
    }
    return -1;
}

QString myShowsModel::airsText(const showOverview::row &r) const
{
    // Without a date the cell stays blank. Otherwise both texts go into one arg() call, which
    // fills the places in a single pass, so a percent sign in the time format is not taken for a
    // place.
    if (!r.date.isValid())
        return QString();
    // The date, then the time.
    return (r.upcoming ? tr("Next: %1 %2") : tr("Last: %1 %2"))
        .arg(episodeText::airdateText(r.date, 3), r.time.toString(timeFormat));
}

QString myShowsModel::watchedText(const showOverview::row &r)
{
    return tr("%1 of %2").arg(r.watched).arg(r.aired);
}

int myShowsModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: only the invalid root index has rows, and a cell has no children.
    return parent.isValid() ? 0 : int(list.size());
}

int myShowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns);
}

QVariant myShowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= list.size())
        return {};
    const showOverview::row &r = list[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return text(r, index.column());
    case Qt::ToolTipRole:
        // A cut name is read whole here, still bounded.
        if (index.column() == nameColumn && r.name.size() > showNames::lineLength)
            return showNames::shown(r.name);
        return {};
    // The spoken text differs from the shown one where a cell would otherwise be silent or too
    // terse, such as the poster or a blank date.
    case Qt::AccessibleTextRole:
        return spoken(r, index.column());
    case Qt::DecorationRole:
        if (index.column() == posterColumn)
            return posterOf(r);
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == watchedColumn || index.column() == offsetColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case sortRole:
        return sortValue(r, index.column());
    case subIdRole:
        return r.subId;
    case nameRole:
        return r.name;
    case networkRole:
        return r.network;
    case kindRole:
        return int(r.kind);
    default:
        return {};
    }
}

QVariant myShowsModel::text(const showOverview::row &r, int column) const
{
    switch (column) {
    case nameColumn:
        return showNames::shown(r.name, showNames::lineLength);
    case networkColumn:
        return networkText(r);
    case statusColumn:
        return statusText(r);
    case airsColumn:
        return airsText(r);
    case watchedColumn:
        return watchedText(r);
    case offsetColumn:
        return episodeText::offsetText(r.offsetMinutes);
    case zoneColumn:
        return r.zone.isEmpty() ? QString() : showNames::shown(tzedit::displayForm(r.zone), showNames::lineLength);
    default:
        return {};
    }
}

QVariant myShowsModel::spoken(const showOverview::row &r, int column) const
{
    const QString name = showNames::shown(r.name, showNames::lineLength);
    switch (column) {
    case posterColumn:
        // Copies of a pixmap share its cache key, so an equal key means posterOf() fell back to
        // the placeholder.
        return posterOf(r).cacheKey() == placeholder.cacheKey() ? tr("No poster of %1").arg(name)
                                                                : tr("Poster of %1").arg(name);
    case networkColumn:
        return r.network.isNull() ? tr("Network not known") : networkText(r);
    case airsColumn:
        if (!r.date.isValid())
            return tr("No dated episode");
        return (r.upcoming ? tr("Next episode %1 %2") : tr("Last episode %1 %2"))
            .arg(episodeText::airdateText(r.date, 3), r.time.toString(timeFormat));
    case watchedColumn:
        // The aired count picks the plural form and fills %n, then arg() puts in the watched
        // count: 12 and 20 give "12 of 20 aired episodes watched".
        return tr("%1 of %n aired episodes watched", nullptr, r.aired).arg(r.watched);
    case offsetColumn:
        return r.offsetMinutes == 0 ? tr("No air-time offset")
                                    : tr("Air time moved by %1").arg(episodeText::offsetText(r.offsetMinutes));
    case zoneColumn:
        return r.zone.isEmpty() ? tr("Zone not known") : text(r, column);
    default:
        return text(r, column);
    }
}

QVariant myShowsModel::sortValue(const showOverview::row &r, int column) const
{
    switch (column) {
    case posterColumn:
        return r.image.isEmpty() ? 0 : 1;
    case nameColumn:
        return findText::folded(r.name);
    case networkColumn:
        return findText::folded(networkText(r));
    case statusColumn:
        // Running, then ended, then the rest, each by its text.
        return QString(QString::number(int(r.kind)) + findText::folded(statusText(r)));
    // Days become seconds so that date and time compare as one number: 23:00 counts 82800 past its
    // day's start, and 01:00 on the next day 90000, so it sorts later.
    case airsColumn:
        // A show with no dated episode goes after every date.
        return r.date.isValid() ? r.date.toJulianDay() * 86400 + r.time.msecsSinceStartOfDay() / 1000
                                : std::numeric_limits<qint64>::max();
    case watchedColumn:
        // The watched count fills the high 32 bits and the aired count the low ones, so rows sort
        // by watched first and aired second: 12 of 20, 12 of 24, 13 of 13. Widening before the
        // multiplication keeps it from overflowing an int.
        return qint64(r.watched) * (qint64(1) << 32) + r.aired;
    case offsetColumn:
        return r.offsetMinutes;
    case zoneColumn:
        return findText::folded(r.zone);
    default:
        return {};
    }
}

QPixmap myShowsModel::posterOf(const showOverview::row &r) const
{
    if (!posters || r.image.isEmpty())
        return placeholder;
    const auto kept = thumbnails.constFind(r.image);
    if (kept != thumbnails.cend())
        return kept.value();
    // Asked for only as its row is shown: an opening reads no more than fit.
    const QImage image = posters->poster(r.image);
    // The placeholder is not put among the thumbnails, so a later call asks the store again and
    // can pick up a poster that has arrived since.
    if (image.isNull())
        return placeholder;
    // The proportions are kept, so the thumbnail may be smaller than the cell: a 680 by 1000 image
    // becomes 38 by 56.
    const QPixmap thumbnail
        = QPixmap::fromImage(image.scaled(posterSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    thumbnails.insert(r.image, thumbnail);
    return thumbnail;
}

void myShowsModel::posterReady(const QString &address)
{
    // The old thumbnail goes before the views are told, because they answer dataChanged by asking
    // for the picture again. The loop runs to the end since several rows may share an address.
    thumbnails.remove(address);
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].image == address)
            emit dataChanged(index(i, posterColumn), index(i, posterColumn));
    }
}

QVariant myShowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    // The titles stand in the order of the column enum, and a new column needs its title at the
    // same place. They are only marked here and translated on each call.
    static const char *const titles[] = { QT_TR_NOOP("Poster"), QT_TR_NOOP("Show"), QT_TR_NOOP("Network"),
        QT_TR_NOOP("Status"), QT_TR_NOOP("Next or last episode"), QT_TR_NOOP("Watched"), QT_TR_NOOP("Air-time offset"),
        QT_TR_NOOP("Zone") };
    if (section < 0 || section >= columns)
        return {};
    return tr(titles[section]);
}

void myShowsFilter::setStatus(std::optional<showStatus> kind)
{
    status = kind;
    invalidateFilter();
}

void myShowsFilter::setFind(const QString &text)
{
    // Blank or repeated spaces yield no words, so an empty field lets every name through.
    words = findText::folded(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    invalidateFilter();
}

bool myShowsFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // Column 0 will do, as the kind, name and network roles give the same answer in every column.
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    if (status && index.data(myShowsModel::kindRole).toInt() != int(*status))
        return false;
    if (words.isEmpty())
        return true;
    // The newline keeps a word from matching across the two texts: "to" is not found in "lost"
    // followed by "one".
    const QString haystack = findText::folded(index.data(myShowsModel::nameRole).toString()) + QLatin1Char('\n')
        + findText::folded(index.data(myShowsModel::networkRole).toString());
    // Every word must occur, but each may be in either text, so "lost one" finds the show Lost on
    // the network One.
    for (const QString &word : words) {
        if (!haystack.contains(word))
            return false;
    }
    return true;
}
