// SPDX-License-Identifier: MIT
// Descriptors and reading: any regular file at an offset, and the user's own
// files whole.

#include "files/FilePlace_unix.h"
#include "files/FileSystem.h"
#include "files/FileSystemPlatform.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace korvane {

// Closes descriptors and reads files through POSIX calls. ReadOnlyFile takes regular files only
// and reads with pread, which leaves the file position alone, while ReadUpTo_sys reads on from the
// descriptor's current position. Both loops retry after EINTR and continue after a short read. At
// the end of the file they differ: ReadAt fails, ReadUpTo_sys returns what it has.
void Descriptor::Reset(NativeHandle newHandle)
{
    if (handle >= 0)
        close(int(handle));
    handle = newHandle;
}

std::optional<ReadOnlyFile> ReadOnlyFile::Open(const FilePath &path)
{
    // O_NONBLOCK keeps open from waiting for a writer when path names a FIFO, which the S_ISREG
    // test then turns away.
    Descriptor file(path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status;
    if (!file || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    fcntl(file.Get(), F_SETFL, fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
    return ReadOnlyFile(std::move(file), std::uint64_t(std::max<off_t>(status.st_size, 0)));
}

bool ReadOnlyFile::ReadAt(std::uint64_t offset, std::size_t length, void *out) const
{
    // A larger offset would not fit the off_t that pread takes.
    if (offset > std::uint64_t(std::numeric_limits<off_t>::max()))
        return false;
    auto *to = static_cast<char *>(out);
    while (length > 0) {
        const ssize_t n = pread(file.Get(), to, length, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means that the file ends inside the range. Part of out may be filled by then.
        if (n <= 0)
            return false;
        to += n;
        offset += std::uint64_t(n);
        length -= std::size_t(n);
    }
    return true;
}

std::string_view SystemLineEnd()
{
    return "\n";
}

bool IsSeparator_sys(FilePath::value_type c)
{
    return c == '/';
}

std::error_code OpenToRead_sys(const FilePath &path, Descriptor &file)
{
    Place place;
    if (const std::error_code error = FindPlace(path, place))
        return error;
    return OpenAt(place, O_RDONLY, file);
}

std::error_code ReadUpTo_sys(const Descriptor &file, std::size_t limit, std::string &content)
{
    const int fd = file.Get();
    struct stat status;
    if (fstat(fd, &status) != 0)
        return LastError();
    // The size is a hint: a file may grow or shrink while it is read. Room
    // for the end-of-file read and for the lines that a save adds.
    const std::size_t expected = std::min<std::size_t>(std::size_t(std::max<off_t>(status.st_size, 0)), limit);
    content.reserve(expected + 4096);
    // One byte more than expected, so a file that kept its size needs no growth to find its end:
    // for 100 bytes, the first read asks for 101.
    content.resize(std::min(limit, expected + 1));
    std::size_t filled = 0;
    for (;;) {
        if (filled == content.size()) {
            // Stopping here is no error, so a result of exactly limit bytes may be the start of a
            // longer file.
            if (filled >= limit)
                break;
            content.resize(std::min(limit, filled + 4096));
        }
        const ssize_t n = read(fd, content.data() + filled, content.size() - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return LastError();
        if (n == 0)
            break;
        filled += std::size_t(n);
    }
    // Cuts off the part that no read filled. The error return above skips this, so content means
    // nothing after an error.
    content.resize(filled);
    return {};
}

} // namespace korvane
