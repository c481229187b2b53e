#include "BuildInfo.h"
#include "CommandLine.h"
#include "FileLocations.h"
#include "FormMain.h"
#include "Shell.h"
#include "TerminationSignals.h"
#include "Windows.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

void ReportNoDisplay(const char *what)
{
    std::fprintf(stderr, "korvane: %s; to run it on a virtual display: xvfb-run korvane\n", what);
}

// Qt ends the process with abort() when no platform plugin starts (no
// display), after several lines of its own. While the application object is
// made, its messages are held back, and that failure ends with one line and
// status 1.
std::string heldMessages;

bool IsSet(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value;
}

// On a Wayland session with an X server at hand (DISPLAY set), the program
// runs on X unless the user chose a platform (QT_QPA_PLATFORM, -platform): it
// needs the global placement and stay-on-top that Wayland withholds from its
// clients. Where X cannot be reached, Wayland is used after all.
void ChoosePlatform(int argc, char *argv[])
{
    if (IsSet("QT_QPA_PLATFORM") || !IsSet("WAYLAND_DISPLAY") || !IsSet("DISPLAY"))
        return;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "-platform" || argument == "--platform" || argument.substr(0, 10) == "-platform="
            || argument.substr(0, 11) == "--platform=")
            return;
    }
    setenv("QT_QPA_PLATFORM", "xcb;wayland", 1);
}

void HoldStartUpMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        ReportNoDisplay(IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")
                            ? "the display cannot be opened"
                            : "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        _exit(1);
    }
    heldMessages += message.toLocal8Bit().toStdString() + '\n';
}

} // namespace

int main(int argc, char *argv[])
{
    // Names the per-user folders (~/.config/korvane) and the windows' class.
    QCoreApplication::setApplicationName(QStringLiteral("korvane"));
    // Found once: it names the files and the title.
    const std::string exePath = ExecutablePath();
    ClaimOwnHome();
    if (const std::optional<int> status = HandleCommandLine(argc, argv, exePath))
        return *status;

    ChoosePlatform(argc, argv);
    const QtMessageHandler previous = qInstallMessageHandler(HoldStartUpMessages);
    QApplication application(argc, argv);
    qInstallMessageHandler(previous);
    std::fputs(heldMessages.c_str(), stderr);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/korvane/korvane.png")));
    // Lets Wayland task bars match the windows with the desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral(KORVANE_APP_ID));

    // Torn down after the event loop, log window first and main window last.
    ApplicationWindows windows(exePath, QString::fromLatin1(BuildTimestamp()));
    // Whatever escapes start-up or the event loop is reported; the exit code stays 0.
    RunHandler([&windows] {
        windows.Create();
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
