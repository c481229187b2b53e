// SPDX-License-Identifier: MIT

#include "files/FileLocations.h"

#include <algorithm>

namespace korvane {

namespace {

bool IsSeparator_sys(FilePath::value_type c)
{
    return c == '/' || c == std::filesystem::path::preferred_separator;
}

} // namespace

FilePath ChangeFileExt(const FilePath &path, const FilePath &ext)
{
    const auto nameStart = std::find_if(path.rbegin(), path.rend(), IsSeparator_sys);
    const auto dot = std::find(path.rbegin(), nameStart, '.');
    // A name without a '.' gets the extension appended.
    const std::size_t stem = dot == nameStart ? path.size() : std::size_t(path.rend() - dot - 1);
    return path.substr(0, stem) + ext;
}

} // namespace korvane
