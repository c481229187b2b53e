// SPDX-License-Identifier: MIT

#include "files/FileSystem.h"
#include "files/NativePath.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "tests/unit/TempFiles.h"

#include <gtest/gtest.h>

#include <climits>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace korvane {

namespace {

constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;

class SettingsFile : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    Settings ReadFrom(const QByteArray &content)
    {
        WriteAll(path, content);
        Settings settings{};
        settings.Read(native, ScreenWidth, ScreenHeight);
        return settings;
    }

    QStringList Entries() const { return QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries); }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("korvane.ini"));
    FilePath native = EncodePath(path);
};

const QByteArray firstRunFile = "[frmMain]\nAppWidth=350\nAppHeight=300\nAppPositionX=30\nAppPositionY=30\n"
                                "Maximized=1\nAlwaysOnTop=0\n[Logging]\nLogToFile=0\nMaxUiLogLines=1000\n";

} // namespace

TEST_F(SettingsFile, MissingFileGivesDefaults)
{
    Settings settings{};
    settings.Read(native, ScreenWidth, ScreenHeight);
    EXPECT_EQ(settings.AppPositionX, 30);
    EXPECT_EQ(settings.AppPositionY, 30);
    EXPECT_EQ(settings.AppWidth, 350);
    EXPECT_EQ(settings.AppHeight, 300);
    EXPECT_FALSE(settings.Maximized);
    EXPECT_FALSE(settings.AlwaysOnTop);
    EXPECT_FALSE(settings.LogToFile);
    EXPECT_EQ(settings.MaxUiLogLines, 1000u);
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(SettingsFile, UnusableFilesGiveDefaults)
{
    for (const QByteArray &content :
         {QByteArray(), QByteArray("\0\xff\xfe[frmMain\x00]=\n\r\r", 14), QByteArray(int(MaxIniFileSize) + 1, 'x')}) {
        const Settings settings = ReadFrom(content);
        EXPECT_EQ(settings.AppPositionX, 30);
        EXPECT_EQ(settings.MaxUiLogLines, 1000u);
    }
    QFile::remove(path);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("korvane.ini")));
    Settings settings{};
    settings.Read(native, ScreenWidth, ScreenHeight);
    EXPECT_EQ(settings.AppWidth, 350);
    std::error_code why;
    EXPECT_FALSE(settings.Write(native, &why));
    EXPECT_EQ(why, std::errc::is_a_directory) << why.message();
}

struct PlacementCase
{
    const char *name;
    const char *keys; // lines of section frmMain
    std::int32_t x, y, width, height;
};

class Placement : public SettingsFile, public testing::WithParamInterface<PlacementCase>
{
};

TEST_P(Placement, IsCorrectedOntoTheScreen)
{
    const PlacementCase &c = GetParam();
    const Settings settings = ReadFrom(QByteArray("[frmMain]\n") + c.keys);
    EXPECT_EQ(settings.AppPositionX, c.x);
    EXPECT_EQ(settings.AppPositionY, c.y);
    EXPECT_EQ(settings.AppWidth, c.width);
    EXPECT_EQ(settings.AppHeight, c.height);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    testing::Values(
        PlacementCase{"NarrowWidthBecomes250", "AppWidth=100\nAppHeight=100\n", 30, 30, 250, 200},
        PlacementCase{"BoundsStay", "AppWidth=250\nAppHeight=200\n", 30, 30, 250, 200},
        PlacementCase{"WiderThanScreenEndsNegative", "AppWidth=1044\nAppHeight=788\n", -20, -20, 1044, 788},
        PlacementCase{"TooWideBecomes250", "AppWidth=1045\nAppHeight=789\n", 30, 30, 250, 200},
        PlacementCase{"NegativePositionBecomes0", "AppPositionX=-50\nAppPositionY=-1\n", 0, 0, 350, 300},
        PlacementCase{"RightOfThePrimaryScreen", "AppPositionX=1500\nAppPositionY=700\n", 674, 468, 350, 300},
        PlacementCase{"NearThe32BitLimit", "AppPositionX=2147483647\nAppPositionY=2147483600\n", 674, 468, 350, 300},
        PlacementCase{"MostNegative", "AppPositionX=-2147483648\nAppWidth=-2147483648\n", 0, 30, 250, 300}),
    [](const testing::TestParamInfo<PlacementCase> &info) { return info.param.name; });

