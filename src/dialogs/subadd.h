// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QHash>
#include <QModelIndex>
#include <QMutex>
#include <QNetworkReply>
#include <QPointer>
#include <QVector>

#include "guide/guidePages.h"
#include "store/storeProblem.h"

class QLabel;
class QLineEdit;
class QListView;
class QNetworkAccessManager;
class QPushButton;
class QStandardItemModel;
class QTimer;
class guideSource;
class guideUpdater;

namespace Ui {
class subadd;
}

// Searches the guide site while the user types and subscribes to the chosen
// results. It writes only the subscription table; once it goes after an
// addition, an update cycle fetches the new shows.
class subadd : public QDialog
{
    Q_OBJECT

public:
    // A result item holds [title, link] under this role, and the show's key
    // when the source remembers shows.
    static constexpr int resultRole = Qt::UserRole + 1;
    // No one reads further down a list than this; a longer answer is cut.
    static constexpr int maxResults = 100;

    struct result
    {
        QString title;
        QString link; // the show's full address on the site
        QString key; // what a source that remembers shows keeps; else empty
        int premiered = 0;
        QString network;
        // The show whole, where the search answer held it; else invalid.
        guidePages::showDetails show;
        // The title with what tells namesakes apart.
        QString shown() const;
    };
    // The results of a search page that lead to shows on the site itself and
    // carry a plausible show name, in page order, at most maxResults.
    static QVector<result> readResults(const guideSource &source, const QString &body);
    // The label's rich text and tooltip for a result's link.
    static QString linkLabel(const QString &link);
    static QString linkTip(const QString &link);
    // The label for a show's page at a source other than the site.
    static QString pageLabel(const QString &link);

    // How a search's reply went wrong, for the status line; empty when it
    // brought a page. `tooLarge` and `overdue` are fetch's marks on the reply.
    static QString failureReason(
        QNetworkReply::NetworkError error, int status, const QString &errorText, bool tooLarge, bool overdue);
    // The status line once a search for `text` found `count` shows.
    static QString foundText(const QString &text, int count);

    subadd(guideUpdater *data, QWidget *parent);
    ~subadd() override;

    QLineEdit *editSearch = nullptr;
    QListView *listShows = nullptr;
    QLabel *label = nullptr;
    // What the dialog is doing or found, in words; also the field's description.
    QLabel *labelStatus = nullptr;
    QPushButton *buttonAdd = nullptr;
    QPushButton *buttonClose = nullptr;
    QStandardItemModel *results = nullptr;
    QNetworkAccessManager *manager = nullptr;
    int addedCount = 0;

public slots:
    void search();
    // Searches once typing pauses, for a source that wants its requests spaced.
    void searchSoon();
    void searchProcess(QNetworkReply *reply);
    void updateAdd(QModelIndex index);
    // Adds the current result, unless it is subscribed already.
    void add();

signals:
    // A search's answer was read and the list brought up to date with it.
    void searchRead();
    // The store refused to add `name`; nothing was added.
    void refused(const QString &name, const storeProblem &problem);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Puts `found` in the list unless it shows the same titles already; a new
    // list starts with its first result current.
    void showResults(const QVector<result> &found);
    void showFailure(const QString &reason);
    void setStatus(const QString &text);
    // Ends the search in flight and any answer still to be read: a newer one is coming.
    void supersedeSearch();
    // Enter in the field adds only from a list that answers what the field says.
    void addFromField();
    // Keeps the current result highlighted: the highlight is the choice.
    void selectCurrent();
    // "TVmaze", or the guide site, as a sentence begins.
    QString sourceTitle() const;
    void abortSearch();
    void clearResults();
    // Disables the button and empties the label.
    void clearChoice();

    Ui::subadd *ui;
    QPointer<guideUpdater> data;
    QNetworkReply *pendingSearch = nullptr;
    // Raised by every search: an answer read for an earlier one is dropped.
    int searchNumber = 0;
    // The text, trimmed, of the search out and of the one the list answers.
    QString searchedText;
    QString listText;
    QTimer *searchDelay = nullptr;
    // The shows of the list, by key, as the search answer held them.
    QHash<QString, guidePages::showDetails> listedShows;
    QMutex searchLock;
};
