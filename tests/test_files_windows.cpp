// The file code on Windows: what lies at a file's place (reparse points,
// devices, folders), read-only files, whole lines among several writers and
// lock holders, where the files go, and UTF-16 names.

#include "base/ProgramIdentity.h"
#include "files/FileLocations.h"
#include "files/FileSystem.h"
#include "tests/FilesTestFolder.h"
#include "tests/KnownFolderWindows.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

namespace {

const ProgramIdentity TestProgram{"Korvane", "korvane", "org.example.korvane", "0.0.1.0", "korvane", ""};

constexpr std::size_t Limit = 1 << 20;

const std::string settingsText = "[frmMain]\r\nAppWidth=350\r\n";

// What lies at a file's place besides a regular file.
struct OddFile
{
    const char *name;
    // Puts the odd thing at the place; false when this system cannot.
    bool (*make)(const TestFolder &folder);
    const char *place; // the name the program's file has there
};

bool MakeNothing(const TestFolder &)
{
    return true;
}

bool MakeFolder(const TestFolder &folder)
{
    return CreateDirectoryW((folder / "korvane.ini").c_str(), nullptr);
}

// A symbolic link at the place, which Windows makes without elevation in
// developer mode only, and Wine (8.0 and 10) not at all (it may answer
// yes, and make nothing).
bool MakeLink(const TestFolder &folder, const char *target)
{
    const FilePath path = folder / "korvane.ini";
    if (!CreateSymbolicLinkW(path.c_str(), (folder / target).c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool MakeFileLink(const TestFolder &folder)
{
    Put(folder / "elsewhere.ini", "[frmMain]\r\nAppWidth=999\r\n");
    return MakeLink(folder, "elsewhere.ini");
}

bool MakeDanglingLink(const TestFolder &folder)
{
    return MakeLink(folder, "nowhere.ini");
}

// Wine, where it does less than Windows does.
bool UnderWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

class OddFileInThePlace : public testing::TestWithParam<OddFile>
{
protected:
    TestFolder folder;
};

TEST_P(OddFileInThePlace, IsNeitherReadNorWritten)
{
    if (!GetParam().make(folder))
        GTEST_SKIP() << "cannot make " << GetParam().name << " here: error " << GetLastError();
    const FilePath path = folder / GetParam().place;
    const QStringList entries = folder.Entries();
    const std::string linked = Slurp(folder / "elsewhere.ini");

    std::string content;
    EXPECT_TRUE(ReadRegularFile(path, Limit, content));
    EXPECT_EQ(content, "");
    EXPECT_TRUE(SaveFile(path, settingsText, Limit));
    EXPECT_TRUE(AppendLine(path, "line\n", 5));
    EXPECT_TRUE(OpenForAppending(path));
    EXPECT_TRUE(CheckPlace(path));
    EXPECT_EQ(folder.Entries(), entries);
    EXPECT_EQ(Slurp(folder / "elsewhere.ini"), linked) << "the link was followed";
}

const OddFile oddFiles[] = {
    {"Folder", MakeFolder, "korvane.ini"},
    {"SymbolicLink", MakeFileLink, "korvane.ini"},
    {"DanglingLink", MakeDanglingLink, "korvane.ini"},
    // An executable renamed con.exe makes con.ini: the console, not a file.
    {"ConsoleDevice", MakeNothing, "con.ini"},
    {"NullDevice", MakeNothing, "NUL"},
    {"SerialPort", MakeNothing, "COM1.ini"},
};

INSTANTIATE_TEST_SUITE_P(Kinds, OddFileInThePlace, testing::ValuesIn(oddFiles),
                         [](const auto &info) { return std::string(info.param.name); });

// Gives the file at path to the system (LocalSystem); false where the
// owner does not stay, as under Wine, which keeps no owners of files.
bool GiveToTheSystem(const FilePath &path)
{
    PSID system = nullptr;
    if (!ConvertStringSidToSidW(L"S-1-5-18", &system))
        return false;
    const DWORD access = WRITE_OWNER | READ_CONTROL;
    const HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD outcome = ERROR_INVALID_HANDLE;
    if (file != INVALID_HANDLE_VALUE) {
        const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION;
        outcome = SetSecurityInfo(file, SE_FILE_OBJECT, what, system, nullptr, nullptr, nullptr);
        CloseHandle(file);
    }
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (outcome == ERROR_SUCCESS) {
        const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION;
        outcome =
            GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, what, &owner, nullptr, nullptr, nullptr, &descriptor);
    }
    const bool given = outcome == ERROR_SUCCESS && EqualSid(owner, system);
    LocalFree(descriptor);
    LocalFree(system);
    return given;
}

TEST(SaveFile, AnotherOwnersFileIsNeitherReadNorWritten)
{
    TestFolder folder;
    const FilePath ini = folder / "korvane.ini";
    const FilePath log = folder / "korvane.log";
    Put(ini, settingsText);
    Put(log, "first\r\n");
    if (!GiveToTheSystem(ini) || !GiveToTheSystem(log))
        GTEST_SKIP() << "the owner of a file cannot be changed here (Wine keeps none)";
    std::string content;
    EXPECT_EQ(ReadRegularFile(ini, Limit, content), std::errc::permission_denied);
    EXPECT_EQ(SaveFile(ini, "new\r\n", Limit), std::errc::permission_denied);
    EXPECT_EQ(AppendLine(log, "second\n", 7), std::errc::permission_denied);
    EXPECT_EQ(Slurp(ini), settingsText);
    EXPECT_EQ(Slurp(log), "first\r\n");
}

// Room for files of this many bytes at most, as tests/wine/full-disk.sh
// leaves the suite's full-disk rows: the rest of the suite has all it needs.
std::size_t RoomForFiles()
{
    const char *room = std::getenv("KORVANE_ROOM_FOR_FILES");
    return room ? std::size_t(std::strtoull(room, nullptr, 10)) : 0;
}

TEST(FullDisk, ASaveThatDoesNotFitLeavesTheOldFileByteForByte)
{
    const std::size_t room = RoomForFiles();
    ASSERT_GT(room, 0u) << "run through tests/wine/full-disk.sh";
    TestFolder folder;
    const FilePath path = folder / "korvane.ini";
    Put(path, settingsText);
    for (const std::size_t size : {room + 1, 2 * room, 50 * room}) {
        EXPECT_TRUE(SaveFile(path, std::string(size, ';'), Limit << 6)) << size << " bytes: reported saved";
        EXPECT_EQ(Slurp(path), settingsText);
        EXPECT_EQ(folder.Entries(), QStringList{QStringLiteral("korvane.ini")}) << "a temporary file stays";
    }
    EXPECT_EQ(Outcome(SaveFile(path, std::string(room, ';'), Limit)), "ok") << "what fits is saved";
}

TEST(FullDisk, ALineThatDoesNotFitIsTakenBack)
{
    const std::size_t room = RoomForFiles();
    ASSERT_GT(room, 0u) << "run through tests/wine/full-disk.sh";
    TestFolder folder;
    const FilePath path = folder / "korvane.log";
    const std::string before = std::string(room - 10, 'x') + "\r\n";
    Put(path, before);
    EXPECT_TRUE(AppendLine(path, "this line does not fit\n", 23));
    EXPECT_EQ(Slurp(path), before);
    EXPECT_EQ(Outcome(AppendLine(path, "fits\n", 5)), "ok");
    EXPECT_EQ(Slurp(path), before + "fits\r\n");
}

TEST(SaveFile, AReadOnlyFileIsLeftAlone)
{
    TestFolder folder;
    const FilePath path = folder / "korvane.ini";
    Put(path, settingsText);
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(SaveFile(path, "new\r\n", Limit), std::errc::permission_denied);
    EXPECT_EQ(Slurp(path), settingsText);
    EXPECT_EQ(folder.Entries(), QStringList{QStringLiteral("korvane.ini")});
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(SaveFile, TheOldFilesAttributesStay)
{
    if (UnderWine())
        GTEST_SKIP() << "Wine's ReplaceFileW gives the file the new one's attributes";
    TestFolder folder;
    const FilePath path = folder / "korvane.ini";
    Put(path, settingsText);
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(Outcome(SaveFile(path, "new\r\n", Limit)), "ok");
    EXPECT_EQ(Slurp(path), "new\r\n");
    EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN) << "ReplaceFileW keeps them";
}

TEST(SaveFile, NamesInAnyScriptAreSaved)
{
    TestFolder folder;
    const FilePath path = folder / "\xD0\x9A\xD0\xBE\xD1\x80\xD0\xB2\xD0\xB0\xD0\xBD \xE2\x82\xAC \xF0\x9F\x98\x80.ini";
    EXPECT_EQ(Outcome(SaveFile(path, settingsText, Limit)), "ok");
    std::string content;
    EXPECT_EQ(Outcome(ReadRegularFile(path, Limit, content)), "ok");
    EXPECT_EQ(content, settingsText);
    EXPECT_EQ(folder.Entries().size(), 1);
}

TEST(AppendLine, SeveralWritersAppendingNeverCutOrAddLines)
{
    TestFolder folder;
    const FilePath path = folder / "korvane.log";
    constexpr int Writers = 4;
    constexpr int Lines = 300;
    std::vector<std::thread> writers;
    for (int w = 0; w < Writers; ++w)
        writers.emplace_back([&path, w] {
            // Each with a handle of its own, as separate programs have.
            const std::string line = "writer " + std::to_string(w) + " says hello\n";
            for (int i = 0; i < Lines; ++i)
                (void)AppendLine(path, line.data(), line.size());
        });
    for (std::thread &writer : writers)
        writer.join();
    std::istringstream content(Slurp(path));
    int lines = 0;
    for (std::string line; std::getline(content, line); ++lines) {
        ASSERT_EQ(line.rfind("writer ", 0), 0u) << "line " << lines << ": '" << line << "'";
        ASSERT_EQ(line.back(), '\r') << "line " << lines;
    }
    EXPECT_EQ(lines, Writers * Lines);
}

TEST(AppendLine, ALockHeldByAnotherProgramIsNotWaitedForAndTheFileStaysWhole)
{
    TestFolder folder;
    const FilePath path = folder / "korvane.log";
    Put(path, "first\r\n");
    // Anyone who may read the log may lock it, for as long as they like.
    const HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    OVERLAPPED whole = {};
    ASSERT_TRUE(LockFileEx(holder, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole));
    EXPECT_EQ(AppendLine(path, "second\n", 7), std::errc::permission_denied);
    UnlockFileEx(holder, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(holder);
    EXPECT_EQ(Slurp(path), "first\r\n");
    EXPECT_EQ(Outcome(AppendLine(path, "second\n", 7)), "ok");
    EXPECT_EQ(Slurp(path), "first\r\nsecond\r\n");
}

TEST(FileLocations, PortableBesideTheExecutableInstalledInTheUsersPlaces)
{
    TestFolder folder;
    const FilePath roaming = KnownFolder(FOLDERID_RoamingAppData);
    const FilePath local = KnownFolder(FOLDERID_LocalAppData);
    ASSERT_FALSE(roaming.empty());
    ASSERT_FALSE(local.empty());

    // A folder that can be written: a portable copy.
    ASSERT_TRUE(CreateDirectoryW((folder / "portable").c_str(), nullptr));
    FileLocations files = ChooseFileLocations(folder / "portable\\korvane.exe", TestProgram);
    EXPECT_FALSE(files.perUser);
    EXPECT_EQ(DecodePath(files.ini), DecodePath(folder / "portable\\korvane.ini"));
    EXPECT_EQ(DecodePath(files.log), DecodePath(folder / "portable\\korvane.log"));

    // Where the installer left its uninstaller: an installed copy, with its
    // files in the user's application data.
    ASSERT_TRUE(CreateDirectoryW((folder / "installed").c_str(), nullptr));
    Put(folder / "installed\\uninstall.exe", "");
    Put(folder / "installed\\korvane.ini", "an installed copy does not read this\r\n");
    files = ChooseFileLocations(folder / "installed\\korvane.exe", TestProgram);
    EXPECT_TRUE(files.perUser);
    EXPECT_EQ(DecodePath(files.ini), DecodePath(roaming + L"\\korvane\\korvane.ini"));
    EXPECT_EQ(DecodePath(files.log), DecodePath(local + L"\\korvane\\korvane.log"));
    EXPECT_EQ(DecodePath(files.iniRoot), DecodePath(roaming));
    EXPECT_EQ(DecodePath(files.logRoot), DecodePath(local));

    // Under Program Files, with or without the uninstaller.
    const FilePath programFiles = KnownFolder(FOLDERID_ProgramFiles);
    EXPECT_TRUE(ChooseFileLocations(programFiles + L"\\Korvane\\korvane.exe", TestProgram).perUser);

    // A folder that cannot be written (here: one that is a file), with no
    // INI file in it: the user's places too.
    Put(folder / "bin", "");
    EXPECT_TRUE(ChooseFileLocations(folder / "bin\\korvane.exe", TestProgram).perUser);

    // No path at all: no files anywhere, never in the current folder.
    EXPECT_TRUE(ChooseFileLocations(FilePath(), TestProgram).ini.empty());
    EXPECT_EQ(folder.Entries(),
              (QStringList{QStringLiteral("bin"), QStringLiteral("installed"), QStringLiteral("portable")}));
}

TEST(NativePath, UnicodeNamesAreTheSystemsOwn)
{
    const FilePath name = L"caf\u00E9 \u20AC \U0001F600";
    EXPECT_EQ(DecodePath(name), QString::fromUtf16(u"caf\u00E9 \u20AC \U0001F600"));
    EXPECT_EQ(EncodePath(DecodePath(name)), name);
    // A lone surrogate, which Windows allows in a name, survives too.
    const FilePath lone(L"lone \xD800");
    EXPECT_EQ(EncodePath(DecodePath(lone)), lone);
    EXPECT_EQ(PathBytes(L"caf\u00E9"), "caf\xC3\xA9");
}

} // namespace
