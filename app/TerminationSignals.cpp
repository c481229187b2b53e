/*
 * Carries signals out of handler context into the event loop through a socket pair shared by the
 * whole process, so one object may live at a time. The constructor installs the handler only once
 * the pair and notifier exist; the destructor restores the default actions before it closes them.
 */
#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};
int signalSockets[2] = {-1, -1}; // [0] written by the handler, [1] read by the loop

void OnSignal(int)
{
    // write may change errno under the code that the signal interrupted.
    const int saved = errno;
    const char byte = 1;
    // A full socket already holds a wake-up: nothing is lost by dropping this one.
    (void)!write(signalSockets[0], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal, QObject *parent)
    : QObject(parent), onSignal(std::move(onSignal))
{
    // Without a pair no handler is installed, and the signals keep their earlier action.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalSockets) != 0)
        return;
    notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::Received);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : Signals)
        sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (int number : Signals)
        sigaction(number, &action, nullptr);
    delete notifier;
    for (int &fd : signalSockets) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

void TerminationSignals::Received()
{
    char bytes[64];
    // Empties the non-blocking socket, so three signals caught before this runs make one callback.
    while (read(signalSockets[1], bytes, sizeof bytes) > 0) {
    }
    if (onSignal)
        onSignal();
}
