// SPDX-License-Identifier: GPL-3.0-or-later
#include "airTimeMenu.h"

#include <QAction>
#include <QMenu>
#include <QMutexLocker>

#include "app/menuText.h"
#include "app/storeMessages.h"
#include "dialogs/askUser.h"
#include "dialogs/offsetedit.h"
#include "guide/storedTimes.h"
#include "store/airTimes.h"
#include "store/localStore.h"
#include "store/subscriptionTable.h"
#include "text/episodeText.h"
#include "text/showNames.h"

// Builds the menu entries for shows and carries a chosen offset from the dialog to the stored
// rows. The entries made by populate() and actionFor() both lead to adjust(), which reads the
// show's present offset from the store and creates the dialog; the dialog's chosen signal then
// leads to apply(), which hands the offset to `times`. The store's lock is held only around a
// read, so no menu or dialog is built under it. The object is a child of `window`, while the
// store, `times` and the menu are only referred to and have to outlive its use of them.
airTimeMenu::airTimeMenu(localStore &store, storedTimes &times, QMenu *menu, QWidget *window)
    : QObject(window)
    , store(store)
    , times(times)
    , menu(menu)
    , window(window)
{
}

void airTimeMenu::populate()
{
    // clear() also deletes the entries of the last call, since the menu is their parent.
    menu->clear();
    QVector<subscriptionTable::showOffsetEntry> shows;
    {
        QMutexLocker lock(&store.dbLock);
        shows = subscriptionTable::showOffsets(store.database());
    }
    QList<QAction *> entries;
    entries.reserve(shows.size());
    for (const subscriptionTable::showOffsetEntry &show : std::as_const(shows)) {
        const QString name = menuText(showNames::shown(show.name, showNames::lineLength));
        const QString text = show.minutes != 0 ? tr("%1 (%2)…").arg(name, episodeText::offsetText(show.minutes))
                                               : name + QStringLiteral("…");
        auto *entry = new QAction(text, menu);
        // The text is for showing; the store knows the show by its whole name.
        entry->setData(show.name);
        connect(entry, &QAction::triggered, this, [this, entry] { adjust(entry->data().toString()); });
        entries << entry;
    }
    if (entries.isEmpty()) {
        QAction *none = menu->addAction(tr("No subscriptions"));
        none->setEnabled(false);
        return;
    }
    menu->addActions(entries);
}

QAction *airTimeMenu::actionFor(const QString &name, QObject *parent)
{
    auto *entry = new QAction(
        tr("Adjust Air Time of %1…").arg(menuText(showNames::shown(name, showNames::lineLength))), parent);
    // The name is captured by value, so the caller's string need not last as long as the entry.
    connect(entry, &QAction::triggered, this, [this, name] { adjust(name); });
    return entry;
}

offsetedit *airTimeMenu::adjust(const QString &name, QWidget *over)
{
    int minutes = 0;
    {
        QMutexLocker lock(&store.dbLock);
        minutes = subscriptionTable::showOffset(store.database(), name);
    }
    auto *dialog = new offsetedit(name, minutes, over ? over : window);
    // The dialog deletes itself once closed, so the pointer returned is good only until then.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &offsetedit::chosen, this, &airTimeMenu::apply);
    return dialog;
}

void airTimeMenu::apply(const QString &name, int minutes)
{
    storeProblem refusal;
    // A false answer that brings no refusal is passed over in silence.
    if (times.applyOffset(name, minutes, &refusal) || !refusal)
        return;
    askUser::tell(window, QMessageBox::Warning, tr("Adjust Air Time"),
        storeMessages::refused(
            tr("The air time of \"%1\" could not be saved").arg(showNames::shown(name, showNames::lineLength)),
            refusal));
}
