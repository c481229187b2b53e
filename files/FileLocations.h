// SPDX-License-Identifier: MIT

#pragma once

// Where the program's files are: the running executable's path, the names
// beside it, and the choice between those and the per-user places. Paths are
// the system's bytes, never decoded on the way to a system call.

#include "base/ProgramIdentity.h"
#include "files/FilePath.h"

#include <string>
#include <vector>
#include <string_view>

namespace korvane {

// The full path of the running executable; empty when the system cannot say.
FilePath ExecutablePath();

// path with its extension replaced by ext (".ini", ".log"). The extension is
// the text from the last '.' of the file name; a name without one gets ext
// appended ("/opt/tool" gives "/opt/tool.ini").
FilePath ChangeFileExt(const FilePath &path, const FilePath &ext);

// Where the program keeps its INI and log files.
struct FileLocations
{
    FilePath ini; // empty when there is none (no path and no home is known)
    FilePath log;
    bool perUser = false; // in the per-user places, whose folders are made on first write
    // For the per-user places: the existing folders below which the missing
    // ones may be made (the home, or what an XDG variable names).
    FilePath iniRoot;
    FilePath logRoot;
};

// An installed copy (one that runs from the system's program folders, or from
// the bin folder of a prefix it was installed into, which the desktop entry
// named after its application id in ../share/applications shows) keeps its files in the effective user's XDG
// places, for every user, root included: the INI in the program's
// configuration folder (~/.config/<perUserFolder>), the log in its state
// folder (~/.local/state/<perUserFolder>). Any other copy is portable and keeps both files
// beside the executable, named after it, whenever the executable's folder can
// be written or the INI file already lies there; otherwise it uses the
// per-user places as well.
//
// The per-user places belong to the effective user: $HOME and
// $XDG_CONFIG_HOME / $XDG_STATE_HOME are taken only when absolute and when the
// folder they name, or its nearest existing parent, is that user's own;
// otherwise the home from the user database.
FileLocations ChooseFileLocations(const FilePath &exePath, const ProgramIdentity &program);

// As root, drops every variable of the environment but the few that the
// program needs and that choose no code (README: "Running as root"), as sudo
// keeps a list, and keeps PATH and the session bus only where they are
// root's own; the line returned says how many went, for stderr. Nothing for
// another user, and nothing on Windows. Before ClaimOwnHome.
std::vector<std::string> KeepRootsEnvironment();

// Makes $HOME and the XDG base variables name folders of the effective
// user's own, as ChooseFileLocations takes them, so that nothing the program's
// libraries write (font caches, say) lands in another user's home either, as
// when root runs it with that user's environment (su without -, sudo -E). A
// variable that is not the user's own is set to the home from the user
// database, or unset for an XDG variable. The variables that make Qt or
// fontconfig load code or read their configuration are kept only when all
// they name is the user's own or root's, which no one else may change, and
// then name it without links; the lines returned say which were not kept
// and why, for stderr.
std::vector<std::string> ClaimOwnHome();

// Whether Qt may take plugins from the executable's folder (its platforms/,
// styles/, ... folders), as it does by itself: on POSIX only where that
// folder and every folder in it are the user's own or root's, which nobody
// else may change; on Windows always, where the system's loader takes the
// DLLs beside a program from there before any of its code runs.
bool LoadsPluginsBeside(const FilePath &exePath);

// The --help line about the DLLs and plugins beside the executable; empty
// where nothing needs saying.
std::string CodeBesideNote();

// Gives Qt a runtime folder of the user's own where XDG_RUNTIME_DIR names
// none (ClaimOwnHome drops one that is not the user's): /run/user/UID where
// it is what XDG asks, otherwise a folder of a fresh name, mode 0700, made
// for this run in TMPDIR or /tmp, named after program
// (<command>-runtime-XXXXXX), and removed with this object (or by
// Remove, before the process ends without unwinding). Nothing on Windows.
class RuntimeFolder
{
public:
    explicit RuntimeFolder(const ProgramIdentity &program);
    ~RuntimeFolder();
    RuntimeFolder(const RuntimeFolder &) = delete;
    RuntimeFolder &operator=(const RuntimeFolder &) = delete;

    void Remove();

private:
    std::string made;
};

} // namespace korvane
