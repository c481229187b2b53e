/*
 * Goes by the Qt platform plugin's name, so wayland-egl counts too.
 */
#include "widgets/Platform.h"

#include <QGuiApplication>

bool PlatformKnowsWindowPlaces()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
