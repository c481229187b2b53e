// SPDX-License-Identifier: MIT

#pragma once

namespace korvane {

// What the program leaves of the desktop session it runs in.

// Outside a desktop session (no session bus named, as under xvfb-run or
// ssh -X), no bus is started for the program: D-Bus would otherwise launch
// one (dbus-launch) for Qt's accessibility and theme code, and leave it
// running after the program has ended. Called before the application object
// is made.
void StayOffAbsentSessionBus();

} // namespace korvane
