// SPDX-License-Identifier: MIT

#include "files/FileLocations.h"
#include "files/FilePlace_win.h"
#include "files/PathParts_win.h"

#include <QString>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <string>
#include <vector>

namespace korvane {

namespace {

FilePath KnownFolder(REFKNOWNFOLDERID id)
{
    wchar_t *path = nullptr;
    FilePath folder;
    if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK && path)
        folder = path;
    CoTaskMemFree(path);
    return folder;
}

bool Exists(const FilePath &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Whether a file can be made in folder: one of the program's own is made
// there, and goes as it is closed. Asked of the system itself, with a path
// of any length: a folder the system cannot reach so answers no.
bool CanWriteIn(const FilePath &folder, const FilePath &exeName)
{
    const FilePath probe = folder + L"\\." + exeName + L".can-write-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE file =
        CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// Below folder, case as Windows compares names.
bool IsBelow(const FilePath &path, const FilePath &folder)
{
    if (folder.empty() || path.size() <= folder.size())
        return false;
    const QString head = QString::fromStdWString(path.substr(0, folder.size()));
    return head.compare(QString::fromStdWString(folder), Qt::CaseInsensitive) == 0
           && (path[folder.size()] == L'\\' || path[folder.size()] == L'/');
}

} // namespace

FilePath ExecutablePath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return FilePath();
        if (length < buffer.size())
            return FilePath(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

FileLocations ChooseFileLocations(const FilePath &exePath, const ProgramIdentity &program)
{
    FileLocations files;
    if (exePath.empty())
        return files;
    const FilePath folder = FolderOf(exePath);
    // Installed: under Program Files, or where the installer left its
    // uninstaller beside the executable.
    const bool installed = IsBelow(exePath, KnownFolder(FOLDERID_ProgramFiles))
                           || IsBelow(exePath, KnownFolder(FOLDERID_ProgramFilesX86))
                           || Exists(folder + L"\\uninstall.exe");
    files.ini = ChangeFileExt(exePath, L".ini");
    files.log = ChangeFileExt(exePath, L".log");
    // Beside itself only in a folder that no one else may change: in one
    // shared with others, the files may be swapped or planted.
    if (!installed && !CheckNoOneElseMayChange(folder) && (Exists(files.ini) || CanWriteIn(folder, NameOf(exePath))))
        return files;
    const FilePath roaming = KnownFolder(FOLDERID_RoamingAppData);
    const FilePath local = KnownFolder(FOLDERID_LocalAppData);
    const FilePath own = QString::fromStdString(program.perUserFolder).toStdWString();
    const FilePath name = NameOf(exePath);
    files.perUser = true;
    files.ini = roaming.empty() ? FilePath() : roaming + L'\\' + own + L'\\' + ChangeFileExt(name, L".ini");
    files.log = local.empty() ? FilePath() : local + L'\\' + own + L'\\' + ChangeFileExt(name, L".log");
    files.iniRoot = roaming;
    files.logRoot = local;
    return files;
}

// Windows hands every program the user's own profile folders.
std::vector<std::string> ClaimOwnHome()
{
    return {};
}

// Windows has no runtime folder to give.
RuntimeFolder::RuntimeFolder(const ProgramIdentity &)
{
}

RuntimeFolder::~RuntimeFolder() = default;

void RuntimeFolder::Remove()
{
}

bool LoadsPluginsBeside(const FilePath &)
{
    return true;
}

std::string CodeBesideNote()
{
    return "\nThe program runs the DLLs and plugins that lie beside it: keep a portable\n"
           "copy in a folder that only you (and administrators) may change.\n";
}

std::vector<std::string> KeepRootsEnvironment()
{
    return {};
}

} // namespace korvane
