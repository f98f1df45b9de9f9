// SPDX-License-Identifier: GPL-3.0-or-later
#include "findBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

#include "schedule/myHeaderView.h"
#include "schedule/mySortFilterProxyModel.h"
#include "schedule/treeViewEpisodes.h"

findBar::findBar(treeViewEpisodes *view, QWidget *parent)
    : QWidget(parent)
    , view(view)
    , findField(new QLineEdit(this))
    , findCount(new QLabel(this))
    , closeButton(new QToolButton(this))
{
    setObjectName(QStringLiteral("findBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 3, 5, 3);
    // No mnemonic: Alt+F is the File menu's.
    auto *label = new QLabel(tr("Find:"), this);
    label->setBuddy(findField);
    findField->setObjectName(QStringLiteral("findField"));
    findField->setAccessibleName(tr("Find in schedule"));
    findField->setPlaceholderText(tr("Show, title, network or number"));
    findField->setClearButtonEnabled(true);
    findField->installEventFilter(this);
    // The count is plain text and is its label's accessible name, so a screen
    // reader reads it and hears it change.
    findCount->setObjectName(QStringLiteral("findCount"));
    findCount->setTextFormat(Qt::PlainText);
    findCount->setFocusPolicy(Qt::NoFocus);
    closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    closeButton->setAccessibleName(tr("Close find"));
    closeButton->setToolTip(tr("Close find (Escape)"));
    closeButton->setAutoRaise(true);
    // Escape closes by keyboard.
    closeButton->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(label);
    layout->addWidget(findField, 1);
    layout->addWidget(findCount);
    layout->addWidget(closeButton);
    hide();

    connect(findField, &QLineEdit::textChanged, this, &findBar::find);
    connect(closeButton, &QToolButton::clicked, this, &findBar::close);
    // Whatever changes the rows or the current one (a refresh, a sort, a
    // click) changes what the count says.
    QAbstractItemModel *rows = view->model();
    connect(rows, &QAbstractItemModel::modelReset, this, [this] {
        // New rows, while the bar waits for a key: folded now, not by the key.
        if (isVisible())
            this->view->proxy()->prepareFind();
        showCount();
    });
    connect(rows, &QAbstractItemModel::layoutChanged, this, &findBar::showCount);
    connect(rows, &QAbstractItemModel::rowsInserted, this, &findBar::showCount);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &findBar::showCount);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &findBar::showCount);
}

QString findBar::countText(int current, int found)
{
    if (found == 0)
        return tr("No matches");
    if (current < 1)
        return found == 1 ? tr("1 match") : tr("%n matches", nullptr, found);
    return tr("%1 of %2").arg(current).arg(found);
}

void findBar::open()
{
    // The rows' texts are folded before the first key, not by it.
    view->proxy()->prepareFind();
    show();
    findField->setFocus(Qt::ShortcutFocusReason);
    findField->selectAll();
}

void findBar::close()
{
    findField->clear();
    hide();
    view->setFocus(Qt::OtherFocusReason);
    // The row the find led to stays where the whole schedule shows it.
    if (view->currentIndex().isValid())
        view->scrollTo(view->currentIndex(), QAbstractItemView::PositionAtCenter);
}

void findBar::find(const QString &text)
{
    view->proxy()->setFindText(text);
    // The current row stays while it is among those found; else the first one.
    const bool anyFound = view->model()->rowCount() > 0;
    if (!text.isEmpty() && !view->currentIndex().isValid() && anyFound)
        goTo(0);
    else if (view->currentIndex().isValid())
        view->scrollTo(view->currentIndex());
    // Nothing found: no summary of a row no longer shown.
    if (!anyFound)
        view->setSummary(QModelIndex());
    showCount();
}

void findBar::next()
{
    const int found = view->model()->rowCount();
    if (findField->text().isEmpty() || found == 0)
        return;
    const QModelIndex current = view->currentIndex();
    goTo(current.isValid() ? (current.row() + 1) % found : 0);
}

void findBar::previous()
{
    const int found = view->model()->rowCount();
    if (findField->text().isEmpty() || found == 0)
        return;
    const QModelIndex current = view->currentIndex();
    goTo(current.isValid() ? (current.row() + found - 1) % found : found - 1);
}

void findBar::goTo(int row)
{
    const int column
        = view->currentIndex().isValid() ? view->currentIndex().column() : view->columns()->firstVisibleColumn();
    const QModelIndex target = view->model()->index(row, qMax(column, 0));
    view->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(target);
}

void findBar::showCount()
{
    QString text;
    if (!findField->text().isEmpty()) {
        const QModelIndex current = view->currentIndex();
        text = countText(current.isValid() ? current.row() + 1 : 0, view->model()->rowCount());
    }
    findCount->setText(text);
    // Read out with the field too, where the typing is.
    findField->setAccessibleDescription(text);
}

bool findBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != findField || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        close();
        return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (modifiers == Qt::NoModifier)
            next();
        else if (modifiers == Qt::ShiftModifier)
            previous();
        else
            return false;
        return true;
    }
    return false;
}
