// SPDX-License-Identifier: MIT

#include "files/FileLocations.h"

#include "files/FilePlace_unix.h"
#include "files/FileSystem.h"

#include "base/ControlCharacters.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvane {

namespace {

// Where the system's package manager puts programs.
constexpr std::string_view SystemProgramFolders[] = {"/usr/bin", "/bin", "/usr/local/bin", "/usr/games",
                                                     "/usr/local/games"};

std::string Folder(const std::string &path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Join(const std::string &folder, std::string_view name)
{
    return folder + (folder.empty() || folder.back() != '/' ? "/" : "") + std::string(name);
}

// Whether a portable copy keeps its files in folder: one that the user alone
// may change (in a folder shared with others they may be swapped or planted),
// and either may write in, or holds the user's own INI file already.
bool KeepsFilesBeside(const std::string &folder, const std::string &ini)
{
    std::string existing;
    if (folder.empty() || folder.front() != '/' || CheckOwnFolder(folder, existing) || existing != folder)
        return false;
    struct stat status;
    // Another user's INI beside it counts as none.
    return access(folder.c_str(), W_OK) == 0
           || (lstat(ini.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid());
}

bool IsInstalledCopy(const std::string &exePath, const std::string &desktopEntry)
{
    const std::string folder = Folder(exePath);
    for (const std::string_view system : SystemProgramFolders)
        if (folder == system)
            return true;
    // cmake --install into any prefix puts the desktop entry beside bin/.
    if (folder.size() < 4 || folder.compare(folder.size() - 4, 4, "/bin") != 0)
        return false;
    struct stat status;
    const std::string entry = folder + "/../share/applications/" + desktopEntry;
    return stat(entry.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// path without a trailing slash ("/" stays).
std::string Trimmed(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// An absolute folder that the effective user alone may change, or one below
// such a folder (as CheckOwnFolder has it); empty otherwise. existing, when
// given, becomes the nearest of its folders that exists.
std::string OwnFolder(const char *variable, std::string *existing = nullptr)
{
    const char *value = std::getenv(variable);
    const std::string path = Trimmed(value ? value : "");
    std::string found;
    if (path.empty() || CheckOwnFolder(path, found))
        return std::string();
    if (existing)
        *existing = found;
    return path;
}

// An environment variable that makes a library load code or read its
// configuration from what it names: a colon-separated list of folders, or
// one file.
struct CodeVariable
{
    const char *name;
    bool file;
    bool plugins = false; // folders that Qt loads plugins from, from a folder of each kind in them
};

// Qt's plugin folders, its logging rules and the XDG folders it and
// fontconfig read them from, fontconfig's configuration. The style and
// theme variables name plugins, which are found only in these folders.
constexpr CodeVariable CodeVariables[] = {{"QT_PLUGIN_PATH", false, true}, {"QT_QPA_PLATFORM_PLUGIN_PATH", false},
                                          {"QT_LOGGING_CONF", true},       {"XDG_DATA_DIRS", false},
                                          {"XDG_CONFIG_DIRS", false},      {"FONTCONFIG_FILE", true},
                                          {"FONTCONFIG_PATH", false},      {"FONTCONFIG_SYSROOT", false}};

// Whether Qt may load plugins from folder (without links, as TrustedPath
// gives it): it looks in a folder of each kind of plugin inside it
// (platforms/, imageformats/, ...), so each of those, whatever its name, must
// be the user's own or root's as well.
bool FoldersInsideAreTrusted(const std::string &folder)
{
    DIR *listing = opendir(folder.c_str());
    if (!listing)
        return false;
    bool trusted = true;
    while (const dirent *entry = readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string inside = folder + '/' + entry->d_name;
        struct stat status;
        std::string resolved;
        // Files are not looked in; a link to a folder is, wherever it leads.
        if (stat(inside.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && TrustedPath(inside, false, resolved)) {
            trusted = false;
            break;
        }
    }
    closedir(listing);
    return trusted;
}

// Whether nobody but the user and root could make what is missing at path:
// its nearest existing folder is theirs alone.
bool OnlyOursCouldMake(std::string path)
{
    std::string resolved;
    for (std::error_code error = std::make_error_code(std::errc::no_such_file_or_directory);
         error == std::errc::no_such_file_or_directory; error = TrustedPath(path, false, resolved)) {
        if (path.size() <= 1)
            return false;
        path = Folder(path);
    }
    return !resolved.empty();
}

// The entries of a list such as PATH, empty ones included: an empty entry
// names the working folder.
std::vector<std::string> SplitList(const std::string &value, char separator)
{
    std::vector<std::string> entries;
    for (std::size_t at = 0; at <= value.size();) {
        const std::size_t end = std::min(value.find(separator, at), value.size());
        entries.push_back(value.substr(at, end - at));
        at = end + 1;
    }
    return entries;
}

// value with every entry replaced by its path without links, as TrustedPath
// has it; entries that name nothing, in folders that only the user and root
// may change, are left out. Empty with why when an entry may be another
// user's (or is relative, or empty, which names the working folder).
std::string TrustedValue(const CodeVariable &variable, const std::string &value, std::string &why)
{
    std::string trusted;
    for (const std::string &path : variable.file ? std::vector<std::string>{value} : SplitList(value, ':')) {
        std::string resolved;
        const std::error_code error = TrustedPath(path, variable.file, resolved);
        if (!error && variable.plugins && !FoldersInsideAreTrusted(resolved)) {
            why = "a folder in " + path + " may be changed by another user";
            return std::string();
        }
        if (!error) {
            trusted += (trusted.empty() ? "" : ":") + resolved;
            continue;
        }
        if (error == std::errc::no_such_file_or_directory && !path.empty() && path.front() == '/'
            && OnlyOursCouldMake(path))
            continue;
        if (path.empty() || path.front() != '/')
            why = "'" + path + "' is not an absolute path";
        else if (error == std::errc::permission_denied)
            why = path + " may be changed by another user";
        else
            why = path + ": " + error.message();
        return std::string();
    }
    why = "it names nothing";
    return trusted;
}

// What XDG asks of a runtime folder, where sockets go: the user's own
// folder, which nobody else may even read, and no link.
bool IsOwnRuntimeFolder(const std::string &path)
{
    struct stat status;
    std::string existing;
    return !path.empty() && path.front() == '/' && lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)
           && (status.st_mode & 07777) == 0700 && !CheckOwnFolder(path, existing) && existing == Trimmed(path);
}

// A folder for temporary files: the user's own, or a sticky folder of
// root's (/tmp, /var/tmp) reached through trusted folders only.
bool IsTemporaryFolder(const std::string &path)
{
    std::string existing, resolved;
    struct stat status;
    if (path.front() != '/')
        return false;
    if (!CheckOwnFolder(path, existing) && existing == Trimmed(path))
        return true;
    return !TrustedPath(Folder(Trimmed(path)), false, resolved) && lstat(path.c_str(), &status) == 0
           && S_ISDIR(status.st_mode) && status.st_uid == 0 && (status.st_mode & S_ISVTX);
}

std::string HomeFromUserDatabase()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(std::size_t(size > 0 ? size : 16384));
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir
        || found->pw_dir[0] != '/')
        return std::string();
    return Trimmed(found->pw_dir);
}

std::string HomeFolder()
{
    if (std::string home = OwnFolder("HOME"); !home.empty())
        return home;
    return HomeFromUserDatabase();
}

// The program's folder in one XDG base folder: the folder and the existing
// one below which the missing ones may be made.
struct PerUserFolder
{
    std::string folder;
    std::string root;
};

PerUserFolder InBaseFolder(const char *variable, std::string_view underHome, const std::string &home,
                           const std::string &programFolder)
{
    std::string existing;
    if (const std::string base = OwnFolder(variable, &existing); !base.empty())
        return {Join(base, programFolder), existing};
    if (home.empty())
        return {};
    // A home is never made; what lies below it is.
    return {Join(Join(home, underHome), programFolder), home};
}

// Root's allow-list, as sudo keeps one: root's environment is as often
// another user's (su without -, sudo -E) as its own, so only what the
// program needs and what chooses no code is kept, and all else is dropped
// before any library reads it. The folders and files that the kept ones name
// are checked afterwards.
constexpr std::string_view RootKeeps[] = {
    "DISPLAY",
    "XAUTHORITY",
    "WAYLAND_DISPLAY",
    "XDG_SESSION_TYPE", // the display
    "HOME",
    "XDG_CONFIG_HOME",
    "XDG_STATE_HOME",
    "XDG_CACHE_HOME", // its folders,
    "XDG_DATA_HOME",
    "XDG_RUNTIME_DIR",
    "TMPDIR",
    "PATH",                     // checked below
    "DBUS_SESSION_BUS_ADDRESS", // checked below
    "LANG",
    "LANGUAGE",
    "TZ",
    "TERM", // locale, terminal
    "QT_QPA_PLATFORM",
    "QT_SCALE_FACTOR",
    "QT_SCREEN_SCALE_FACTORS", // Qt, no code
    "QT_ENABLE_HIGHDPI_SCALING",
    "QT_SCALE_FACTOR_ROUNDING_POLICY",
    "QT_FONT_DPI",
    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON",
    "QT_ACCESSIBILITY",
};

bool RootKeepsVariable(std::string_view name)
{
    return name.substr(0, 3) == "LC_"
           || std::find(std::begin(RootKeeps), std::end(RootKeeps), name) != std::end(RootKeeps);
}

// A session bus that root may talk to: only sockets of its own, by path
// (unix:path=...), in folders that nobody else may change; an address that
// starts a program (unixexec:) or names anything else is another user's to
// make.
bool IsOwnSessionBus(const std::string &address)
{
    for (std::size_t at = 0; at < address.size();) {
        const std::size_t end = std::min(address.find(';', at), address.size());
        const std::string entry = address.substr(at, end - at);
        at = end + 1;
        if (entry.compare(0, 10, "unix:path=") != 0)
            return false;
        const std::string path = entry.substr(10, entry.find(',') - 10);
        struct stat status;
        std::string folder;
        // In a sticky folder of the system's (/tmp), nobody else may swap it.
        if (path.find('%') != std::string::npos || lstat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)
            || status.st_uid != geteuid()
            || (TrustedPath(Folder(path), false, folder) && !IsTemporaryFolder(Folder(path))))
            return false;
    }
    return !address.empty();
}

// PATH with only the folders that nobody but root may change: the About
// box's link starts xdg-open through it.
std::string OwnSearchPath(const std::string &path)
{
    std::string kept;
    for (const std::string &entry : SplitList(path, ':')) {
        std::string resolved;
        if (!entry.empty() && !TrustedPath(entry, false, resolved))
            kept += (kept.empty() ? "" : ":") + entry;
    }
    return kept;
}

// Drops, as root, every variable that root does not keep; the number dropped.
std::size_t KeepRootsOwnEnvironment()
{
    std::vector<std::string> dropped;
    for (char **entry = environ; *entry; ++entry) {
        const std::string_view variable = *entry;
        const std::string name(variable.substr(0, variable.find('=')));
        if (!RootKeepsVariable(name))
            dropped.push_back(name);
    }
    if (const char *bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"); bus && !IsOwnSessionBus(bus))
        dropped.push_back("DBUS_SESSION_BUS_ADDRESS");
    for (const std::string &name : dropped)
        unsetenv(name.c_str());
    const char *path = std::getenv("PATH");
    const std::string own = OwnSearchPath(path ? path : "");
    setenv("PATH", own.empty() ? "/usr/sbin:/usr/bin:/sbin:/bin" : own.c_str(), 1);
    return dropped.size();
}

// The folder made for this run, for the handler of the signals that end the
// program without unwinding (abort() from a library, a crash): its path and
// a descriptor opened for it at once. -1 when there is none.
char madeFolder[PATH_MAX];
volatile std::sig_atomic_t madeFolderFd = -1;

// A directory entry as getdents64 gives it.
struct LinuxDirent64
{
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

// Removes the run's folder and what lies in it, then ends the program by the
// signal as it would have been ended. Async-signal-safe: system calls alone.
void RemoveFolderAndDie(int number)
{
    if (madeFolderFd >= 0) {
        alignas(LinuxDirent64) char entries[4096];
        for (long size; (size = syscall(SYS_getdents64, madeFolderFd, entries, sizeof entries)) > 0;)
            for (long at = 0; at < size;) {
                const auto *entry = reinterpret_cast<const LinuxDirent64 *>(entries + at);
                at += entry->d_reclen;
                const char *name = entry->d_name;
                if ((name[0] == '.' && name[1] == '\0') || (name[0] == '.' && name[1] == '.' && name[2] == '\0'))
                    continue;
                if (unlinkat(madeFolderFd, name, 0) != 0)
                    unlinkat(madeFolderFd, name, AT_REMOVEDIR);
            }
        rmdir(madeFolder);
    }
    signal(number, SIG_DFL);
    raise(number);
}

} // namespace

FilePath ExecutablePath()
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || std::size_t(length) >= sizeof buffer)
        return std::string();
    return std::string(buffer, std::size_t(length));
}

std::vector<std::string> ClaimOwnHome()
{
    std::vector<std::string> notes;
    if (OwnFolder("HOME").empty()) {
        if (const std::string home = HomeFromUserDatabase(); !home.empty())
            setenv("HOME", home.c_str(), 1);
        else
            unsetenv("HOME");
    }
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        if (std::getenv(variable) && OwnFolder(variable).empty())
            unsetenv(variable);
    // Qt makes its runtime folder, and sockets go there: only the user's own
    // folder that nobody else may even read, as XDG asks, and no link.
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && !IsOwnRuntimeFolder(runtime))
        unsetenv("XDG_RUNTIME_DIR");
    // Temporary files go to the user's own folder or a sticky one of the
    // system's (/tmp), never into a folder another user may change.
    if (const char *tmp = std::getenv("TMPDIR"); tmp && *tmp && !IsTemporaryFolder(tmp)) {
        notes.push_back(EscapeControls(std::string("TMPDIR is not used: ") + tmp
                                       + " is not your own folder nor a shared one of the system's"));
        unsetenv("TMPDIR");
    }
    // Code and configuration are taken only from the user's own folders and
    // the system's, and handed on by paths without links, so that nobody can
    // swap what lies there between this look and the library's.
    for (const CodeVariable &variable : CodeVariables) {
        const char *value = std::getenv(variable.name);
        if (!value || !*value)
            continue;
        std::string why;
        const std::string trusted = TrustedValue(variable, value, why);
        if (!trusted.empty()) {
            setenv(variable.name, trusted.c_str(), 1);
            continue;
        }
        unsetenv(variable.name);
        if (why != "it names nothing")
            notes.push_back(EscapeControls(std::string(variable.name) + " is not used: " + why));
    }
    return notes;
}

std::vector<std::string> KeepRootsEnvironment()
{
    if (geteuid() != 0)
        return {};
    const std::size_t dropped = KeepRootsOwnEnvironment();
    if (!dropped)
        return {};
    return {"running as root, " + std::to_string(dropped) + " variable" + (dropped == 1 ? "" : "s")
            + " of the environment not kept (README: \"Running as root\")"};
}

FileLocations ChooseFileLocations(const FilePath &exePath, const ProgramIdentity &program)
{
    FileLocations files;
    if (exePath.empty())
        return files;
    files.ini = ChangeFileExt(exePath, ".ini");
    files.log = ChangeFileExt(exePath, ".log");
    if (!IsInstalledCopy(exePath, program.appId + ".desktop") && KeepsFilesBeside(Folder(exePath), files.ini))
        return files;

    const std::string name = exePath.substr(exePath.rfind('/') + 1);
    const std::string home = HomeFolder();
    const PerUserFolder config = InBaseFolder("XDG_CONFIG_HOME", ".config", home, program.perUserFolder);
    const PerUserFolder state = InBaseFolder("XDG_STATE_HOME", ".local/state", home, program.perUserFolder);
    files.perUser = true;
    files.ini = config.folder.empty() ? std::string() : Join(config.folder, ChangeFileExt(name, ".ini"));
    files.log = state.folder.empty() ? std::string() : Join(state.folder, ChangeFileExt(name, ".log"));
    files.iniRoot = config.root;
    files.logRoot = state.root;
    return files;
}

RuntimeFolder::RuntimeFolder(const ProgramIdentity &program)
{
    if (std::getenv("XDG_RUNTIME_DIR"))
        return;
    const std::string system = "/run/user/" + std::to_string(geteuid());
    if (IsOwnRuntimeFolder(system)) {
        setenv("XDG_RUNTIME_DIR", system.c_str(), 1);
        return;
    }
    // A name no one can foresee, made for this run alone.
    const char *tmp = std::getenv("TMPDIR");
    std::string name = Join(tmp && *tmp ? Trimmed(tmp) : "/tmp", program.command + "-runtime-XXXXXX");
    if (mkdtemp(name.data())) {
        made = name;
        setenv("XDG_RUNTIME_DIR", made.c_str(), 1);
        // Removed also when a library aborts the program or it crashes.
        if (made.size() < sizeof madeFolder) {
            std::memcpy(madeFolder, made.c_str(), made.size() + 1);
            madeFolderFd = open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct sigaction action = {};
            action.sa_handler = RemoveFolderAndDie;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESETHAND | SA_NODEFER;
            for (const int number : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE})
                sigaction(number, &action, nullptr);
        }
    }
}

RuntimeFolder::~RuntimeFolder()
{
    Remove();
}

void RuntimeFolder::Remove()
{
    if (made.empty())
        return;
    if (madeFolderFd >= 0) {
        close(madeFolderFd);
        madeFolderFd = -1;
    }
    // What Qt or a library left in it (sockets, locks), then the folder.
    const int fd = open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (DIR *folder = fd >= 0 ? fdopendir(fd) : nullptr) {
        while (const dirent *entry = readdir(folder))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0
                && unlinkat(fd, entry->d_name, 0) != 0)
                unlinkat(fd, entry->d_name, AT_REMOVEDIR);
        closedir(folder);
    } else if (fd >= 0) {
        close(fd);
    }
    rmdir(made.c_str());
    made.clear();
}

bool LoadsPluginsBeside(const FilePath &exePath)
{
    std::string folder;
    return !exePath.empty() && !TrustedPath(Folder(exePath), false, folder) && FoldersInsideAreTrusted(folder);
}

std::string CodeBesideNote()
{
    return std::string();
}

} // namespace korvane
