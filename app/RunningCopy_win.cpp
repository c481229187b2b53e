// SPDX-License-Identifier: MIT

#include "app/RunningCopy.h"

#include <windows.h>

#include <string>

namespace korvane {

// Named "<application id>.running" in the session's own namespace, where the
// installer, started by the same user, looks.
RunningCopy::RunningCopy(const ProgramIdentity &program)
{
    const std::string name = program.appId + ".running";
    mark = CreateMutexW(nullptr, FALSE, std::wstring(name.begin(), name.end()).c_str());
}

RunningCopy::~RunningCopy()
{
    if (mark)
        CloseHandle(mark);
}

} // namespace korvane