// Several screens, the primary one first: a place on any of them stays, one on
// none is pulled onto the nearest, or onto the primary one when none is near.
TEST_F(SettingsFile, PlacementStaysOnTheScreenThatHoldsIt)
{
    const std::vector<ScreenArea> screens = {
        {0, 0, 1024, 768},     // primary
        {1024, 0, 1280, 1024}, // right of it, taller
        {-800, 0, 800, 600},   // left of it
    };
    struct Case
    {
        const char *keys;
        std::int32_t x, y, width, height;
    } const cases[] = {
        {"AppPositionX=1299\nAppPositionY=180\n", 1299, 180, 350, 300},   // on the right one
        {"AppPositionX=1299\nAppPositionY=700\n", 1299, 700, 350, 300},   // below the primary one's bottom
        {"AppPositionX=900\nAppPositionY=30\n", 1024, 30, 350, 300},      // most of it on the right one
        {"AppPositionX=800\nAppPositionY=30\n", 674, 30, 350, 300},       // most of it on the primary one
        {"AppPositionX=2400\nAppPositionY=30\n", 1954, 30, 350, 300},     // just past the right one
        {"AppPositionX=-700\nAppPositionY=100\n", -700, 100, 350, 300},   // on the left one
        {"AppPositionX=-700\nAppPositionY=500\n", -700, 300, 350, 300},   // off the left one's bottom
        {"AppPositionX=90000\nAppPositionY=90000\n", 674, 468, 350, 300}, // far from all
        {"AppWidth=1300\nAppPositionX=1100\n", 1004, 30, 1300, 300},      // too wide for the primary one only
        {"AppPositionX=-2147483648\nAppPositionY=-2147483648\n", 0, 0, 350, 300},
        {"AppPositionX=900\nAppPositionY=-400\n", 674, 0, 350, 300},              // as near the primary as the right
        {"AppHeight=0\nAppPositionX=900\nAppPositionY=30\n", 1024, 30, 350, 200}, // across two, without height
    };
    for (const Case &c : cases) {
        WriteAll(path, QByteArray("[frmMain]\n") + c.keys);
        Settings settings{};
        settings.Read(native, screens);
        EXPECT_EQ(settings.AppPositionX, c.x) << c.keys;
        EXPECT_EQ(settings.AppPositionY, c.y) << c.keys;
        EXPECT_EQ(settings.AppWidth, c.width) << c.keys;
        EXPECT_EQ(settings.AppHeight, c.height) << c.keys;
    }
}

TEST_F(SettingsFile, OptionsAndTheirEncodings)
{
    Settings settings = ReadFrom("[Logging]\nMaxUiLogLines=0x1F4\n[frmMain]\nAlwaysOnTop=2\nMaximized=yes\n");
    EXPECT_EQ(settings.MaxUiLogLines, 500u);
    EXPECT_TRUE(settings.AlwaysOnTop);
    EXPECT_FALSE(settings.Maximized);
    EXPECT_EQ(ReadFrom("[Logging]\nMaxUiLogLines=$1F4\n").MaxUiLogLines, 500u);
    EXPECT_EQ(ReadFrom("[Logging]\nMaxUiLogLines=500 lines\n").MaxUiLogLines, 1000u);

    settings = ReadFrom("[Logging]\nMaxUiLogLines=-1\n[frmMain]\nAlwaysOnTop=2\n");
    EXPECT_EQ(settings.MaxUiLogLines, 4294967295u);
    ASSERT_TRUE(settings.Write(native));
    const QByteArray written = ReadAll(path);
    EXPECT_TRUE(written.contains("\nMaxUiLogLines=-1\n")) << written.constData();
    EXPECT_TRUE(written.contains("\nAlwaysOnTop=1\n")) << written.constData();
}

TEST_F(SettingsFile, HandWrittenNamesInAnyCaseAreTheKeys)
{
    // Every letter counts, Z among them.
    Settings settings = ReadFrom("[FRMMAIN]\nMAXIMIZED=1\nalwaysontop=1\n[LOGGING]\nMAXUILOGLINES=200\n");
    EXPECT_TRUE(settings.Maximized);
    EXPECT_TRUE(settings.AlwaysOnTop);
    EXPECT_EQ(settings.MaxUiLogLines, 200u);
    ASSERT_TRUE(settings.Write(native));
    // Each line is written in place, and no second one is added.
    const QByteArray written = ReadAll(path).toLower();
    EXPECT_EQ(written.count("maximized="), 1) << written.constData();
    EXPECT_EQ(written.count("alwaysontop="), 1) << written.constData();
    EXPECT_EQ(written.count("maxuiloglines="), 1) << written.constData();
    EXPECT_TRUE(written.startsWith("[frmmain]\nmaximized=1\nalwaysontop=1\n")) << written.constData();
}

