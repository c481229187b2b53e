// SPDX-License-Identifier: MIT

#pragma once

// Where a window's frame is, as the place to store and to move it back to.

#include <QPoint>

class QWidget;

namespace korvane {

// The top-left corner of window's frame, in the program's coordinates, such
// that moving the window there puts its frame where it is now. Qt's own frame
// geometry can be off: at a fractional scale factor it rounds the client area
// and the frame's width apart, and some window managers (icewm) tell a new
// frame's width late. On X11 the place is worked out from what the X server
// has now, in device pixels.
QPoint FramePlace(const QWidget *window);

} // namespace korvane
