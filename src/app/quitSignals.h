// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <chrono>

class QSocketNotifier;

// SIGTERM and SIGHUP (a logout, `systemctl --user stop`, a closed terminal)
// ask the program to end as File > Exit does, rather than end it on the spot.
// The handler only writes the signal's number to a pipe; the GUI thread reads
// it there. One at a time.
class quitSignals : public QObject
{
    Q_OBJECT

public:
    explicit quitSignals(QObject *parent = nullptr);
    // The signals end the program on the spot again.
    ~quitSignals() override;

signals:
    void quitRequested(int signal);

private:
    void readPending();

    QSocketNotifier *notifier = nullptr;
};

// Ends the process with exit code 0 `limit` from now if it is still running
// then: work that cannot be stopped (a read of a disk that hangs) must not
// keep an ending program for ever. What that work uses is never destroyed
// under it. Only the first call counts.
void endWithin(std::chrono::milliseconds limit);
