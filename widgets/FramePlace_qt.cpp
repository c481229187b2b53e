// SPDX-License-Identifier: MIT

#include "widgets/FramePlace.h"

#include <QWidget>

namespace korvane {

// Where the platform places windows in Qt's own units, its frame geometry is
// the place.
QPoint FramePlace(const QWidget *window)
{
    return window->frameGeometry().topLeft();
}

} // namespace korvane
