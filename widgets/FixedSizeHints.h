// SPDX-License-Identifier: MIT

#pragma once

// Telling the window manager that a window's size is fixed.

class QWidget;

namespace korvane {

// Qt gives a window of a fixed size equal minimum and maximum size hints,
// but on X11 it also lists resizing among the window's Motif functions, and
// some window managers (IceWM) offer it by that. Takes it out there, with
// minimising and maximising; called as the window is shown.
void TellFixedSize(QWidget *window);

} // namespace korvane
