// SPDX-License-Identifier: MIT

#pragma once

// A mark that a copy of the program is running, for as long as it lives: on
// Windows a named mutex, which the installer and the uninstaller look for
// before they replace or remove files that a running copy holds open. No
// such file is held on Linux: there it marks nothing.

#include "base/ProgramIdentity.h"

namespace korvane {

class RunningCopy
{
public:
    explicit RunningCopy(const ProgramIdentity &program);
    ~RunningCopy();
    RunningCopy(const RunningCopy &) = delete;
    RunningCopy &operator=(const RunningCopy &) = delete;

private:
    void *mark = nullptr;
};

} // namespace korvane
