#include "FilePaths.h"
#include "IniFile.h"
#include "Settings.h"
#include "TempFiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>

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
        EXPECT_TRUE(settings.Read(path, ScreenWidth, ScreenHeight));
        return settings;
    }

    QStringList Entries() const { return QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries); }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("korvane.ini"));
};

const QByteArray firstRunFile = "[frmMain]\nAppWidth=350\nAppHeight=300\nAppPositionX=30\nAppPositionY=30\n"
                                "Maximized=1\nAlwaysOnTop=0\n[Logging]\nLogToFile=0\nMaxUiLogLines=1000\n";

} // namespace

TEST(ChangeFileExt, ReplacesOrAppends)
{
    EXPECT_EQ(ChangeFileExt("/opt/korvane", ".ini"), "/opt/korvane.ini");
    EXPECT_EQ(ChangeFileExt("/opt/korvane.bin", ".log"), "/opt/korvane.log");
    EXPECT_EQ(ChangeFileExt("/opt/v1.2/korvane", ".ini"), "/opt/v1.2/korvane.ini");
    EXPECT_EQ(ChangeFileExt("/opt/a.b.c", ".ini"), "/opt/a.b.ini");
}

TEST_F(SettingsFile, MissingFileGivesDefaults)
{
    Settings settings{};
    EXPECT_TRUE(settings.Read(path, ScreenWidth, ScreenHeight));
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
    for (const QByteArray &content : {QByteArray(), QByteArray("\0\xff\xfe[frmMain\x00]=\n\r\r", 14),
                                      QByteArray(int(MaxIniFileSize) + 1, 'x')}) {
        const Settings settings = ReadFrom(content);
        EXPECT_EQ(settings.AppPositionX, 30);
        EXPECT_EQ(settings.MaxUiLogLines, 1000u);
    }
    QFile::remove(path);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("korvane.ini")));
    Settings settings{};
    EXPECT_TRUE(settings.Read(path, ScreenWidth, ScreenHeight));
    EXPECT_EQ(settings.AppWidth, 350);
    EXPECT_FALSE(settings.Write(path));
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

INSTANTIATE_TEST_SUITE_P(Cases, Placement, testing::Values(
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
    Settings settings = ReadFrom("[Logging]\nMaxUiLogLines=0x1F4\n[frmMain]\nAlwaysOnTop=2\nMaximized=yes\n");
    EXPECT_EQ(settings.MaxUiLogLines, 500u);
    EXPECT_TRUE(settings.AlwaysOnTop);
    EXPECT_FALSE(settings.Maximized);
    EXPECT_EQ(ReadFrom("[Logging]\nMaxUiLogLines=$1F4\n").MaxUiLogLines, 500u);
    EXPECT_EQ(ReadFrom("[Logging]\nMaxUiLogLines=500 lines\n").MaxUiLogLines, 1000u);

    settings = ReadFrom("[Logging]\nMaxUiLogLines=-1\n[frmMain]\nAlwaysOnTop=2\n");
    EXPECT_EQ(settings.MaxUiLogLines, 4294967295u);
    ASSERT_TRUE(settings.Write(path));
    const QByteArray written = ReadAll(path);
    EXPECT_TRUE(written.contains("\nMaxUiLogLines=-1\n")) << written.constData();
    EXPECT_TRUE(written.contains("\nAlwaysOnTop=1\n")) << written.constData();
}

TEST_F(SettingsFile, FirstWriteHoldsTheEightKeysInOrder)
{
    Settings settings{};
    settings.Read(path, ScreenWidth, ScreenHeight);
    settings.Maximized = true;
    ASSERT_TRUE(settings.Write(path));
    EXPECT_EQ(ReadAll(path), firstRunFile);
}

TEST_F(SettingsFile, HandEditedFileKeepsEverythingElse)
{
    const QByteArray before = "; my settings\r\n[Other]\r\nx=1\r\n\r\n[FRMMAIN]\r\nAppWidth = 400 \r\nColour=blue\r\n\r\n";
    WriteAll(path, before);
    Settings settings = ReadFrom(before);
    settings.AppWidth = 500;
    ASSERT_TRUE(settings.Write(path));
    EXPECT_EQ(ReadAll(path),
              "; my settings\r\n[Other]\r\nx=1\r\n\r\n[FRMMAIN]\r\nAppWidth=500\r\nColour=blue\r\n"
              "AppHeight=300\r\nAppPositionX=30\r\nAppPositionY=30\r\nMaximized=0\r\nAlwaysOnTop=0\r\n\r\n"
              "[Logging]\r\nLogToFile=0\r\nMaxUiLogLines=1000\r\n");
}

TEST_F(SettingsFile, WriteKeepsPermissions)
{
    WriteAll(path, firstRunFile);
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0640), 0);
    Settings settings = ReadFrom(firstRunFile);
    settings.AppWidth = 600;
    ASSERT_TRUE(settings.Write(path));
    struct stat info;
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_TRUE(ReadAll(path).contains("AppWidth=600"));
}

