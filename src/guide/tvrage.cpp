#include "tvrage.h"

#include <QThreadPool>

#include "app/kestro.h"

tvrage::tvrage(kestro *mainWindow)
    : QWidget(mainWindow)
    , mainWindow(mainWindow)
    , dbLock(store.dbLock)
{
    openProblem = store.open();
}

tvrage::~tvrage()
{
    // Worker tasks use the store; none may outlive it.
    QThreadPool::globalInstance()->waitForDone();
}

void tvrage::recacheAll(bool automatic, bool prompt)
{
    Q_UNUSED(automatic)
    Q_UNUSED(prompt)
}
