// SPDX-License-Identifier: MIT

#pragma once

// The window set: the four windows of the application, created in a fixed order
// and destroyed in the reverse one (the log window first, the main window
// last), and the program's files. It decides once where the INI and log files
// are, makes the per-user folders before they are written, reports what cannot
// be saved, and binds the logger to the log window for as long as that lives;
// lines written before the log window is there reach it when it is bound.
// Every call from one window to another goes through here.

#include "base/ProgramIdentity.h"
#include "files/FileLocations.h"
#include "app/MainWindowHost.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

namespace korvane {

class TfrmMain;
class TfrmSettings;
class TfrmAbout;
class TfrmLog;

class ApplicationWindows final : public MainWindowHost
{
public:
    // program: what the program is; exePath: the running executable, which
    // gives the title and decides where the files are; buildTimestamp: when
    // it was linked.
    ApplicationWindows(ProgramIdentity program, FilePath exePath, QString buildTimestamp);
    ~ApplicationWindows();
    ApplicationWindows(const ApplicationWindows &) = delete;
    ApplicationWindows &operator=(const ApplicationWindows &) = delete;

    // Creates the four windows; all stay hidden.
    void Create();

    void ReadSettings(Settings &settings) const override;
    void SaveSettings(const Settings &settings) override;
    void ApplyOptions(QWidget &mainWindow, const Settings &settings) override;
    void ShowSettings(Settings &settings) override;
    void ShowAbout() override;
    void ShowLog() override;

private:
    // Sets the logger's file: the log file when logToFile, none otherwise.
    void SetLogFile(bool logToFile);
    // Binds the logger's sink to the log window, its early lines first.
    void ConnectLogWindow();
    // One line on standard error and in the log: no box.
    void ReportFileTrouble(const char *what, const FilePath &path, std::error_code error);

    const ProgramIdentity program;
    const FilePath exePath;
    const QString buildTimestamp;
    const FileLocations files;
    // The logger's file as last set: set again only when it changes, so
    // that trouble with it is told once.
    std::optional<bool> logToFile;
    bool logWindowConnected = false;

    // Lines written before the log window is connected (file trouble at
    // start-up), and the window that takes them once it is.
    std::mutex earlyMutex;
    std::deque<std::string> earlyLines;
    TfrmLog *earlyTarget = nullptr;

    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<TfrmSettings> settingsDialog;
    std::unique_ptr<TfrmAbout> aboutBox;
    std::unique_ptr<TfrmLog> logWindow;
};

} // namespace korvane
