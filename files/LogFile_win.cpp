// SPDX-License-Identifier: MIT
// The locked append: whole log lines, ended in CR LF, at the end of the
// user's own file, however many programs write to it at once.

#include "files/FilePlace_win.h"
#include "files/FileSystem.h"
#include "files/FileSystemPlatform.h"

#include <string>

namespace korvane {

namespace {

// How often a held log lock is tried again, a millisecond apart: far longer
// than another copy of the program holds it for a line.
constexpr int LockAttempts = 200;

// The log's lines end in CR LF, as Windows text files do.
std::string WithCrLf(const char *line, std::size_t length)
{
    std::string text(line, length);
    if (!text.empty() && text.back() == '\n' && (text.size() < 2 || text[text.size() - 2] != '\r'))
        text.insert(text.size() - 1, 1, '\r');
    return text;
}

// Appending, reading its last byte, and cutting back a line that did not
// fit.
std::error_code OpenLog(const FilePath &path, Descriptor &file)
{
    return OpenOwn(path, FILE_APPEND_DATA | FILE_WRITE_DATA | FILE_READ_DATA | SYNCHRONIZE, OPEN_ALWAYS, file);
}

} // namespace

std::error_code AppendLine(const FilePath &path, const char *line, std::size_t length)
{
    Descriptor file;
    if (const std::error_code error = OpenLog(path, file))
        return error;
    const HANDLE handle = ToHandle(file.Get());
    // Whole lines under the lock. Another copy of the program holds it for
    // one line at a time, and is waited for that long; a lock held longer
    // is not waited for.
    OVERLAPPED whole = {};
    for (int attempt = 0;; ++attempt) {
        if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
            break;
        if (GetLastError() != ERROR_LOCK_VIOLATION || attempt == LockAttempts)
            return LastError();
        Sleep(1);
    }
    std::string text = WithCrLf(line, length);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle, &size)) {
        const std::error_code error = LastError();
        UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &whole);
        return error;
    }
    if (size.QuadPart > 0) {
        // A line cut short before is ended first.
        char last = '\n';
        OVERLAPPED at = At(std::uint64_t(size.QuadPart) - 1);
        DWORD got = 0;
        if (ReadFile(handle, &last, 1, &got, &at) && got == 1 && last != '\n')
            text.insert(0, "\r\n");
    }
    // At the end that the lock keeps still: no other handle writes while
    // it is held. A line that did not fit is taken back whole.
    const bool written = WriteAllAt(handle, std::uint64_t(size.QuadPart), text.data(), text.size());
    const std::error_code error = written ? std::error_code() : LastError();
    if (!written) {
        FILE_END_OF_FILE_INFO end;
        end.EndOfFile = size;
        SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end);
    }
    UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &whole);
    return error;
}

// Nothing is kept: each line opens the file by its path.
struct LogFile::Private
{
};

LogFile::LogFile() : d(std::make_unique<Private>())
{
}

LogFile::~LogFile() = default;

std::error_code LogFile::Reach_sys()
{
    return {};
}

void LogFile::Forget_sys()
{
}

std::error_code LogFile::AppendReached_sys(const char *line, std::size_t length)
{
    return AppendLine(path, line, length);
}

std::error_code OpenForAppending(const FilePath &path)
{
    Descriptor file;
    return OpenLog(path, file);
}

} // namespace korvane
