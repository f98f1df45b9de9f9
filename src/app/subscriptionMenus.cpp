// SPDX-License-Identifier: GPL-3.0-or-later
#include "subscriptionMenus.h"

#include <QAction>
#include <QDir>
#include <QLocale>
#include <QMenu>
#include <QMutexLocker>
#include <QSaveFile>
#include <QTextDocument>

#include "app/menuText.h"
#include "app/storeMessages.h"
#include "app/subscriptionFile.h"
#include "dialogs/askUser.h"
#include "dialogs/offThread.h"
#include "dialogs/tzedit.h"
#include "guide/guideUpdater.h"
#include "store/showTable.h"
#include "store/storeTransaction.h"
#include "store/subscriptionTable.h"
#include "text/showNames.h"
#include "tz/localZone.h"

namespace {

// `one` or `many`, each with a %1 for the count: English tells 1 from more
// without a translation loaded.
QString counted(qint64 count, const QString &one, const QString &many)
{
    // The number goes through grouped(), so in US English 1 gives "1 line", 0 gives "0 lines" and
    // 1234 gives "1,234 lines".
    return (count == 1 ? one : many).arg(subscriptionMenus::grouped(count));
}

} // namespace

// The window is both the owner of this object and the default parent of its dialogs. The updater
// is held by reference, so it has to outlive this.
subscriptionMenus::subscriptionMenus(guideUpdater &updater, QMenu *removeMenu, QMenu *timeZonesMenu, QWidget *window)
    : QObject(window)
    , updater(updater)
    , removeMenu(removeMenu)
    , timeZonesMenu(timeZonesMenu)
    , window(window)
{
}

void subscriptionMenus::populateRemoveMenu()
{
    // Entries of the previous build go; the menu's own action stays.
    removeMenu->clear();
    // Entries are told apart by their data, not their text: "All" may also be
    // a subscription's name, and a name's "&" is doubled in the text.
    QAction *all = removeMenu->addAction(tr("All"));
    // This entry gets no data, and that absence is what confirmRemoval() takes to mean every
    // subscription.
    connect(all, &QAction::triggered, this, [this, all] { confirmRemoval(all); });
    removeMenu->addSeparator();

    QStringList names;
    {
        // Held for the reading alone; the entries are built from the copied list after the lock is
        // let go.
        QMutexLocker lock(&updater.dbLock);
        names = subscriptionTable::subscriptionNames(updater.database());
    }
    QList<QAction *> entries;
    entries.reserve(names.size());
    for (const QString &name : std::as_const(names)) {
        auto *entry = new QAction(menuText(showNames::shown(name, showNames::lineLength)), removeMenu);
        // The full stored name, since the shown text may differ from it and removal needs the
        // exact one. Even an empty name makes a valid QVariant, so it cannot pass for "All".
        entry->setData(name);
        connect(entry, &QAction::triggered, this, [this, entry] { confirmRemoval(entry); });
        entries << entry;
    }
    // The entries are children of the menu, so the clear() of the next build deletes them.
    removeMenu->addActions(entries);
}

// Takes an entry built by populateRemoveMenu() and asks before anything is removed: for the whole
// list here, for a single name through confirmRemovalOf().
void subscriptionMenus::confirmRemoval(QAction *entry)
{
    if (!entry)
        return;
    // The entry goes whatever the user answers, so the menu must be populated again before its
    // next use. Deletion waits for control to return to the event loop, so reading the data below
    // still works.
    entry->deleteLater();

    if (!entry->data().isValid()) {
        if (askUser::question(window, tr("Clear Subscriptions"), tr("Remove <u>All</u> subscriptions?"))
            != QMessageBox::Yes)
            return;
        updater.abortAll();
        storeProblem refusal;
        {
            // The lock ends with this block, before the message box and the signal. QMutex is not
            // recursive: a slot called directly that takes dbLock again, as the populate methods
            // do, would hang.
            QMutexLocker lock(&updater.dbLock);
            QSqlDatabase db = updater.database();
            refusal = storeTransaction::runBriefly(db, [&db] { return subscriptionTable::removeAllSubscriptions(db); });
        }
        // A refused removal is reported and sends no signal, so listeners are not told of a change
        // that did not happen.
        if (refusal) {
            askUser::tell(window, QMessageBox::Warning, tr("Clear Subscriptions"),
                storeMessages::refused(tr("The subscriptions could not be removed"), refusal));
            return;
        }
        emit updater.storeChanges().subscriptionsRemoved();
        return;
    }

    confirmRemovalOf(entry->data().toString());
}

