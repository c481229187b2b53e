// SPDX-License-Identifier: MIT
// Whether a file is the user's own regular file, by its handle: no device,
// folder or reparse point, and the user's (or, elevated, the
// Administrators') own; and the folders below a root made or checked.

#include "files/FilePlace_win.h"
#include "files/FileSystem.h"
#include "files/FileSystemPlatform.h"
#include "files/PathParts_win.h"

#include <aclapi.h>

#include <vector>

namespace korvane {

namespace {

// What lies at path, without following a reparse point (a symbolic link or
// junction) there: only a regular file on a disk is the program's own kind.
std::error_code CheckRegular(HANDLE file)
{
    if (GetFileType(file) != FILE_TYPE_DISK)
        return Error(std::errc::invalid_argument); // CON, NUL, COM1, a pipe
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return LastError();
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == FILE_ATTRIBUTE_DIRECTORY)
        return Error(std::errc::is_a_directory);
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

// The user, the system, the Administrators, TrustedInstaller, and the
// stand-ins for a folder's owner: whoever else may change a folder is
// another user.
bool IsTrustedSid(PSID sid)
{
    if (IsTokenUser(sid))
        return true;
    for (const WELL_KNOWN_SID_TYPE type :
         {WinLocalSystemSid, WinBuiltinAdministratorsSid, WinCreatorOwnerSid, WinCreatorOwnerRightsSid}) {
        unsigned char buffer[SECURITY_MAX_SID_SIZE];
        DWORD length = sizeof buffer;
        if (CreateWellKnownSid(type, nullptr, buffer, &length) && EqualSid(buffer, sid))
            return true;
    }
    // NT SERVICE\TrustedInstaller, which owns the system's own folders.
    static const DWORD installer[] = {956008885, 3418522649, 1831038044, 1853292631, 2271478464};
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID trusted = nullptr;
    if (!AllocateAndInitializeSid(&nt, 6, SECURITY_SERVICE_ID_BASE_RID, installer[0], installer[1], installer[2],
                                  installer[3], installer[4], 0, 0, &trusted))
        return false;
    const bool same = EqualSid(trusted, sid);
    FreeSid(trusted);
    return same;
}

} // namespace

std::error_code CheckNoOneElseMayChange(const FilePath &folder)
{
    const HANDLE handle =
        CreateFileW(folder.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return LastError();
    PSID owner = nullptr;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD read = GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                       &owner, nullptr, &acl, nullptr, &descriptor);
    CloseHandle(handle);
    if (read != ERROR_SUCCESS)
        return Error(std::errc::permission_denied);
    // The owner may always change who may write; no ACL at all lets
    // everyone do everything.
    bool others = !owner || !IsTrustedSid(owner) || !acl;
    // The rights that add, remove or rename the folder's entries, or grant
    // those rights.
    constexpr ACCESS_MASK changes = GENERIC_ALL | GENERIC_WRITE | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY
                                    | FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER;
    for (DWORD i = 0; !others && i < acl->AceCount; ++i) {
        void *entry = nullptr;
        if (!GetAce(acl, i, &entry)) {
            others = true;
            break;
        }
        const auto *header = static_cast<const ACE_HEADER *>(entry);
        if (header->AceFlags & INHERIT_ONLY_ACE || header->AceType == ACCESS_DENIED_ACE_TYPE)
            continue;
        // Entries of other kinds (callback, object) are taken as granting all.
        const auto *allowed = static_cast<ACCESS_ALLOWED_ACE *>(entry);
        others = header->AceType != ACCESS_ALLOWED_ACE_TYPE
                 || ((allowed->Mask & changes) && !IsTrustedSid(const_cast<DWORD *>(&allowed->SidStart)));
    }
    LocalFree(descriptor);
    return others ? Error(std::errc::permission_denied) : std::error_code();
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

FilePath Absolute(const FilePath &path)
{
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return path;
    std::vector<wchar_t> buffer(length);
    const DWORD written = GetFullPathNameW(path.c_str(), length, buffer.data(), nullptr);
    return written == 0 || written >= length ? path : FilePath(buffer.data(), written);
}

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
            return Error((attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? std::errc::invalid_argument
                                                                     : std::errc::is_a_directory);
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
    if (NamesParentFolder(path))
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

} // namespace korvane
