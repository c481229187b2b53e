// SPDX-License-Identifier: MIT
// The durable save: a synced new file that takes the old one's place, its
// ACL, attributes and streams, through ReplaceFileW.

#include "files/FilePlace_win.h"
#include "files/FileSystem.h"
#include "files/FileSystemPlatform.h"
#include "files/PathParts_win.h"

#include <cstdint>
#include <cwchar>
#include <random>

namespace korvane {

namespace {

const FilePath SavingMark = L".saving-";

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
        // Only the user's own: another user's file of that name is theirs.
        // It goes by the handle that was checked, not by its name again.
        Descriptor leftover;
        FILE_DISPOSITION_INFO remove = {TRUE};
        if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            && !OpenOwn(folder + L'\\' + found.cFileName, DELETE, OPEN_EXISTING, leftover))
            SetFileInformationByHandle(ToHandle(leftover.Get()), FileDispositionInfo, &remove, sizeof remove);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Whether the user's own file is at target (old), or nothing is; a
// read-only file is read-only by intent, and not saved over.
std::error_code LookAtOld(const FilePath &target, bool &old)
{
    Descriptor existing;
    const std::error_code error = OpenOwn(target, GENERIC_READ, OPEN_EXISTING, existing);
    if (error && error != std::errc::no_such_file_or_directory)
        return error;
    old = !error;
    BY_HANDLE_FILE_INFORMATION info;
    if (old && GetFileInformationByHandle(ToHandle(existing.Get()), &info)
        && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
        return Error(std::errc::permission_denied);
    return {};
}

// A new file beside name in folder, under a temporary name of its own,
// open to this program alone.
std::error_code CreateTemporary(const FilePath &folder, const FilePath &name, Descriptor &file, FilePath &temporary)
{
    std::random_device random;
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
    file.Reset(FromHandle(handle));
    return {};
}

// One save of content over what is at the path now.
std::error_code SaveOnce(const FilePath &path, const std::string &content)
{
    const FilePath target = Absolute(path);
    const FilePath folder = FolderOf(target);
    const FilePath name = NameOf(target);
    bool old = false;
    if (const std::error_code error = LookAtOld(target, old))
        return error;
    RemoveLeftovers(folder, name);

    Descriptor file;
    FilePath temporary;
    if (const std::error_code error = CreateTemporary(folder, name, file, temporary))
        return error;
    const auto fail = [&] {
        const std::error_code error = LastError();
        file.Reset();
        DeleteFileW(temporary.c_str());
        return error;
    };
    if (!WriteAllAt(ToHandle(file.Get()), 0, content.data(), content.size()) || !FlushFileBuffers(ToHandle(file.Get())))
        return fail();
    file.Reset();
    // The old file's ACL, attributes and streams stay with the new content.
    const bool replaced = old ? ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                                             REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                              : MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!replaced) {
        // Another copy's clean-up took it in the moment between its close
        // and the replacement: a new try.
        const DWORD failure = GetLastError();
        const bool vanished =
            GetFileAttributesW(temporary.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND;
        SetLastError(failure);
        const std::error_code error = fail();
        return vanished ? Error(std::errc::resource_unavailable_try_again) : error;
    }
    return {};
}

// Held while this program saves the file at path, by any of its copies: a
// replacement meets no other one half done (Wine's ReplaceFileW, for one,
// cannot run twice at once in a folder). Waits a few seconds at most: a copy
// that hangs holding it delays the others' saves, it does not stop them.
class SaveTurn
{
public:
    explicit SaveTurn(const FilePath &path)
    {
        // A kernel object's name takes no backslash and is short: the path's
        // hash, as the file system compares names, without case.
        FilePath folded = path;
        CharUpperBuffW(folded.data(), DWORD(folded.size()));
        std::uint64_t hash = 14695981039346656037u;
        for (const wchar_t c : folded)
            hash = (hash ^ std::uint16_t(c)) * 1099511628211u;
        wchar_t name[64];
        std::swprintf(name, 64, L"Local\\save-%016llx", static_cast<unsigned long long>(hash));
        mutex = CreateMutexW(nullptr, FALSE, name);
        // Abandoned by a copy that ended in its save: the turn is this one's.
        const DWORD waited = mutex ? WaitForSingleObject(mutex, 5000) : WAIT_FAILED;
        held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    }
    ~SaveTurn()
    {
        if (held)
            ReleaseMutex(mutex);
        if (mutex)
            CloseHandle(mutex);
    }
    SaveTurn(const SaveTurn &) = delete;
    SaveTurn &operator=(const SaveTurn &) = delete;

private:
    HANDLE mutex = nullptr;
    bool held = false;
};

} // namespace

std::error_code SaveOwnFile_sys(const FilePath &path, const std::string &content, std::size_t)
{
    const SaveTurn turn(Absolute(path));
    std::error_code error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        error = SaveOnce(path, content);
        if (error != std::errc::resource_unavailable_try_again)
            break;
    }
    return error;
}

} // namespace korvane
