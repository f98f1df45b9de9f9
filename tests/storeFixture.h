#pragma once

#include <QSqlQuery>
#include <QtTest>

#include "store/localStore.h"

// Creates the store under the current HOME and runs a fixture's statements in
// it, before the program under test opens it. Check QTest::currentTestFailed()
// afterwards.
template<std::size_t N> void fillStore(const char *const (&statements)[N])
{
    localStore store;
    store.open();
    QSqlQuery q(store.database());
    for (const char *statement : statements)
        QVERIFY2(q.exec(QLatin1String(statement)), statement);
}
