#include "app/SessionBus.h"

// Windows starts no bus for a program: nothing to stay off.
void StayOffAbsentSessionBus()
{
}
