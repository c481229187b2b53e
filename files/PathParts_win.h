// SPDX-License-Identifier: MIT

#pragma once

// A Windows path's folder and name, split at its last separator (either
// slash): the folder is empty for a bare name, never the current folder.

#include "files/FilePath.h"

namespace korvane {

inline FilePath FolderOf(const FilePath &path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == FilePath::npos ? FilePath() : path.substr(0, slash);
}

inline FilePath NameOf(const FilePath &path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == FilePath::npos ? path : path.substr(slash + 1);
}

} // namespace korvane
