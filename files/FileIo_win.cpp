// SPDX-License-Identifier: MIT
// Descriptors and reading: any regular file at an offset, and the user's own
// files whole.

#include "files/FilePlace_win.h"
#include "files/FileSystem.h"
#include "files/FileSystemPlatform.h"

#include <algorithm>

namespace korvane {

// Closes handles, reads files and writes at offsets through Win32 calls. ReadAt and WriteAllAt
// make a new OVERLAPPED from the offset for each call, while ReadUpTo_sys reads on from the
// handle's current position. A transfer of no bytes fails the first two but ends ReadUpTo_sys
// normally.
void Descriptor::Reset(NativeHandle newHandle)
{
    if (handle != NoHandle)
        CloseHandle(ToHandle(handle));
    handle = newHandle;
}

std::optional<ReadOnlyFile> ReadOnlyFile::Open(const FilePath &path)
{
    if (path.empty())
        return std::nullopt;
    // Full sharing lets other programs write, rename or delete the file while it is open here, so
    // the size taken below may go out of date.
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    // Owned before the checks, so a return from them closes the handle.
    Descriptor file(FromHandle(handle));
    LARGE_INTEGER size;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size))
        return std::nullopt;
    return ReadOnlyFile(std::move(file), std::uint64_t(size.QuadPart));
}

bool ReadOnlyFile::ReadAt(std::uint64_t offset, std::size_t length, void *out) const
{
    auto *to = static_cast<char *>(out);
    while (length > 0) {
        OVERLAPPED at = At(offset);
        DWORD got = 0;
        // ReadFile counts in 32 bits: without the cap, a length of 4 GiB would be cast to 0.
        const DWORD chunk = DWORD(std::min<std::size_t>(length, 1 << 30));
        if (!ReadFile(ToHandle(file.Get()), to, chunk, &got, &at) || got == 0)
            return false;
        to += got;
        offset += got;
        length -= got;
    }
    return true;
}

std::string_view SystemLineEnd()
{
    return "\r\n";
}

bool IsSeparator_sys(FilePath::value_type c)
{
    return c == L'\\' || c == L'/';
}

std::error_code OpenToRead_sys(const FilePath &path, Descriptor &file)
{
    return OpenOwn(path, GENERIC_READ, OPEN_EXISTING, file);
}

std::error_code ReadUpTo_sys(const Descriptor &file, std::size_t limit, std::string &content)
{
    // The size of content serves as the count of bytes read so far, so it must start at zero.
    content.clear();
    char buffer[65536];
    while (content.size() < limit) {
        DWORD got = 0;
        // With a limit of 100000, the reads ask for 65536 and then at most 34464 bytes.
        const DWORD want = DWORD(std::min<std::size_t>(sizeof buffer, limit - content.size()));
        if (!ReadFile(ToHandle(file.Get()), buffer, want, &got, nullptr))
            return LastError();
        if (got == 0)
            break;
        content.append(buffer, got);
    }
    return {};
}

bool WriteAllAt(HANDLE file, std::uint64_t offset, const char *data, std::size_t length)
{
    while (length > 0) {
        OVERLAPPED at = At(offset);
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<std::size_t>(length, 1 << 30));
        // Pieces written before a failure stay in the file, so false does not mean that it is
        // unchanged.
        if (!WriteFile(file, data, chunk, &written, &at) || written == 0)
            return false;
        data += written;
        offset += written;
        length -= written;
    }
    return true;
}

} // namespace korvane
