// SPDX-License-Identifier: GPL-3.0-or-later
#include "filterBox.h"

#include <QStandardItemModel>

#include "schedule/cmbSortFilterProxyModel.h"

filterBox::filterBox(QWidget *alignWith, QWidget *parent)
    : QComboBox(parent)
    , alignWith(alignWith)
    , list(qobject_cast<QStandardItemModel *>(model()))
    , proxy(new cmbSortFilterProxyModel(this))
{
    // The box's own list lives on under the proxy; setModel would otherwise
    // delete it.
    list->setParent(proxy);
    proxy->setSourceModel(list);
    // Entries are placed by insertEntries and ordered by sortEntries only, so
    // "All" never moves.
    proxy->setDynamicSortFilter(false);
    // The label is the list's first row for good: entries go in after it.
    setModel(proxy);
    list->appendRow(new QStandardItem(tr(allLabel)));
}

std::optional<QString> filterBox::chosen() const
{
    if (currentIndex() <= 0)
        return std::nullopt;
    return currentText();
}

int filterBox::entryIndex(const QString &name) const
{
    for (int i = 1; i < count(); ++i) {
        if (itemText(i) == name)
            return i;
    }
    return -1;
}

QStringList filterBox::entries() const
{
    QStringList names;
    for (int i = 1; i < count(); ++i)
        names << itemText(i);
    return names;
}

void filterBox::showEntries(const QStringList &names)
{
    const QStringList old = entries();
    QStringList gone;
    for (const QString &entry : old) {
        if (!names.contains(entry))
            gone << entry;
    }
    removeEntries(gone);
    QStringList added;
    for (const QString &entry : names) {
        if (!old.contains(entry))
            added << entry;
    }
    insertEntries(added);
}

void filterBox::removeEntries(const QStringList &names)
{
    for (const QString &name : names) {
        for (int i = 1; i < count(); ++i) {
            if (itemText(i) == name) {
                removeItem(i);
                break;
            }
        }
    }
}

void filterBox::insertEntries(const QStringList &names)
{
    if (names.isEmpty())
        return;
    // Written to the box's own list: inserting through the sorting proxy
    // would fill rows the proxy may already have placed elsewhere.
    const int at = count() > 1 ? proxy->mapToSource(proxy->index(1, 0)).row() : list->rowCount();
    for (int i = 0; i < names.size(); ++i)
        list->insertRow(at + i, new QStandardItem(names.at(i)));
}

void filterBox::sortEntries()
{
    proxy->sort(0, Qt::AscendingOrder);
}

QSize filterBox::minimumSizeHint() const
{
    // As tall as the pickers, so the bar's boxes line up; as narrow as a box
    // holding "All" alone, whatever names it lists, since the boxes take the
    // spare width and the bar must fit an 800-pixel window, or a small screen.
    if (!leastHint.isValid() || leastFont != font()) {
        QComboBox probe;
        probe.setFont(font());
        probe.addItem(tr(allLabel));
        leastHint = probe.minimumSizeHint();
        leastFont = font();
    }
    if (alignWith)
        return QSize(leastHint.width(), alignWith->minimumSizeHint().height());
    return leastHint;
}
