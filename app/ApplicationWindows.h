#pragma once

// The window set: the four windows of the application, created in a fixed order
// and destroyed in the reverse one (the log window first, the main window
// last), and the program's files. It decides once where the INI and log files
// are, makes the per-user folders before they are written, reports what cannot
// be saved, and binds the logger to the log window for as long as that lives;
// lines written before the log window is there reach it when it is bound.

#include "base/ProgramIdentity.h"
#include "files/FileLocations.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

struct Settings;
class TfrmMain;
class TfrmSettings;
class TfrmAbout;
class TfrmLog;

class ApplicationWindows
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

    // What the main window asks of the window set.
    void ReadSettings(Settings &settings) const;
    // Saves settings into the INI file; the program goes on whatever happens,
    // but a failure is told.
    void SaveSettings(const Settings &settings);
    // Sets the logger's file: the log file when logToFile, none otherwise.
    void SetLogFile(bool logToFile);
    // Gives the log window its capacity and binds the logger's sink to it;
    // only the first call does anything.
    void ConnectLogWindow(std::uint32_t capacity);

private:
    // One line on standard error and in the log: no box.
    void ReportFileTrouble(const char *what, const FilePath &path, std::error_code error);

    const ProgramIdentity program;
    const FilePath exePath;
    const QString buildTimestamp;
    const FileLocations files;
    bool logWindowConnected = false;

    // Lines written before the log window is connected (file trouble at
    // start-up), and the window that takes them once it is.
    std::mutex earlyMutex;
    std::deque<std::string> earlyLines;
    TfrmLog *earlyTarget = nullptr;

    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<TfrmSettings> settings;
    std::unique_ptr<TfrmAbout> about;
    std::unique_ptr<TfrmLog> log;
};
