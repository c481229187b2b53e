// SPDX-License-Identifier: MIT

#pragma once

namespace korvane {

// What the windowing platform lets the program do.

// Whether the platform tells windows where they are on the screen: Wayland
// gives its clients no global position, and places them itself.
bool PlatformKnowsWindowPlaces();

} // namespace korvane
