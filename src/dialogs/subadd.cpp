// SPDX-License-Identifier: GPL-3.0-or-later
#include "subadd.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>

#include "dialogs/offThread.h"
#include "guide/guideAddress.h"
#include "guide/guideSource.h"
#include "guide/guideUpdater.h"
#include "guide/requestPacer.h"
#include "store/settingsTable.h"
#include "store/storeTransaction.h"
#include "store/subscriptionTable.h"
#include "text/showNames.h"
#include "ui_subadd.h"

namespace {

// Fit for an attribute in single quotes as well as for text.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

// A network's name beside a title: enough for any real one.
constexpr qsizetype networkLength = 60;

} // namespace

QVector<subadd::result> subadd::readResults(const guideSource &source, const QString &body)
{
    const QString person = guideAddress::siteBase() + QStringLiteral("person/");
    QVector<result> found;
    for (const guidePages::searchResult &entry : source.readSearch(body)) {
        // Only a link that stays on the site may become a result or a label link.
        if (found.size() == maxResults)
            break;
        const QUrl url = source.showUrl(entry.key);
        if (!url.isValid() || !showNames::plausible(entry.title))
            continue;
        const QString link = url.toString(QUrl::FullyEncoded);
        if (link.startsWith(person))
            continue;
        result r;
        r.title = entry.title;
        r.link = link;
        if (source.remembersShows()) {
            r.key = entry.key;
            r.premiered = entry.premiered;
            r.network = entry.network;
            r.show = entry.show;
            // The page a person reads, not the API's answer.
            r.link = source.attribution()
                         .home.resolved(QUrl(QStringLiteral("shows/") + entry.key))
                         .toString(QUrl::FullyEncoded);
        }
        found.append(r);
    }
    return found;
}

QString subadd::result::shown() const
{
    QStringList parts;
    if (premiered > 0)
        parts << QString::number(premiered);
    if (!network.isEmpty())
        parts << showNames::shown(network, networkLength);
    const QString name = showNames::shown(title);
    return parts.isEmpty() ? name : name + QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString subadd::pageLabel(const QString &link)
{
    const QUrl url(link);
    QString host = url.host();
    if (host.startsWith(QLatin1String("www.")))
        host = host.mid(4);
    return QStringLiteral("<a href='") + escaped(link) + QStringLiteral("'>") + escaped(host + url.path())
        + QStringLiteral("</a>");
}

QString subadd::linkLabel(const QString &link)
{
    const QString base = guideAddress::siteBase();
    QString path = link.startsWith(base) ? link.mid(base.size()) : link;
    if (path.size() > 10)
        path = path.left(7) + QStringLiteral("...");
    QString shownBase = base;
    shownBase.remove(QStringLiteral("www."));
    return QStringLiteral("<a href='") + escaped(link) + QStringLiteral("'>") + escaped(shownBase + path)
        + QStringLiteral("</a>");
}

QString subadd::linkTip(const QString &link)
{
    QString tip = link;
    tip.remove(QStringLiteral("www."));
    return tip;
}

QString subadd::failureReason(
    QNetworkReply::NetworkError error, int status, const QString &errorText, bool tooLarge, bool overdue)
{
    if (tooLarge)
        return tr("the answer was too large");
    if (overdue)
        return tr("the answer did not come whole within %1").arg(requestPacer::waitText(guideUpdater::replyDeadlineMs));
    // The transfer timeout ends a silent reply as cancelled; a search the
    // user superseded never comes this far.
    if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError)
        return tr("no answer within %1").arg(requestPacer::waitText(guideUpdater::transferTimeoutMs));
    // A redirect is a failure too: fetch follows none.
    if (status != 0 && status != 200)
        return tr("it answered with HTTP status %1").arg(status);
    if (error != QNetworkReply::NoError || status != 200)
        return errorText.isEmpty() ? tr("no answer") : showNames::shown(errorText, showNames::lineLength);
    return QString();
}

QString subadd::foundText(const QString &text, int count)
{
    if (count == 0)
        return tr("No show found for '%1'").arg(showNames::shown(text, showNames::lineLength));
    // One reads differently in English; %n gives other languages their plural forms.
    if (count == 1)
        return tr("1 show found");
    if (count >= maxResults)
        return tr("The first %n shows found", nullptr, maxResults);
    return tr("%n shows found", nullptr, count);
}

