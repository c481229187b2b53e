// SPDX-License-Identifier: MIT

#pragma once

// The screens connected now, for the settings record to place the main
// window on.

#include "base/ScreenArea.h"

#include <vector>

namespace korvane {

// Every connected screen's area on the desktop, the primary one first.
std::vector<ScreenArea> ConnectedScreens();

} // namespace korvane
