// SPDX-License-Identifier: MIT

#pragma once

namespace korvane {

// The session bus: none is started for the program where the session has none.

// Outside a desktop session (no session bus named, as under xvfb-run or
// ssh -X), no bus is started for the program: D-Bus would otherwise launch
// one (dbus-launch) for Qt's accessibility and theme code, and leave it
// running after the program has ended. Called before the application object
// is made.
void StayOffAbsentSessionBus();

} // namespace korvane
