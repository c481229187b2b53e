/*
 * Fills in the D-Bus session address when it is unset or empty; an existing address is kept.
 */
#include "app/DesktopSession.h"

#include <QByteArray>
#include <QtGlobal>

void StayOffAbsentSessionBus()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}