// Asks and then removes a single name. The question and a possible warning sit over `over`, or
// over the main window when it is null. The name must be the stored one, not its shown form.
void subscriptionMenus::confirmRemovalOf(const QString &name, QWidget *over)
{
    QWidget *parent = over ? over : window;
    QString text = tr("Remove \"%1\"?").arg(showNames::shown(name, showNames::lineLength));
    // A name that looks like markup is shown as the text it is.
    if (Qt::mightBeRichText(text))
        text = Qt::convertFromPlainText(text);
    const QString title = tr("Remove Subscription");
    if (askUser::question(parent, title, text) != QMessageBox::Yes)
        return;
    storeProblem refusal;
    {
        QMutexLocker lock(&updater.dbLock);
        QSqlDatabase db = updater.database();
        refusal = storeTransaction::runBriefly(db, [&] { return subscriptionTable::removeSubscription(db, name); });
    }
    if (refusal) {
        askUser::tell(parent, QMessageBox::Warning, title,
            storeMessages::refused(
                tr("\"%1\" could not be removed").arg(showNames::shown(name, showNames::lineLength)), refusal));
        return;
    }
    emit updater.storeChanges().subscriptionsRemoved();
}

void subscriptionMenus::populateTimeZonesMenu()
{
    // clear() does not delete the country submenus: each is a child of this menu and owns its own
    // action. Without this loop every rebuild would leave the previous set behind.
    for (QAction *entry : timeZonesMenu->actions()) {
        if (entry->menu())
            entry->menu()->deleteLater();
    }
    timeZonesMenu->clear();
    QStringList countries;
    {
        QMutexLocker lock(&updater.dbLock);
        countries = showTable::networkCountries(updater.database());
    }
    for (const QString &country : countries) {
        // Web channels often have no country; their zone is the user's to set all the same.
        QMenu *countryMenu = timeZonesMenu->addMenu(
            country.isEmpty() ? tr("No country") : menuText(showNames::shown(country, showNames::lineLength)));
        // The title is for showing; the store knows the country by its code.
        countryMenu->setProperty("country", country);
        // A country's networks are read when its submenu opens, and again at each opening, so a
        // zone changed in the meantime shows up.
        connect(countryMenu, &QMenu::aboutToShow, this, [this, countryMenu] { populateCountryMenu(countryMenu); });
    }
}

void subscriptionMenus::populateCountryMenu(QMenu *countryMenu)
{
    if (!countryMenu)
        return;
    // actions() returns a copy of the list, so taking entries out inside the loop does not disturb
    // it.
    for (QAction *entry : countryMenu->actions()) {
        countryMenu->removeAction(entry);
        entry->deleteLater();
    }
    const QString country = countryMenu->property("country").toString();
    QVector<showTable::networkZone> networks;
    {
        QMutexLocker lock(&updater.dbLock);
        networks = showTable::countryNetworks(updater.database(), country);
    }
    for (const showTable::networkZone &network : std::as_const(networks)) {
        const QString zone = tzedit::displayForm(network.zone);
        QAction *entry = countryMenu->addAction(
            menuText(tr("%1 (%2)").arg(showNames::shown(network.name, showNames::lineLength), zone)));
        // The entry carries what the zone dialog needs; its text is only for showing and could not
        // be taken apart reliably.
        entry->setProperty("network", network.name);
        entry->setProperty("country", country);
        entry->setProperty("timezone", zone);
        connect(entry, &QAction::triggered, this, [this, entry] { editNetworkZone(entry); });
    }
}

