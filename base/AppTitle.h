// SPDX-License-Identifier: MIT

#pragma once

#include <string>

namespace korvane {

// The application's title as the program shows it in its message boxes:
// the executable's file name without its folder, cut at its first '.', with
// every character after the first in lower case ("/opt/DemoTool.bin" gives
// "Demotool").
std::string ApplicationTitle(const std::string &exePath);

} // namespace korvane
