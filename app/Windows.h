#pragma once

// The four windows of the application, created in a fixed order and destroyed
// in the reverse one: the log window first and the main window last.

#include <QString>

#include <memory>

class TfrmMain;
class TfrmSettings;
class TfrmAbout;
class TfrmLog;

class ApplicationWindows
{
public:
    ApplicationWindows();
    ~ApplicationWindows();
    ApplicationWindows(const ApplicationWindows &) = delete;
    ApplicationWindows &operator=(const ApplicationWindows &) = delete;

    // Creates the four windows for the executable at exeName; all stay hidden.
    void Create(const QString &exeName);

private:
    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<TfrmSettings> settings;
    std::unique_ptr<TfrmAbout> about;
    std::unique_ptr<TfrmLog> log;
};
