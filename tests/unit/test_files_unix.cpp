// SPDX-License-Identifier: MIT
// The file code on POSIX: what lies at a file's place (FIFOs, sockets,
// devices, folders, links), full disks at every point of a save, owners,
// modes and links, where the files go, and path names as bytes; and what the
// shared file tests need of POSIX (tests/FilesContract.h).

#include "base/AppTitle.h"
#include "files/FileLocations.h"
#include "files/FileSystem.h"
#include "files/NativePath.h"
#include "tests/unit/FilesContract.h"

#include <gtest/gtest.h>

#include <QString>

#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <dirent.h>
#include <pwd.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <vector>

namespace korvane {

namespace {

// The program as these tests name it: its per-user folder and desktop entry.
const ProgramIdentity TestProgram{"Korvane", "korvane", "org.example.korvane", "0.0.1.0", "korvane", ""};

constexpr std::size_t Limit = 1 << 20;
constexpr uid_t Nobody = 65534;

// A temporary folder of the test's own, removed with everything in it.
class Folder
{
public:
    Folder()
    {
        char name[] = "/tmp/korvane-files-XXXXXX";
        path = mkdtemp(name) ? name : "";
    }
    ~Folder()
    {
        chmod(path.c_str(), 0700);
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string operator/(const std::string &name) const { return path + '/' + name; }

    // Everything below the folder, with each file's size and owner.
    std::set<std::string> Tree() const
    {
        std::set<std::string> tree;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(path)) {
            struct stat status;
            lstat(entry.path().c_str(), &status);
            tree.insert(entry.path().string() + ' ' + std::to_string(status.st_size) + ' '
                        + std::to_string(status.st_uid));
        }
        return tree;
    }

    std::set<std::string> Entries() const
    {
        std::set<std::string> names;
        if (DIR *dir = opendir(path.c_str())) {
            while (const dirent *entry = readdir(dir))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names.insert(entry->d_name);
            closedir(dir);
        }
        return names;
    }

