#pragma once

#include <QMutex>
#include <QSqlDatabase>
#include <QWidget>

#include "store/localStore.h"
#include "tz/timezoneConverter.h"

class kestro;

// The data and fetch layer: owns the store (its connection and dbLock) and the
// time-zone engine, and runs the guide update cycle.
class tvrage : public QWidget
{
    Q_OBJECT

public:
    explicit tvrage(kestro *mainWindow);
    ~tvrage() override;

    // The GUI thread's connection; worker tasks open a threadConnection.
    QSqlDatabase database() const { return store.database(); }
    // What went wrong opening the store, empty when nothing did.
    QString storeProblem() const { return openProblem; }

    kestro *mainWindow;
    timezoneConverter converter;
    localStore store;
    QMutex &dbLock;

public slots:
    void recacheAll(bool automatic = false, bool prompt = true);

private:
    QString openProblem;
};
