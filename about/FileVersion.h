// SPDX-License-Identifier: MIT

#pragma once

// The file version of an executable, as the About box and --version show it.

#include "files/FilePath.h"

#include <QString>

#include <cstdint>
#include <string>

namespace korvane {

struct FileVersion
{
    std::uint32_t dwFileVersionMS; // major << 16 | minor
    std::uint32_t dwFileVersionLS; // release << 16 | build
};

// "major.minor.release.build", each part in decimal.
std::string FormatFileVersion(const FileVersion &version);

// The file version of fileName, empty when it has none or cannot be read.
QString GetFileVersionString(const FilePath &fileName);

} // namespace korvane
