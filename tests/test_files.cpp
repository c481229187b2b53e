// The file code on every platform: reading what is there, replacing saves,
// whole log lines, and names beside the executable. What lies at a file's
// place, owners, full disks and where the files go are each platform's own
// (test_files_posix.cpp, test_files_windows.cpp).

#include "files/FileLocations.h"
#include "files/FileSystem.h"
#include "tests/FilesTestFolder.h"
#include "tests/SystemLines.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

// The tests call the file functions and compare the outcome with the bytes and names left on disk.
// Those that touch files each work in a TestFolder of their own, which starts empty, so none
// depends on what another left. Put and Slurp write and read the files apart from the functions
// under test, and Entries shows stray files. A result that converts to true is an error, so
// EXPECT_TRUE on a call expects it to fail.
constexpr std::size_t Limit = 1 << 20;

const std::string settingsText = "[frmMain]\nAppWidth=350\nAppHeight=300\nAppPositionX=30\nAppPositionY=30\n"
                                 "Maximized=1\nAlwaysOnTop=0\n[Logging]\nLogToFile=0\nMaxUiLogLines=1000\n";

} // namespace

TEST(RegularFile, ReadGivesTheBytesAndSaysWhatItMet)
{
    TestFolder folder;
    // Starts filled, so that the empty check below proves that a failed read clears it.
    std::string content = "left over";
    EXPECT_EQ(ReadRegularFile(folder / "missing", Limit, content), std::errc::no_such_file_or_directory);
    EXPECT_EQ(content, "");
    EXPECT_EQ(ReadRegularFile(FilePath(), Limit, content), std::errc::no_such_file_or_directory);

    // The length is given because a plain literal would end at the NUL and leave only "a".
    Put(folder / "file", std::string("a\0b", 3));
    EXPECT_EQ(Outcome(ReadRegularFile(folder / "file", Limit, content)), "ok");
    EXPECT_EQ(content, std::string("a\0b", 3));
    EXPECT_EQ(Outcome(ReadRegularFile(folder / "file", 3, content)), "ok") << "a file of exactly the limit is read";
    // One byte over the limit gives no partial content: the three bytes from the read before are
    // cleared, not cut to two.
    EXPECT_EQ(ReadRegularFile(folder / "file", 2, content), std::errc::file_too_large);
    EXPECT_EQ(content, "");

    ASSERT_TRUE(QDir(folder.Text()).mkdir(QStringLiteral("folder")));
    EXPECT_TRUE(ReadRegularFile(folder / "folder", Limit, content)) << "a folder is no file";
    EXPECT_EQ(content, "");
}

TEST(SaveFile, ReplacesTheFileWholeAndLeavesNoTemporaryFile)
{
    TestFolder folder;
    const FilePath path = folder / "korvane.ini";
    EXPECT_EQ(Outcome(SaveFile(path, settingsText, Limit)), "ok");
    EXPECT_EQ(Slurp(path), settingsText);
    // Only 23 bytes, shorter than the first save, so writing over the old file without cutting it
    // would leave a tail.
    EXPECT_EQ(Outcome(SaveFile(path, "[frmMain]\nAppWidth=400\n", Limit)), "ok");
    EXPECT_EQ(Slurp(path), "[frmMain]\nAppWidth=400\n") << "the old bytes stay past the new end";
    EXPECT_EQ(folder.Entries(), QStringList{QStringLiteral("korvane.ini")});

    // A temporary file as a save cut short leaves it goes with the next
    // save; files that are not the program's stay.
    Put(folder / ".korvane.ini.saving-Ab12Cd", "left by a cut save");
    // Near misses of a temporary name: this one lacks "saving-", the next has it but for another
    // target. The clean-up has to match both parts.
    Put(folder / ".korvane.ini.backup", "the user's");
    Put(folder / ".other.ini.saving-Ab12Cd", "another file's");
    EXPECT_EQ(Outcome(SaveFile(path, settingsText, Limit)), "ok");
    EXPECT_EQ(folder.Entries(),
              (QStringList{QStringLiteral(".korvane.ini.backup"), QStringLiteral(".other.ini.saving-Ab12Cd"),
                           QStringLiteral("korvane.ini")}));
    EXPECT_EQ(Slurp(path), settingsText);
}

