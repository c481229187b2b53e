// SPDX-License-Identifier: MIT

#include "app/SessionBus.h"

namespace korvane {

// Windows starts no bus for a program: nothing to stay off.
void StayOffAbsentSessionBus()
{
}

} // namespace korvane
