#pragma once

// The main window: the compression bench (two rows of edits with their
// buttons) and the menu that opens the other three windows. It owns the
// settings record of the run, reads it from the INI file beside the
// executable when it is created and writes it back when it is closed; it
// sets up the logger when created, connects the log window on its first
// show and ends the logger when destroyed.

#include "FilePaths.h"
#include "Settings.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;

class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    // exeName: full path of the executable, which decides where the INI and
    // log files are (see ChooseFileLocations).
    explicit TfrmMain(const QString &exeName, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Zero until FormCreate reads it; lent to the settings dialog.
    Settings appSettings{};

    QAction *miFile = nullptr;
    QMenu *miView = nullptr;
    QMenu *miSettings = nullptr;
    QMenu *miHelp = nullptr;
    QAction *actShowAbout = nullptr;
    QAction *actShowSettings = nullptr;
    QAction *actShowLog = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLineEdit *edText = nullptr;
    QPushButton *btnCompressText = nullptr;
    QLineEdit *edTextCompressed = nullptr;
    QLabel *lblBytes = nullptr;
    QLineEdit *edHex = nullptr;
    QLineEdit *edUncompressed = nullptr;
    QPushButton *btnUncompress = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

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

    void BuildLayout();
    void SetStayOnTop(bool onTop);
    void KeepFrameOnScreen();
    void SetLogFile();
    void ReportFileTrouble(const QString &what, const QString &path, int error);

    const QString exeName;
    FileLocations files; // where the INI and log files are, chosen once at creation
    QSize designedSize;
    bool logWindowConnected = false; // the first show connects the log window
    bool placed = false;             // the first show has placed the window
};

extern TfrmMain *frmMain;