TEST(SaveFile, RefusesWhatItCannotSave)
{
    TestFolder folder;
    EXPECT_EQ(SaveFile(folder / "missing/korvane.ini", settingsText, Limit), std::errc::no_such_file_or_directory);
    EXPECT_EQ(SaveFile(FilePath(), settingsText, Limit), std::errc::no_such_file_or_directory);
    // The limit is one byte short of the text, and the save is refused before anything appears in
    // the folder.
    EXPECT_EQ(SaveFile(folder / "korvane.ini", settingsText, settingsText.size() - 1), std::errc::file_too_large);
    EXPECT_EQ(folder.Entries(), QStringList{});

    ASSERT_TRUE(QDir(folder.Text()).mkdir(QStringLiteral("korvane.ini")));
    EXPECT_TRUE(SaveFile(folder / "korvane.ini", settingsText, Limit)) << "a folder is no file";
    EXPECT_TRUE(AppendLine(folder / "korvane.ini", "x\n", 2));
    EXPECT_TRUE(QFileInfo(folder.Text() + QStringLiteral("/korvane.ini")).isDir());
    EXPECT_EQ(folder.Entries(), QStringList{QStringLiteral("korvane.ini")});
}

TEST(AppendLine, LinesAreAddedWholeAfterACutLine)
{
    TestFolder folder;
    const FilePath path = folder / "korvane.log";
    // Opening a missing log creates it empty.
    EXPECT_EQ(Outcome(OpenForAppending(path)), "ok");
    EXPECT_EQ(Slurp(path), "");
    EXPECT_EQ(Outcome(AppendLine(path, "one\n", 4)), "ok");
    EXPECT_EQ(Slurp(path), SystemLines("one\n")) << "lines end as the system's text files end them";
    // A line cut by an earlier run is ended first.
    Put(path, Slurp(path) + "cut");
    // "cut" has no line end, so one is written before "two"; otherwise the log would read
    // "cuttwo".
    EXPECT_EQ(Outcome(AppendLine(path, "two\n", 4)), "ok");
    EXPECT_EQ(Slurp(path), SystemLines("one\ncut\ntwo\n"));

    // The longest line the logger makes, after a cut one.
    Put(path, Slurp(path) + "cut again");
    // 1023 bytes with its newline; the end of the cut line has to fit in front of it as well.
    const std::string longest = std::string(1022, 'x') + "\n";
    EXPECT_EQ(Outcome(AppendLine(path, longest.data(), longest.size())), "ok");
    EXPECT_EQ(Slurp(path), SystemLines("one\ncut\ntwo\ncut again\n" + longest));

    EXPECT_EQ(AppendLine(folder / "missing/korvane.log", "x\n", 2), std::errc::no_such_file_or_directory);
}

TEST(ChangeFileExt, ReplacesOrAppends)
{
    // Goes through EncodePath so that the same rows hold whether the system's names are bytes or
    // UTF-16.
    const auto path = [](const char *text) { return EncodePath(QString::fromUtf8(text)); };
    EXPECT_EQ(ChangeFileExt(path("/opt/korvane"), path(".ini")), path("/opt/korvane.ini"));
    EXPECT_EQ(ChangeFileExt(path("/opt/korvane.bin"), path(".log")), path("/opt/korvane.log"));
    // The last dot belongs to a folder; taking it for an extension would give "/opt/v1.ini".
    EXPECT_EQ(ChangeFileExt(path("/opt/v1.2/korvane"), path(".ini")), path("/opt/v1.2/korvane.ini"));
    // Only the last extension goes, so "a.b" stays.
    EXPECT_EQ(ChangeFileExt(path("/opt/a.b.c"), path(".ini")), path("/opt/a.b.ini"));
    EXPECT_EQ(ChangeFileExt(path("/opt/caf\u00E9/\u041A"), path(".ini")), path("/opt/caf\u00E9/\u041A.ini"));
}

TEST(ExecutablePath, NamesTheRunningExecutable)
{
    const QFileInfo executable(DecodePath(ExecutablePath()));
    EXPECT_TRUE(executable.isAbsolute());
    EXPECT_TRUE(executable.isFile());
    // completeBaseName drops only what follows the last dot, so "test_files.exe" passes too;
    // renaming the test executable breaks this check.
    EXPECT_EQ(executable.completeBaseName(), QStringLiteral("test_files"));
}
