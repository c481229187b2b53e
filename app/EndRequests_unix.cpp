// SPDX-License-Identifier: MIT

#include "files/Descriptor.h"
#include "app/EndRequests.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace korvane {

namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};
// The handler only writes a byte to [0]; the event loop reads it from [1].
Descriptor signalSockets[2];

void OnSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full socket already holds a wake-up: nothing is lost by dropping this one.
    (void)!write(signalSockets[0].Get(), &byte, 1);
    errno = saved;
}

} // namespace

EndRequests::EndRequests(std::function<void()> onEnd, QObject *parent) : QObject(parent), onEnd(std::move(onEnd))
{
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sockets) != 0)
        return;
    signalSockets[0].Reset(sockets[0]);
    signalSockets[1].Reset(sockets[1]);
    auto *notifier = new QSocketNotifier(sockets[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &EndRequests::Received);
    watcher = notifier;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : Signals)
        sigaction(number, &action, nullptr);
}

EndRequests::~EndRequests()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (int number : Signals)
        sigaction(number, &action, nullptr);
    delete watcher;
    for (Descriptor &socket : signalSockets)
        socket.Reset();
}

void EndRequests::Received()
{
    char bytes[64];
    while (read(signalSockets[1].Get(), bytes, sizeof bytes) > 0) {
    }
    if (onEnd)
        onEnd();
}

void UseStartingConsole()
{
}

} // namespace korvane
