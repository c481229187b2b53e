// SPDX-License-Identifier: MIT

#pragma once

// The main window: the compression bench (two rows of edits with their
// buttons) and the menu that opens the other three windows. It owns the
// settings record of the run, reads it through the window set
// (app/MainWindowHost.h) when it is created and has it saved when it is
// closed; it has the options applied when created, on its first show and
// after the settings dialog, and ends the logger when destroyed. The window
// set does the file work and reaches the other windows.

#include "widgets/FormInstance.h"
#include "settings/Settings.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;

namespace korvane {

class LongLineEdit;
class MainWindowHost;
class TfrmMain;

extern TfrmMain *frmMain;

class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    // windows: the window set, which keeps the program's files.
    explicit TfrmMain(MainWindowHost &windows, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Zero until FormCreate reads it; lent to the settings dialog.
    Settings appSettings{};

    QAction *miFile = nullptr; // "File": a menu bar entry with no drop-down and no command
    QMenu *miView = nullptr;
    QMenu *miSettings = nullptr;
    QMenu *miHelp = nullptr;
    QAction *actShowAbout = nullptr;
    QAction *actShowSettings = nullptr;
    QAction *actShowLog = nullptr;
    QStatusBar *StatusBar = nullptr; // stays empty for the whole run
    LongLineEdit *edText = nullptr;
    QPushButton *btnCompressText = nullptr;
    QLineEdit *edTextCompressed = nullptr; // the listing that Compress writes
    QLabel *lblBytes = nullptr;            // the listing's byte count
    QLineEdit *edHex = nullptr;            // the listing that Uncompress reads
    QLineEdit *edUncompressed = nullptr;
    QPushButton *btnUncompress = nullptr;
    QLabel *Label1 = nullptr; // "Input text", beside edText
    QLabel *Label2 = nullptr; // "Hex zip", beside edTextCompressed
    QLabel *Label3 = nullptr; // "Hex zip", beside edHex
    QLabel *Label4 = nullptr; // "Out text", beside edUncompressed

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void actShowAboutExecute();
    void actShowSettingsExecute();
    void actShowLogExecute();
    void btnCompressTextClick();
    void btnUncompressClick();

private:
    void FormCreate();
    bool FormCloseQuery();
    void FormShow();
    void FormDestroy();

    void BuildBench();
    void NameEditsForScreenReaders();
    void SetTabOrderAndFocus();
    void BuildStatusBar();
    void BuildMenu();
    void ConnectHandlers();
    void FixSize();

    const FormInstance<TfrmMain> instance{frmMain, this};
    MainWindowHost &windows;
    bool placed = false; // the first show has brought the frame onto the screen
};

} // namespace korvane
