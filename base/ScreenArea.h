// SPDX-License-Identifier: MIT

#pragma once

namespace korvane {

// A screen's place and size on the desktop, in the units a stored window
// placement is in: what the settings record pulls a placement onto.
struct ScreenArea
{
    int left, top, width, height;
};

} // namespace korvane
