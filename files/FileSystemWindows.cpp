#include "files/FileSystem.h"
#include "files/PathPartsWindows.h"

#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <cwchar>
#include <random>
#include <vector>

// Windows keeps a kernel handle's significant bits in 32 bits, so that 32-
// and 64-bit programs can share handles: a Descriptor's int holds one.
namespace {

HANDLE ToHandle(int fd)
{
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
}

int FromHandle(HANDLE handle)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(handle));
}

std::error_code Error(std::errc error)
{
    return std::make_error_code(error);
}

std::error_code LastError()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return Error(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return Error(std::errc::permission_denied);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return Error(std::errc::no_space_on_device);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return Error(std::errc::file_exists);
    case ERROR_DIRECTORY:
        return Error(std::errc::not_a_directory);
    default:
        return std::error_code(int(GetLastError()), std::system_category());
    }
}

// Windows takes relative paths to ReplaceFileW, but Wine does not: paths go
// to the system whole.
FilePath Absolute(const FilePath &path)
{
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return path;
    std::vector<wchar_t> buffer(length);
    const DWORD written = GetFullPathNameW(path.c_str(), length, buffer.data(), nullptr);
    return written == 0 || written >= length ? path : FilePath(buffer.data(), written);
}

// What lies at path, without following a reparse point (a symbolic link or
// junction) there: only a regular file on a disk is the program's own kind.
std::error_code CheckRegular(HANDLE file)
{
    if (GetFileType(file) != FILE_TYPE_DISK)
        return Error(std::errc::invalid_argument); // CON, NUL, COM1, a pipe
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return LastError();
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
        return Error(std::errc::invalid_argument);
    return {};
}

bool IsTokenUser(PSID sid)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    alignas(TOKEN_USER) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD length = 0;
    const bool known = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length);
    CloseHandle(token);
    return known && EqualSid(reinterpret_cast<TOKEN_USER *>(buffer)->User.Sid, sid);
}

// The Administrators group owns what an elevated administrator makes: the
// user's own too while the user runs as one.
bool IsUsersAdministrators(PSID sid)
{
    unsigned char buffer[SECURITY_MAX_SID_SIZE];
    DWORD length = sizeof buffer;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, buffer, &length) || !EqualSid(buffer, sid))
        return false;
    BOOL member = FALSE;
    return CheckTokenMembership(nullptr, buffer, &member) && member;
}

// Whether the user owns the file: another user's file (one planted in a
// folder that others may write, say) is left alone.
std::error_code CheckOwner(HANDLE file)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD read = GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                       nullptr, &descriptor);
    if (read != ERROR_SUCCESS)
        return Error(std::errc::permission_denied);
    const bool own = owner && (IsTokenUser(owner) || IsUsersAdministrators(owner));
    LocalFree(descriptor);
    return own ? std::error_code() : Error(std::errc::permission_denied);
}

// Opens the program's own file at path, a regular file and no reparse point.
std::error_code OpenOwn(const FilePath &path, DWORD access, DWORD disposition, Descriptor &file)
{
    if (path.empty())
        return Error(std::errc::no_such_file_or_directory);
    const HANDLE handle =
        CreateFileW(path.c_str(), access | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // A folder cannot be opened as a file at all: Windows says access
        // is denied.
        const DWORD why = GetLastError();
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (why == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES
            && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return Error(std::errc::invalid_argument);
        SetLastError(why);
        return LastError();
    }
    file.Reset(FromHandle(handle));
    std::error_code error = CheckRegular(handle);
    if (!error)
        error = CheckOwner(handle);
    if (error) {
        file.Reset();
        return error;
    }
    return {};
}

// Where a read or write at an offset of its own starts.
OVERLAPPED At(std::uint64_t offset)
{
    OVERLAPPED at = {};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    return at;
}

bool ReadUpTo(HANDLE file, std::size_t limit, std::string &content)
{
    content.clear();
    char buffer[65536];
    while (content.size() < limit) {
        DWORD got = 0;
        const DWORD want = DWORD(std::min<std::size_t>(sizeof buffer, limit - content.size()));
        if (!ReadFile(file, buffer, want, &got, nullptr))
            return false;
        if (got == 0)
            break;
        content.append(buffer, got);
    }
    return true;
}

bool WriteAllAt(HANDLE file, std::uint64_t offset, const char *data, std::size_t length)
{
    while (length > 0) {
        OVERLAPPED at = At(offset);
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<std::size_t>(length, 1 << 30));
        if (!WriteFile(file, data, chunk, &written, &at) || written == 0)
            return false;
        data += written;
        offset += written;
        length -= written;
    }
    return true;
}

const FilePath SavingMark = L".saving-";

// How often a held log lock is tried again, a millisecond apart: far longer
// than another copy of the program holds it for a line.
constexpr int LockAttempts = 200;

