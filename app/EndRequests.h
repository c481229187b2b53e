// SPDX-License-Identifier: MIT

#pragma once

// Requests from outside to end the program (on POSIX SIGTERM, SIGINT and
// SIGHUP: the desktop session ending, Ctrl+C, a closed terminal) end it as
// closing its main window does. The callback runs on the event loop, never
// inside a handler.

#include <QObject>

#include <functional>

namespace korvane {

// A program started from a console writes its output (--help, --version,
// messages) there and hears its Ctrl+C. A Windows program with windows has no
// console of its own and takes the one it was started from, where its output
// is not redirected; elsewhere the terminal is the process's already.
void UseStartingConsole();

class EndRequests : public QObject
{
    Q_OBJECT

public:
    explicit EndRequests(std::function<void()> onEnd, QObject *parent = nullptr);
    ~EndRequests() override;

private:
    void Received();

    std::function<void()> onEnd;
    QObject *watcher = nullptr; // what wakes the event loop at the end
};

} // namespace korvane
