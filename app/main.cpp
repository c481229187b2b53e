#include "FormMain.h"
#include "NativePath.h"
#include "Shell.h"
#include "Windows.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // Torn down after the event loop, log window first and main window last.
    ApplicationWindows windows;
    // Whatever escapes start-up or the event loop is reported; the exit code stays 0.
    RunHandler([&windows] {
        windows.Create(ExecutablePath());
        frmMain->show();
        QApplication::exec();
    });
    return 0;
}
