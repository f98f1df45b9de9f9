// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the program as a terminal would, for the tests of what it answers
// there. The test defines KESTRO_BINARY as the program's path.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct terminalAnswer
{
    int exitCode = -1; // -1 when it did not end by itself
    QString out;
    QString err;
};

// `set` names variables to set on top of this process's ("NAME=value") or to
// remove ("NAME"). The default reaches no display: with the X11 platform and
// no DISPLAY, creating the application object would abort the program.
inline terminalAnswer runOnTerminal(const QStringList &arguments,
    const QStringList &set
    = { QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY") })
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &variable : set) {
        if (variable.contains(QLatin1Char('=')))
            environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        else
            environment.remove(variable);
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KESTRO_BINARY), arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
    }
    terminalAnswer result;
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}
