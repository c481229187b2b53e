// SPDX-License-Identifier: MIT

#pragma once

// The command line: --help and --version answer without opening a window,
// an unknown option is refused, and Qt's own options (-style, -platform, ...)
// are left for QApplication.

#include "base/ProgramIdentity.h"
#include "files/FilePath.h"

#include <optional>

namespace korvane {

// The exit status when the program is to end at once; nothing when it is to
// start. exePath: the running executable. Needs no display.
std::optional<int> HandleCommandLine(int argc, char *argv[], const ProgramIdentity &program, const FilePath &exePath);

} // namespace korvane
