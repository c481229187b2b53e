#include "files/FileLocations.h"

#include "files/FileSystem.h"

#include <cerrno>
#include <climits>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Whether every absolute path in the colon-separated list names something of
// the user's own or root's that no one else may write.
bool SystemsOrOwn(const std::string &list)
{
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t end = std::min(list.find(':', at), list.size());
        const std::string path = list.substr(at, end - at);
        struct stat status;
        if (path.empty() || path.front() != '/' || stat(path.c_str(), &status) != 0
            || (status.st_uid != geteuid() && status.st_uid != 0) || (status.st_mode & (S_IWGRP | S_IWOTH)))
            return false;
        at = end + 1;
    }
    return true;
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

} // namespace

FilePath ExecutablePath()
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || std::size_t(length) >= sizeof buffer)
        return std::string();
    return std::string(buffer, std::size_t(length));
}

void ClaimOwnHome()
{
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
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR")) {
        struct stat status;
        std::string existing;
        if (runtime[0] != '/' || lstat(runtime, &status) != 0 || !S_ISDIR(status.st_mode)
            || (status.st_mode & 07777) != 0700 || CheckOwnFolder(runtime, existing) || existing != Trimmed(runtime))
            unsetenv("XDG_RUNTIME_DIR");
    }
    // fontconfig reads its configuration from these, and a configuration
    // names the folders that it writes its caches to.
    for (const char *variable : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"})
        if (const char *value = std::getenv(variable); value && !SystemsOrOwn(value))
            unsetenv(variable);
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