TEST_F(SettingsFile, ReadOnlyFileIsLeftUnchanged)
{
    WriteAll(path, firstRunFile);
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0444), 0);
    Settings settings = ReadFrom(firstRunFile);
    settings.AppWidth = 600;
    EXPECT_FALSE(settings.Write(path));
    EXPECT_EQ(ReadAll(path), firstRunFile);
    EXPECT_EQ(Entries(), QStringList{"korvane.ini"});
}

TEST_F(SettingsFile, FolderThatCannotBeWritten)
{
    Settings settings{};
    settings.Read(path, ScreenWidth, ScreenHeight);
    EXPECT_FALSE(settings.Write(dir.filePath(QStringLiteral("missing/korvane.ini"))));
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    WriteAll(path, firstRunFile);
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    settings.AppWidth = 600;
    EXPECT_FALSE(settings.Write(path));
    chmod(QFile::encodeName(dir.path()).constData(), 0755);
    EXPECT_EQ(ReadAll(path), firstRunFile);
}

TEST_F(SettingsFile, InterruptedWriteLeavesTheOldFile)
{
    // A large file that another program keeps in the same INI file.
    const QByteArray before = firstRunFile + "[Notes]\n" + QByteArray(200000, 'n') + "\n";
    WriteAll(path, before);
    Settings settings = ReadFrom(before);
    settings.AppWidth = 600;

    // The child runs out of room half-way through writing the new file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(settings.Write(path) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write reported success";
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(Entries(), QStringList{"korvane.ini"});
}

namespace {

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

// A write of the settings that runs out of room after limit bytes.
int WriteWithFileSizeLimit(const Settings &settings, const QString &path, rlim_t limit)
{
    return RunWithin(10, [&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit fileSize{limit, limit};
        setrlimit(RLIMIT_FSIZE, &fileSize);
        return settings.Write(path) ? 1 : 0;
    });
}

} // namespace

TEST_F(SettingsFile, FullDiskLeavesTheOldFileByteForByte)
{
    // A small file, whose new content fits in any write buffer: the failure
    // comes at the very end, when the bytes reach the disk.
    const QByteArray before = "; my own comment\n" + firstRunFile;
    for (const rlim_t limit : {rlim_t(0), rlim_t(20), rlim_t(before.size() - 1)}) {
        WriteAll(path, before);
        Settings settings = ReadFrom(before);
        settings.AppPositionX = 99;
        EXPECT_EQ(WriteWithFileSizeLimit(settings, path, limit), 0) << "reported success at limit " << limit;
        EXPECT_EQ(ReadAll(path), before) << "limit " << limit;
        EXPECT_EQ(Entries(), QStringList{"korvane.ini"}) << "limit " << limit;
    }
}

TEST_F(SettingsFile, NeverWritesAFileItWouldRefuseToRead)
{
    // Filled so that writing the same values gives exactly the largest
    // readable file, and one more digit would pass it.
    QByteArray content = firstRunFile + ";";
    content += QByteArray(MaxIniFileSize - content.size() - 1, 'p') + "\n";
    ASSERT_EQ(content.size(), MaxIniFileSize);
    Settings settings = ReadFrom(content);
    ASSERT_EQ(settings.AppWidth, 350);
    EXPECT_TRUE(settings.Write(path));
    EXPECT_EQ(ReadAll(path), content);

    settings.AppWidth = 1000;
    EXPECT_FALSE(settings.Write(path));
    EXPECT_EQ(ReadAll(path), content);
}