TEST_F(SettingsFile, FirstWriteHoldsTheEightKeysInOrder)
{
    Settings settings{};
    settings.Read(native, ScreenWidth, ScreenHeight);
    settings.Maximized = true;
    ASSERT_TRUE(settings.Write(native));
    EXPECT_EQ(ReadAll(path), QByteArray(firstRunFile).replace("\n", SystemLineEnd().data()))
        << "a new file ends its lines as the system's text files do";
}

TEST_F(SettingsFile, HandEditedFileKeepsEverythingElse)
{
    const QByteArray before =
        "; my settings\r\n[Other]\r\nx=1\r\n\r\n[FRMMAIN]\r\nAppWidth = 400 \r\nColour=blue\r\n\r\n";
    WriteAll(path, before);
    Settings settings = ReadFrom(before);
    settings.AppWidth = 500;
    ASSERT_TRUE(settings.Write(native));
    EXPECT_EQ(ReadAll(path),
              "; my settings\r\n[Other]\r\nx=1\r\n\r\n[FRMMAIN]\r\nAppWidth=500\r\nColour=blue\r\n"
              "AppHeight=300\r\nAppPositionX=30\r\nAppPositionY=30\r\nMaximized=0\r\nAlwaysOnTop=0\r\n\r\n"
              "[Logging]\r\nLogToFile=0\r\nMaxUiLogLines=1000\r\n");
}

// As Notepad saves "Unicode" text: UTF-16 with its byte-order mark, both
// byte orders. It is read, and written back in its own encoding, mark and
// line ends, every line that is not the program's kept.
TEST_F(SettingsFile, AUtf16FileIsReadAndWrittenBackInUtf16)
{
    for (const bool bigEndian : {false, true}) {
        const auto utf16 = [bigEndian](const QString &text) {
            QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
            for (const QChar c : text) {
                const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
                bytes += bigEndian ? high : low;
                bytes += bigEndian ? low : high;
            }
            return bytes;
        };
        const QString before =
            QStringLiteral("; \u041C\u043E\u0438 \u043D\u0430\u0441\u0442\u0440\u043E\u0439\u043A\u0438\r\n"
                           "[frmMain]\r\nAppPositionX=400\r\n");
        Settings settings = ReadFrom(utf16(before));
        EXPECT_EQ(settings.AppPositionX, 400) << (bigEndian ? "BE" : "LE");
        settings.AppPositionY = 50;
        ASSERT_TRUE(settings.Write(native));
        EXPECT_EQ(ReadAll(path), utf16(before
                                       + QStringLiteral("AppWidth=350\r\nAppHeight=300\r\nAppPositionY=50\r\n"
                                                        "Maximized=0\r\nAlwaysOnTop=0\r\n[Logging]\r\n"
                                                        "LogToFile=0\r\nMaxUiLogLines=1000\r\n")))
            << (bigEndian ? "BE" : "LE");
    }
}

// A file that is read is one that every save can write back, whatever the
// values: 16 MiB of the user's own text takes the eight keys at their
// longest, and a file too full for them is refused at the read as at the
// save, and left as it is.
TEST_F(SettingsFile, AFileThatIsReadCanBeWrittenBackWithEveryKey)
{
    QByteArray full = "[frmMain]\nAppPositionX=77\n[Other]\n";
    full += QByteArray(int(MaxIniUserText) - full.size() - 1, 'p') + "\n";
    Settings settings = ReadFrom(full);
    EXPECT_EQ(settings.AppPositionX, 77);
    settings.AppWidth = settings.AppHeight = settings.AppPositionY = INT32_MIN;
    settings.MaxUiLogLines = 0x80000000u;
    std::error_code why;
    EXPECT_TRUE(settings.Write(native, &why)) << why.message();
    const Settings back = ReadFrom(ReadAll(path));
    EXPECT_EQ(back.MaxUiLogLines, 0x80000000u);

    QByteArray tooFull = "[frmMain]\nAppPositionX=77\n[Other]\n";
    tooFull += QByteArray(int(MaxIniFileSize) - tooFull.size() - 1, 'p') + "\n";
    settings = ReadFrom(tooFull);
    EXPECT_EQ(settings.AppPositionX, 30) << "a file without room for the keys was taken";
    EXPECT_FALSE(settings.Write(native, &why));
    EXPECT_EQ(why, std::errc::file_too_large) << why.message();
    EXPECT_EQ(ReadAll(path), tooFull);
}

} // namespace korvane
