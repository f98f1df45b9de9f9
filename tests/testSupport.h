// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

// Points HOME at a fresh temporary folder for as long as it lives, so a test
// never touches the user's own ~/.kestro.
class temporaryHome
{
public:
    temporaryHome()
        : oldHome(qgetenv("HOME"))
    {
        QVERIFY2(dir.isValid(), "cannot create a temporary HOME");
        qputenv("HOME", dir.path().toLocal8Bit());
    }
    ~temporaryHome() { qputenv("HOME", oldHome); }
    QString path() const { return dir.path(); }

private:
    QByteArray oldHome;
    QTemporaryDir dir;
};

// A schedule filter as a test's table gives it: an empty name for none.
inline std::optional<QString> filterOn(const QString &name)
{
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}
