// SPDX-License-Identifier: MIT
// Where an installed copy's main window keeps its files on POSIX: in the
// XDG places.

#include "app/FormMain.h"
#include "tests/unit/TemporaryProgram.h"
#include "tests/unit/TempFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace korvane {

TEST(MainWindowFiles, AnInstalledCopyMakesItsFoldersAtClose)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("prefix/bin")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("prefix/share/applications")));
    WriteAll(dir.filePath(QString::fromStdString("prefix/share/applications/" + ThisProgram.appId + ".desktop")),
             "[Desktop Entry]\n");
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    {
        ApplicationWindows windows(ThisProgram, EncodePath(dir.filePath(QStringLiteral("prefix/bin/korvane"))),
                                   TestBuildTimestamp);
        windows.Create();
        frmMain->show();
        frmMain->close();
    }
    qputenv("XDG_CONFIG_HOME", previous);
    const QString folder = dir.filePath(QStringLiteral("config/korvane"));
    EXPECT_TRUE(ReadAll(folder + QStringLiteral("/korvane.ini")).contains("MaxUiLogLines=1000\n"));
    EXPECT_EQ(QFile::permissions(folder) & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("prefix/bin/korvane.ini"))));
}

} // namespace korvane
