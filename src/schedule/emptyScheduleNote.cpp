// SPDX-License-Identifier: GPL-3.0-or-later
#include "emptyScheduleNote.h"

#include <QEvent>
#include <QScrollBar>

#include "schedule/treeViewEpisodes.h"
#include "text/showNames.h"

// Lays a label over the schedule's viewport and keeps its text, place and visibility in step with
// the rows. The model's resets, insertions and removals, the scroll bar and the viewport's
// resizing all lead to follow, which decides anew each time. An empty schedule gets the text of
// textFor over the whole viewport; one with rows gets just the lines of leftOutText, in the space
// under the last row. The view must have its model before the note is made, as the connections go
// to that model.
emptyScheduleNote::emptyScheduleNote(treeViewEpisodes *view)
    : QLabel(view->viewport())
    , view(view)
{
    setObjectName(QStringLiteral("emptyScheduleNote"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setMargin(12);
    setForegroundRole(QPalette::PlaceholderText);
    // The view under it still takes the right-click and the double-click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    // No layout manages the label, so it has to hear of the viewport's new size this way.
    view->viewport()->installEventFilter(this);
    QAbstractItemModel *rows = view->model();
    connect(rows, &QAbstractItemModel::modelReset, this, &emptyScheduleNote::follow);
    connect(rows, &QAbstractItemModel::rowsInserted, this, &emptyScheduleNote::follow);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &emptyScheduleNote::follow);
    // Scrolling moves the last row, and with it the room below.
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &emptyScheduleNote::follow);
}

QString emptyScheduleNote::leftOutText(const QVector<leftOutShow> &leftOut)
{
    // %1 is the list of names.
    const std::pair<leftOutShow::reason, QString> reasons[] = {
        { leftOutShow::nothingToCome, tr("Left out, with nothing to come: %1.") },
        { leftOutShow::nothingAired, tr("Left out, with nothing aired: %1.") },
        { leftOutShow::noEpisodes, tr("Left out, without episodes: %1.") },
        { leftOutShow::hidden, tr("Left out, hidden: %1.") },
    };
    QString text;
    // The order of this table sets the order of the lines; within a line the names keep the order
    // they were given in.
    for (const auto &[why, words] : reasons) {
        QStringList names;
        for (const leftOutShow &show : leftOut) {
            if (show.why == why)
                names << showNames::shown(show.name);
        }
        if (!names.isEmpty())
            text += QLatin1Char('\n') + words.arg(names.join(tr(", ", "between the names of a list")));
    }
    // Each line was added with a line break before it, and the first one is dropped here. An empty
    // text stays empty.
    return text.mid(1);
}

QString emptyScheduleNote::textFor(
    bool anySubscription, const scheduleQuery &query, const QVector<leftOutShow> &leftOut)
{
    if (!anySubscription)
        return tr("No shows yet.\nAdd one with Subscriptions > Add… (Ctrl+N).");
    QString text;
    switch (query.mode) {
    case navigationModes::dayMode:
    case navigationModes::weekMode:
    case navigationModes::monthMode:
        text = tr("No episodes in this period.");
        break;
    case navigationModes::seasonMode:
        // Returns at once: until a show is chosen, lines about hidden episodes would explain
        // nothing.
        if (!query.show)
            return tr("Choose a show in the Show filter to browse it by season.");
        text = tr("No episodes in this season.");
        break;
    case navigationModes::upNextMode:
        // Its rows have all aired: Hide aired leaves none.
        text = query.hideAired ? tr("No episodes to show.")
                               : tr("Nothing to watch: every aired episode is marked watched.");
        break;
    default:
        text = tr("No episodes to show.");
        break;
    }
    // At most one of these two lines appears, and hideAired goes first; the one for watched
    // episodes is added independently.
    if (query.hideAired)
        text += QLatin1Char('\n') + tr("Aired episodes are hidden.");
    else if (query.hideUnaired)
        text += QLatin1Char('\n') + tr("Unaired episodes are hidden.");
    if (query.hideWatched)
        text += QLatin1Char('\n') + tr("Watched episodes are hidden.");
    const QString left = leftOutText(leftOut);
    return left.isEmpty() ? text : text + QLatin1Char('\n') + left;
}

bool emptyScheduleNote::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view->viewport() && event->type() == QEvent::Resize)
        follow();
    // The viewport still gets the event, as the base class does not hold it back.
    return QLabel::eventFilter(watched, event);
}

void emptyScheduleNote::follow()
{
    // No query has been shown yet, so there is nothing to explain.
    if (!view->shownQuery()) {
        hide();
        return;
    }
    // Rows a find hides are there: the find's count says none matches.
    if (view->sourceModel()->rowCount() > 0) {
        // The shows left out are named in the room below the rows, where there is some.
        const int rows = view->model()->rowCount();
        const QString left = leftOutText(view->leftOutShows());
        // In the viewport's coordinates. When a find hides all rows this stays an invalid
        // rectangle, and the note is hidden below.
        const QRect last = rows > 0 ? view->visualRect(view->model()->index(rows - 1, 0)) : QRect();
        // With the last row's bottom at 199 in a viewport 500 high, the room starts at 200 and is
        // 300 high.
        const QRect room(
            0, last.bottom() + 1, view->viewport()->width(), view->viewport()->height() - last.bottom() - 1);
        if (left.isEmpty() || !last.isValid()) {
            hide();
            return;
        }
        setText(left);
        setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Needs the new text set first. A last row below the visible part makes the room's height
        // negative, so the note is hidden then too.
        if (heightForWidth(room.width()) > room.height()) {
            hide();
            return;
        }
        setGeometry(room);
        show();
        return;
    }
    // Where no function was set, shows are taken to be subscribed.
    setText(textFor(!anySubscription || anySubscription(), *view->shownQuery(), view->leftOutShows()));
    // Set in both branches, because the same label serves below the rows with its text at the top.
    setAlignment(Qt::AlignCenter);
    setGeometry(view->viewport()->rect());
    show();
}
