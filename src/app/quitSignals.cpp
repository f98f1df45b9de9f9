// SPDX-License-Identifier: GPL-3.0-or-later
#include "quitSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 2> caught { SIGTERM, SIGHUP };

// Made once and kept: a handler running on another thread as the last
// quitSignals goes must never write to a descriptor closed or reused since.
std::array<int, 2> pipeEnds { -1, -1 };

extern "C" void askToQuit(int signal)
{
    // Only what is safe in a handler: write(2), and errno left as it was.
    const int saved = errno;
    const char number = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &number, 1);
    errno = saved;
}

void handleWith(void (*handler)(int))
{
    struct sigaction action
    {
    };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // A read or write the signal falls into goes on rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : caught)
        ::sigaction(signal, &action, nullptr);
}

} // namespace

quitSignals::quitSignals(QObject *parent)
    : QObject(parent)
{
    static std::once_flag made;
    std::call_once(made, [] {
        if (::pipe2(pipeEnds.data(), O_CLOEXEC | O_NONBLOCK) != 0)
            pipeEnds = { -1, -1 };
    });
    if (pipeEnds[0] < 0) {
        qWarning("Kestro cannot catch SIGTERM: %s", std::strerror(errno));
        return;
    }
    notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &quitSignals::readPending);
    handleWith(askToQuit);
}

quitSignals::~quitSignals()
{
    if (notifier)
        handleWith(SIG_DFL);
}

void quitSignals::readPending()
{
    char numbers[16];
    ssize_t size = 0;
    int last = 0;
    // A full pipe drops further numbers: one ask to quit is as good as many.
    while ((size = ::read(pipeEnds[0], numbers, sizeof numbers)) > 0)
        last = numbers[size - 1];
    if (last != 0)
        emit quitRequested(last);
}

void endWithin(std::chrono::milliseconds limit)
{
    static std::once_flag armed;
    std::call_once(armed, [limit] {
        std::thread([limit] {
            std::this_thread::sleep_for(limit);
            std::fprintf(stderr, "Kestro ends without waiting any longer for work still running after %lld ms.\n",
                static_cast<long long>(limit.count()));
            std::fflush(stderr);
            std::_Exit(0);
        }).detach();
    });
}
