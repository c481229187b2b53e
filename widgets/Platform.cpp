// SPDX-License-Identifier: MIT

#include "widgets/Platform.h"

#include <QGuiApplication>

namespace korvane {

// Tests the Qt platform name by its prefix, so "wayland-egl" counts as well.
bool PlatformKnowsWindowPlaces()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace korvane