struct OddFile
{
    const char *name;
    // Puts the odd thing at path; false when this machine cannot make it.
    bool (*make)(const QByteArray &path, const QByteArray &folder);
};

class OddSettingsFile : public SettingsFile, public testing::WithParamInterface<OddFile>
{
protected:
    // What is at path: its kind and, for a link, where it points.
    static QByteArray Describe(const QByteArray &path)
    {
        struct stat status;
        if (lstat(path.constData(), &status) != 0)
            return "missing";
        char target[PATH_MAX] = {};
        if (S_ISLNK(status.st_mode) && readlink(path.constData(), target, sizeof target - 1) < 0)
            return "unreadable link";
        return QByteArray::number(status.st_mode, 8) + ' ' + QByteArray::number(qint64(status.st_rdev)) + ' '
               + QByteArray::number(qint64(status.st_size)) + ' ' + target;
    }
};

TEST_P(OddSettingsFile, IsNeitherReadNorWrittenNorWaitedFor)
{
    const QByteArray native = QFile::encodeName(path);
    if (!GetParam().make(native, QFile::encodeName(dir.path())))
        GTEST_SKIP() << "cannot make a " << GetParam().name << " here";
    const QByteArray before = Describe(native);
    const QStringList entries = Entries();

    // Within the time limit: defaults on read, nothing written on close.
    EXPECT_EQ(RunWithin(5, [this] {
        Settings settings{};
        settings.Read(path, ScreenWidth, ScreenHeight);
        if (settings.AppPositionX != 30 || settings.MaxUiLogLines != 1000)
            return 2;
        return settings.Write(path) ? 1 : 0;
    }), 0);
    EXPECT_EQ(Describe(native), before);
    EXPECT_EQ(Entries(), entries);
}

bool MakeFifo(const QByteArray &path, const QByteArray &)
{
    return mkfifo(path.constData(), 0644) == 0;
}

bool MakeSocket(const QByteArray &path, const QByteArray &)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || std::size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const bool bound = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && listen(fd, 1) == 0;
    // The socket file stays after the descriptor is gone.
    close(fd);
    return bound;
}

