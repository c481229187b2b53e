// SPDX-License-Identifier: MIT

#pragma once

// Helpers of FileIo_win.cpp, SaveFile_win.cpp and LogFile_win.cpp: OpenOwn,
// which opens a file by the rules in FileSystem.h (the user's own regular
// file on a disk, no reparse point), GetLastError() as an error_code, and
// the HANDLE held in a Descriptor.

#include "files/Descriptor.h"
#include "files/FilePath.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <system_error>

namespace korvane {

// A Descriptor holds a HANDLE whole, as its pointer's value.
inline HANDLE ToHandle(NativeHandle handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

inline NativeHandle FromHandle(HANDLE handle)
{
    return reinterpret_cast<NativeHandle>(handle);
}

// GetLastError() as an error code, in the generic codes where one fits.
std::error_code LastError();

// Windows takes relative paths to ReplaceFileW, but Wine does not: paths go
// to the system whole.
FilePath Absolute(const FilePath &path);

// Opens the program's own file at path, a regular file and no reparse point.
std::error_code OpenOwn(const FilePath &path, DWORD access, DWORD disposition, Descriptor &file);

// Where a read or write at an offset of its own starts.
inline OVERLAPPED At(std::uint64_t offset)
{
    OVERLAPPED at = {};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    return at;
}

// Writes all of data at offset; false on any error.
bool WriteAllAt(HANDLE file, std::uint64_t offset, const char *data, std::size_t length);

// Whether no one but the user (the system and the Administrators aside) may
// add, remove or rename what folder holds, or give others the right: its
// owner and ACL, as a POSIX folder's owner and mode. A folder made in the
// root of drive C: is every signed-in user's to change.
std::error_code CheckNoOneElseMayChange(const FilePath &folder);

} // namespace korvane
