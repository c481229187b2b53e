// SPDX-License-Identifier: MIT

#include "app/ApplicationWindows.h"

#include "base/AppTitle.h"
#include "files/FileSystem.h"
#include "files/NativePath.h"
#include "widgets/MessageBoxes.h"
#include "widgets/Screens.h"
#include "widgets/Stacking.h"
#include "log/Log.h"
#include "log/LogUnit.h"
#include "settings/FormSettings.h"
#include "settings/Settings.h"
#include "about/FormAbout.h"
#include "app/FormMain.h"

#include <cstdio>

namespace korvane {

namespace {

// The most lines held for the log window before it is there: its largest
// offered capacity. It keeps as many of them as its own capacity allows.
constexpr std::size_t MaxEarlyLines = 10000;

} // namespace

// The parameters have been moved from by the time files is initialised, so it reads the members
// through this->. That relies on files being declared after program and exePath.
ApplicationWindows::ApplicationWindows(ProgramIdentity program, FilePath exePath, QString buildTimestamp)
    : program(std::move(program)), exePath(std::move(exePath)), buildTimestamp(std::move(buildTimestamp)),
      files(ChooseFileLocations(this->exePath, this->program))
{
    // The rule works on the name's bytes; what is not UTF-8 shows as U+FFFD.
    SetAppTitle(QString::fromStdString(ApplicationTitle(PathBytes(FileNameOf(this->exePath)))));
    // Installed before any window exists, so that start-up trouble is kept for the log window.
    CLog::Instance()->OnLog = [this](const char *line) {
        const std::lock_guard<std::mutex> lock(earlyMutex);
        if (earlyTarget) {
            earlyTarget->OnLogMessage(line);
            return;
        }
        earlyLines.emplace_back(line);
        // The oldest line goes first, so the queue holds the latest ones.
        if (earlyLines.size() > MaxEarlyLines)
            earlyLines.pop_front();
    };
}

ApplicationWindows::~ApplicationWindows()
{
    // No line may reach the log window once it is gone.
    CLog::Instance()->OnLog = nullptr;
    // Resetting by hand keeps this order independent of the member declarations and ends the
    // windows while the rest of this object still lives.
    logWindow.reset();
    aboutBox.reset();
    settingsDialog.reset();
    main.reset();
}

void ApplicationWindows::Create()
{
    // The main window is given this object as its host, and the log window comes last.
    // ApplyOptions must therefore be called again after Create if it ran earlier, or the log
    // window stays unconnected.
    main = std::make_unique<TfrmMain>(*this);
    settingsDialog = std::make_unique<TfrmSettings>();
    aboutBox = std::make_unique<TfrmAbout>(program, exePath, buildTimestamp);
    logWindow = std::make_unique<TfrmLog>();
}

void ApplicationWindows::ReadSettings(Settings &settings) const
{
    settings.Read(files.ini, ConnectedScreens());
}

void ApplicationWindows::SaveSettings(const Settings &settings)
{
    // One error serves both steps: if the folders cannot be made, the write is skipped and the
    // folder error is the one reported.
    std::error_code error;
    if (files.perUser && !files.ini.empty())
        error = MakeParentFolders(files.ini, files.iniRoot);
    if (!error)
        settings.Write(files.ini, &error);
    if (error)
        ReportFileTrouble("the settings could not be saved to", files.ini, error);
}

void ApplicationWindows::ApplyOptions(QWidget &mainWindow, const Settings &settings)
{
    SetStaysOnTop(&mainWindow, settings.AlwaysOnTop);
    // logToFile starts out empty, which differs from both true and false, so the first call always
    // sets the file.
    if (logToFile != settings.LogToFile)
        SetLogFile(settings.LogToFile);
    if (!logWindow)
        return;
    KeepAboveOwner(logWindow.get());
    // Set before the window is connected, so that the early lines arrive under the chosen limit.
    logWindow->maxUiLogLines = settings.MaxUiLogLines;
    ConnectLogWindow();
}

void ApplicationWindows::ShowSettings(Settings &settings)
{
    // The dialog gets the address of the caller's object, which must stay alive until exec
    // returns.
    settingsDialog->appSettings = &settings;
    settingsDialog->exec();
}

void ApplicationWindows::ShowAbout()
{
    aboutBox->exec();
}

// A window that is already open but covered by others is brought to the front as well.
void ApplicationWindows::ShowLog()
{
    if (!logWindow->isVisible())
        logWindow->show();
    logWindow->raise();
    logWindow->activateWindow();
}

void ApplicationWindows::SetLogFile(bool logToFile)
{
    // Recorded before the attempt, so a failure is not retried and reported again while the
    // setting stays the same.
    this->logToFile = logToFile;
    const FilePath path = logToFile ? files.log : FilePath();
    std::error_code folders;
    if (files.perUser && !path.empty())
        folders = MakeParentFolders(path, files.logRoot);
    // The path is set even so: each line tries it again.
    std::error_code error;
    CLog::Instance()->SetFile(path, &error);
    // A folder that could not be made explains a failure to open the file, so its error takes
    // precedence.
    if (folders)
        error = folders;
    if (error && logToFile)
        ReportFileTrouble("the log cannot be written to", path, error);
}

void ApplicationWindows::ConnectLogWindow()
{
    // ApplyOptions comes here each time options are applied; only the first call has early lines
    // to pass on.
    if (logWindowConnected)
        return;
    logWindowConnected = true;
    TfrmLog *const window = logWindow.get();
    {
        // The early lines first; a line that comes meanwhile follows them.
        const std::lock_guard<std::mutex> lock(earlyMutex);
        for (const std::string &line : earlyLines)
            window->OnLogMessage(line.c_str());
        earlyLines.clear();
        // A line that was waiting for the lock in the constructor's sink now finds this target and
        // goes to the window, not into the emptied queue.
        earlyTarget = window;
    }
    CLog::Instance()->OnLog = [window](const char *line) { window->OnLogMessage(line); };
}

void ApplicationWindows::ReportFileTrouble(const char *what, const FilePath &path, std::error_code error)
{
    const QString where = path.empty()
                              ? QStringLiteral("(no path: neither the program's own path nor a home folder is known)")
                              : ShownPath(path);
    // The system's message is in the local encoding, so it is decoded first and the whole line
    // then becomes UTF-8.
    const QByteArray line = (QString::fromLatin1(what) + QLatin1Char(' ') + where + QStringLiteral(": ")
                             + QString::fromLocal8Bit(error.message().c_str()))
                                .toUtf8();
    std::fprintf(stderr, "%s: %s\n", program.command.c_str(), line.constData());
    // The line is passed as an argument, not as the format, because a path may contain percent
    // signs.
    CLog::Instance()->Write("%s", line.constData());
}

} // namespace korvane
