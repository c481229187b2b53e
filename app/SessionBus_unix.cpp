#include "app/SessionBus.h"

#include <QByteArray>
#include <QtGlobal>

void StayOffAbsentSessionBus()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}
