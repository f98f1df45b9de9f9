// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class QTimer;
class localStore;
class myShowsFilter;
class myShowsModel;
class posterStore;
class storeEvents;

// My Shows: every subscription in one list with its poster, network, status,
// next or last episode, progress, air-time offset and zone, to sort, filter
// by status and find in. What a row offers it asks for by signal; the
// window's own actions do the work. It follows the store's events while open.
class myShows : public QDialog
{
    Q_OBJECT

public:
    // `store` and `posters` outlive the window.
    myShows(localStore &store, posterStore *posters, QWidget *parent = nullptr);

    // Reads the rows again whenever `events` says the store changed.
    void follow(const storeEvents &events);
    void setTimeFormat(const QString &format);
    // Reads the rows now, keeping the selected show selected.
    void reload();
    // Reads them once the events now waiting are done, however often asked
    // meanwhile; a hidden list reads them as it shows again.
    void readSoon();

    // The status filter's entries, in order: All, then each showStatus.
    static QStringList statusEntries();
    // The show's page at TVmaze; empty for an id that is not one.
    static QUrl pageOf(qint64 tvmazeId);

    QTableView *view() const { return table; }
    myShowsModel *model() const { return rows; }
    myShowsFilter *filter() const { return shown; }
    QComboBox *statusFilter() const { return statusBox; }
    QLineEdit *findField() const { return find; }
    // The selected row's menu; the caller shows it and lets it go.
    QMenu *menuForSelected(QWidget *parent);
    // Each row action, in the menu's order.
    QList<QAction *> rowActions() const;

signals:
    void showInSchedule(const QString &name);
    void airTimeAsked(const QString &name);
    void zoneAsked(const QString &network);
    void updateAsked(int subId);
    void removalAsked(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createActions();
    void updateActions();
    void popUpMenu(QPoint globalPos);
    void openPage();
    // The selected row's value of `role`; invalid with none selected.
    QVariant selected(int role) const;

    localStore &store;
    myShowsModel *rows;
    myShowsFilter *shown;
    QTableView *table;
    QComboBox *statusBox;
    QLineEdit *find;
    QLabel *count;
    QTimer *readTimer;
    // The store changed while the window was hidden.
    bool stale = true;
    QAction *scheduleAction = nullptr;
    QAction *airTimeAction = nullptr;
    QAction *zoneAction = nullptr;
    QAction *updateAction = nullptr;
    QAction *pageAction = nullptr;
    QAction *removeAction = nullptr;
};