void subscriptionMenus::editNetworkZone(const QObject *entry)
{
    if (!entry)
        return;
    // The values are copied out of the entry here, so the dialog does not depend on it once
    // populateCountryMenu() throws it away.
    openZoneDialog(entry->property("network").toString(), entry->property("country").toString(),
        entry->property("timezone").toString(), window);
}

// Opens the same dialog for a network known only by name, looking up its country and zone in the
// store. Nothing opens when the store has no place for it.
void subscriptionMenus::editZoneOf(const QString &network, QWidget *over)
{
    std::optional<showTable::networkPlace> place;
    {
        QMutexLocker lock(&updater.dbLock);
        place = showTable::placeOfNetwork(updater.database(), network);
    }
    if (place)
        openZoneDialog(network, place->country, tzedit::displayForm(place->zone), over ? over : window);
}

void subscriptionMenus::openZoneDialog(
    const QString &network, const QString &country, const QString &zone, QWidget *over)
{
    auto *dialog = new tzedit(network, country, zone, over);
    // The parameters hide the outer `network` and `zone`: what is saved is what the dialog sends,
    // not what it was opened with.
    connect(dialog, &tzedit::changed, this, [this, dialog](const QString &network, const QString &zone) {
        storeProblem refusal;
        {
            QMutexLocker lock(&updater.dbLock);
            QSqlDatabase db = updater.database();
            refusal = storeTransaction::runBriefly(db, [&] { return showTable::assignNetworkZone(db, network, zone); });
        }
        if (refusal) {
            // The network keeps its zone and its shows their times: nothing to fetch again.
            askUser::tell(dialog->parentWidget(), QMessageBox::Warning, tr("Edit Time Zone"),
                storeMessages::refused(tr("The time zone of \"%1\" could not be saved")
                                           .arg(showNames::shown(network, showNames::lineLength)),
                    refusal));
            return;
        }
        // Reached only once the new zone is stored, so whatever reads the store from here on finds
        // it.
        emit updater.storeChanges().networksChanged();
        updater.recacheAll(false, true);
    });
}

QString subscriptionMenus::grouped(qint64 count)
{
    // A copy of the default locale, so the change stays here. Separators are forced on even where
    // that locale omits them: 12345 reads "12,345" in US English.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(count);
}

