#pragma once

#include <QDateTime>
#include <QDialog>
#include <QMap>

class QLabel;
class QProgressBar;
class QPushButton;
class kestro;

// Follows one update cycle: lists the subscriptions it selected, records the
// lastCached time of each one reported as stored, and shows the progress. Its
// one button cancels the cycle or, once complete, closes; either way the main
// window's filter lists and schedule are then rebuilt.
class subUpdater : public QDialog
{
    Q_OBJECT

public:
    subUpdater(const QDateTime &threshold, bool all, kestro *mainWindow);

    QMap<int, QString> remaining;
    int total = 0;
    kestro *mainWindow;
    // The dialog of an automatic cycle: nobody sees it, so it goes by itself
    // once its cycle is complete.
    bool automatic = false;

    QProgressBar *progressBar = nullptr;
    QLabel *labelUpdated = nullptr;
    QPushButton *buttonClose = nullptr;

public slots:
    void updateStatus(int subId);
    void closeActions();

private:
    void buildForm();

    int updatedCount = 0;
};
