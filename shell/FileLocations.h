#pragma once

// Where the program's files are: the running executable's path, the names
// beside it, and the choice between those and the per-user places. Paths are
// the system's bytes, never decoded on the way to a system call.

#include <string>
#include <string_view>

// The full path of the running executable, read from /proc/self/exe; empty
// when the system cannot say.
std::string ExecutablePath();

// path with its extension replaced by ext (".ini", ".log"). The extension is
// the text from the last '.' of the file name; a name without one gets ext
// appended ("/opt/korvane" gives "/opt/korvane.ini").
std::string ChangeFileExt(std::string_view path, std::string_view ext);

// Where the program keeps its INI and log files.
struct FileLocations
{
    std::string ini; // empty when there is none (the executable's path is unknown)
    std::string log;
    bool perUser = false; // in the per-user places, whose folders are made on first write
};

// A portable copy keeps both files beside the executable, named after it,
// whenever the executable's folder can be written or the INI file already
// lies there. An installed copy keeps the same files in the per-user XDG
// places: the INI in the program's configuration folder (~/.config/korvane),
// the log in its state folder (~/.local/state/korvane).
FileLocations ChooseFileLocations(const std::string &exePath);
