// SPDX-License-Identifier: MIT

#pragma once

// A Windows known folder (the user's application data, Program Files), as
// the tests look it up for themselves; empty where Windows does not say.

#include "files/FilePath.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace korvane {

inline FilePath KnownFolder(REFKNOWNFOLDERID id)
{
    wchar_t *path = nullptr;
    FilePath folder;
    if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK)
        folder = path;
    CoTaskMemFree(path);
    return folder;
}

} // namespace korvane
