// SPDX-License-Identifier: MIT

#pragma once

namespace korvane {

// When this executable was linked, as "May  1 2026, 09:05:03" (the day padded
// with a blank). Made anew at each link; SOURCE_DATE_EPOCH fixes it.
const char *BuildTimestamp();

} // namespace korvane
