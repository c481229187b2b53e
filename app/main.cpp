#include "FormMain.h"
#include "NativePath.h"
#include "Shell.h"
#include "TerminationSignals.h"
#include "Windows.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void ReportNoDisplay(const char *what)
{
    std::fprintf(stderr, "korvane: %s; to run it on a virtual display: xvfb-run korvane\n", what);
}

// Qt ends the process with abort() when no platform plugin starts, after
// several lines of its own. While the application object is made, its
// messages are held back, and that failure ends with one line and status 1.
std::string heldMessages;

void HoldStartUpMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        ReportNoDisplay("the display cannot be opened");
        _exit(1);
    }
    heldMessages += message.toLocal8Bit().toStdString() + '\n';
}

} // namespace

int main(int argc, char *argv[])
{
    const auto set = [](const char *name) { return std::getenv(name) && *std::getenv(name); };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM")) {
        ReportNoDisplay("no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        return 1;
    }
    const QtMessageHandler previous = qInstallMessageHandler(HoldStartUpMessages);
    QApplication application(argc, argv);
    qInstallMessageHandler(previous);
    std::fputs(heldMessages.c_str(), stderr);

    // Torn down after the event loop, log window first and main window last.
    ApplicationWindows windows;
    // Whatever escapes start-up or the event loop is reported; the exit code stays 0.
    RunHandler([&windows] {
        windows.Create(ExecutablePath());
        // The end of a session closes the main window as its user would.
        const TerminationSignals sessionEnd([] {
            if (frmMain)
                frmMain->close();
        });
        frmMain->show();
        QApplication::exec();
    });
    return 0;
}