void subscriptionMenus::exportSubscriptions()
{
    const QString path = askUser::saveFileName(window, tr("Export Subscriptions File"),
        subscriptionFile::defaultExportPath(QDir::homePath(), localZone::computer().today()), tr("Text Files (*.txt)"));
    if (path.isEmpty())
        return;
    QStringList names;
    {
        // The names are copied under the lock and written after it, so a slow disk does not keep
        // others from the store.
        QMutexLocker lock(&updater.dbLock);
        names = subscriptionTable::subscriptionNames(updater.database());
    }
    // Written beside the file and put in its place whole, or not at all.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        const QByteArray text = subscriptionFile::exportText(names).toUtf8();
        // A full disk may take part of the text and fail the rest; without the
        // flush's answer the commit would put a cut file in place.
        if (file.write(text) == text.size() && file.flush() && file.commit())
            return;
    }
    // Reached when opening, writing, flushing or committing failed. A file already at that path
    // keeps its old content.
    askUser::tell(window, QMessageBox::Warning, tr("Export Subscriptions File"),
        tr("The subscriptions could not be written to %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

// Runs in steps: choose a file, checkImport() on a worker, importChecked(), mergeImport() on a
// worker, importMerged(). `importing` stays set from the first worker until endImport().
void subscriptionMenus::importSubscriptions()
{
    // One at a time: a second file waits until the first is in.
    if (importing)
        return;
    const QString path = askUser::openFileName(window, tr("Import (merge) Subscriptions File"),
        subscriptionFile::importFolder(QDir::homePath()), tr("Text Files (*.txt)"));
    if (path.isEmpty())
        return;
    // Set only once a file is chosen, so a cancelled dialog needs no endImport().
    importing = true;
    // The store outlives every pool task: the core waits for them first.
    QMutex *dbLock = &updater.dbLock;
    const std::atomic<bool> *stop = &updater.shuttingDown;
    runOffThread(
        this, [path, dbLock, stop] { return subscriptionFile::checkImport(path, *dbLock, *stop); },
        [this, path](const subscriptionFile::importCheck &check) { importChecked(path, check); });
}

void subscriptionMenus::importChecked(const QString &path, const subscriptionFile::importCheck &check)
{
    if (!check.opened || updater.shuttingDown) {
        endImport();
        return;
    }
    // Must come before the test of check.names: for a binary file checkImport() returns without
    // setting that pointer.
    if (check.binary) {
        askUser::tell(window, QMessageBox::Warning, tr("Import (merge) Subscriptions File"),
            tr("%1 is not a text file; no subscription was added.").arg(QDir::toNativeSeparators(path)));
        endImport();
        return;
    }
    // The merge adds the names this reading kept, never the file read again.
    if (!check.names->isWhole()) {
        askUser::tell(window, QMessageBox::Warning, tr("Import (merge) Subscriptions File"),
            tr("No subscription was added: there was no room to keep the names of %1 (%2).")
                .arg(QDir::toNativeSeparators(path), check.names->error()));
        endImport();
        return;
    }
    // `fresh` leaves out names already subscribed and repeats: a file with A, A and B, where B is
    // subscribed, counts 1. A count of exactly askAbove is not asked about.
    if (check.fresh > askAbove
        && askUser::question(
               window, tr("Import (merge) Subscriptions File"), tr("Add %1 subscriptions?").arg(grouped(check.fresh)))
            != QMessageBox::Yes) {
        endImport();
        return;
    }
    // Nothing new, so no transaction is started. A made-up successful result takes the usual way
    // to the report, which then reads "Added 0 subscriptions." plus any skipped lines.
    if (check.fresh == 0) {
        subscriptionFile::importResult none;
        none.opened = none.stored = true;
        none.skipped = check.skipped;
        importMerged(none);
        return;
    }
    QMutex *dbLock = &updater.dbLock;
    const std::atomic<bool> *stop = &updater.shuttingDown;
    // `check` is captured by value: its shared pointer keeps the file of kept names open until the
    // merge has read it.
    runOffThread(
        this, [check, dbLock, stop] { return subscriptionFile::mergeImport(check, *dbLock, *stop); },
        [this](const subscriptionFile::importResult &result) { importMerged(result); });
}

void subscriptionMenus::importMerged(const subscriptionFile::importResult &result)
{
    if (updater.shuttingDown || !result.opened) {
        endImport();
        return;
    }
    const QString title = tr("Import (merge) Subscriptions File");
    // Without a refusal the merge was stopped or the kept names could not be read back, and there
    // is no reason to show.
    if (!result.stored) {
        askUser::tell(window, QMessageBox::Warning, title,
            result.refusal ? storeMessages::refused(tr("The new subscriptions could not be saved"), result.refusal)
                           : tr("No subscription was added."));
        endImport();
        return;
    }
    // The count comes from the merge, not from `fresh`, which compared hashes and was taken before
    // the store could change again.
    QString text = tr("Added %1.").arg(counted(result.added, tr("%1 subscription"), tr("%1 subscriptions")));
    if (result.skipped > 0)
        text += QLatin1Char('\n')
            + tr("Skipped %1 that held no show name.").arg(counted(result.skipped, tr("%1 line"), tr("%1 lines")));
    if (result.added > 0)
        emit updater.storeChanges().subscriptionsAdded();
    askUser::tell(window, QMessageBox::Information, title, text);
    updater.recacheAdded(false);
    endImport();
}

// Every way out after `importing` is set has to end here, or later imports would return at once.
// The flag is cleared before the signal, so a slot may start the next import.
void subscriptionMenus::endImport()
{
    importing = false;
    emit importEnded();
}
