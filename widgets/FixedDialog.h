// SPDX-License-Identifier: MIT

#pragma once

namespace korvane {

// Dialogs of a fixed size that can be neither minimised, maximised nor made
// full-screen.

// Every dialog whose size is fixed when it is shown (Settings, About, the
// message boxes) offers no minimise, maximise or resize through its hints.
// Where the window manager offers them all the same (openbox minimises every
// dialog, IceWM makes any window full-screen), the dialog comes back to its
// normal state at once: a modal dialog out of sight would leave its owner
// blocked with nothing to close. Once for the application, before the first
// dialog shows.
void KeepFixedDialogsFixed();

} // namespace korvane
