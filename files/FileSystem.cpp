// SPDX-License-Identifier: MIT
// The rules of the file code that hold on every platform; each platform's
// primitives (FileSystemPlatform.h) do the rest.

#include "files/FileSystem.h"
#include "files/FileSystemPlatform.h"

#include <algorithm>

namespace korvane {

std::error_code ReadRegularFile(const FilePath &path, std::size_t limit, std::string &content)
{
    content.clear();
    Descriptor file;
    if (const std::error_code error = OpenToRead_sys(path, file))
        return error;
    // One byte more than the limit tells a file that is too large.
    if (const std::error_code error = ReadUpTo_sys(file, limit + 1, content)) {
        content.clear();
        return error;
    }
    if (content.size() > limit) {
        content.clear();
        return Error(std::errc::file_too_large);
    }
    return {};
}

std::error_code SaveFile(const FilePath &path, const std::string &content, std::size_t limit)
{
    if (content.size() > limit)
        return Error(std::errc::file_too_large);
    if (path.empty())
        return Error(std::errc::no_such_file_or_directory);
    return SaveOwnFile_sys(path, content, limit);
}

std::error_code LogFile::SetPath(const FilePath &newPath)
{
    path = newPath;
    Forget_sys();
    // No file, as none can be opened under an empty name.
    if (path.empty())
        return Error(std::errc::no_such_file_or_directory);
    if (const std::error_code error = OpenForAppending(path))
        return error;
    return Reach_sys();
}

std::error_code LogFile::Append(const char *line, std::size_t length)
{
    if (path.empty())
        return Error(std::errc::no_such_file_or_directory);
    return AppendReached_sys(line, length);
}

bool NamesParentFolder(const FilePath &path)
{
    // Each part between separators, the first and the last among them.
    for (auto at = path.begin();;) {
        const auto end = std::find_if(at, path.end(), IsSeparator_sys);
        if (end - at == 2 && at[0] == '.' && at[1] == '.')
            return true;
        if (end == path.end())
            return false;
        at = end + 1;
    }
}

} // namespace korvane
