// SPDX-License-Identifier: MIT

#pragma once

// Helpers of FileIo_unix.cpp, SaveFile_unix.cpp and LogFile_unix.cpp:
// FindPlace walks to a file's folder one name at a time by descriptor, by
// the rules in FileSystem.h; LookAt and OpenAt check what lies at the place.

#include "files/Descriptor.h"

#include <string>
#include <system_error>

#include <sys/stat.h>
#include <sys/types.h>

namespace korvane {

// errno as an error code.
std::error_code LastError();

// Why a file of this mode is not read or written: a folder is_a_directory,
// any other kind that is not a regular file invalid_argument.
std::error_code NotRegularFile(mode_t mode);

// Where a file is: the folder that holds it, open, and its name there. The
// folder is reached by the walk's rules and is the user's own.
struct Place
{
    Descriptor folder; // opened for reading: it may be synced and listed
    struct stat folderStatus;
    bool shared = false; // sticky, and others may write in it
    std::string folderPath;
    std::string name;
};

// Walks to the folder of path by the rules and opens it; place.name is the
// file's name there, after the user's own links and root's.
std::error_code FindPlace(const std::string &path, Place &place);

// What lies at the place: nothing (no_such_file_or_directory), a regular file
// of the user's own (status filled), or something to leave alone.
std::error_code LookAt(const Place &place, struct stat &status);

// Opens the regular file at the place, following no link and never blocking;
// the descriptor is kept only for a regular file of the user's own that
// stores its bytes.
std::error_code OpenAt(const Place &place, int flags, Descriptor &file, mode_t mode = 0);

// The path of the folder (with file, the regular file) that path names,
// without links, when it and every folder on the way are the user's own or
// root's and no one else may change them, by the walk's rules: a path that
// may be handed on to code that will look it up by name again.
std::error_code TrustedPath(const std::string &path, bool file, std::string &resolved);

} // namespace korvane
