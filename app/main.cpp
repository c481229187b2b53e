// SPDX-License-Identifier: MIT

#include "files/FileLocations.h"
#include "files/NativePath.h"
#include "widgets/AccessibleControls.h"
#include "widgets/DesignFont.h"
#include "widgets/FixedDialog.h"
#include "widgets/HandlerGuard.h"
#include "app/BuildInfo.h"
#include "app/CommandLine.h"
#include "app/SessionBus.h"
#include "app/FormMain.h"
#include "app/Identity.h"
#include "app/EndRequests.h"
#include "app/RunningCopy.h"
#include "app/ApplicationWindows.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

namespace {

// How the user started the program (the command found on PATH, or the path
// that was run), quoted for a shell, for the hint to run it again.
std::string invokedAs;

std::string ShellQuoted(std::string_view text)
{
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.'
               || c == '_' || c == '-' || c == '+';
    });
    if (plain)
        return std::string(text);
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

void ReportNoDisplay(const char *what)
{
    std::fprintf(stderr, "%s: %s; to run it on a virtual display: xvfb-run %s\n", ThisProgram.command.c_str(), what,
                 invokedAs.c_str());
}

// Qt ends the process with abort() when no platform plugin starts (no
// display), after several lines of its own. While the application object is
// made, its messages are held back, and that failure ends with one line and
// status 1.
std::string heldMessages;

// Made once the command line asks for a window; removed at the end, also
// when Qt cannot start.
std::optional<RuntimeFolder> runtimeFolder;

// Takes the executable's folder out of Qt's plugin folders for good. Qt
// computes them again as the application object is made, adding that
// folder, and replays on top what was taken out of the list it had before:
// so the folder is put into that list first (through QT_PLUGIN_PATH, as no
// application object exists yet) and then taken out.
void KeepPluginsFromBeside(const FilePath &exePath)
{
    const QByteArray given = qgetenv("QT_PLUGIN_PATH");
    const bool wasSet = qEnvironmentVariableIsSet("QT_PLUGIN_PATH");
    const QString folder = QDir(QFileInfo(DecodePath(exePath)).path()).canonicalPath();
    const QByteArray separator = QString(QDir::listSeparator()).toLatin1();
    qputenv("QT_PLUGIN_PATH",
            given.isEmpty() ? QFile::encodeName(folder) : given + separator + QFile::encodeName(folder));
    QStringList paths = QCoreApplication::libraryPaths();
    if (wasSet)
        qputenv("QT_PLUGIN_PATH", given);
    else
        qunsetenv("QT_PLUGIN_PATH");
    paths.removeAll(folder);
    QCoreApplication::setLibraryPaths(paths);
}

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
    qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}

void HoldStartUpMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        ReportNoDisplay(IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")
                            ? "the display cannot be opened"
                            : "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        // Qt's own state is not to be trusted past a fatal message.
        runtimeFolder.reset();
        std::_Exit(1);
    }
    heldMessages += message.toLocal8Bit().toStdString() + '\n';
}

// The packaged icon at each of its sizes.
QIcon WindowIcon()
{
    QIcon icon;
    const QDir renderings(QStringLiteral(":/app/window-icon"));
    for (const QString &file : renderings.entryList(QDir::Files))
        icon.addFile(renderings.filePath(file));
    return icon;
}

void TellNotes(const std::vector<std::string> &notes)
{
    for (const std::string &note : notes)
        std::fprintf(stderr, "%s: %s\n", ThisProgram.command.c_str(), note.c_str());
}

// What must be settled before the application object is made: the
// platform, the session bus, and where plugins may come from.
void PrepareQt(int argc, char *argv[], const FilePath &exePath)
{
    ChoosePlatform(argc, argv);
    StayOffAbsentSessionBus();
    // Qt adds the executable's folder to the folders it loads plugins from
    // as the application object is made: from one that others may change,
    // none are taken.
    if (!LoadsPluginsBeside(exePath)) {
        KeepPluginsFromBeside(exePath);
        std::fprintf(stderr, "%s: no plugins are loaded from beside the executable: %s\n", ThisProgram.command.c_str(),
                     "its folder, or one in it, may be changed by another user");
    }
}

// What every window takes from the application: icon, accessible
// controls, fixed dialogs, the designed faces and font.
void SetUpApplication()
{
    QApplication::setWindowIcon(WindowIcon());
    InstallAccessibleControls();
    KeepFixedDialogsFixed();
    LoadDesignFaces();
    UseDesignFontByDefault();
    // Lets Wayland task bars match the windows with the desktop entry.
    QGuiApplication::setDesktopFileName(QString::fromStdString(ThisProgram.appId));
}

// Creates the four windows, shows the main one and runs the event loop.
// Whatever escapes start-up or the event loop is reported; the exit code
// stays 0. The windows are torn down after the event loop, log window first
// and main window last.
void RunWindows(const FilePath &exePath)
{
    ApplicationWindows windows(ThisProgram, exePath, QString::fromLatin1(BuildTimestamp()));
    RunHandler([&windows] {
        windows.Create();
        // A request to end (a session ending, Ctrl+C) closes the main window as its user would.
        const EndRequests endRequests([] {
            if (frmMain)
                frmMain->close();
        });
        frmMain->show();
        QApplication::exec();
    });
}

} // namespace

} // namespace korvane

using namespace korvane;

int main(int argc, char *argv[])
{
    // Names the windows' class, which desktops match with the desktop entry.
    QCoreApplication::setApplicationName(QString::fromStdString(ThisProgram.command));
    // Found once: it names the files and the title.
    const FilePath exePath = ExecutablePath();
    TellNotes(KeepRootsEnvironment());
    TellNotes(ClaimOwnHome());
    UseStartingConsole();
    if (const std::optional<int> status = HandleCommandLine(argc, argv, ThisProgram, exePath))
        return *status;
    const RunningCopy running(ThisProgram);
    invokedAs = ShellQuoted(argc > 0 && *argv[0] ? argv[0] : ThisProgram.command);
    runtimeFolder.emplace(ThisProgram);

    PrepareQt(argc, argv, exePath);
    const QtMessageHandler previous = qInstallMessageHandler(HoldStartUpMessages);
    QApplication application(argc, argv);
    qInstallMessageHandler(previous);
    std::fputs(heldMessages.c_str(), stderr);
    SetUpApplication();
    RunWindows(exePath);
    // Qt 6.4's Wayland client can deadlock as it tears down its display (the
    // destructor waits for its event thread, which waits in
    // wl_display_read_events for a read that never comes), and the program
    // never ends. With the windows gone and the files written, nothing is
    // left for that teardown to do.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        runtimeFolder.reset();
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}
