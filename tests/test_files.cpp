// The file code: what lies at a file's place (FIFOs, sockets, devices,
// folders, links), full disks, owners and links, where the files go, and
// path names as bytes.

#include "FileLocations.h"
#include "FileSystem.h"
#include "NativePath.h"

#include <gtest/gtest.h>

#include <QString>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace {

constexpr std::size_t Limit = 1 << 20;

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
        std::string command = "rm -rf '" + path + "'";
        (void)std::system(command.c_str());
    }
    std::string operator/(const std::string &name) const { return path + '/' + name; }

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

std::string Slurp(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "<missing>";
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void Put(const std::string &path, const std::string &content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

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
bool FailsOnAFullDisk(rlim_t limit, Work work)
{
    return RunWithin(10, [&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit fileSize{limit, limit};
        setrlimit(RLIMIT_FSIZE, &fileSize);
        return work() ? 1 : 0;
    }) == 1;
}

// "ok", or what went wrong: shown when a test fails.
std::string Outcome(std::error_code error)
{
    return error ? error.message() : "ok";
}

const std::string settingsText = "[frmMain]\nAppWidth=350\nAppHeight=300\nAppPositionX=30\nAppPositionY=30\n"
                                 "Maximized=1\nAlwaysOnTop=0\n[Logging]\nLogToFile=0\nMaxUiLogLines=1000\n";

} // namespace

// What may lie at a file's place besides a regular file.
struct OddFile
{
    const char *name;
    // Puts the odd thing at path; false when this machine cannot make it.
    bool (*make)(const std::string &path, const std::string &folder);
};

class OddFileInThePlace : public testing::TestWithParam<OddFile>
{
protected:
    // What is at path: its kind and, for a link, where it points.
    static std::string Describe(const std::string &path)
    {
        struct stat status;
        if (lstat(path.c_str(), &status) != 0)
            return "missing";
        char target[PATH_MAX] = {};
        if (S_ISLNK(status.st_mode) && readlink(path.c_str(), target, sizeof target - 1) < 0)
            return "unreadable link";
        return std::to_string(status.st_mode) + ' ' + std::to_string(status.st_rdev) + ' '
               + std::to_string(status.st_size) + ' ' + target;
    }

    Folder folder;
    std::string path = folder / "korvane.ini";
};

TEST_P(OddFileInThePlace, IsNeitherReadNorWrittenNorWaitedFor)
{
    if (!GetParam().make(path, folder.path))
        GTEST_SKIP() << "cannot make a " << GetParam().name << " here";
    const std::string before = Describe(path);
    const auto entries = folder.Entries();

    // Within the time limit, each refuses the thing and leaves it as it is.
    EXPECT_EQ(RunWithin(5, [this] {
        std::string content;
        if (!ReadRegularFile(path, Limit, content) || !content.empty())
            return 2;
        if (!SaveFile(path, settingsText, Limit))
            return 3;
        if (!AppendLine(path, "line\n", 5) || !OpenForAppending(path))
            return 4;
        return 0;
    }), 0);
    EXPECT_EQ(Describe(path), before);
    EXPECT_EQ(folder.Entries(), entries);
}

bool MakeFifo(const std::string &path, const std::string &)
{
    return mkfifo(path.c_str(), 0644) == 0;
}

bool MakeSocket(const std::string &path, const std::string &)
{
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

bool MakeLinkToDevice(const std::string &path, const std::string &folder)
{
    // A null device of the test's own, never the system's.
    const std::string device = folder + "/null-device";
    return mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 && symlink(device.c_str(), path.c_str()) == 0;
}

bool MakeFolder(const std::string &path, const std::string &)
{
    return mkdir(path.c_str(), 0755) == 0;
}

bool MakeDanglingLink(const std::string &path, const std::string &folder)
{
    return symlink((folder + "/nowhere/korvane.ini").c_str(), path.c_str()) == 0;
}

bool MakeLinkLoop(const std::string &path, const std::string &folder)
{
    const std::string other = folder + "/other.ini";
    return symlink(other.c_str(), path.c_str()) == 0 && symlink(path.c_str(), other.c_str()) == 0;
}

const OddFile oddFiles[] = {
    {"Fifo", MakeFifo}, {"Socket", MakeSocket}, {"LinkToDevice", MakeLinkToDevice},
    {"Folder", MakeFolder}, {"DanglingLink", MakeDanglingLink}, {"LinkLoop", MakeLinkLoop},
};

INSTANTIATE_TEST_SUITE_P(Kinds, OddFileInThePlace, testing::ValuesIn(oddFiles),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RegularFile, ReadGivesTheBytesAndSaysWhatItMet)
{
    Folder folder;
    std::string content = "left over";
    EXPECT_EQ(ReadRegularFile(folder / "missing", Limit, content), std::errc::no_such_file_or_directory);
    EXPECT_EQ(content, "");
    EXPECT_EQ(ReadRegularFile("", Limit, content), std::errc::no_such_file_or_directory);

    Put(folder / "file", std::string("a\0b", 3));
    EXPECT_EQ(Outcome(ReadRegularFile(folder / "file", Limit, content)), "ok");
    EXPECT_EQ(content, std::string("a\0b", 3));
    EXPECT_EQ(Outcome(ReadRegularFile(folder / "file", 3, content)), "ok") << "a file of exactly the limit is read";
    EXPECT_EQ(ReadRegularFile(folder / "file", 2, content), std::errc::file_too_large);
    EXPECT_EQ(content, "");
}

// The old file stays byte for byte whenever the disk fills during a save.
struct FullDisk
{
    const char *name;
    std::size_t notes;                // bytes of notes that the file holds besides
    bool hardLinked;                  // saved in place
    rlim_t (*room)(std::size_t old);  // bytes of any file, for an old file of this size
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
    EXPECT_TRUE(FailsOnAFullDisk(c.room(before.size()), [&] { return SaveFile(path, after, Limit); }))
        << "the save reported success";
    EXPECT_EQ(Slurp(path), before);
    EXPECT_EQ(folder.Entries(), entries);
}

INSTANTIATE_TEST_SUITE_P(Cases, FullDiskDuringASave, testing::Values(
    FullDisk{"NoRoomAtAll", 100, false, [](std::size_t) { return rlim_t(0); }},
    FullDisk{"RoomForAFewBytes", 100, false, [](std::size_t) { return rlim_t(20); }},
    FullDisk{"OneByteShortOfTheOldSize", 100, false, [](std::size_t old) { return rlim_t(old - 1); }},
    FullDisk{"HalfWayThroughALargeFile", 200000, false, [](std::size_t old) { return rlim_t(old / 2); }},
    FullDisk{"InPlaceLongerThanBefore", 5000, true, [](std::size_t old) { return rlim_t(old); }}),
    [](const auto &info) { return std::string(info.param.name); });

struct Identity
{
    const char *name;
    bool hardLinked;
    bool otherOwner;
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
    if (GetParam().otherOwner) {
        if (geteuid() != 0)
            GTEST_SKIP() << "only root can give a file to another user";
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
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
    EXPECT_EQ(Slurp(path), "[frmMain]\nAppPositionX=55\n");
    if (GetParam().hardLinked) {
        EXPECT_EQ(Slurp(second), Slurp(path));
    }
    EXPECT_EQ(folder.Entries().size(), GetParam().hardLinked ? 2u : 1u) << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(Files, SavedIdentity, testing::Values(
    Identity{"PlainFile", false, false}, Identity{"HardLinked", true, false},
    Identity{"OwnedByAnotherUser", false, true}, Identity{"HardLinkedAndOwnedByAnotherUser", true, true}),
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

    // A link to a regular file stays a link; its target receives the save.
    const std::string link = folder / "link.ini";
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    EXPECT_EQ(Outcome(SaveFile(link, "new\n", Limit)), "ok");
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(Slurp(path), "new\n");
}

TEST(SaveFile, RefusesWhatItMustNotWrite)
{
    Folder folder;
    const std::string path = folder / "korvane.ini";
    EXPECT_EQ(SaveFile(folder / "missing/korvane.ini", settingsText, Limit), std::errc::no_such_file_or_directory);
    EXPECT_EQ(SaveFile("", settingsText, Limit), std::errc::no_such_file_or_directory);
    EXPECT_EQ(SaveFile(path, settingsText, settingsText.size() - 1), std::errc::file_too_large);
    EXPECT_EQ(folder.Entries(), std::set<std::string>{});

    // Read-only by intent: left alone even by root.
    Put(path, settingsText);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(SaveFile(path, "new\n", Limit), std::errc::permission_denied);
    EXPECT_EQ(Slurp(path), settingsText);
    EXPECT_EQ(folder.Entries(), std::set<std::string>{"korvane.ini"});
}

TEST(ReadOnlyFolder, NothingIsSavedOrCreatedThere)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    Folder folder;
    const std::string path = folder / "korvane.ini";
    Put(path, settingsText);
    ASSERT_EQ(chmod(folder.path.c_str(), 0555), 0);
    EXPECT_EQ(SaveFile(path, "new\n", Limit), std::errc::permission_denied);
    EXPECT_EQ(AppendLine(folder / "korvane.log", "line\n", 5), std::errc::permission_denied);
    chmod(folder.path.c_str(), 0755);
    EXPECT_EQ(Slurp(path), settingsText);
    EXPECT_EQ(folder.Entries(), std::set<std::string>{"korvane.ini"});
}

TEST(AppendLine, LinesAreAddedWholeAfterACutLine)
{
    Folder folder;
    const std::string path = folder / "korvane.log";
    EXPECT_EQ(Outcome(OpenForAppending(path)), "ok");
    EXPECT_EQ(Slurp(path), "");
    EXPECT_EQ(Outcome(AppendLine(path, "one\n", 4)), "ok");
    // A line cut by an earlier run is ended first.
    std::ofstream(path, std::ios::app) << "cut";
    EXPECT_EQ(Outcome(AppendLine(path, "two\n", 4)), "ok");
    EXPECT_EQ(Slurp(path), "one\ncut\ntwo\n");

    EXPECT_EQ(AppendLine(folder / "missing/korvane.log", "x\n", 2), std::errc::no_such_file_or_directory);
}

TEST(AppendLine, ALineThatDoesNotFitIsTakenBack)
{
    Folder folder;
    const std::string path = folder / "korvane.log";
    Put(path, "first\n");
    EXPECT_TRUE(FailsOnAFullDisk(10, [&] { return AppendLine(path, "this line does not fit\n", 23); }));
    EXPECT_EQ(Slurp(path), "first\n");
}

TEST(MakeParentFolders, MakesEachMissingFolderForTheUserAlone)
{
    Folder folder;
    const mode_t previous = umask(0);
    EXPECT_EQ(Outcome(MakeParentFolders(folder / "config/korvane/korvane.ini")), "ok");
    umask(previous);
    for (const char *made : {"config", "config/korvane"}) {
        struct stat status;
        ASSERT_EQ(stat((folder / made).c_str(), &status), 0) << made;
        EXPECT_TRUE(S_ISDIR(status.st_mode)) << made;
        EXPECT_EQ(status.st_mode & 07777, 0700u) << made;
    }
    EXPECT_EQ(Outcome(MakeParentFolders(folder / "config/korvane/korvane.ini")), "ok") << "folders that exist are fine";
    Put(folder / "file", "");
    EXPECT_EQ(MakeParentFolders(folder / "file/korvane/korvane.ini"), std::errc::not_a_directory);
}

TEST(ChangeFileExt, ReplacesOrAppends)
{
    EXPECT_EQ(ChangeFileExt("/opt/korvane", ".ini"), "/opt/korvane.ini");
    EXPECT_EQ(ChangeFileExt("/opt/korvane.bin", ".log"), "/opt/korvane.log");
    EXPECT_EQ(ChangeFileExt("/opt/v1.2/korvane", ".ini"), "/opt/v1.2/korvane.ini");
    EXPECT_EQ(ChangeFileExt("/opt/a.b.c", ".ini"), "/opt/a.b.ini");
    EXPECT_EQ(ChangeFileExt("/opt/caf\xC3\xA9\xFF/korvane", ".ini"), "/opt/caf\xC3\xA9\xFF/korvane.ini");
}

// Points HOME and the XDG variables at folders of the test's own.
class FileLocationsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("HOME", (home / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_STATE_HOME");
    }

    Folder home;
};

TEST_F(FileLocationsTest, PortableBesideTheExecutableInstalledInTheUsersPlaces)
{
    // A folder that can be written: a portable copy.
    ASSERT_EQ(mkdir((home / "portable").c_str(), 0755), 0);
    FileLocations files = ChooseFileLocations(home / "portable/korvane");
    EXPECT_FALSE(files.perUser);
    EXPECT_EQ(files.ini, home / "portable/korvane.ini");
    EXPECT_EQ(files.log, home / "portable/korvane.log");

    // A folder that cannot be written (here: one that is a file), with no
    // INI file in it: an installed copy.
    Put(home / "bin", "");
    files = ChooseFileLocations(home / "bin/korvane");
    EXPECT_TRUE(files.perUser);
    EXPECT_EQ(files.ini, home / "config/korvane/korvane.ini");
    EXPECT_EQ(files.log, home / "state/korvane/korvane.log");

    // A relative XDG_STATE_HOME is ignored, as XDG asks.
    setenv("XDG_STATE_HOME", "relative/state", 1);
    EXPECT_EQ(ChooseFileLocations(home / "bin/korvane").log, home / "home/.local/state/korvane/korvane.log");

    // No path at all: no files anywhere, never in the current directory.
    EXPECT_TRUE(ChooseFileLocations("").ini.empty());
    EXPECT_EQ(home.Entries(), (std::set<std::string>{"bin", "portable"})) << "choosing made a folder";
}

TEST_F(FileLocationsTest, AnIniFileBesideAReadOnlyCopyMakesItPortable)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    ASSERT_EQ(mkdir((home / "bin").c_str(), 0755), 0);
    Put(home / "bin/korvane.ini", settingsText);
    ASSERT_EQ(chmod((home / "bin").c_str(), 0555), 0);
    const FileLocations files = ChooseFileLocations(home / "bin/korvane");
    chmod((home / "bin").c_str(), 0755);
    EXPECT_FALSE(files.perUser);
    EXPECT_EQ(files.ini, home / "bin/korvane.ini");
}

TEST(ExecutablePath, IsTheRunningExecutable)
{
    char resolved[PATH_MAX];
    ASSERT_TRUE(realpath("/proc/self/exe", resolved));
    EXPECT_EQ(ExecutablePath(), resolved);
    EXPECT_EQ(ExecutablePath().substr(ExecutablePath().rfind('/') + 1), "test_files");
}

TEST(NativePath, EveryByteSurvivesTheRoundTrip)
{
    const std::pair<std::string, QString> cases[] = {
        {"caf\xC3\xA9", QStringLiteral("caf\u00E9")},
        {"\xE2\x82\xAC and \xF0\x9F\x98\x80", QStringLiteral("\u20AC and \U0001F600")},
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
