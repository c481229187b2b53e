// SPDX-License-Identifier: MIT

#include "about/FileVersion.h"

#include <windows.h>

#include <vector>

namespace korvane {

// Read back from the executable's own version resource, as Windows' file
// properties show it.
QString GetFileVersionString(const FilePath &fileName)
{
    DWORD ignored = 0;
    const DWORD size = fileName.empty() ? 0 : GetFileVersionInfoSizeW(fileName.c_str(), &ignored);
    if (size == 0)
        return QString();
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(fileName.c_str(), 0, size, data.data()))
        return QString();
    VS_FIXEDFILEINFO *info = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void **>(&info), &length) || !info
        || length < sizeof(VS_FIXEDFILEINFO))
        return QString();
    return QString::fromStdString(FormatFileVersion({info->dwFileVersionMS, info->dwFileVersionLS}));
}

} // namespace korvane
