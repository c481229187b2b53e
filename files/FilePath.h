// SPDX-License-Identifier: MIT

#pragma once

// A file's path as the system holds it: bytes on POSIX, UTF-16 on Windows.
// It reaches the system calls as it was found, and is turned into text only
// where it is shown (files/NativePath.h).

#include <filesystem>

namespace korvane {

using FilePath = std::filesystem::path::string_type;

} // namespace korvane
