// SPDX-License-Identifier: MIT
// The file code on Windows: owners, attributes, where the files go and
// UTF-16 names; and what the shared file tests need of Windows
// (tests/FilesContract.h): reparse points, devices and folders at a file's
// place, other writers and lock holders, a full disk.

#include "base/AppTitle.h"
#include "base/ProgramIdentity.h"
#include "files/FileLocations.h"
#include "files/FileSystem.h"
#include "files/PathParts_win.h"
#include "tests/unit/FilesContract.h"
#include "tests/unit/FilesTestFolder.h"
#include "tests/unit/KnownFolder_win.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

namespace korvane {

namespace {

const ProgramIdentity TestProgram{"Korvane", "korvane", "org.example.korvane", "0.0.1.0", "korvane", ""};

constexpr std::size_t Limit = 1 << 20;

const std::string settingsText = "[frmMain]\r\nAppWidth=350\r\n";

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

} // namespace

const std::vector<OddFile> &OddFiles()
{
    static const std::vector<OddFile> files = {
        {"Folder", MakeFolder, "korvane.ini"},
        {"SymbolicLink", MakeFileLink, "korvane.ini"},
        {"DanglingLink", MakeDanglingLink, "korvane.ini"},
        // An executable renamed con.exe makes con.ini: the console, not a file.
        {"ConsoleDevice", MakeNothing, "con.ini"},
        {"NullDevice", MakeNothing, "NUL"},
        {"SerialPort", MakeNothing, "COM1.ini"},
    };
    return files;
}

std::string Describe(const FilePath &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return "missing: error " + std::to_string(GetLastError());
    return std::to_string(data.dwFileAttributes) + ' ' + std::to_string(data.nFileSizeLow);
}

std::size_t OpenFiles()
{
    DWORD handles = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handles);
    return handles;
}

int WithinSeconds(int, const std::function<int()> &check)
{
    // Nothing at a file's place can make an open wait here.
    return check();
}

int AtOnce(int writers, const std::function<bool(int)> &write)
{
    // Each with handles of its own, as separate programs have.
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&write, &failed, w] { failed += !write(w); });
    for (std::thread &thread : threads)
        thread.join();
    return failed;
}

std::shared_ptr<void> HoldLock(const FilePath &path)
{
    const HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (holder == INVALID_HANDLE_VALUE)
        return nullptr;
    OVERLAPPED whole = {};
    if (!LockFileEx(holder, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        CloseHandle(holder);
        return nullptr;
    }
    return std::shared_ptr<void>(holder, [](void *handle) {
        OVERLAPPED all = {};
        UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &all);
        CloseHandle(handle);
    });
}

const bool LinesPassAHeldLock = false;

// Room for files of this many bytes at most, as tests/wine/full-disk.sh
// leaves the suite's full-disk rows: the rest of the suite has all it needs.
std::size_t RoomForFiles()
{
    const char *room = std::getenv("KORVANE_ROOM_FOR_FILES");
    return room ? std::size_t(std::strtoull(room, nullptr, 10)) : 0;
}

bool FailsOnAFullDisk(const std::function<std::error_code()> &work)
{
    // The whole of the full-disk run is short of room already.
    return bool(work());
}

bool SetReadOnly(const FilePath &path, bool readOnly)
{
    return SetFileAttributesW(path.c_str(), readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
}

namespace {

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
    // And what looks like the leftover of a cut save, beside an INI of the
    // user's own: another's file of that name is not the program's to remove.
    const FilePath own = folder / "own.ini";
    const FilePath leftover = folder / ".own.ini.saving-abcdef";
    Put(ini, settingsText);
    Put(log, "first\r\n");
    Put(own, settingsText);
    Put(leftover, "theirs");
    if (!GiveToTheSystem(ini) || !GiveToTheSystem(log) || !GiveToTheSystem(leftover))
        GTEST_SKIP() << "the owner of a file cannot be changed here (Wine keeps none)";
    std::string content;
    EXPECT_EQ(ReadRegularFile(ini, Limit, content), std::errc::permission_denied);
    EXPECT_EQ(SaveFile(ini, "new\r\n", Limit), std::errc::permission_denied);
    EXPECT_EQ(AppendLine(log, "second\n", 7), std::errc::permission_denied);
    EXPECT_EQ(Slurp(ini), settingsText);
    EXPECT_EQ(Slurp(log), "first\r\n");
    EXPECT_EQ(Outcome(SaveFile(own, "new\r\n", Limit)), "ok");
    EXPECT_EQ(Slurp(leftover), "theirs");
}

// Lets everyone add files to folder; false where the ACL does not stay, as
// under Wine, which keeps none.
bool LetEveryoneAddFiles(const FilePath &folder)
{
    EXPLICIT_ACCESS_W everyone = {};
    everyone.grfAccessPermissions = FILE_ADD_FILE;
    everyone.grfAccessMode = GRANT_ACCESS;
    everyone.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
    everyone.Trustee.ptstrName = const_cast<wchar_t *>(L"EVERYONE");
    PACL acl = nullptr, added = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring name = folder;
    bool kept = GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                                      nullptr, &descriptor)
                    == ERROR_SUCCESS
                && SetEntriesInAclW(1, &everyone, acl, &added) == ERROR_SUCCESS
                && SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                         added, nullptr)
                       == ERROR_SUCCESS;
    LocalFree(added);
    LocalFree(descriptor);
    descriptor = nullptr;
    acl = nullptr;
    // Read back: Everyone may now add files.
    kept = kept
           && GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                                    nullptr, &descriptor)
                  == ERROR_SUCCESS
           && acl;
    bool found = false;
    unsigned char world[SECURITY_MAX_SID_SIZE];
    DWORD length = sizeof world;
    CreateWellKnownSid(WinWorldSid, nullptr, world, &length);
    for (DWORD i = 0; kept && acl && i < acl->AceCount; ++i) {
        void *entry = nullptr;
        if (GetAce(acl, i, &entry) && static_cast<ACE_HEADER *>(entry)->AceType == ACCESS_ALLOWED_ACE_TYPE)
            found = found || EqualSid(&static_cast<ACCESS_ALLOWED_ACE *>(entry)->SidStart, world);
    }
    LocalFree(descriptor);
    return kept && found;
}

