#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "tests/TempFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;

class SettingsFile : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // The settings start out zeroed, so a default seen in the result was put there by Read. The
    // file stays in place for a later Write.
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
    std::string native = QFile::encodeName(path).toStdString();
};

// Also the seed of the size test, which needs a file that Write reproduces byte for byte.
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
    // Reading alone must not create the file.
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(SettingsFile, UnusableFilesGiveDefaults)
{
    // The second content has its length given because it begins with a zero byte, where the
    // constructor would otherwise stop; the third is one byte over the largest size that is read.
    for (const QByteArray &content :
         {QByteArray(), QByteArray("\0\xff\xfe[frmMain\x00]=\n\r\r", 14), QByteArray(int(MaxIniFileSize) + 1, 'x')}) {
        const Settings settings = ReadFrom(content);
        EXPECT_EQ(settings.AppPositionX, 30);
        EXPECT_EQ(settings.MaxUiLogLines, 1000u);
    }
    QFile::remove(path);
    // A folder under the INI's name can be neither read nor replaced: Read falls back to the
    // defaults, and Write returns false with a reason.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("korvane.ini")));
    Settings settings{};
    settings.Read(native, ScreenWidth, ScreenHeight);
    EXPECT_EQ(settings.AppWidth, 350);
    std::error_code why;
    EXPECT_FALSE(settings.Write(native, &why));
    EXPECT_EQ(why, std::errc::invalid_argument) << why.message();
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

// The least size is 250 by 200 and the greatest is the screen plus 20: 1044 is kept and its
// position becomes 1024 - 1044 = -20, while 1045 falls to 250, not to the default 350. A position
// too far right is pulled back until the window ends at the edge: 1024 - 350 = 674 and 768 - 300 =
// 468. Near the 32-bit limit, position plus width no longer fits in 32 bits, and the result must
// be the same.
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

TEST_F(SettingsFile, OptionsAndTheirEncodings)
{
    // Numbers may be hexadecimal, as 0x1F4 or $1F4, both 500. A 2 switches an option on, and yes
    // is not a number, so Maximized keeps its default.
    Settings settings = ReadFrom("[Logging]\nMaxUiLogLines=0x1F4\n[frmMain]\nAlwaysOnTop=2\nMaximized=yes\n");
    EXPECT_EQ(settings.MaxUiLogLines, 500u);
    EXPECT_TRUE(settings.AlwaysOnTop);
    EXPECT_FALSE(settings.Maximized);
    EXPECT_EQ(ReadFrom("[Logging]\nMaxUiLogLines=$1F4\n").MaxUiLogLines, 500u);
    // Text after the digits spoils the whole number, and the default is used instead of 500.
    EXPECT_EQ(ReadFrom("[Logging]\nMaxUiLogLines=500 lines\n").MaxUiLogLines, 1000u);

    settings = ReadFrom("[Logging]\nMaxUiLogLines=-1\n[frmMain]\nAlwaysOnTop=2\n");
    // -1 wraps to the largest unsigned value and is written back in signed form; the 2 comes back
    // as a plain 1.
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
    EXPECT_EQ(ReadAll(path), firstRunFile);
}

TEST_F(SettingsFile, HandEditedFileKeepsEverythingElse)
{
    // The spaces around AppWidth's value go when its line is rewritten, missing keys are added
    // after the section's last line and before its blank one, and the missing section goes at the
    // end. New lines take the file's CRLF.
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

TEST_F(SettingsFile, NeverWritesAFileItWouldRefuseToRead)
{
    // Filled so that writing the same values gives exactly the largest
    // readable file, and one more digit would pass it.
    QByteArray content = firstRunFile + ";";
    // One byte is kept back for the line end, so this comment line brings the content to exactly
    // MaxIniFileSize.
    content += QByteArray(MaxIniFileSize - content.size() - 1, 'p') + "\n";
    ASSERT_EQ(content.size(), MaxIniFileSize);
    Settings settings = ReadFrom(content);
    ASSERT_EQ(settings.AppWidth, 350);
    EXPECT_TRUE(settings.Write(native));
    EXPECT_EQ(ReadAll(path), content);

    // 1000 has four digits where 350 has three, so the result would be one byte too long. Write
    // must refuse and leave the old file whole.
    settings.AppWidth = 1000;
    EXPECT_FALSE(settings.Write(native));
    EXPECT_EQ(ReadAll(path), content);
}
