#include "subscriptionMenus.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMutexLocker>
#include <QTextDocument>

#include "app/menuText.h"
#include "app/subscriptionFile.h"
#include "dialogs/askUser.h"
#include "dialogs/tzedit.h"
#include "guide/guideUpdater.h"

namespace {

const QString noCountry = QStringLiteral("No country");

} // namespace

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
    QAction *all = removeMenu->addAction(QStringLiteral("All"));
    connect(all, &QAction::triggered, this, [this, all] { confirmRemoval(all); });
    removeMenu->addSeparator();

    QStringList names;
    {
        QMutexLocker lock(&updater.dbLock);
        names = localStore::subscriptionNames(updater.database());
    }
    QList<QAction *> entries;
    entries.reserve(names.size());
    for (const QString &name : std::as_const(names)) {
        auto *entry = new QAction(menuText(name), removeMenu);
        entry->setData(name);
        connect(entry, &QAction::triggered, this, [this, entry] { confirmRemoval(entry); });
        entries << entry;
    }
    removeMenu->addActions(entries);
}

void subscriptionMenus::confirmRemoval(QAction *entry)
{
    if (!entry)
        return;
    entry->deleteLater();

    if (!entry->data().isValid()) {
        if (askUser::question(
                window, QStringLiteral("Clear Subscriptions"), QStringLiteral("Remove <u>All</u> subscriptions?"))
            != QMessageBox::Yes)
            return;
        updater.abortAll();
        {
            QMutexLocker lock(&updater.dbLock);
            localStore::removeAllSubscriptions(updater.database());
        }
        emit subscriptionRemoved(QString());
        return;
    }

    const QString name = entry->data().toString();
    QString text = QStringLiteral("Remove \"") + name + QStringLiteral("\"?");
    // A name that looks like markup is shown as the text it is.
    if (Qt::mightBeRichText(text))
        text = Qt::convertFromPlainText(text);
    if (askUser::question(window, QStringLiteral("Remove Subscription"), text) != QMessageBox::Yes)
        return;
    {
        QMutexLocker lock(&updater.dbLock);
        localStore::removeSubscription(updater.database(), name);
    }
    emit subscriptionRemoved(name);
}

void subscriptionMenus::populateTimeZonesMenu()
{
    for (QAction *entry : timeZonesMenu->actions()) {
        if (entry->menu())
            entry->menu()->deleteLater();
    }
    timeZonesMenu->clear();
    QStringList countries;
    {
        QMutexLocker lock(&updater.dbLock);
        countries = localStore::networkCountries(updater.database());
    }
    for (const QString &country : countries) {
        // Web channels often have no country; their zone is the user's to set all the same.
        QMenu *countryMenu = timeZonesMenu->addMenu(country.isEmpty() ? noCountry : country);
        countryMenu->menuAction()->setData(country);
        connect(countryMenu, &QMenu::aboutToShow, this, [this, countryMenu] { populateCountryMenu(countryMenu); });
    }
}

void subscriptionMenus::populateCountryMenu(QMenu *countryMenu)
{
    if (!countryMenu)
        return;
    for (QAction *entry : countryMenu->actions()) {
        countryMenu->removeAction(entry);
        entry->deleteLater();
    }
    QVector<localStore::networkZone> networks;
    {
        QMutexLocker lock(&updater.dbLock);
        networks = localStore::countryNetworks(updater.database(), countryMenu->menuAction()->data().toString());
    }
    for (const localStore::networkZone &network : std::as_const(networks)) {
        const QString zone = tzedit::displayForm(network.zone);
        QAction *entry
            = countryMenu->addAction(menuText(network.name + QStringLiteral(" (") + zone + QStringLiteral(")")));
        entry->setProperty("network", network.name);
        entry->setProperty("country", countryMenu->title());
        entry->setProperty("timezone", zone);
        connect(entry, &QAction::triggered, this, [this, entry] { editNetworkZone(entry); });
    }
}

void subscriptionMenus::editNetworkZone(const QObject *entry)
{
    if (!entry)
        return;
    auto *dialog = new tzedit(entry->property("network").toString(), entry->property("country").toString(),
        entry->property("timezone").toString(), window);
    connect(dialog, &tzedit::changed, this, [this](const QString &network, const QString &zone) {
        {
            QMutexLocker lock(&updater.dbLock);
            localStore::assignNetworkZone(updater.database(), network, zone);
        }
        updater.recacheAll(false, true);
    });
}

void subscriptionMenus::exportSubscriptions()
{
    const QString path = askUser::saveFileName(window, tr("Export Subscriptions File"),
        subscriptionFile::defaultExportPath(QDir::homePath(), QDate::currentDate()), tr("Text Files (*.txt)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QStringList names;
    {
        QMutexLocker lock(&updater.dbLock);
        names = localStore::subscriptionNames(updater.database());
    }
    file.write(subscriptionFile::exportText(names).toUtf8());
}

void subscriptionMenus::importSubscriptions()
{
    const QString path = askUser::openFileName(window, tr("Import (merge) Subscriptions File"),
        subscriptionFile::importFolder(QDir::homePath()), tr("Text Files (*.txt)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QStringList names = subscriptionFile::readNames(file);
    if (!names.isEmpty()) {
        QMutexLocker lock(&updater.dbLock);
        localStore::mergeSubscriptions(updater.database(), names);
    }
    updater.recacheAll(false, false);
}
