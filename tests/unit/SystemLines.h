// SPDX-License-Identifier: MIT

#pragma once

// Text as the system's text files hold it: each "\n" ended the system's way.

#include "files/FileSystem.h"

#include <string>

namespace korvane {

inline std::string SystemLines(const std::string &text)
{
    std::string lines;
    for (const char c : text)
        lines += c == '\n' ? std::string(SystemLineEnd()) : std::string(1, c);
    return lines;
}

} // namespace korvane
