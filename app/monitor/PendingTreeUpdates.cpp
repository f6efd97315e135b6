/*
 * Removes pending marks by key range, which works because keys sort by host, then controller, then
 * door.
 */
#include "monitor/PendingTreeUpdates.h"

void PendingTreeUpdates::ForgetHost(int32_t hostId, bool childrenOnly)
{
    // Every controller id sorts after kNone + 1, the host's own key before it.
    EraseRange({hostId, childrenOnly ? kNone + 1 : kNone, kNone}, {int64_t{hostId} + 1, kNone, kNone});
}

void PendingTreeUpdates::ForgetController(int32_t hostId, int32_t controllerId)
{
    // A controller's own mark and all its doors' marks lie from (host, controller, kNone) up to
    // the next controller id.
    EraseRange({hostId, controllerId, kNone}, {hostId, int64_t{controllerId} + 1, kNone});
}

PendingTreeUpdates::Key PendingTreeUpdates::TakeFirst()
{
    const Key key = *m_setKeys.begin();
    m_setKeys.erase(m_setKeys.begin());
    return key;
}

void PendingTreeUpdates::EraseRange(const Key& from, const Key& to)
{
    m_setKeys.erase(m_setKeys.lower_bound(from), m_setKeys.lower_bound(to));
}
