// SPDX-License-Identifier: GPL-3.0-or-later
#include "emptyScheduleNote.h"

#include <QEvent>

#include "schedule/treeViewEpisodes.h"
#include "text/showNames.h"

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
    view->viewport()->installEventFilter(this);
    QAbstractItemModel *rows = view->model();
    connect(rows, &QAbstractItemModel::modelReset, this, &emptyScheduleNote::follow);
    connect(rows, &QAbstractItemModel::rowsInserted, this, &emptyScheduleNote::follow);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &emptyScheduleNote::follow);
}

namespace {

QString leftOutText(const QVector<leftOutShow> &leftOut)
{
    const std::pair<leftOutShow::reason, QString> reasons[] = {
        { leftOutShow::nothingToCome, QStringLiteral("With nothing to come") },
        { leftOutShow::nothingAired, QStringLiteral("With nothing aired") },
        { leftOutShow::noEpisodes, QStringLiteral("Without episodes") },
        { leftOutShow::hidden, QStringLiteral("Hidden") },
    };
    QString text;
    for (const auto &[why, words] : reasons) {
        QStringList names;
        for (const leftOutShow &show : leftOut) {
            if (show.why == why)
                names << showNames::shown(show.name);
        }
        if (!names.isEmpty())
            text += QLatin1Char('\n') + words + QStringLiteral(": ") + names.join(QStringLiteral(", "))
                + QLatin1Char('.');
    }
    return text;
}

} // namespace

QString emptyScheduleNote::textFor(
    bool anySubscription, const scheduleQuery &query, const QVector<leftOutShow> &leftOut)
{
    if (!anySubscription)
        return QStringLiteral("No shows yet.\nAdd one with Subscriptions > Add\u2026 (Ctrl+N).");
    QString text;
    switch (query.mode) {
    case navigationModes::dayMode:
    case navigationModes::weekMode:
    case navigationModes::monthMode:
        text = QStringLiteral("No episodes in this period.");
        break;
    case navigationModes::seasonMode:
        if (!query.show)
            return QStringLiteral("Choose a show in the Show filter to browse it by season.");
        text = QStringLiteral("No episodes in this season.");
        break;
    case navigationModes::upNextMode:
        // Its rows have all aired: Hide aired leaves none.
        text = query.hideAired ? QStringLiteral("No episodes to show.")
                               : QStringLiteral("Nothing to watch: every aired episode is marked watched.");
        break;
    default:
        text = QStringLiteral("No episodes to show.");
        break;
    }
    if (query.hideAired)
        text += QStringLiteral("\nAired episodes are hidden.");
    else if (query.hideUnaired)
        text += QStringLiteral("\nUnaired episodes are hidden.");
    if (query.hideWatched)
        text += QStringLiteral("\nWatched episodes are hidden.");
    return text + leftOutText(leftOut);
}

bool emptyScheduleNote::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view->viewport() && event->type() == QEvent::Resize)
        setGeometry(view->viewport()->rect());
    return QLabel::eventFilter(watched, event);
}

void emptyScheduleNote::follow()
{
    // Rows a find hides are there: the find's count says none matches.
    if (view->sourceModel()->rowCount() > 0 || !view->shownQuery()) {
        hide();
        return;
    }
    setText(textFor(!anySubscription || anySubscription(), *view->shownQuery(), view->leftOutShows()));
    setGeometry(view->viewport()->rect());
    show();
}
