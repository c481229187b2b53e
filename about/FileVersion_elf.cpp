// SPDX-License-Identifier: MIT

#include "files/FileSystem.h"
#include "about/FileVersion.h"
#include "about/VersionNote_elf.h"

namespace korvane {

// Opens the file and lends the note reader a callback for positioned reads, so the whole image is
// never loaded here; a failed open or an absent note gives a null QString.
QString GetFileVersionString(const FilePath &fileName)
{
    const std::optional<ReadOnlyFile> file = ReadOnlyFile::Open(fileName);
    if (!file)
        return QString();
    const ReadAt read = [&file](std::uint64_t offset, std::size_t length, void *out) {
        return file->ReadAt(offset, length, out);
    };
    const std::optional<FileVersion> version = ReadVersionNote(read, file->Size());
    return version ? QString::fromStdString(FormatFileVersion(*version)) : QString();
}

} // namespace korvane