subadd::subadd(guideUpdater *data, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::subadd)
    , data(data)
{
    ui->setupUi(this);
    editSearch = ui->editSearch;
    listShows = ui->listShows;
    // Nothing longer can be a show's name.
    editSearch->setMaxLength(int(showNames::maxLength));
    label = ui->label;
    labelStatus = ui->labelStatus;
    buttonAdd = ui->buttonAdd;
    buttonClose = ui->buttonClose;

    results = new QStandardItemModel(0, 1, this);
    listShows->setModel(results);
    manager = new QNetworkAccessManager(this);

    searchDelay = new QTimer(this);
    searchDelay->setSingleShot(true);
    connect(searchDelay, &QTimer::timeout, this, &subadd::search);
    connect(editSearch, &QLineEdit::textEdited, this, &subadd::searchSoon);
    connect(
        listShows->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
            selectCurrent();
            updateAdd(current);
        });
    // Ctrl+Space or Ctrl+click could leave the choice without its highlight.
    connect(listShows->selectionModel(), &QItemSelectionModel::selectionChanged, this, &subadd::selectCurrent);
    editSearch->installEventFilter(this);
    listShows->installEventFilter(this);
    connect(listShows, &QAbstractItemView::doubleClicked, buttonAdd, &QPushButton::click);
    connect(buttonAdd, &QPushButton::clicked, this, &subadd::add);
    connect(buttonClose, &QPushButton::clicked, this, &QObject::deleteLater);
    // Escape goes the same way as Close: nothing is left hidden behind.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
    connect(manager, &QNetworkAccessManager::finished, this, &subadd::searchProcess);
}

subadd::~subadd()
{
    abortSearch();
    // Should the update cycle be gone first, nothing starts; it starts no
    // cycle while shutting down either.
    if (addedCount != 0 && data)
        data->recacheAdded(true);
    delete ui;
}

void subadd::abortSearch()
{
    QNetworkReply *reply = nullptr;
    {
        QMutexLocker lock(&searchLock);
        reply = pendingSearch;
        pendingSearch = nullptr;
    }
    // abort() finishes the reply at once; searchProcess then finds it superseded.
    if (reply) {
        reply->abort();
        reply->deleteLater();
    }
}

void subadd::clearResults()
{
    results->removeRows(0, results->rowCount());
    clearChoice();
}

void subadd::setStatus(const QString &text)
{
    labelStatus->setText(text);
    // A screen reader in the field hears what the search did.
    editSearch->setAccessibleDescription(text);
}

QString subadd::sourceTitle() const
{
    if (!data || data->sourceName() == setting::defaults::siteSource)
        return tr("The guide site");
    return data->source().attribution().name;
}

void subadd::selectCurrent()
{
    const QModelIndex current = listShows->currentIndex();
    QItemSelectionModel *selection = listShows->selectionModel();
    if (current.isValid() && !selection->isSelected(current))
        selection->select(current, QItemSelectionModel::ClearAndSelect);
}

void subadd::supersedeSearch()
{
    abortSearch();
    ++searchNumber;
    searchedText.clear();
}

void subadd::clearChoice()
{
    buttonAdd->setEnabled(false);
    buttonAdd->setText(tr("&Add"));
    label->clear();
    label->setToolTip(QString());
    label->setAccessibleDescription(QString());
}

void subadd::searchSoon()
{
    // A blank more or less at either end is the same search: the one out,
    // or the one the list answers, stands.
    const QString trimmed = editSearch->text().trimmed();
    if (!trimmed.isEmpty() && trimmed == searchedText)
        return;
    if (!trimmed.isEmpty() && trimmed == listText) {
        // Typed away and back before the other answer came: the list answers it still.
        searchDelay->stop();
        supersedeSearch();
        searchedText = listText;
        setStatus(foundText(listText, int(results->rowCount())));
        return;
    }
    // The answer to what the field said before must not land while the
    // search for what it says now waits its turn.
    supersedeSearch();
    const int spacing = data ? data->source().requestSpacingMs() : 0;
    if (spacing <= 0 || editSearch->text().isEmpty()) {
        search();
        return;
    }
    setStatus(tr("Searching…"));
    searchDelay->start(spacing);
}

void subadd::search()
{
    searchDelay->stop();
    supersedeSearch();
    const QString text = editSearch->text();
    if (text.isEmpty() || !data) {
        clearResults();
        setStatus(QString());
        listText.clear();
        return;
    }
    searchedText = text.trimmed();
    setStatus(tr("Searching…"));
    QNetworkReply *reply = guideUpdater::fetch(manager, QNetworkRequest(data->source().searchUrlAsTyped(searchedText)));
    QMutexLocker lock(&searchLock);
    pendingSearch = reply;
}

