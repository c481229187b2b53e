// SPDX-License-Identifier: MIT
// How a Windows executable carries its version: a VERSIONINFO resource,
// read back the way Windows' file properties read it.

#include "about/FileVersion.h"
#include "files/NativePath.h"
#include "tests/unit/TempFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace korvane {

TEST(FileVersion, FromFiles)
{
    QTemporaryDir dir;
    const auto native = [&dir](const char *name) { return EncodePath(dir.filePath(QString::fromLatin1(name))); };
    // A copy of an executable with the resource, under a name in another
    // script: the wide calls take any name.
    const QString named = dir.filePath(QString::fromUtf16(u"\u041A\u043E\u043F\u0438\u044F.exe"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORVANE_EXECUTABLE), named));
    EXPECT_EQ(GetFileVersionString(EncodePath(named)).toStdString(), KORVANE_VERSION);

    WriteAll(dir.filePath(QStringLiteral("notes.txt")), "just some text, not an executable\n");
    EXPECT_EQ(GetFileVersionString(native("notes.txt")), "");
    EXPECT_EQ(GetFileVersionString(native("missing")), "");
    EXPECT_EQ(GetFileVersionString(EncodePath(dir.path())), "");
    EXPECT_EQ(GetFileVersionString(FilePath()), "");
    EXPECT_EQ(GetFileVersionString(EncodePath(QStringLiteral(KORVANE_PLAIN_EXECUTABLE))), "")
        << "an executable without the resource";
}

} // namespace korvane