    std::string path;
};

// Runs work in a child process that is killed after seconds; its exit code,
// or -1 when it did not end by itself in time.
template <class Work>
int RunWithin(int seconds, Work work)
{
    const pid_t child = fork();
    if (child == 0) {
        alarm(unsigned(seconds));
        _exit(work());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Runs work, which returns what it met, in a child that runs out of room
// after limit bytes of any file: true when work reported the failure.
template <class Work>
bool FailsWithRoomFor(rlim_t limit, Work work)
{
    return RunWithin(10,
                     [&] {
                         signal(SIGXFSZ, SIG_IGN);
                         const rlimit fileSize{limit, limit};
                         setrlimit(RLIMIT_FSIZE, &fileSize);
                         return work() ? 1 : 0;
                     })
           == 1;
}

// Runs work as an ordinary user, for what root may always do: here when the
// test is not root, otherwise in a child that became nobody, with folder
// given to nobody. work returns 0 when every check held, else the number of
// the one that failed.
template <class Work>
int AsOrdinaryUser(const Folder &folder, Work work)
{
    if (geteuid() != 0)
        return work();
    if (chown(folder.path.c_str(), Nobody, Nobody) != 0)
        return 100;
    return RunWithin(10, [&] {
        if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0)
            return 101;
        return work();
    });
}

const std::string settingsText = "[frmMain]\nAppWidth=350\nAppHeight=300\nAppPositionX=30\nAppPositionY=30\n"
                                 "Maximized=1\nAlwaysOnTop=0\n[Logging]\nLogToFile=0\nMaxUiLogLines=1000\n";

} // namespace

// What the shared file tests need of POSIX.

bool MakeFifo(const TestFolder &folder)
{
    const std::string path = folder / "korvane.ini";
    return mkfifo(path.c_str(), 0644) == 0;
}

bool MakeSocket(const TestFolder &folder)
{
    const std::string path = folder / "korvane.ini";
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    const bool bound = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && listen(fd, 1) == 0;
    // The socket file stays after the descriptor is gone.
    close(fd);
    return bound;
}

bool MakeLinkToDevice(const TestFolder &folder)
{
    // A null device of the test's own, never the system's.
    const std::string device = folder / "null-device";
    return mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0
           && symlink(device.c_str(), (folder / "korvane.ini").c_str()) == 0;
}

bool MakeFolder(const TestFolder &folder)
{
    return mkdir((folder / "korvane.ini").c_str(), 0755) == 0;
}

bool MakeDanglingLink(const TestFolder &folder)
{
    return symlink((folder / "nowhere/korvane.ini").c_str(), (folder / "korvane.ini").c_str()) == 0;
}

bool MakeLinkLoop(const TestFolder &folder)
{
    const std::string path = folder / "korvane.ini";
    const std::string other = folder / "other.ini";
    return symlink(other.c_str(), path.c_str()) == 0 && symlink(path.c_str(), other.c_str()) == 0;
}

const std::vector<OddFile> &OddFiles()
{
    static const std::vector<OddFile> files = {
        {"Fifo", MakeFifo, "korvane.ini"},
        {"Socket", MakeSocket, "korvane.ini"},
        {"LinkToDevice", MakeLinkToDevice, "korvane.ini"},
        {"Folder", MakeFolder, "korvane.ini"},
        {"DanglingLink", MakeDanglingLink, "korvane.ini"},
        {"LinkLoop", MakeLinkLoop, "korvane.ini"},
    };
    return files;
}

std::string Describe(const FilePath &path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return "missing";
    char target[PATH_MAX] = {};
    if (S_ISLNK(status.st_mode) && readlink(path.c_str(), target, sizeof target - 1) < 0)
        return "unreadable link";
    return std::to_string(status.st_mode) + ' ' + std::to_string(status.st_rdev) + ' ' + std::to_string(status.st_size)
           + ' ' + target;
}

std::size_t OpenFiles()
{
    std::size_t count = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

int WithinSeconds(int seconds, const std::function<int()> &check)
{
    return RunWithin(seconds, check);
}

int AtOnce(int writers, const std::function<bool(int)> &write)
{
    // Programs of their own, as copies of the program are.
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        const pid_t child = fork();
        if (child == 0)
            _exit(write(w) ? 0 : 1);
        children.push_back(child);
    }
    int failed = 0;
    for (const pid_t child : children) {
        int status = 0;
        failed += waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    return failed;
}

std::shared_ptr<void> HoldLock(const FilePath &path)
{
    int ready[2];
    if (pipe(ready) != 0)
        return nullptr;
    const pid_t holder = fork();
    if (holder == 0) {
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0 || flock(fd, LOCK_EX) != 0)
            _exit(1);
        (void)!write(ready[1], "x", 1);
        for (;;)
            pause();
    }
    char byte = 0;
    const bool locked = holder > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    close(ready[1]);
    const auto end = [holder](void *) {
        if (holder > 0) {
            kill(holder, SIGKILL);
            waitpid(holder, nullptr, 0);
        }
    };
    if (!locked) {
        end(nullptr);
        return nullptr;
    }
    return std::shared_ptr<void>(reinterpret_cast<void *>(1), end);
}

const bool LinesPassAHeldLock = true;

std::size_t RoomForFiles()
{
    return 40 * 512;
}

bool FailsOnAFullDisk(const std::function<std::error_code()> &work)
{
    return FailsWithRoomFor(rlim_t(RoomForFiles()), work);
}

bool SetReadOnly(const FilePath &path, bool readOnly)
{
    return chmod(path.c_str(), readOnly ? 0444 : 0644) == 0;
}

// What fstat tells of a regular file's size while a test sets it: the truth,
// nothing (a file that grows while it is read looks so), or far too much (one
// that shrinks). Every fstat of the test program comes here.
enum class ToldSize { True, Nothing, TooMuch };
std::atomic<ToldSize> toldSize{ToldSize::True};

extern "C" int fstat(int fd, struct stat *status)
{
    const int result = fstatat(fd, "", status, AT_EMPTY_PATH);
    if (result == 0 && S_ISREG(status->st_mode) && toldSize != ToldSize::True)
        status->st_size = toldSize == ToldSize::Nothing ? 0 : off_t(1) << 40;
    return result;
}

TEST(RegularFile, ItsBytesAreReadToTheEndWhateverItsSizeIsToldAndTheBoundHolds)
{
    Folder folder;
    std::string text;
    for (int i = 0; text.size() < 10000; ++i)
        text += std::to_string(i) + '\n';
    Put(folder / "file", text);
    for (const ToldSize told : {ToldSize::Nothing, ToldSize::TooMuch}) {
        std::string whole, over;
        toldSize = told;
        const std::error_code read = ReadRegularFile(folder / "file", text.size(), whole);
        const std::error_code refused = ReadRegularFile(folder / "file", text.size() - 1, over);
        toldSize = ToldSize::True;
        EXPECT_EQ(Outcome(read), "ok");
        EXPECT_EQ(whole, text) << "the bytes past the size told are lost";
        EXPECT_EQ(refused, std::errc::file_too_large);
        EXPECT_EQ(over, "");
    }
}

// The old file stays byte for byte whenever the disk fills during a save.
struct FullDisk
{
    const char *name;
    std::size_t notes;               // bytes of notes that the file holds besides
    bool hardLinked;                 // saved in place
    rlim_t (*room)(std::size_t old); // bytes of any file, for an old file of this size
};

class FullDiskDuringASave : public testing::TestWithParam<FullDisk>
{
};

TEST_P(FullDiskDuringASave, LeavesTheOldFileByteForByte)
{
    const FullDisk &c = GetParam();
    Folder folder;
    const std::string path = folder / "korvane.ini";
    const std::string before = settingsText + "[Notes]\nn=" + std::string(c.notes, 'n') + "\n";
    Put(path, before);
    if (c.hardLinked) {
        ASSERT_EQ(link(path.c_str(), (folder / "other.ini").c_str()), 0);
    }
    const auto entries = folder.Entries();

    const std::string after = before + "[More]\nm=" + std::string(1000, 'm') + "\n";
    EXPECT_TRUE(FailsWithRoomFor(c.room(before.size()), [&] { return SaveFile(path, after, Limit); }))
        << "the save reported success";
    EXPECT_EQ(Slurp(path), before);
    EXPECT_EQ(folder.Entries(), entries);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullDiskDuringASave,
    testing::Values(FullDisk{"NoRoomAtAll", 100, false, [](std::size_t) { return rlim_t(0); }},
                    FullDisk{"RoomForAFewBytes", 100, false, [](std::size_t) { return rlim_t(20); }},
                    FullDisk{"OneByteShortOfTheOldSize", 100, false, [](std::size_t old) { return rlim_t(old - 1); }},
                    FullDisk{"HalfWayThroughALargeFile", 200000, false,
                             [](std::size_t old) { return rlim_t(old / 2); }},
                    FullDisk{"InPlaceLongerThanBefore", 5000, true, [](std::size_t old) { return rlim_t(old); }}),
    [](const auto &info) { return std::string(info.param.name); });

struct Identity
{
    const char *name;
    bool hardLinked;
    bool otherGroup;
};

class SavedIdentity : public testing::TestWithParam<Identity>
{
};

TEST_P(SavedIdentity, OwnerGroupModeAndLinksStay)
{
    Folder folder;
    const std::string path = folder / "korvane.ini";
    const std::string second = folder / "second-name.ini";
    Put(path, settingsText);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    if (GetParam().hardLinked) {
        ASSERT_EQ(link(path.c_str(), second.c_str()), 0);
    }
    if (GetParam().otherGroup) {
        if (geteuid() != 0)
            GTEST_SKIP() << "only root can give a file to any group";
        ASSERT_EQ(chown(path.c_str(), uid_t(-1), 65534), 0);
    }
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    EXPECT_EQ(Outcome(SaveFile(path, "[frmMain]\nAppPositionX=55\n", Limit)), "ok");

    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    // Replaced whole, unless other names would be split from it.
    EXPECT_EQ(after.st_ino == before.st_ino, GetParam().hardLinked) << "replaced, or written in place";
    EXPECT_EQ(Slurp(path), "[frmMain]\nAppPositionX=55\n");
    if (GetParam().hardLinked) {
        EXPECT_EQ(Slurp(second), Slurp(path));
    }
    EXPECT_EQ(folder.Entries().size(), GetParam().hardLinked ? 2u : 1u) << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(Files, SavedIdentity,
                         testing::Values(Identity{"PlainFile", false, false}, Identity{"HardLinked", true, false},
                                         Identity{"OfAnotherGroup", false, true},
                                         Identity{"HardLinkedAndOfAnotherGroup", true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SaveFile, ANewFileTakesTheUmaskAndALinkIsFollowed)
{
    Folder folder;
    const std::string path = folder / "korvane.ini";
    const mode_t previous = umask(027);
    EXPECT_EQ(Outcome(SaveFile(path, settingsText, Limit)), "ok");
    umask(previous);
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(Slurp(path), settingsText);

    // The umask decides for the log as for the INI: group write kept under
    // 002, nothing for others under 077.
    for (const auto &[mask, mode] : {std::pair<mode_t, mode_t>{002, 0664}, {077, 0600}}) {
        const std::string ini = folder / ("new-" + std::to_string(mask) + ".ini");
        const std::string log = folder / ("new-" + std::to_string(mask) + ".log");
        const mode_t before = umask(mask);
        EXPECT_EQ(Outcome(SaveFile(ini, settingsText, Limit)), "ok");
        EXPECT_EQ(Outcome(AppendLine(log, "line\n", 5)), "ok");
        umask(before);
        for (const std::string &made : {ini, log}) {
            ASSERT_EQ(stat(made.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, mode) << made;
        }
    }

    // A link to a regular file stays a link; its target receives the save.
    const std::string link = folder / "link.ini";
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    EXPECT_EQ(Outcome(SaveFile(link, "new\n", Limit)), "ok");
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(Slurp(path), "new\n");

    // A link that climbs out of its folder (a dotfile manager's
    // "../store/korvane.ini") reaches the file it names, and only that one.
    ASSERT_EQ(mkdir((folder / "store").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((folder / "run").c_str(), 0700), 0);
    Put(folder / "store/korvane.ini", "[frmMain]\nAppPositionX=7\n");
    ASSERT_EQ(symlink("../store/korvane.ini", (folder / "run/korvane.ini").c_str()), 0);
    std::string content;
    EXPECT_EQ(Outcome(ReadRegularFile(folder / "run/korvane.ini", Limit, content)), "ok");
    EXPECT_EQ(content, "[frmMain]\nAppPositionX=7\n");
    EXPECT_EQ(Outcome(SaveFile(folder / "run/korvane.ini", "saved\n", Limit)), "ok");
    EXPECT_EQ(Slurp(folder / "store/korvane.ini"), "saved\n");
    ASSERT_EQ(lstat((folder / "run/korvane.ini").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    for (const char *part : {"run", "store"})
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / part), {}), 1) << part;
}

// A link into a folder that the user may not search: the save says so,
// rather than that the file is missing.
TEST(SaveFile, ThroughALinkIntoAFolderThatCannotBeSearchedSaysWhy)
{
    Folder folder;
    EXPECT_EQ(AsOrdinaryUser(folder,
                             [&] {
                                 if (mkdir((folder / "locked").c_str(), 0700) != 0)
                                     return 1;
                                 Put(folder / "locked/korvane.ini", settingsText);
                                 if (chmod((folder / "locked").c_str(), 0600) != 0
                                     || symlink("locked/korvane.ini", (folder / "korvane.ini").c_str()) != 0)
                                     return 2;
                                 const std::error_code error = SaveFile(folder / "korvane.ini", "new\n", Limit);
                                 chmod((folder / "locked").c_str(), 0700);
                                 if (error != std::errc::permission_denied)
                                     return 3;
                                 return Slurp(folder / "locked/korvane.ini") == settingsText ? 0 : 4;
                             }),
              0);
}

// Where the walk cannot even begin, the reason is the system's own.
TEST(SaveFile, NoDescriptorLeftIsToldAsSuch)
{
    Folder folder;
    const std::string path = folder / "korvane.ini";
    Put(path, settingsText);
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    const int lowestFree = dup(0);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    struct rlimit none = before;
    none.rlim_cur = rlim_t(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    std::string content;
    const std::error_code read = ReadRegularFile(path, Limit, content);
    const std::error_code saved = SaveFile(path, "new\n", Limit);
    setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_EQ(read, std::errc::too_many_files_open) << read.message();
    EXPECT_EQ(saved, std::errc::too_many_files_open) << saved.message();
    EXPECT_EQ(Slurp(path), settingsText);
}

TEST(SaveFile, AWriteBitForAnyoneIsNoIntentToKeepTheFile)
{
    // Root saves a file of mode 0464 (its group may write it), which an
    // ordinary owner may not.
    Folder folder;
    const std::string path = folder / "korvane.ini";
    Put(path, settingsText);
    ASSERT_EQ(chmod(path.c_str(), 0464), 0);
    if (geteuid() == 0) {
        EXPECT_EQ(Outcome(SaveFile(path, "new\n", Limit)), "ok");
        EXPECT_EQ(Slurp(path), "new\n");
    } else {
        EXPECT_EQ(SaveFile(path, "new\n", Limit), std::errc::permission_denied);
    }
}

TEST(ReadOnlyFolder, NothingIsSavedOrCreatedThereAndTheSaveSaysSo)
{
    Folder folder;
    const std::string path = folder / "korvane.ini";
    EXPECT_EQ(AsOrdinaryUser(folder,
                             [&] {
                                 Put(path, settingsText);
                                 if (chmod(folder.path.c_str(), 0555) != 0)
                                     return 1;
                                 if (SaveFile(path, "new\n", Limit) != std::errc::permission_denied)
                                     return 2;
                                 if (AppendLine(folder / "korvane.log", "line\n", 5) != std::errc::permission_denied)
                                     return 3;
                                 if (chmod(folder.path.c_str(), 0755) != 0)
                                     return 4;
                                 // Writable by the group but not by its owner: the owner's save is refused.
                                 if (chmod(path.c_str(), 0464) != 0
                                     || SaveFile(path, "new\n", Limit) != std::errc::permission_denied)
                                     return 5;
                                 return 0;
                             }),
              0);
    EXPECT_EQ(Slurp(path), settingsText);
    EXPECT_EQ(folder.Entries(), std::set<std::string>{"korvane.ini"});
}

TEST(MakeParentFolders, MakesEachMissingFolderBelowTheRootForTheUserAlone)
{
    Folder folder;
    const mode_t previous = umask(0);
    EXPECT_EQ(Outcome(MakeParentFolders(folder / "config/korvane/korvane.ini", folder.path)), "ok");
    umask(previous);
    for (const char *made : {"config", "config/korvane"}) {
        struct stat status;
        ASSERT_EQ(stat((folder / made).c_str(), &status), 0) << made;
        EXPECT_TRUE(S_ISDIR(status.st_mode)) << made;
        EXPECT_EQ(status.st_mode & 07777, 0700u) << made;
    }
    EXPECT_EQ(Outcome(MakeParentFolders(folder / "config/korvane/korvane.ini", folder.path)), "ok")
        << "folders that exist are fine";
    Put(folder / "file", "");
    EXPECT_EQ(MakeParentFolders(folder / "file/korvane/korvane.ini", folder.path), std::errc::not_a_directory);

    // A home that is missing is never made, nor anything in it.
    EXPECT_EQ(MakeParentFolders(folder / "home/.config/korvane/korvane.ini", folder / "home"),
              std::errc::no_such_file_or_directory);
    EXPECT_EQ(folder.Entries(), (std::set<std::string>{"config", "file"}));

    // The user's own link (a dotfile manager's) leads on.
    ASSERT_EQ(mkdir((folder / "dotfiles").c_str(), 0700), 0);
    ASSERT_EQ(symlink((folder / "dotfiles").c_str(), (folder / "linked").c_str()), 0);
    EXPECT_EQ(Outcome(MakeParentFolders(folder / "linked/korvane/korvane.ini", folder.path)), "ok");
    struct stat status;
    EXPECT_EQ(stat((folder / "dotfiles/korvane").c_str(), &status), 0);

    if (geteuid() != 0)
        return;
    // Another user's folder or link on the way: nothing is made there.
    ASSERT_EQ(mkdir((folder / "nobody").c_str(), 0777), 0);
    ASSERT_EQ(chown((folder / "nobody").c_str(), Nobody, Nobody), 0);
    EXPECT_EQ(MakeParentFolders(folder / "nobody/korvane/korvane.ini", folder.path), std::errc::permission_denied);
    ASSERT_EQ(symlink((folder / "dotfiles").c_str(), (folder / "planted").c_str()), 0);
    ASSERT_EQ(lchown((folder / "planted").c_str(), Nobody, Nobody), 0);
    EXPECT_EQ(MakeParentFolders(folder / "planted/other/korvane.ini", folder.path), std::errc::permission_denied);
    EXPECT_NE(stat((folder / "nobody/korvane").c_str(), &status), 0);
    EXPECT_NE(stat((folder / "dotfiles/other").c_str(), &status), 0);
    // A per-user root that is another user's: refused, and the reason says why.
    const std::error_code theirs = MakeParentFolders(folder / "nobody/.config/korvane/korvane.ini", folder / "nobody");
    EXPECT_EQ(theirs, std::errc::permission_denied);
    EXPECT_EQ(theirs.message(), "Permission denied");
    EXPECT_NE(stat((folder / "nobody/.config").c_str(), &status), 0);
}

// Another user's files, folders and links, as a user of the machine could
// plant them for a program that root runs.
struct OtherUsers
{
    const char *name;
    // Makes the place at path, with target (a file of the test's own) as
    // what a link would reach. Runs as root.
    void (*plant)(const Folder &folder, const std::string &path, const std::string &target);
};

class AnotherUsersThing : public testing::TestWithParam<OtherUsers>
{
};

TEST_P(AnotherUsersThing, IsNeitherReadNorWrittenNorFollowed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make files of another user";
    Folder folder;
    const std::string target = folder / "target.txt";
    Put(target, "the test's own file\n");
    const std::string path = folder / "place/korvane.ini";
    ASSERT_EQ(mkdir((folder / "place").c_str(), 0755), 0);
    GetParam().plant(folder, path, target);
    const auto before = folder.Tree();

    std::string content;
    EXPECT_EQ(ReadRegularFile(path, Limit, content), std::errc::permission_denied);
    EXPECT_EQ(content, "");
    EXPECT_EQ(SaveFile(path, settingsText, Limit), std::errc::permission_denied);
    EXPECT_EQ(AppendLine(path, "line\n", 5), std::errc::permission_denied);
    EXPECT_EQ(OpenForAppending(path), std::errc::permission_denied);
    EXPECT_EQ(Slurp(target), "the test's own file\n");
    EXPECT_EQ(folder.Tree(), before) << "a file was made, changed or given away";
}

const OtherUsers otherUsers[] = {
    {"FileOfAnotherUser",
     [](const Folder &, const std::string &path, const std::string &) {
         Put(path, settingsText);
         ASSERT_EQ(chown(path.c_str(), Nobody, Nobody), 0);
     }},
    {"FolderOfAnotherUser",
     [](const Folder &folder, const std::string &, const std::string &) {
         ASSERT_EQ(chown((folder / "place").c_str(), Nobody, Nobody), 0);
     }},
    {"LinkOfAnotherUser",
     [](const Folder &, const std::string &path, const std::string &target) {
         ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
         ASSERT_EQ(lchown(path.c_str(), Nobody, Nobody), 0);
     }},
    {"LinkOfAnotherUserOnTheWay",
     [](const Folder &folder, const std::string &, const std::string &) {
         // place/ becomes another user's link to a folder of the test's own.
         ASSERT_EQ(rmdir((folder / "place").c_str()), 0);
         ASSERT_EQ(mkdir((folder / "elsewhere").c_str(), 0755), 0);
         ASSERT_EQ(symlink((folder / "elsewhere").c_str(), (folder / "place").c_str()), 0);
         ASSERT_EQ(lchown((folder / "place").c_str(), Nobody, Nobody), 0);
     }},
    {"OwnLinkIntoAnotherUsersFolder",
     [](const Folder &folder, const std::string &path, const std::string &) {
         // A file of the test's own, but in a folder where the other user
         // may swap it for anything.
         ASSERT_EQ(mkdir((folder / "nobody").c_str(), 0777), 0);
         Put(folder / "nobody/korvane.ini", settingsText);
         ASSERT_EQ(chown((folder / "nobody").c_str(), Nobody, Nobody), 0);
         ASSERT_EQ(symlink((folder / "nobody/korvane.ini").c_str(), path.c_str()), 0);
     }},
};

INSTANTIATE_TEST_SUITE_P(Kinds, AnotherUsersThing, testing::ValuesIn(otherUsers),
                         [](const auto &info) { return std::string(info.param.name); });

// A folder where a file should be is told as one, not as a bad argument.
TEST(OddFile, AFolderInThePlaceIsToldAsAFolder)
{
    Folder folder;
    const std::string path = folder / "korvane.log";
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    std::string content;
    EXPECT_EQ(ReadRegularFile(path, Limit, content), std::errc::is_a_directory);
    EXPECT_EQ(AppendLine(path, "line\n", 5), std::errc::is_a_directory);
    EXPECT_EQ(SaveFile(path, "line\n", Limit), std::errc::is_a_directory);
}

TEST(PseudoFile, ALinkToProcIsNoFile)
{
    // procfs reports its files as regular; writing this one would rename
    // the process.
    char before[64] = {};
    std::ifstream("/proc/self/comm").read(before, sizeof before - 1);
    Folder folder;
    const std::string path = folder / "korvane.log";
    ASSERT_EQ(symlink("/proc/self/comm", path.c_str()), 0);
    std::string content;
    EXPECT_EQ(ReadRegularFile(path, Limit, content), std::errc::invalid_argument);
    EXPECT_EQ(AppendLine(path, "renamed\n", 8), std::errc::invalid_argument);
    EXPECT_EQ(SaveFile(path, "renamed\n", Limit), std::errc::invalid_argument);
    char after[64] = {};
    std::ifstream("/proc/self/comm").read(after, sizeof after - 1);
    EXPECT_STREQ(after, before);
}

TEST(SaveFile, LeavesNoTemporaryFilePastTheNextSave)
{
    Folder folder;
    const std::string path = folder / "korvane.ini";
    // Saves killed at any moment, then one that runs to its end.
    const std::string large = settingsText + std::string(1 << 20, ';') + "\n";
    for (int kill = 0; kill < 30; ++kill) {
        const pid_t child = fork();
        if (child == 0) {
            for (;;)
                (void)SaveFile(path, large, 2 * Limit);
        }
        ASSERT_GT(child, 0);
        usleep(useconds_t(kill * 300));
        ::kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    // A temporary file as a save killed on a file system without O_TMPFILE
    // leaves it, and files that are not the program's.
    Put(folder / ".korvane.ini.saving-Ab12Cd", "left by a kill");
    Put(folder / ".korvane.ini.backup", "the user's");
    Put(folder / ".other.ini.saving-Ab12Cd", "another file's");
    EXPECT_EQ(Outcome(SaveFile(path, settingsText, Limit)), "ok");
    EXPECT_EQ(folder.Entries(),
              (std::set<std::string>{"korvane.ini", ".korvane.ini.backup", ".other.ini.saving-Ab12Cd"}));
    EXPECT_EQ(Slurp(path), settingsText);
}

TEST(SaveFile, AnotherUsersLeftoverStays)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make files of another user";
    Folder folder;
    Put(folder / ".korvane.ini.saving-Ab12Cd", "another user's");
    ASSERT_EQ(chown((folder / ".korvane.ini.saving-Ab12Cd").c_str(), Nobody, Nobody), 0);
    EXPECT_EQ(Outcome(SaveFile(folder / "korvane.ini", settingsText, Limit)), "ok");
    EXPECT_EQ(Slurp(folder / ".korvane.ini.saving-Ab12Cd"), "another user's");
}

TEST(SaveFile, ExtendedAttributesStay)
{
    Folder folder;
    const std::string path = folder / "korvane.ini";
    Put(path, settingsText);
    if (setxattr(path.c_str(), "user.korvane.note", "kept", 4, 0) != 0)
        GTEST_SKIP() << "no user attributes on this file system: " << std::strerror(errno);
    // A second and third name as well: every one is copied, not the first alone.
    ASSERT_EQ(setxattr(path.c_str(), "user.second", "2nd", 3, 0), 0);
    ASSERT_EQ(setxattr(path.c_str(), "user.third", "", 0, 0), 0);
    // An access ACL as the system stores it: a version, then (tag,
    // permissions, id) entries; it also reads the user nobody in.
    const std::uint32_t version = 2;
    struct Entry
    {
        std::uint16_t tag, permissions;
        std::uint32_t id;
    };
    const Entry entries[] = {
        {0x01, 6, 0xFFFFFFFF}, {0x02, 4, Nobody}, {0x04, 4, 0xFFFFFFFF}, {0x10, 4, 0xFFFFFFFF}, {0x20, 0, 0xFFFFFFFF}};
    std::string acl(reinterpret_cast<const char *>(&version), sizeof version);
    acl.append(reinterpret_cast<const char *>(entries), sizeof entries);
    const bool withAcl = setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;

    EXPECT_EQ(Outcome(SaveFile(path, "new\n", Limit)), "ok");
    char value[16] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.korvane.note", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
    char second[16] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.second", second, sizeof second), 3);
    EXPECT_STREQ(second, "2nd");
    EXPECT_EQ(getxattr(path.c_str(), "user.third", second, sizeof second), 0) << "an empty value";
    EXPECT_EQ(Slurp(path), "new\n");
    if (withAcl) {
        std::string after(acl.size() + 64, '\0');
        const ssize_t length = getxattr(path.c_str(), "system.posix_acl_access", after.data(), after.size());
        ASSERT_GT(length, 0) << "the ACL was dropped";
        after.resize(std::size_t(length));
        EXPECT_EQ(after, acl);
    }
}

// A line cut short while another program held the lock past the wait is
// left as it is: without the lock, a cut back to the size looked at could
// take a line that another copy appended meanwhile.
TEST(LogFile, WithoutTheLockALineCutShortIsNotCutBack)
{
    const Folder folder;
    const FilePath path = folder / "korvane.log";
    const std::string before(RoomForFiles() - 11, 'x');
    Put(path, before + "\n");
    const auto held = HoldLock(path);
    ASSERT_TRUE(held);
    EXPECT_TRUE(FailsOnAFullDisk([&] { return AppendLine(path, "this line does not fit\n", 23); }));
    EXPECT_EQ(Slurp(path), before + "\nthis line ");
    EXPECT_EQ(Outcome(AppendLine(path, "next\n", 5)), "ok");
    EXPECT_EQ(Slurp(path), before + "\nthis line \nnext\n");
}

TEST(LogFile, WhatIsSwappedInBetweenTwoLinesIsRefusedAsEver)
{
    Folder folder;
    ASSERT_EQ(mkdir((folder / "logs").c_str(), 0700), 0);
    const std::string path = folder / "logs/korvane.log";
    const std::string target = folder / "target.txt";
    Put(target, "the test's own file\n");
    LogFile log;
    ASSERT_EQ(Outcome(log.SetPath(path)), "ok");
    EXPECT_EQ(Outcome(log.Append("one\n", 4)), "ok");

    // Each in turn takes the file's place between two lines.
    struct Swap
    {
        const char *name;
        std::function<void()> plant;
    };
    std::vector<Swap> swaps{
        {"a link", [&] { ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0); }},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"a folder", [&] { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }},
    };
    if (geteuid() == 0)
        swaps.push_back({"another user's file", [&] {
                             Put(path, "theirs\n");
                             ASSERT_EQ(chown(path.c_str(), Nobody, Nobody), 0);
                         }});
    for (const Swap &swap : swaps) {
        ASSERT_EQ(rename(path.c_str(), (folder / "kept.log").c_str()), 0) << swap.name;
        swap.plant();
        EXPECT_NE(Outcome(log.Append("two\n", 4)), "ok") << swap.name;
        std::filesystem::remove_all(path);
        ASSERT_EQ(rename((folder / "kept.log").c_str(), path.c_str()), 0) << swap.name;
    }
    EXPECT_EQ(Slurp(target), "the test's own file\n");
    EXPECT_EQ(Slurp(path), "one\n");

    // A folder replaced under the same name is noticed: the lines go where
    // the path now leads.
    ASSERT_EQ(rename((folder / "logs").c_str(), (folder / "old-logs").c_str()), 0);
    ASSERT_EQ(mkdir((folder / "logs").c_str(), 0700), 0);
    EXPECT_EQ(Outcome(log.Append("three\n", 6)), "ok");
    EXPECT_EQ(Slurp(folder / "old-logs/korvane.log"), "one\n");
    EXPECT_EQ(Slurp(path), "three\n");
    // Another program's line cut short after this one's is ended first.
    std::ofstream(path, std::ios::app) << "cut";
    EXPECT_EQ(Outcome(log.Append("more\n", 5)), "ok");
    EXPECT_EQ(Slurp(path), "three\ncut\nmore\n");

    // A path that cannot be reached is tried again at each line.
    EXPECT_NE(Outcome(log.SetPath(folder / "missing/korvane.log")), "ok");
    ASSERT_EQ(mkdir((folder / "missing").c_str(), 0700), 0);
    EXPECT_EQ(Outcome(log.Append("four\n", 5)), "ok");
    EXPECT_EQ(Slurp(folder / "missing/korvane.log"), "four\n");
}

// A folder that others may write in, as a sticky one (/tmp) or one shared
// with a group is.
TEST(SharedFolder, AFileWithASecondNameThereIsLeftAlone)
{
    // Another user may give any file of the user's a second name in a
    // sticky folder where the kernel allows it (fs.protected_hardlinks=0):
    // the user's own file, linked there, stands for what they could do.
    const auto check = [](const Folder &folder) {
        const mode_t previous = umask(0);
        const bool made = mkdir((folder / "shared").c_str(), 01777) == 0;
        umask(previous);
        if (!made)
            return 1;
        Put(folder / "own.txt", "the user's own\n");
        if (link((folder / "own.txt").c_str(), (folder / "shared/korvane.ini").c_str()) != 0
            || link((folder / "own.txt").c_str(), (folder / "shared/korvane.log").c_str()) != 0)
            return 2;
        std::string content;
        if (ReadRegularFile(folder / "shared/korvane.ini", Limit, content) != std::errc::permission_denied)
            return 3;
        if (SaveFile(folder / "shared/korvane.ini", settingsText, Limit) != std::errc::permission_denied)
            return 4;
        if (AppendLine(folder / "shared/korvane.log", "line\n", 5) != std::errc::permission_denied)
            return 5;
        if (Slurp(folder / "own.txt") != "the user's own\n")
            return 6;
        // With one name, the files there are the user's as ever.
        unlink((folder / "shared/korvane.ini").c_str());
        unlink((folder / "shared/korvane.log").c_str());
        if (SaveFile(folder / "shared/korvane.ini", settingsText, Limit)
            || AppendLine(folder / "shared/korvane.log", "line\n", 5))
            return 7;
        if (ReadRegularFile(folder / "shared/korvane.ini", Limit, content) || content != settingsText
            || SaveFile(folder / "shared/korvane.ini", "[s]\n", Limit)
            || AppendLine(folder / "shared/korvane.log", "line\n", 5))
            return 8;
        return Slurp(folder / "shared/korvane.log") == "line\nline\n" ? 0 : 9;
    };
    Folder folder;
    EXPECT_EQ(check(folder), 0);
    if (geteuid() == 0) {
        Folder other;
        EXPECT_EQ(AsOrdinaryUser(other, [&] { return check(other); }), 0) << "as an ordinary user";
    }
}

TEST(SharedFolder, OneWithoutTheStickyBitIsNotPassed)
{
    struct Shared
    {
        const char *name;
        mode_t mode;
        gid_t group; // -1: the folder's own
    };
    std::vector<Shared> rows{{"WritableByAll", 0777, gid_t(-1)}};
    // Only root may give a folder to any group: staff, a group of several.
    if (geteuid() == 0)
        rows.push_back({"WritableByAGroup", 0770, 50});
    for (const Shared &row : rows) {
        Folder folder;
        ASSERT_EQ(mkdir((folder / "team").c_str(), 0700), 0);
        ASSERT_EQ(chown((folder / "team").c_str(), uid_t(-1), row.group), 0);
        ASSERT_EQ(chmod((folder / "team").c_str(), row.mode), 0);
        ASSERT_EQ(mkdir((folder / "team/tools").c_str(), 0755), 0);
        std::string content;
        EXPECT_EQ(ReadRegularFile(folder / "team/tools/korvane.ini", Limit, content), std::errc::permission_denied)
            << row.name;
        EXPECT_EQ(SaveFile(folder / "team/tools/korvane.ini", settingsText, Limit), std::errc::permission_denied)
            << row.name;
        EXPECT_EQ(AppendLine(folder / "team/tools/korvane.log", "line\n", 5), std::errc::permission_denied) << row.name;
        EXPECT_EQ(MakeParentFolders(folder / "team/tools/new/korvane.ini", folder.path), std::errc::permission_denied)
            << row.name;
        EXPECT_EQ(folder.Entries(), std::set<std::string>{"team"});
        EXPECT_EQ(Slurp(folder / "team/tools/korvane.ini"), "<missing>") << row.name;
    }
}

// Adds the ACL entries to path, as setfacl -m does; false where the
// file system keeps no ACLs.
bool SetAcl(const std::string &path, const std::string &entries)
{
    const pid_t child = fork();
    if (child == 0) {
        execlp("setfacl", "setfacl", "-m", entries.c_str(), path.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SharedFolder, AnAclEntryThatLetsOthersWriteMakesAFolderShared)
{
    struct Row
    {
        std::string acl;
        bool shared;
    };
    const std::string me = std::to_string(geteuid());
    const Row rows[] = {
        {"u:65534:rwx", true},
        {"g:65534:rwx", true},
        {"u:65534:r-x", false},
        {"u:65534:rwx,m::r-x", false}, // the mask takes write away
        {("u:" + me + ":rwx").c_str(), false},
    };
    if (!SetAcl(Folder().path, "u:65534:r-x"))
        GTEST_SKIP() << "no setfacl, or no ACLs on this file system";
    for (const Row &row : rows) {
        Folder folder;
        ASSERT_EQ(mkdir((folder / "tools").c_str(), 0755), 0);
        ASSERT_TRUE(SetAcl(folder / "tools", row.acl)) << row.acl;
        std::string content;
        const std::error_code expected = row.shared ? std::make_error_code(std::errc::permission_denied)
                                                    : std::make_error_code(std::errc::no_such_file_or_directory);
        EXPECT_EQ(ReadRegularFile(folder / "tools/korvane.ini", Limit, content), expected) << row.acl;
        EXPECT_EQ(SaveFile(folder / "tools/korvane.ini", settingsText, Limit).value(),
                  row.shared ? int(std::errc::permission_denied) : 0)
            << row.acl;
    }
}

TEST(SharedFolder, AFolderSwappedDuringTheWalkNeverLeadsElsewhere)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can be another user's victim here";
    // Root's portable copy in team/tools/app/, in a folder that others may
    // write in; one of them swaps tools/ with a link of theirs to another of
    // root's folders, over and over, while root saves and logs.
    Folder folder;
    ASSERT_EQ(chmod(folder.path.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((folder / "decoy").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((folder / "decoy/app").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((folder / "team").c_str(), 0700), 0);
    ASSERT_EQ(chmod((folder / "team").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((folder / "team/tools").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((folder / "team/tools/app").c_str(), 0755), 0);
    ASSERT_EQ(symlink((folder / "decoy").c_str(), (folder / "team/swap").c_str()), 0);
    ASSERT_EQ(lchown((folder / "team/swap").c_str(), Nobody, Nobody), 0);
    const pid_t attacker = fork();
    if (attacker == 0) {
        if (setgid(Nobody) != 0 || setuid(Nobody) != 0)
            _exit(1);
        const std::string tools = folder / "team/tools", swap = folder / "team/swap";
        for (;;)
            syscall(SYS_renameat2, AT_FDCWD, tools.c_str(), AT_FDCWD, swap.c_str(), 2 /* RENAME_EXCHANGE */);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
        (void)SaveFile(folder / "team/tools/app/korvane.ini", settingsText, Limit);
        (void)AppendLine(folder / "team/tools/app/korvane.log", "Application started\n", 20);
        (void)MakeParentFolders(folder / "team/tools/app/new/korvane.ini", folder.path);
    }
    kill(attacker, SIGKILL);
    waitpid(attacker, nullptr, 0);
    for (const auto &entry : std::filesystem::directory_iterator(folder / "decoy/app"))
        ADD_FAILURE() << "made in the other user's choice: " << entry.path();
}

TEST(ChangeFileExt, NamesAreBytes)
{
    EXPECT_EQ(ChangeFileExt("/opt/caf\xC3\xA9\xFF/korvane", ".ini"), "/opt/caf\xC3\xA9\xFF/korvane.ini");
}

// Points HOME and the XDG variables at folders of the test's own.
class FileLocationsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (const char *own = std::getenv("HOME"))
            previousHome = own;
        setenv("HOME", (home / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_STATE_HOME");
        setenv("HOME", previousHome.c_str(), 1);
    }

    Folder home;
    std::string previousHome;
};

TEST_F(FileLocationsTest, PortableBesideTheExecutableInstalledInTheUsersPlaces)
{
    // A folder that can be written: a portable copy.
    ASSERT_EQ(mkdir((home / "portable").c_str(), 0755), 0);
    FileLocations files = ChooseFileLocations(home / "portable/korvane", TestProgram);
    EXPECT_FALSE(files.perUser);
    EXPECT_EQ(files.ini, home / "portable/korvane.ini");
    EXPECT_EQ(files.log, home / "portable/korvane.log");

    // A folder that cannot be written (here: one that is a file), with no
    // INI file in it: an installed copy.
    Put(home / "bin", "");
    files = ChooseFileLocations(home / "bin/korvane", TestProgram);
    EXPECT_TRUE(files.perUser);
    EXPECT_EQ(files.ini, home / "config/korvane/korvane.ini");
    EXPECT_EQ(files.log, home / "state/korvane/korvane.log");

    // A relative XDG_STATE_HOME is ignored, as XDG asks.
    setenv("XDG_STATE_HOME", "relative/state", 1);
    EXPECT_EQ(ChooseFileLocations(home / "bin/korvane", TestProgram).log,
              home / "home/.local/state/korvane/korvane.log");

    // No path at all: no files anywhere, never in the current directory.
    EXPECT_TRUE(ChooseFileLocations("", TestProgram).ini.empty());
    EXPECT_EQ(home.Entries(), (std::set<std::string>{"bin", "portable"})) << "choosing made a folder";
}

TEST_F(FileLocationsTest, AnIniFileBesideAReadOnlyCopyMakesItPortable)
{
    EXPECT_EQ(
        AsOrdinaryUser(home,
                       [this] {
                           if (mkdir((home / "bin").c_str(), 0755) != 0 || mkdir((home / "other").c_str(), 0755) != 0)
                               return 1;
                           Put(home / "bin/korvane.ini", settingsText);
                           if (chmod((home / "bin").c_str(), 0555) != 0 || chmod((home / "other").c_str(), 0555) != 0)
                               return 2;
                           const FileLocations beside = ChooseFileLocations(home / "bin/korvane", TestProgram);
                           if (beside.perUser || beside.ini != home / "bin/korvane.ini")
                               return 3;
                           // Without one there, the same folder gives the user's places.
                           if (!ChooseFileLocations(home / "other/korvane", TestProgram).perUser)
                               return 4;
                           return chmod((home / "bin").c_str(), 0755) == 0 ? 0 : 5;
                       }),
        0);
}

TEST_F(FileLocationsTest, ACopyInAFolderSharedWithOthersUsesTheUsersPlaces)
{
    // Others could swap or plant the files beside it: sticky or not.
    for (const mode_t mode : {0777, 01777}) {
        const std::string shared = home / ("shared-" + std::to_string(mode));
        ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(chmod(shared.c_str(), mode), 0);
        const FileLocations files = ChooseFileLocations(shared + "/korvane", TestProgram);
        EXPECT_TRUE(files.perUser) << std::oct << mode;
        EXPECT_EQ(files.ini, home / "config/korvane/korvane.ini");
    }
    if (geteuid() != 0)
        return;
    // A folder the user cannot write in, where another user left an INI:
    // that INI counts as none, and the user's own places keep the options.
    ASSERT_EQ(mkdir((home / "bin").c_str(), 0555), 0);
    Put(home / "bin/korvane.ini", settingsText);
    ASSERT_EQ(chown((home / "bin").c_str(), Nobody, Nobody), 0);
    EXPECT_EQ(
        AsOrdinaryUser(home, [this] { return ChooseFileLocations(home / "bin/korvane", TestProgram).perUser ? 0 : 1; }),
        0);
    // Root's run in another user's folder, with that user's INI in it.
    ASSERT_EQ(mkdir((home / "theirs").c_str(), 0755), 0);
    Put(home / "theirs/korvane.ini", settingsText);
    ASSERT_EQ(chown((home / "theirs/korvane.ini").c_str(), Nobody, Nobody), 0);
    ASSERT_EQ(chown((home / "theirs").c_str(), Nobody, Nobody), 0);
    EXPECT_TRUE(ChooseFileLocations(home / "theirs/korvane", TestProgram).perUser);
}

TEST_F(FileLocationsTest, EnvironmentFoldersThatOthersMayChangeAreNotTaken)
{
    Put(home / "bin", ""); // an executable folder that cannot be written
    const auto places = [this] { return ChooseFileLocations(home / "bin/korvane", TestProgram); };
    const std::string fallback = home / "home/.config/korvane/korvane.ini";
    // /tmp is sticky and everyone may write in it; ".." is walked as text by
    // nobody, and a name through it is not taken either.
    for (const std::string &value : {std::string("/tmp"), home / "config/../../.."}) {
        setenv("XDG_CONFIG_HOME", value.c_str(), 1);
        EXPECT_EQ(places().ini, fallback) << value;
        ClaimOwnHome();
        EXPECT_EQ(std::getenv("XDG_CONFIG_HOME"), nullptr) << value;
    }

    // The runtime folder: the user's own, for the user alone, and no link.
    const std::string runtime = home / "runtime";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    ASSERT_EQ(symlink(runtime.c_str(), (home / "runtime-link").c_str()), 0);
    ASSERT_EQ(mkdir((home / "runtime-open").c_str(), 0755), 0);
    struct Runtime
    {
        std::string path;
        bool kept;
    };
    // Modes a bit away from 0700 either way.
    for (const auto &[name, mode] : {std::pair{"runtime-0701", 0701}, std::pair{"runtime-0710", 0710}}) {
        ASSERT_EQ(mkdir((home / name).c_str(), 0700), 0);
        ASSERT_EQ(chmod((home / name).c_str(), mode_t(mode)), 0);
    }
    std::vector<Runtime> rows{{runtime, true},     {home / "runtime-link", false}, {home / "runtime-open", false},
                              {"relative", false}, {home / "runtime-0701", false}, {home / "runtime-0710", false}};
    if (geteuid() == 0) {
        ASSERT_EQ(mkdir((home / "runtime-theirs").c_str(), 0700), 0);
        ASSERT_EQ(chown((home / "runtime-theirs").c_str(), Nobody, Nobody), 0);
        rows.push_back({home / "runtime-theirs", false});
    }
    const char *previous = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = previous ? previous : "";
    for (const Runtime &row : rows) {
        setenv("XDG_RUNTIME_DIR", row.path.c_str(), 1);
        ClaimOwnHome();
        EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR") != nullptr, row.kept) << row.path;
    }
    if (previous)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

// What makes Qt or fontconfig load code or read a configuration is taken
// only from what no one but the user and root may change, named without
// links; anything else is dropped with a line that says why.
// Root keeps of its environment only what the program needs and what
// chooses no code, whatever else is there; PATH keeps root's own folders.
TEST(RootsEnvironment, KeepsOnlyWhatTheListNames)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    std::vector<std::string> saved;
    for (char **entry = environ; *entry; ++entry)
        saved.emplace_back(*entry);
    const std::string theirs = std::filesystem::temp_directory_path() / "korvane-their-bin-XXXXXX";
    std::vector<char> made(theirs.begin(), theirs.end());
    made.push_back('\0');
    ASSERT_TRUE(mkdtemp(made.data()));
    ASSERT_EQ(chown(made.data(), Nobody, Nobody), 0);
    const struct
    {
        const char *name, *value;
        bool kept;
    } rows[] = {
        {"DISPLAY", ":5", true},
        {"LC_TIME", "C", true},
        {"QT_SCALE_FACTOR", "2", true},
        {"GTK_MODULES", "/tmp/x.so", false},
        {"GCONV_PATH", "/tmp", false},
        {"QT_PLUGIN_PATH", "/usr", false},
        {"QT_QPA_PLATFORMTHEME", "gtk3", false},
        {"XDG_CURRENT_DESKTOP", "GNOME", false},
        {"SOME_VARIABLE_NOBODY_LISTED", "1", false},
        {"DBUS_SESSION_BUS_ADDRESS", "unixexec:path=/bin/true", false},
    };
    for (const auto &row : rows)
        setenv(row.name, row.value, 1);
    setenv("PATH", (std::string(made.data()) + ":/usr/bin:relative").c_str(), 1);
    const std::vector<std::string> notes = KeepRootsEnvironment();
    for (const auto &row : rows)
        EXPECT_EQ(std::getenv(row.name) != nullptr, row.kept) << row.name;
    EXPECT_STREQ(std::getenv("PATH"), "/usr/bin") << "another user's folder or a relative one kept";
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].rfind("running as root, ", 0), 0u) << notes[0];
    rmdir(made.data());
    clearenv();
    for (const std::string &entry : saved)
        putenv(strdup(entry.c_str()));
}

TEST_F(FileLocationsTest, VariablesThatLeadToCodeNameOnlyWhatNoOneElseMayChange)
{
    const char *const variables[] = {"QT_PLUGIN_PATH",  "QT_QPA_PLATFORM_PLUGIN_PATH",
                                     "QT_LOGGING_CONF", "XDG_DATA_DIRS",
                                     "XDG_CONFIG_DIRS", "FONTCONFIG_FILE",
                                     "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"};
    std::vector<std::pair<const char *, std::string>> saved;
    for (const char *variable : variables) {
        if (const char *value = std::getenv(variable))
            saved.emplace_back(variable, value);
        unsetenv(variable);
    }
    const std::string plugins = home / "plugins", open = home / "open", conf = home / "fonts.conf";
    ASSERT_EQ(mkdir(plugins.c_str(), 0755), 0);
    ASSERT_EQ(symlink(plugins.c_str(), (home / "plugins-link").c_str()), 0);
    ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    Put(conf, "<fontconfig/>");
    Put(home / "open.conf", "");
    ASSERT_EQ(chmod((home / "open.conf").c_str(), 0666), 0);
    // In a sticky folder that others may write in, a file of one name is
    // the user's; one of two names may be anyone's.
    const std::string shared = home / "shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    Put(shared + "/one.conf", "<fontconfig/>");
    ASSERT_EQ(link(conf.c_str(), (shared + "/two.conf").c_str()), 0);
    struct Row
    {
        const char *variable;
        std::string value;
        const char *kept; // nullptr: dropped, with a line
    };
    std::vector<Row> rows{
        {"QT_PLUGIN_PATH", plugins, plugins.c_str()},
        {"QT_PLUGIN_PATH", home / "plugins-link/:/usr/lib", nullptr}, // set below: the link resolved
        {"QT_PLUGIN_PATH", plugins + ":" + home / "missing", plugins.c_str()},
        {"QT_PLUGIN_PATH", plugins + "::/usr/lib", nullptr}, // the empty entry names the working folder
        {"QT_QPA_PLATFORM_PLUGIN_PATH", "plugins", nullptr}, // relative
        {"XDG_DATA_DIRS", open + ":/usr/share", nullptr},    // anyone may write in it
        {"XDG_CONFIG_DIRS", open + "/missing", nullptr},     // anyone could make it
        {"FONTCONFIG_FILE", conf, conf.c_str()},
        {"FONTCONFIG_FILE", home / "open.conf", nullptr},
        {"FONTCONFIG_FILE", shared + "/one.conf", nullptr}, // set below: kept
        {"FONTCONFIG_FILE", shared + "/two.conf", nullptr},
        {"QT_LOGGING_CONF", plugins, nullptr}, // a folder, not a file
        {"FONTCONFIG_SYSROOT", "/", "/"},
    };
    const std::string resolvedLink = plugins + ":/usr/lib";
    rows[1].kept = resolvedLink.c_str();
    rows[9].kept = rows[9].value.c_str();
    std::string theirs, theirLink;
    if (geteuid() == 0) {
        // Root with another user's folder, and their link to the system's file.
        theirs = home / "theirs";
        theirLink = home / "their-link";
        ASSERT_EQ(mkdir(theirs.c_str(), 0755), 0);
        ASSERT_EQ(chown(theirs.c_str(), Nobody, Nobody), 0);
        ASSERT_EQ(symlink("/etc/passwd", theirLink.c_str()), 0);
        ASSERT_EQ(lchown(theirLink.c_str(), Nobody, Nobody), 0);
        rows.push_back({"QT_PLUGIN_PATH", theirs, nullptr});
        rows.push_back({"FONTCONFIG_FILE", theirLink, nullptr});
    }
    for (const Row &row : rows) {
        setenv(row.variable, row.value.c_str(), 1);
        const std::vector<std::string> notes = ClaimOwnHome();
        const char *value = std::getenv(row.variable);
        EXPECT_EQ(value ? std::string(value) : "(unset)", row.kept ? row.kept : "(unset)") << row.value;
        ASSERT_EQ(notes.size(), row.kept ? 0u : 1u) << row.value;
        if (!row.kept) {
            EXPECT_EQ(notes[0].rfind(std::string(row.variable) + " is not used: ", 0), 0u) << notes[0];
        }
        unsetenv(row.variable);
    }
    for (const auto &[variable, value] : saved)
        setenv(variable, value.c_str(), 1);
}

// Without a runtime folder of the user's own, Qt is given one made for the
// run, in the user's own TMPDIR; a TMPDIR that others may change is dropped.
TEST_F(FileLocationsTest, TheRuntimeFolderIsTheUsersOwnAndGoesWithTheRun)
{
    const char *previousTmp = std::getenv("TMPDIR");
    const char *previousRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedTmp = previousTmp ? previousTmp : "", savedRuntime = previousRuntime ? previousRuntime : "";
    ASSERT_EQ(mkdir((home / "tmp").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((home / "open").c_str(), 0755), 0);
    ASSERT_EQ(chmod((home / "open").c_str(), 0777), 0);
    struct Row
    {
        std::string tmp;
        bool kept;
    };
    std::vector<Row> rows{{home / "tmp", true}, {"/tmp", true}, {home / "open", false}, {"relative", false}};
    if (geteuid() == 0) {
        ASSERT_EQ(mkdir((home / "theirs").c_str(), 0755), 0);
        ASSERT_EQ(chown((home / "theirs").c_str(), Nobody, Nobody), 0);
        rows.push_back({home / "theirs", false});
    }
    for (const Row &row : rows) {
        setenv("TMPDIR", row.tmp.c_str(), 1);
        const std::vector<std::string> notes = ClaimOwnHome();
        EXPECT_EQ(std::getenv("TMPDIR") != nullptr, row.kept) << row.tmp;
        EXPECT_EQ(notes.size(), row.kept ? 0u : 1u) << row.tmp;
    }

    setenv("TMPDIR", (home / "tmp").c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    const std::string system = "/run/user/" + std::to_string(geteuid());
    struct stat status;
    const bool systemFolder = lstat(system.c_str(), &status) == 0 && S_ISDIR(status.st_mode)
                              && status.st_uid == geteuid() && (status.st_mode & 07777) == 0700;
    std::string given;
    {
        // Named after the program that makes it.
        const ProgramIdentity demo{"Demo", "demotool", "org.example.demotool", "1.0.0.0", "demotool", ""};
        const RuntimeFolder folder(demo);
        ASSERT_NE(std::getenv("XDG_RUNTIME_DIR"), nullptr);
        given = std::getenv("XDG_RUNTIME_DIR");
        if (systemFolder) {
            EXPECT_EQ(given, system);
        } else {
            EXPECT_EQ(given.rfind(home / "tmp/demotool-runtime-", 0), 0u) << given;
            ASSERT_EQ(lstat(given.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, 0700u);
            Put(given + "/socket-left-behind", "");
        }
    }
    EXPECT_EQ(access(given.c_str(), F_OK) == 0, systemFolder) << "a folder made for the run stays";

    previousTmp ? setenv("TMPDIR", savedTmp.c_str(), 1) : unsetenv("TMPDIR");
    previousRuntime ? setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(FileLocationsTest, AnInstalledLayoutKeepsTheFilesInTheUsersPlacesForEveryUser)
{
    // A prefix that cmake --install filled, and one that it did not; both
    // bin folders can be written, as root can write /usr/bin.
    for (const char *prefix : {"installed", "copied"}) {
        ASSERT_EQ(mkdir((home / prefix).c_str(), 0755), 0);
        ASSERT_EQ(mkdir((home / prefix + "/bin").c_str(), 0755), 0);
    }
    ASSERT_EQ(Outcome(MakeParentFolders(home / "installed/share/applications/x", home.path)), "ok");
    Put(home / "installed/share/applications/org.example.korvane.desktop", "[Desktop Entry]\n");
    const FileLocations installed = ChooseFileLocations(home / "installed/bin/korvane", TestProgram);
    EXPECT_TRUE(installed.perUser);
    EXPECT_EQ(installed.ini, home / "config/korvane/korvane.ini");
    const FileLocations copied = ChooseFileLocations(home / "copied/bin/korvane", TestProgram);
    EXPECT_FALSE(copied.perUser);
    EXPECT_EQ(copied.ini, home / "copied/bin/korvane.ini");
    EXPECT_TRUE(ChooseFileLocations("/usr/bin/korvane", TestProgram).perUser) << "the package's folder";

    // Beside a desktop entry of the user's own (~/.local/share/applications),
    // a copy in ~/.local/korvane/ or in a folder whose name only ends like
    // bin is portable all the same.
    ASSERT_EQ(Outcome(MakeParentFolders(home / "local/share/applications/x", home.path)), "ok");
    Put(home / "local/share/applications/org.example.korvane.desktop", "[Desktop Entry]\n");
    for (const char *folder : {"local/korvane", "local/xbin"}) {
        ASSERT_EQ(mkdir((home / folder).c_str(), 0755), 0);
        EXPECT_FALSE(ChooseFileLocations(home / folder + "/korvane", TestProgram).perUser) << folder;
    }
}

namespace {

std::string HomeFromUserDatabase()
{
    const passwd *entry = getpwuid(geteuid());
    return entry ? entry->pw_dir : "";
}

} // namespace

TEST_F(FileLocationsTest, ThePlacesAreTheEffectiveUsersOwn)
{
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_STATE_HOME");
    Put(home / "bin", ""); // an executable folder that cannot be written
    const auto places = [this] { return ChooseFileLocations(home / "bin/korvane", TestProgram); };

    // A home of the user's own, missing or not, and the roots below which
    // folders may be made.
    FileLocations files = places();
    EXPECT_EQ(files.ini, home / "home/.config/korvane/korvane.ini");
    EXPECT_EQ(files.log, home / "home/.local/state/korvane/korvane.log");
    EXPECT_EQ(files.iniRoot, home / "home");
    EXPECT_EQ(files.logRoot, home / "home");

    // Names that are not UTF-8 stay as they are.
    setenv("HOME", (home / "home-\xFF\xFE").c_str(), 1);
    EXPECT_EQ(places().ini, home / "home-\xFF\xFE/.config/korvane/korvane.ini");

    // XDG folders of the user's own, with their nearest existing parent as root.
    setenv("XDG_CONFIG_HOME", (home / "xdg/config/").c_str(), 1);
    files = places();
    EXPECT_EQ(files.ini, home / "xdg/config/korvane/korvane.ini");
    EXPECT_EQ(files.iniRoot, home.path);

    // Relative names, and none, give the home from the user database.
    const std::string own = HomeFromUserDatabase();
    ASSERT_FALSE(own.empty());
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    setenv("HOME", "relative/home", 1);
    EXPECT_EQ(places().ini, own + "/.config/korvane/korvane.ini");
    unsetenv("HOME");
    EXPECT_EQ(places().log, own + "/.local/state/korvane/korvane.log");
    EXPECT_EQ(places().logRoot, own);

    if (geteuid() != 0)
        return;
    // Root with another user's HOME and XDG folders (su without -, sudo -E).
    ASSERT_EQ(mkdir((home / "alice").c_str(), 0755), 0);
    ASSERT_EQ(chown((home / "alice").c_str(), Nobody, Nobody), 0);
    setenv("HOME", (home / "alice").c_str(), 1);
    setenv("XDG_STATE_HOME", (home / "alice/.local/state").c_str(), 1);
    files = places();
    EXPECT_EQ(files.ini, own + "/.config/korvane/korvane.ini");
    EXPECT_EQ(files.log, own + "/.local/state/korvane/korvane.log");
    ClaimOwnHome();
    EXPECT_STREQ(std::getenv("HOME"), own.c_str());
    EXPECT_EQ(std::getenv("XDG_STATE_HOME"), nullptr);
}

TEST(ExecutablePath, IsTheRunningExecutable)
{
    char resolved[PATH_MAX];
    ASSERT_TRUE(realpath("/proc/self/exe", resolved));
    EXPECT_EQ(ExecutablePath(), resolved);
    EXPECT_EQ(ExecutablePath().substr(ExecutablePath().rfind('/') + 1), "test_files");
}

// The title is the executable's own name: a backslash or a colon is a
// character of a POSIX name, not a separator.
TEST(NativePath, TheTitleIsTheExecutablesName)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/opt/v1.2/DemoTool.bin", "Demotool"},
        {"/opt/back\\slash.d/Demo\\Tool", "Demo\\tool"},
        {"C:korvane", "C:korvane"},
        {"korvane", "korvane"},
    };
    for (const auto &[path, title] : cases)
        EXPECT_EQ(ApplicationTitle(PathBytes(FileNameOf(path))), title) << path;
}

TEST(NativePath, EveryByteSurvivesTheRoundTrip)
{
    const std::pair<std::string, QString> cases[] = {
        {"caf\xC3\xA9", QStringLiteral("caf\u00E9")},
        {"\xE2\x82\xAC and \xF0\x9F\x98\x80", QStringLiteral("\u20AC and \U0001F600")},
        {"\xF1\x80\x80\x80 \xF4\x8F\xBF\xBF", QStringLiteral("\U00040000 \U0010FFFF")},
        {"past \xF4\x90\x80\x80", QString::fromUtf16(u"past \xDCF4\xDC90\xDC80\xDC80")},
        {"home-\xFF\xFE", QString::fromUtf16(u"home-\xDCFF\xDCFE")},
        {"overlong \xC0\xAF", QString::fromUtf16(u"overlong \xDCC0\xDCAF")},
        {"surrogate \xED\xA0\x80", QString::fromUtf16(u"surrogate \xDCED\xDCA0\xDC80")},
        {"cut \xE2\x82", QString::fromUtf16(u"cut \xDCE2\xDC82")},
    };
    for (const auto &[bytes, text] : cases) {
        EXPECT_EQ(DecodePath(bytes), text) << bytes;
        EXPECT_EQ(EncodePath(text), bytes) << bytes;
    }
}

} // namespace korvane