// The portable copy keeps its files beside itself only in a folder that no
// one else may change, as on POSIX by the folder's mode.
TEST(FileLocations, AFolderThatOthersMayChangeKeepsNoFilesBeside)
{
    TestFolder folder;
    ASSERT_TRUE(CreateDirectoryW((folder / "shared").c_str(), nullptr));
    EXPECT_FALSE(ChooseFileLocations(folder / "shared\\korvane.exe", TestProgram).perUser);
    if (!LetEveryoneAddFiles(folder / "shared"))
        GTEST_SKIP() << "a folder's ACL cannot be changed here (Wine keeps none)";
    EXPECT_TRUE(ChooseFileLocations(folder / "shared\\korvane.exe", TestProgram).perUser);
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

    // A folder path far longer than MAX_PATH, with no INI file in it: where
    // the system reaches it the copy is portable and its files can be made
    // there; otherwise the user's places. Either way nothing is left there.
    const FilePath top = EncodePath(QDir::toNativeSeparators(folder.Text()));
    FilePath deep = L"\\\\?\\" + top;
    for (int i = 0; i < 8; ++i) {
        deep += L"\\" + FilePath(40, wchar_t(L'a' + i));
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr)) << GetLastError();
    }
    const FilePath deepExe = deep.substr(4) + L"\\korvane.exe";
    files = ChooseFileLocations(deepExe, TestProgram);
    if (!files.perUser)
        EXPECT_EQ(Outcome(SaveFile(files.ini, settingsText, Limit)), "ok") << "portable, yet no file can be made";
    else
        EXPECT_EQ(DecodePath(files.ini), DecodePath(roaming + L"\\korvane\\korvane.ini"));
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((deep + L"\\.korvane*").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "the check of the folder left a file";
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
    if (!files.perUser)
        DeleteFileW((deep + L"\\korvane.ini").c_str());
    for (; deep.size() > top.size() + 4; deep = FolderOf(deep))
        RemoveDirectoryW(deep.c_str());

    // No path at all: no files anywhere, never in the current folder.
    EXPECT_TRUE(ChooseFileLocations(FilePath(), TestProgram).ini.empty());
    EXPECT_EQ(folder.Entries(),
              (QStringList{QStringLiteral("bin"), QStringLiteral("installed"), QStringLiteral("portable")}));
}

// The title is the executable's own name, wherever it lies: both slashes
// separate folders, and a path may start with a drive, a share or \\?\.
TEST(NativePath, TheTitleIsTheExecutablesNameWhateverThePath)
{
    const std::pair<const wchar_t *, const char *> cases[] = {
        {L"C:\\users\\me\\downloads\\korvane-0.0.1.0-win64\\korvane.exe", "korvane"},
        {L"C:\\Program Files\\Korvane\\KORVANE.EXE", "Korvane"},
        {L"C:/tools/v1.2/DemoTool.exe", "Demotool"},
        {L"C:\\tools.d/mixed.d\\DemoTool.exe", "Demotool"},
        {L"C:DemoTool.exe", "Demotool"},
        {L"\\\\server\\share.1\\korvane.exe", "korvane"},
        {L"\\\\?\\C:\\a.b\\korvane.exe", "korvane"},
        {L"\\\\?\\UNC\\server\\share\\korvane.exe", "korvane"},
        {L"korvane.exe", "korvane"},
    };
    for (const auto &[path, title] : cases)
        EXPECT_EQ(ApplicationTitle(PathBytes(FileNameOf(path))), title) << DecodePath(path).toStdString();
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

} // namespace korvane
