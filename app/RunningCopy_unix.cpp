// SPDX-License-Identifier: MIT

#include "app/RunningCopy.h"

namespace korvane {

RunningCopy::RunningCopy(const ProgramIdentity &)
{
}

RunningCopy::~RunningCopy() = default;

} // namespace korvane
