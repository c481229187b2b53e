/*
 * Owns the four windows and does the file work on their behalf: it reads and saves the settings,
 * sets the logger's file and links the logger to the log window. File errors go to stderr and to
 * the log and do not stop the caller. Create comes before ConnectLogWindow, which needs the log
 * window.
 */
#include "Windows.h"

#include "AppTitle.h"
#include "FileSystem.h"
#include "FormAbout.h"
#include "FormMain.h"
#include "FormSettings.h"
#include "Log.h"
#include "LogUnit.h"
#include "NativePath.h"
#include "Settings.h"
#include "Shell.h"

#include <cstdio>

// files is chosen from the member, as the parameter has been moved from by then.
ApplicationWindows::ApplicationWindows(std::string exePath, QString buildTimestamp)
    : exePath(std::move(exePath)), buildTimestamp(std::move(buildTimestamp)),
      files(ChooseFileLocations(this->exePath))
{
    // The rule works on the name's bytes; what is not UTF-8 shows as U+FFFD.
    SetAppTitle(QString::fromStdString(ApplicationTitle(this->exePath)));
}

ApplicationWindows::~ApplicationWindows()
{
    // No line may reach the log window once it is gone.
    if (logWindowConnected)
        CLog::Instance()->OnLog = nullptr;
    // The main window goes last because its destructor ends the logger.
    log.reset();
    about.reset();
    settings.reset();
    main.reset();
}

void ApplicationWindows::Create()
{
    // The main window's constructor already calls ReadSettings and SetLogFile here, while the
    // other three windows do not exist yet.
    main = std::make_unique<TfrmMain>(*this);
    settings = std::make_unique<TfrmSettings>();
    about = std::make_unique<TfrmAbout>(exePath, buildTimestamp);
    log = std::make_unique<TfrmLog>();
}

void ApplicationWindows::ReadSettings(Settings &settings) const
{
    settings.Read(files.ini);
}

void ApplicationWindows::SaveSettings(const Settings &settings)
{
    std::error_code error;
    // If the folders cannot be made, the write is skipped and that error is the one reported.
    if (files.perUser && !files.ini.empty())
        error = MakeParentFolders(files.ini);
    if (!error)
        settings.Write(files.ini, &error);
    if (error)
        ReportFileTrouble("the settings could not be saved to", files.ini, error);
}

void ApplicationWindows::SetLogFile(bool logToFile)
{
    // An empty path stands for no log file.
    const std::string path = logToFile ? files.log : std::string();
    std::error_code folders;
    if (files.perUser && !path.empty())
        folders = MakeParentFolders(path);
    // The path is set even so: each line tries it again.
    std::error_code error;
    CLog::Instance()->SetFile(path, &error);
    if (folders)
        error = folders;
    if (error && logToFile)
        ReportFileTrouble("the log cannot be written to", path, error);
}

void ApplicationWindows::ConnectLogWindow(std::uint32_t capacity)
{
    // The main window calls this at each show that is not spontaneous; later calls change nothing,
    // not even the capacity.
    if (logWindowConnected)
        return;
    logWindowConnected = true;
    frmLog->maxUiLogLines = capacity;
    CLog::Instance()->OnLog = [log = frmLog](const char *line) { log->OnLogMessage(line); };
}

void ApplicationWindows::ReportFileTrouble(const char *what, const std::string &path, std::error_code error)
{
    const QString where = path.empty() ? QStringLiteral("(no path: the program's own path is unknown)") : DecodePath(path);
    const QByteArray line = (QString::fromLatin1(what) + QLatin1Char(' ') + where + QStringLiteral(": ")
                             + QString::fromLocal8Bit(error.message().c_str())).toUtf8();
    std::fprintf(stderr, "korvane: %s\n", line.constData());
    // The line is passed as an argument, so a percent sign in a path is not read as a format.
    CLog::Instance()->Write("%s", line.constData());
}
