// SPDX-License-Identifier: MIT

#pragma once

// What the main window asks of the window set that holds it: its settings
// read and saved, its options applied to every window, and the other three
// windows opened. The main window knows no other window; the window set
// (app/ApplicationWindows.h) does every window-to-window call.

class QWidget;

namespace korvane {

struct Settings;

class MainWindowHost
{
public:
    // Fills settings from the INI file, the window's place bounded by the
    // connected screens.
    virtual void ReadSettings(Settings &settings) const = 0;
    // Saves settings into the INI file; the program goes on whatever
    // happens, but a failure is told.
    virtual void SaveSettings(const Settings &settings) = 0;
    // Applies the three options: stay-on-top to mainWindow (and the log
    // window above it), the logger's file, the log window's capacity. At
    // creation, before the other windows exist, that is all; the first call
    // once the log window is there binds the logger to it too.
    virtual void ApplyOptions(QWidget &mainWindow, const Settings &settings) = 0;

    // Lends settings to the settings dialog and shows it modally.
    virtual void ShowSettings(Settings &settings) = 0;
    virtual void ShowAbout() = 0;
    // Shows the log window, or brings it to the front.
    virtual void ShowLog() = 0;

protected:
    ~MainWindowHost() = default;
};

} // namespace korvane
