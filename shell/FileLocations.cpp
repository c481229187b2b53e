/*
 * Builds the INI and log paths from the executable's path and the environment, creating nothing on
 * disk. ChooseFileLocations takes a path such as ExecutablePath returns and derives both names
 * with ChangeFileExt. Only when its two probes of the executable's folder fail does it turn to the
 * XDG folders.
 */
#include "FileLocations.h"

#include <climits>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The per-user folders are named after the program, whatever the executable.
constexpr std::string_view ProgramFolder = "/korvane";

std::string Environment(const char *name)
{
    // An unset variable and an empty one look the same to the callers, which test only for empty.
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string HomeFolder()
{
    return Environment("HOME");
}

std::string ConfigFolder()
{
    std::string base = Environment("XDG_CONFIG_HOME");
    if (base.empty())
        base = HomeFolder() + "/.config";
    return base + std::string(ProgramFolder);
}

std::string StateFolder()
{
    // XDG: a relative $XDG_STATE_HOME is to be ignored.
    std::string base = Environment("XDG_STATE_HOME");
    if (base.empty() || base.front() != '/')
        base = HomeFolder() + "/.local/state";
    return base + std::string(ProgramFolder);
}

} // namespace

std::string ExecutablePath()
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no terminator and cuts silently, so a result that fills the buffer counts as
    // unknown.
    if (length <= 0 || std::size_t(length) >= sizeof buffer)
        return std::string();
    return std::string(buffer, std::size_t(length));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext)
{
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: "/opt/a.d/tool" gives "/opt/a.d/tool.ini".
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
        path = path.substr(0, dot);
    return std::string(path) + std::string(ext);
}

FileLocations ChooseFileLocations(const std::string &exePath)
{
    FileLocations files;
    if (exePath.empty())
        return files;
    files.ini = ChangeFileExt(exePath, ".ini");
    files.log = ChangeFileExt(exePath, ".log");
    const auto slash = exePath.rfind('/');
    // The slash is kept so that "/korvane" yields "/" and not an empty name.
    const std::string folder = slash == std::string::npos ? "." : exePath.substr(0, slash + 1);
    struct stat status;
    // lstat does not follow links, so even a dangling link counts as an INI file.
    if (access(folder.c_str(), W_OK) == 0 || lstat(files.ini.c_str(), &status) == 0)
        return files;

    const std::string name = slash == std::string::npos ? exePath : exePath.substr(slash + 1);
    files.perUser = true;
    files.ini = ConfigFolder() + '/' + ChangeFileExt(name, ".ini");
    files.log = StateFolder() + '/' + ChangeFileExt(name, ".log");
    return files;
}
