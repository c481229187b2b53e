// SPDX-License-Identifier: MIT

#include "app/SessionBus.h"

#include <QByteArray>
#include <QtGlobal>

namespace korvane {

void StayOffAbsentSessionBus()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

} // namespace korvane
