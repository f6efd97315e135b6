/*
 * Adds sign to each count the door falls in: 1 joining, -1 leaving.
 */
#include "model/DoorTally.h"
#include "model/Device.h"

void DoorTally::Count(const CDoor& door, int32_t sign)
{
    m_nDoors += sign;
    if (door.IsLockedDown())
        m_nLockedDown += sign;
    if (door.IsForceUnlocked())
        m_nForceUnlocked += sign;
}
