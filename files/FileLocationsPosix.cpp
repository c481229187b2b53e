#include "files/FileLocations.h"

#include <cerrno>
#include <climits>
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

bool CanWriteFolder(const std::string &folder)
{
    struct stat status;
    return stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && access(folder.c_str(), W_OK) == 0;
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

// The nearest folder at or above path that exists; empty when none does.
std::string NearestExisting(std::string path)
{
    for (;;) {
        struct stat status;
        if (stat(path.c_str(), &status) == 0)
            return S_ISDIR(status.st_mode) ? path : std::string();
        if ((errno != ENOENT && errno != ENOTDIR) || path == "/")
            return std::string();
        path = Folder(path);
    }
}

// An absolute folder of the effective user's own, or of which the nearest
// existing parent is; empty otherwise.
std::string OwnFolder(const char *variable)
{
    const char *value = std::getenv(variable);
    const std::string path = Trimmed(value ? value : "");
    if (path.empty() || path.front() != '/')
        return std::string();
    const std::string existing = NearestExisting(path);
    struct stat status;
    if (existing.empty() || stat(existing.c_str(), &status) != 0 || status.st_uid != geteuid())
        return std::string();
    return path;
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
    if (const std::string base = OwnFolder(variable); !base.empty())
        return {Join(base, programFolder), NearestExisting(base)};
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
}

FileLocations ChooseFileLocations(const FilePath &exePath, const ProgramIdentity &program)
{
    FileLocations files;
    if (exePath.empty())
        return files;
    files.ini = ChangeFileExt(exePath, ".ini");
    files.log = ChangeFileExt(exePath, ".log");
    struct stat status;
    if (!IsInstalledCopy(exePath, program.appId + ".desktop")
        && (CanWriteFolder(Folder(exePath)) || lstat(files.ini.c_str(), &status) == 0))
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