void subadd::searchProcess(QNetworkReply *reply)
{
    QByteArray body;
    QString failure;
    {
        QMutexLocker lock(&searchLock);
        if (reply != pendingSearch)
            return;
        pendingSearch = nullptr;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        failure = failureReason(reply->error(), status, reply->errorString(), reply->property("tooLarge").toBool(),
            reply->property("overdue").toBool());
        if (failure.isEmpty())
            body = reply->readAll();
    }
    reply->deleteLater();
    if (!data)
        return;
    if (!failure.isEmpty()) {
        showFailure(failure);
        emit searchRead();
        return;
    }

    // A long answer takes long to read: the dialog goes on meanwhile. The
    // source lives as long as the update cycle, which outlasts every pool task.
    const guideSource *source = &data->source();
    const int number = searchNumber;
    const QString text = searchedText;
    runOffThread(
        this, [source, body] { return readResults(*source, QString::fromUtf8(body)); },
        [this, number, text](const QVector<result> &found) {
            // Typing went on meanwhile: a newer search's answer is awaited.
            if (number != searchNumber)
                return;
            showResults(found);
            listText = text;
            setStatus(foundText(text, int(found.size())));
            emit searchRead();
        });
}

void subadd::showFailure(const QString &reason)
{
    // Results of an earlier text would pass for answers to this one.
    clearResults();
    listText.clear();
    // The same text again is asked again.
    searchedText.clear();
    setStatus(tr("%1 could not be reached: %2").arg(sourceTitle(), reason));
}

void subadd::showResults(const QVector<result> &found)
{
    int same = 0;
    if (results->rowCount() == found.size()) {
        for (int row = 0; row < found.size(); ++row) {
            if (results->item(row)->text() == found.at(row).shown())
                ++same;
        }
    }
    // The same titles again leave the list, and the user's current row, alone.
    if (same == found.size() && !found.isEmpty())
        return;
    clearResults();
    listedShows.clear();
    for (const result &r : found) {
        if (r.show.valid)
            listedShows.insert(r.key, r.show);
        auto *item = new QStandardItem(r.shown());
        QStringList values { r.title, r.link };
        if (!r.key.isEmpty())
            values << r.key;
        item->setData(values, resultRole);
        results->appendRow(item);
    }
    // Enter or Add takes the best match at once, and the user sees which.
    if (!found.isEmpty())
        listShows->selectionModel()->setCurrentIndex(results->index(0, 0), QItemSelectionModel::ClearAndSelect);
}

void subadd::updateAdd(QModelIndex index)
{
    // No current row (the list was emptied): nothing to add.
    if (!index.isValid() || !data) {
        clearChoice();
        return;
    }
    const QStringList values = index.data(resultRole).toStringList();
    const QString name = values.value(0);
    const QString link = values.value(1);
    const bool remembered = values.size() > 2;
    label->setText(remembered ? pageLabel(link) : linkLabel(link));
    label->setToolTip(remembered ? link : linkTip(link));
    // Its name says what the link is; the address it leads to, in full, is read after.
    label->setAccessibleDescription(label->toolTip());

    bool subscribed = false;
    {
        QMutexLocker lock(&data->dbLock);
        subscribed = subscriptionTable::isSubscribed(data->database(), name);
    }
    buttonAdd->setEnabled(!subscribed);
    buttonAdd->setText(subscribed ? tr("Added") : tr("&Add"));
}

bool subadd::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (watched == editSearch && plain && key->key() == Qt::Key_Down && results->rowCount() > 0) {
        if (!listShows->currentIndex().isValid())
            listShows->setCurrentIndex(results->index(0, 0));
        listShows->setFocus(Qt::TabFocusReason);
        return true;
    }
    // Taken here, so the default button never acts on a list the user did not mean.
    if (enter && plain && watched == editSearch) {
        addFromField();
        return true;
    }
    if (enter && plain && watched == listShows) {
        add();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void subadd::addFromField()
{
    // While the search for a changed text is out, the list still answers the
    // old text: adding from it would add a show the user has not seen offered.
    if (editSearch->text().trimmed() != listText)
        return;
    add();
}

void subadd::add()
{
    const QModelIndex index = listShows->currentIndex();
    // The button tells whether the current result may be added.
    if (!index.isValid() || !buttonAdd->isEnabled() || !data)
        return;
    const QStringList values = index.data(resultRole).toStringList();
    const QString name = values.value(0);
    storeProblem refusal;
    {
        QMutexLocker lock(&data->dbLock);
        QSqlDatabase db = data->database();
        // The chosen show, not the first one its name finds, is fetched from now on.
        refusal = storeTransaction::runBriefly(db, [&] {
            return values.size() > 2 ? subscriptionTable::addSubscription(db, name, values.at(2))
                                     : subscriptionTable::addSubscription(db, name);
        });
    }
    if (refusal) {
        // Still offered: the user may try again.
        emit refused(name, refusal);
        return;
    }
    ++addedCount;
    // Its update then asks only for the episodes.
    if (values.size() > 2)
        data->rememberFound(values.at(2), listedShows.value(values.at(2)));
    emit data->storeChanges().subscriptionsAdded();
    updateAdd(index);
}
