#pragma once

// Where a window's frame is, as the place to store and to move it back to.

#include <QPoint>

class QWidget;

// The top-left corner of window's frame, in the program's coordinates, such
// that moving the window there puts its frame where it is now. At a
// fractional scale factor Qt rounds the client area and the frame's width
// apart, so its own frame geometry, moved back to, can be a device pixel or
// two off; on X11 the place is worked out from the device pixels instead.
QPoint FramePlace(const QWidget *window);
