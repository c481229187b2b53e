// SPDX-License-Identifier: MIT

#pragma once

// The primitives that each platform implements (FileIo_*, SaveFile_*, one
// job to a file) and FileSystem.cpp calls, which keeps the rules that hold
// everywhere: size limits, clearing on failure, the order of the steps.
// Named with _sys, as Qt names its own. Not for use outside files/.

#include "files/Descriptor.h"
#include "files/FilePath.h"

#include <cstddef>
#include <string>
#include <system_error>

namespace korvane {

inline std::error_code Error(std::errc code)
{
    return std::make_error_code(code);
}

// Whether c separates the folders of a path: '/' on POSIX, '\' and '/' on
// Windows.
bool IsSeparator_sys(FilePath::value_type c);

// Opens the user's own regular file at path for reading, by the rules in
// FileSystem.h.
std::error_code OpenToRead_sys(const FilePath &path, Descriptor &file);

// Reads file from where it stands into content, at most limit bytes.
std::error_code ReadUpTo_sys(const Descriptor &file, std::size_t limit, std::string &content);

// Whether a part of path is "..": whoever walks it as text would leave the
// folder it names.
bool NamesParentFolder(const FilePath &path);

// Saves content, which lies within limit, as the file at path, which is not
// empty, as SaveFile promises.
std::error_code SaveOwnFile_sys(const FilePath &path, const std::string &content, std::size_t limit);

} // namespace korvane
