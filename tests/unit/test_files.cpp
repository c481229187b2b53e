// SPDX-License-Identifier: MIT
// The file code on every platform: reading what is there, replacing saves,
// whole log lines among other writers and lock holders, odd things at a
// file's place, full disks, and names beside the executable. The platform's
// odd things and how another program or a full disk is made are each
// platform's own (tests/FilesContract.h); owners, links and where the files
// go are tested there too (test_files_unix.cpp, test_files_win.cpp).

#include "files/FileLocations.h"
#include "files/FileSystem.h"
#include "tests/unit/FilesContract.h"
#include "tests/unit/FilesTestFolder.h"
#include "tests/unit/SystemLines.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <sstream>

namespace korvane {

namespace {

// Each test works in a TestFolder of its own and then looks at the returned error, the bytes on
// disk and the folder's entries, so a wrong report, a damaged file and a leftover temporary file
// all show. What differs between platforms comes in through OddFiles, AtOnce, HoldLock,
// FailsOnAFullDisk and their like, while SystemLines gives the line ends to expect. A
// std::error_code used as a condition is true for an error, so tests that expect a failure without
// naming it use EXPECT_TRUE.
constexpr std::size_t Limit = 1 << 20;

const std::string settingsText = "[frmMain]\nAppWidth=350\nAppHeight=300\nAppPositionX=30\nAppPositionY=30\n"
                                 "Maximized=1\nAlwaysOnTop=0\n[Logging]\nLogToFile=0\nMaxUiLogLines=1000\n";

} // namespace

TEST(RegularFile, ReadGivesTheBytesAndSaysWhatItMet)
{
    TestFolder folder;
    // Starts filled so that the failing read has to clear it: a caller must never take old bytes
    // for the file's content.
    std::string content = "left over";
    EXPECT_EQ(ReadRegularFile(folder / "missing", Limit, content), std::errc::no_such_file_or_directory);
    EXPECT_EQ(content, "");
    // An empty path is reported like a missing file.
    EXPECT_EQ(ReadRegularFile(FilePath(), Limit, content), std::errc::no_such_file_or_directory);

    // The length is given because a plain literal would end at its zero byte; the read must not
    // stop there either.
    Put(folder / "file", std::string("a\0b", 3));
    EXPECT_EQ(Outcome(ReadRegularFile(folder / "file", Limit, content)), "ok");
    EXPECT_EQ(content, std::string("a\0b", 3));
    EXPECT_EQ(Outcome(ReadRegularFile(folder / "file", 3, content)), "ok") << "a file of exactly the limit is read";
    EXPECT_EQ(ReadRegularFile(folder / "file", 2, content), std::errc::file_too_large);
    EXPECT_EQ(content, "");

    ASSERT_TRUE(QDir(folder.Text()).mkdir(QStringLiteral("folder")));
    // Only the failure is checked, not which error it is, as this test runs on every platform.
    EXPECT_TRUE(ReadRegularFile(folder / "folder", Limit, content)) << "a folder is no file";
    EXPECT_EQ(content, "");
}

TEST(SaveFile, ReplacesTheFileWholeAndLeavesNoTemporaryFile)
{
    TestFolder folder;
    const FilePath path = folder / "korvane.ini";
    EXPECT_EQ(Outcome(SaveFile(path, settingsText, Limit)), "ok");
    EXPECT_EQ(Slurp(path), settingsText);
    // Shorter than the first text on purpose: a write over the old bytes without cutting the file
    // would leave a tail.
    EXPECT_EQ(Outcome(SaveFile(path, "[frmMain]\nAppWidth=400\n", Limit)), "ok");
    EXPECT_EQ(Slurp(path), "[frmMain]\nAppWidth=400\n") << "the old bytes stay past the new end";
    EXPECT_EQ(folder.Entries(), QStringList{QStringLiteral("korvane.ini")});

    // A temporary file as a save cut short leaves it goes with the next
    // save; files that are not the program's stay.
    Put(folder / ".korvane.ini.saving-Ab12Cd", "left by a cut save");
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
    // One byte over the limit is refused before anything is created, as the empty folder below
    // shows.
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
    // Opening alone creates the log, empty.
    EXPECT_EQ(Outcome(OpenForAppending(path)), "ok");
    EXPECT_EQ(Slurp(path), "");
    EXPECT_EQ(Outcome(AppendLine(path, "one\n", 4)), "ok");
    EXPECT_EQ(Slurp(path), SystemLines("one\n")) << "lines end as the system's text files end them";
    // A line cut by an earlier run is ended first.
    Put(path, Slurp(path) + "cut");
    EXPECT_EQ(Outcome(AppendLine(path, "two\n", 4)), "ok");
    EXPECT_EQ(Slurp(path), SystemLines("one\ncut\ntwo\n"));

    // The longest line the logger makes, after a cut one.
    Put(path, Slurp(path) + "cut again");
    // 1022 letters and the line feed make 1023 bytes, and the line end owed to the cut line has to
    // be written on top of them.
    const std::string longest = std::string(1022, 'x') + "\n";
    EXPECT_EQ(Outcome(AppendLine(path, longest.data(), longest.size())), "ok");
    EXPECT_EQ(Slurp(path), SystemLines("one\ncut\ntwo\ncut again\n" + longest));

    EXPECT_EQ(AppendLine(folder / "missing/korvane.log", "x\n", 2), std::errc::no_such_file_or_directory);
}

TEST(SaveFile, AFileNobodyMayWriteIsLeftAlone)
{
    // Read-only by intent: left alone even by root, or an administrator.
    TestFolder folder;
    const FilePath path = folder / "korvane.ini";
    Put(path, settingsText);
    ASSERT_TRUE(SetReadOnly(path, true));
    EXPECT_EQ(SaveFile(path, "new\n", Limit), std::errc::permission_denied);
    EXPECT_EQ(Slurp(path), settingsText);
    EXPECT_EQ(folder.Entries(), QStringList{QStringLiteral("korvane.ini")});
    // Windows does not delete a read-only file, so the file is made writable again before the
    // folder is removed.
    SetReadOnly(path, false);
}

// Runs once for each kind of odd file, with a fresh folder each time, so one kind's leftovers
// cannot affect the next.
class OddFileInThePlace : public testing::TestWithParam<OddFile>
{
protected:
    TestFolder folder;
};

TEST_P(OddFileInThePlace, IsNeitherReadNorWrittenNorWaitedFor)
{
    // Some kinds need rights that the user may lack, such as making a device; those are skipped,
    // not failed.
    if (!GetParam().make(folder))
        GTEST_SKIP() << "cannot make " << GetParam().name << " here";
    const FilePath path = folder / GetParam().place;
    const std::string before = Describe(path);
    const QStringList entries = folder.Entries();
    // Not every kind makes this file. Where it is absent, Slurp gives the same answer before and
    // after, so the comparison at the end still holds.
    const std::string linked = Slurp(folder / "elsewhere.ini");

    // Within the time limit, each refuses the thing and leaves it as it is,
    // and holds no file afterwards.
    EXPECT_EQ(WithinSeconds(5,
                            [&] {
                                // Counted inside the check, which may run in a child process: a
                                // file left open there would not show in the parent. For the same
                                // reason each failure is returned as a number of its own instead
                                // of through EXPECT.
                                const std::size_t open = OpenFiles();
                                std::string content;
                                // Success is the fault here: each of these calls must return an
                                // error, and the read must leave content empty as well.
                                if (!ReadRegularFile(path, Limit, content) || !content.empty())
                                    return 1;
                                if (!SaveFile(path, settingsText, Limit))
                                    return 2;
                                if (!AppendLine(path, "line\n", 5) || !OpenForAppending(path))
                                    return 3;
                                if (!CheckPlace(path))
                                    return 4;
                                return OpenFiles() == open ? 0 : 5;
                            }),
              0);
    EXPECT_EQ(Describe(path), before);
    EXPECT_EQ(folder.Entries(), entries);
    EXPECT_EQ(Slurp(folder / "elsewhere.ini"), linked) << "a link was followed";
}

INSTANTIATE_TEST_SUITE_P(Kinds, OddFileInThePlace, testing::ValuesIn(OddFiles()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SaveFile, SavesAtOnceAllSucceedAndTheFileEndsAsOneOfThemWhole)
{
    // Each save's clean-up of cut saves meets the others' files in the making.
    TestFolder folder;
    const FilePath path = folder / "korvane.ini";
    constexpr int Savers = 4;
    // Each saver's text differs in its last line, so a file mixed from two saves equals none of
    // the records.
    const auto record = [](int saver) { return settingsText + "; saved by " + std::to_string(saver) + "\n"; };
    // Each saver stops at its first error, and AtOnce returns how many savers failed.
    const int failed = AtOnce(Savers, [&](int saver) {
        for (int i = 0; i < 100; ++i)
            if (SaveFile(path, record(saver), Limit))
                return false;
        return true;
    });
    EXPECT_EQ(failed, 0) << "savers that met an error";
    const std::string saved = Slurp(path);
    bool whole = false;
    for (int saver = 0; saver < Savers; ++saver)
        whole = whole || saved == record(saver);
    EXPECT_TRUE(whole) << saved;
    EXPECT_EQ(folder.Entries(), QStringList{QStringLiteral("korvane.ini")});
}

TEST(AppendLine, SeveralWritersAppendingNeverCutOrAddLines)
{
    TestFolder folder;
    const FilePath path = folder / "korvane.log";
    constexpr int Writers = 4;
    constexpr int Lines = 300;
    AtOnce(Writers, [&path](int writer) {
        const std::string line = "writer " + std::to_string(writer) + " says hello\n";
        for (int i = 0; i < Lines; ++i)
            (void)AppendLine(path, line.data(), line.size());
        return true;
    });
    std::istringstream content(Slurp(path));
    const std::string lineEnd(SystemLineEnd());
    int lines = 0;
    for (std::string line; std::getline(content, line, '\n'); ++lines) {
        // A line cut in two would leave a rest without this start, and two lines run together
        // would lower the count. It also ensures that the line is long enough for the substr
        // below.
        ASSERT_EQ(line.rfind("writer ", 0), 0u) << "line " << lines << ": '" << line << "'";
        // getline takes off the line feed, so it is put back before the last bytes are compared;
        // with a two-byte line end the comparison starts at size() - 1.
        ASSERT_EQ((line + '\n').substr(line.size() + 1 - lineEnd.size()), lineEnd) << "line " << lines;
    }
    EXPECT_EQ(lines, Writers * Lines);
}

TEST(AppendLine, ALockHeldByAnotherProgramIsNotWaitedForAndTheFileStaysWhole)
{
    TestFolder folder;
    const FilePath path = folder / "korvane.log";
    Put(path, SystemLines("first\n"));
    {
        // Anyone who may read the log may lock it, for as long as they like.
        const std::shared_ptr<void> lock = HoldLock(path);
        ASSERT_TRUE(lock);
        const std::error_code appended = AppendLine(path, "second\n", 7);
        // Platforms differ: where a held lock does not keep lines out, the line is added, and
        // elsewhere it is refused with the file untouched. Neither may wait or leave part of a
        // line.
        if (LinesPassAHeldLock) {
            EXPECT_EQ(Outcome(appended), "ok");
            EXPECT_EQ(Slurp(path), SystemLines("first\nsecond\n"));
        } else {
            EXPECT_EQ(appended, std::errc::permission_denied);
            EXPECT_EQ(Slurp(path), SystemLines("first\n"));
        }
    }
    EXPECT_EQ(Outcome(AppendLine(path, "third\n", 6)), "ok");
    EXPECT_EQ(Slurp(path), SystemLines(LinesPassAHeldLock ? "first\nsecond\nthird\n" : "first\nthird\n"));
}

TEST(FullDisk, ASaveThatDoesNotFitLeavesTheOldFileByteForByte)
{
    const std::size_t room = RoomForFiles();
    ASSERT_GT(room, 0u);
    TestFolder folder;
    const FilePath path = folder / "korvane.ini";
    Put(path, settingsText);
    // One byte too many, twice the room and fifty times the room, so that the disk fills at the
    // end of the write as well as early in it.
    for (const std::size_t size : {room + 1, 2 * room, 50 * room}) {
        // The limit is raised 64 times so that the full disk refuses the save and not the size
        // check.
        EXPECT_TRUE(FailsOnAFullDisk([&] { return SaveFile(path, std::string(size, ';'), Limit << 6); }))
            << size << " bytes: reported saved";
        EXPECT_EQ(Slurp(path), settingsText);
        EXPECT_EQ(folder.Entries(), QStringList{QStringLiteral("korvane.ini")}) << "a temporary file stays";
    }
    // Exactly the room must still fit, which shows that the failures above came from the size and
    // not from the setup.
    EXPECT_FALSE(FailsOnAFullDisk([&] { return SaveFile(path, std::string(room, ';'), Limit); }))
        << "what fits is not saved";
    EXPECT_EQ(Slurp(path), std::string(room, ';'));
}

TEST(FullDisk, ALineThatDoesNotFitIsTakenBack)
{
    const std::size_t room = RoomForFiles();
    ASSERT_GT(room, 0u);
    TestFolder folder;
    const FilePath path = folder / "korvane.log";
    // Leaves 9 bytes free with a one-byte line end, or 8 with two: too few for the 23-byte line,
    // enough for the short one.
    const std::string before = SystemLines(std::string(room - 10, 'x') + "\n");
    Put(path, before);
    EXPECT_TRUE(FailsOnAFullDisk([&] { return AppendLine(path, "this line does not fit\n", 23); }));
    EXPECT_EQ(Slurp(path), before);
    // Succeeds only if the failed line gave back the room that it had taken.
    EXPECT_FALSE(FailsOnAFullDisk([&] { return AppendLine(path, "fits\n", 5); }));
    EXPECT_EQ(Slurp(path), before + SystemLines("fits\n"));
}

TEST(ChangeFileExt, ReplacesOrAppends)
{
    const auto path = [](const char *text) { return EncodePath(QString::fromUtf8(text)); };
    EXPECT_EQ(ChangeFileExt(path("/opt/korvane"), path(".ini")), path("/opt/korvane.ini"));
    EXPECT_EQ(ChangeFileExt(path("/opt/korvane.bin"), path(".log")), path("/opt/korvane.log"));
    // The dot in a folder's name is not taken for an extension, so .ini is appended.
    EXPECT_EQ(ChangeFileExt(path("/opt/v1.2/korvane"), path(".ini")), path("/opt/v1.2/korvane.ini"));
    // Only the last extension is replaced, unlike the title, which is cut at the first dot.
    EXPECT_EQ(ChangeFileExt(path("/opt/a.b.c"), path(".ini")), path("/opt/a.b.ini"));
    EXPECT_EQ(ChangeFileExt(path("/opt/caf\u00E9/\u041A"), path(".ini")), path("/opt/caf\u00E9/\u041A.ini"));
}

TEST(ExecutablePath, NamesTheRunningExecutable)
{
    const QFileInfo executable(DecodePath(ExecutablePath()));
    EXPECT_TRUE(executable.isAbsolute());
    EXPECT_TRUE(executable.isFile());
    // completeBaseName drops only the last suffix, so the name matches with .exe or without it.
    EXPECT_EQ(executable.completeBaseName(), QStringLiteral("test_files"));
}

} // namespace korvane
