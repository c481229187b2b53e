// SPDX-License-Identifier: MIT

#include "about/FileVersion.h"

namespace korvane {

std::string FormatFileVersion(const FileVersion &version)
{
    return std::to_string(version.dwFileVersionMS >> 16) + '.' + std::to_string(version.dwFileVersionMS & 0xFFFF) + '.'
           + std::to_string(version.dwFileVersionLS >> 16) + '.' + std::to_string(version.dwFileVersionLS & 0xFFFF);
}

} // namespace korvane