// Temporary files left by saves of the file named name in folder that were
// cut short.
void RemoveLeftovers(const FilePath &folder, const FilePath &name)
{
    WIN32_FIND_DATAW found;
    const FilePath pattern = folder + L"\\." + name + SavingMark + L"*";
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            DeleteFileW((folder + L'\\' + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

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

void Descriptor::Reset(int newFd)
{
    if (fd != -1)
        CloseHandle(ToHandle(fd));
    fd = newFd;
}

std::optional<ReadOnlyFile> ReadOnlyFile::Open(const FilePath &path)
{
    if (path.empty())
        return std::nullopt;
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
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

std::error_code ReadRegularFile(const FilePath &path, std::size_t limit, std::string &content)
{
    content.clear();
    Descriptor file;
    if (const std::error_code error = OpenOwn(path, GENERIC_READ, OPEN_EXISTING, file))
        return error;
    if (!ReadUpTo(ToHandle(file.Get()), limit + 1, content)) {
        content.clear();
        return LastError();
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
    const FilePath target = Absolute(path);
    const FilePath folder = FolderOf(target);
    const FilePath name = NameOf(target);
    bool old = false;
    {
        Descriptor existing;
        const std::error_code error = OpenOwn(target, GENERIC_READ, OPEN_EXISTING, existing);
        if (error && error != std::errc::no_such_file_or_directory)
            return error;
        old = !error;
        if (old) {
            BY_HANDLE_FILE_INFORMATION info;
            // A read-only file is read-only by intent.
            if (GetFileInformationByHandle(ToHandle(existing.Get()), &info)
                && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
                return Error(std::errc::permission_denied);
        }
    }
    RemoveLeftovers(folder, name);

    std::random_device random;
    FilePath temporary;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; handle == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
        wchar_t suffix[16];
        std::swprintf(suffix, 16, L"%06x", unsigned(random() & 0xFFFFFF));
        temporary = folder + L"\\." + name + SavingMark + suffix;
        handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return LastError();
    }
    if (handle == INVALID_HANDLE_VALUE)
        return LastError();
    Descriptor file(FromHandle(handle));
    const auto fail = [&] {
        const std::error_code error = LastError();
        file.Reset();
        DeleteFileW(temporary.c_str());
        return error;
    };
    if (!WriteAllAt(handle, 0, content.data(), content.size()) || !FlushFileBuffers(handle))
        return fail();
    file.Reset();
    // The old file's ACL, attributes and streams stay with the new content.
    const bool replaced = old ? ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                                             REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                              : MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!replaced)
        return fail();
    return {};
}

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

std::error_code LogFile::SetPath(const FilePath &newPath)
{
    path = newPath;
    if (path.empty())
        return Error(std::errc::no_such_file_or_directory);
    return OpenForAppending(path);
}

std::error_code LogFile::Append(const char *line, std::size_t length)
{
    if (path.empty())
        return Error(std::errc::no_such_file_or_directory);
    return AppendLine(path, line, length);
}

std::error_code OpenForAppending(const FilePath &path)
{
    Descriptor file;
    return OpenLog(path, file);
}

std::error_code MakeParentFolders(const FilePath &path, const FilePath &root)
{
    if (root.empty() || path.size() <= root.size() || path.compare(0, root.size(), root) != 0)
        return Error(std::errc::invalid_argument);
    const DWORD attributes = GetFileAttributesW(root.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return LastError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Error(std::errc::not_a_directory);
    const FilePath folder = FolderOf(path);
    for (std::size_t at = root.size() + 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != L'\\' && folder[at] != L'/')
            continue;
        const FilePath part = folder.substr(0, at);
        if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return LastError();
        const DWORD made = GetFileAttributesW(part.c_str());
        if (made == INVALID_FILE_ATTRIBUTES || !(made & FILE_ATTRIBUTE_DIRECTORY)
            || (made & FILE_ATTRIBUTE_REPARSE_POINT))
            return Error(std::errc::not_a_directory);
    }
    return {};
}

std::error_code CheckOwnFolder(const FilePath &path, FilePath &existing)
{
    if (path.empty())
        return Error(std::errc::invalid_argument);
    if ((L"\\" + path + L"\\").find(L"\\..\\") != FilePath::npos)
        return Error(std::errc::invalid_argument);
    FilePath at = path;
    while (!at.empty()) {
        const DWORD attributes = GetFileAttributesW(at.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
                return Error(std::errc::not_a_directory);
            existing = at;
            return {};
        }
        at = FolderOf(at);
    }
    return Error(std::errc::no_such_file_or_directory);
}

std::error_code CheckPlace(const FilePath &path)
{
    Descriptor file;
    const std::error_code error = OpenOwn(path, GENERIC_READ, OPEN_EXISTING, file);
    if (!error)
        return {};
    if (error != std::errc::no_such_file_or_directory)
        return error;
    FilePath existing;
    return CheckOwnFolder(FolderOf(Absolute(path)), existing);
}
