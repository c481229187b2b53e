// SPDX-License-Identifier: MIT
// Where an installed copy's main window keeps its files on Windows: in the
// user's application data, found as Windows names it.

#include "app/FormMain.h"
#include "tests/unit/KnownFolder_win.h"
#include "tests/unit/TemporaryProgram.h"
#include "tests/unit/TempFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace korvane {

namespace {

// As Qt names folders, with forward slashes.
QString KnownFolderText(REFKNOWNFOLDERID id)
{
    return QDir::fromNativeSeparators(DecodePath(KnownFolder(id)));
}

} // namespace

TEST(MainWindowFiles, AnInstalledCopyKeepsItsFilesInTheUsersApplicationData)
{
    // The installer leaves its uninstaller beside the executable.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Korvane")));
    WriteAll(dir.filePath(QStringLiteral("Korvane/uninstall.exe")), "");
    const QString settings = KnownFolderText(FOLDERID_RoamingAppData) + QStringLiteral("/korvane");
    const QString log = KnownFolderText(FOLDERID_LocalAppData) + QStringLiteral("/korvane");
    ASSERT_FALSE(QFile::exists(settings)) << "left by an earlier run: " << settings.toStdString();
    ASSERT_FALSE(QFile::exists(log)) << "left by an earlier run: " << log.toStdString();
    WriteAll(dir.filePath(QStringLiteral("Korvane/korvane.ini")), "[Logging]\r\nLogToFile=1\r\n");
    {
        ApplicationWindows windows(ThisProgram, EncodePath(dir.filePath(QStringLiteral("Korvane/korvane.exe"))),
                                   TestBuildTimestamp);
        windows.Create();
        frmMain->show();
        frmMain->close();
    }
    const QByteArray written = ReadAll(settings + QStringLiteral("/korvane.ini"));
    QDir(settings).removeRecursively();
    QDir(log).removeRecursively();
    EXPECT_TRUE(written.contains("MaxUiLogLines=1000\r\n")) << written.constData();
    EXPECT_TRUE(written.contains("LogToFile=0\r\n")) << "the INI beside an installed copy was read";
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("Korvane/korvane.ini"))), "[Logging]\r\nLogToFile=1\r\n");
}

} // namespace korvane