bool MakeLinkToDevice(const QByteArray &path, const QByteArray &folder)
{
    // A null device of the test's own, never the system's.
    const QByteArray device = folder + "/null-device";
    return mknod(device.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0
           && symlink(device.constData(), path.constData()) == 0;
}

bool MakeFolder(const QByteArray &path, const QByteArray &)
{
    return mkdir(path.constData(), 0755) == 0;
}

bool MakeDanglingLink(const QByteArray &path, const QByteArray &folder)
{
    return symlink((folder + "/nowhere/korvane.ini").constData(), path.constData()) == 0;
}

bool MakeLinkLoop(const QByteArray &path, const QByteArray &folder)
{
    const QByteArray other = folder + "/other.ini";
    return symlink(other.constData(), path.constData()) == 0 && symlink(path.constData(), other.constData()) == 0;
}

const OddFile oddFiles[] = {
    {"Fifo", MakeFifo}, {"Socket", MakeSocket}, {"LinkToDevice", MakeLinkToDevice},
    {"Folder", MakeFolder}, {"DanglingLink", MakeDanglingLink}, {"LinkLoop", MakeLinkLoop},
};

INSTANTIATE_TEST_SUITE_P(Kinds, OddSettingsFile, testing::ValuesIn(oddFiles),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsFile, LinkToARegularFileIsFollowed)
{
    const QString target = dir.filePath(QStringLiteral("real.ini"));
    WriteAll(target, firstRunFile);
    ASSERT_EQ(symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
    Settings settings = ReadFrom(firstRunFile); // through the link: WriteAll follows it
    settings.AppPositionX = 77;
    ASSERT_TRUE(settings.Write(path));
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_TRUE(ReadAll(target).contains("AppPositionX=77"));
}

struct Identity
{
    const char *name;
    bool hardLinked;
    bool otherOwner;
};

class SavedIdentity : public SettingsFile, public testing::WithParamInterface<Identity>
{
};

TEST_P(SavedIdentity, OwnerGroupModeAndLinksStay)
{
    WriteAll(path, firstRunFile);
    const QByteArray native = QFile::encodeName(path);
    ASSERT_EQ(chmod(native.constData(), 0664), 0);
    const QString second = dir.filePath(QStringLiteral("second-name.ini"));
    if (GetParam().hardLinked) {
        ASSERT_EQ(link(native.constData(), QFile::encodeName(second).constData()), 0);
    }
    if (GetParam().otherOwner) {
        if (geteuid() != 0)
            GTEST_SKIP() << "only root can give a file to another user";
        ASSERT_EQ(chown(native.constData(), 65534, 65534), 0);
    }
    struct stat before;
    ASSERT_EQ(stat(native.constData(), &before), 0);

    Settings settings = ReadFrom(ReadAll(path));
    settings.AppPositionX = 55;
    ASSERT_TRUE(settings.Write(path));

    struct stat after;
    ASSERT_EQ(stat(native.constData(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    EXPECT_TRUE(ReadAll(path).contains("AppPositionX=55"));
    if (GetParam().hardLinked) {
        EXPECT_EQ(ReadAll(second), ReadAll(path));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SavedIdentity, testing::Values(
    Identity{"PlainFile", false, false}, Identity{"HardLinked", true, false},
    Identity{"OwnedByAnotherUser", false, true}, Identity{"HardLinkedAndOwnedByAnotherUser", true, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsFile, FullDiskDuringAnInPlaceWriteKeepsTheOldBytes)
{
    // A hard-linked file is written in place; a new content longer than the
    // old that runs out of room is taken back.
    const QByteArray before = firstRunFile + "[Notes]\nn=" + QByteArray(5000, 'n') + "\n";
    WriteAll(path, before);
    ASSERT_EQ(link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath("other.ini")).constData()), 0);
    Settings settings = ReadFrom(before);
    settings.AppPositionX = 123456;
    EXPECT_EQ(WriteWithFileSizeLimit(settings, path, rlim_t(before.size())), 0);
    EXPECT_EQ(ReadAll(path), before);
}

TEST(FileLocations, PortableBesideTheExecutableInstalledInTheUsersPlaces)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.filePath("state")));
    QCoreApplication::setApplicationName(QStringLiteral("korvane"));

    // A folder that can be written: a portable copy.
    ASSERT_TRUE(QDir(home.path()).mkdir("portable"));
    FileLocations files = ChooseFileLocations(home.filePath("portable/korvane"));
    EXPECT_FALSE(files.perUser);
    EXPECT_EQ(files.ini, home.filePath("portable/korvane.ini"));
    EXPECT_EQ(files.log, home.filePath("portable/korvane.log"));

    // A folder that cannot be written (here: one that does not exist), with
    // no INI file in it: an installed copy.
    files = ChooseFileLocations(QStringLiteral("/nonexistent/bin/korvane"));
    EXPECT_TRUE(files.perUser);
    EXPECT_EQ(files.ini, home.filePath("config/korvane/korvane.ini"));
    EXPECT_EQ(files.log, home.filePath("state/korvane/korvane.log"));
    // A relative XDG_STATE_HOME is ignored, as XDG asks.
    qputenv("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(ChooseFileLocations(QStringLiteral("/nonexistent/korvane")).log,
              QDir::homePath() + "/.local/state/korvane/korvane.log");

    // No path at all: no files anywhere, never in the current directory.
    EXPECT_TRUE(ChooseFileLocations(QString()).ini.isEmpty());

    ASSERT_TRUE(MakeParentFolders(files.ini));
    EXPECT_TRUE(QFileInfo(home.filePath("config/korvane")).isDir());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_STATE_HOME");
}
