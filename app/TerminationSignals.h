#pragma once

// SIGTERM, SIGINT and SIGHUP (a session ending, Ctrl+C, a closed terminal)
// end the program as closing its main window does. The handler only writes
// a byte to a socket pair; the event loop reads it and runs the callback.

#include <QObject>

#include <functional>

class QSocketNotifier;

class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(std::function<void()> onSignal, QObject *parent = nullptr);
    ~TerminationSignals() override;

private:
    void Received();

    std::function<void()> onSignal;
    QSocketNotifier *notifier = nullptr;
};
