/*
 * Models hosts that own controllers, which own doors; each is held in a map by id and destroyed
 * with its owner. A DoorTally passed to a host's or controller's CountIn is kept and pushed down.
 * Every door, including ones added later, is added to that tally and taken out when it leaves the
 * tally, changes work mode or is destroyed.
 */
#include "model/Device.h"
#include "model/Identity.h"

#include <string>

namespace
{
// Kind Controller and number 7 give "Controller 7"; a door with id 0 is named "Door 1".
std::wstring DefaultName(const wchar_t* kind, int32_t number)
{
    return std::wstring(kind) + L" " + std::to_wstring(number);
}
} // namespace

CDoor::CDoor(int32_t controllerId, int32_t doorId)
    : m_nID(doorId), m_nControllerID(controllerId),
      // Doors count from 1 for people; the largest id wraps instead of overflowing.
      m_strName(DefaultName(L"Door", static_cast<int32_t>(static_cast<uint32_t>(doorId) + 1u)))
{
}

// The copy takes no tally, so it is not counted until CountIn is called on it.
CDoor::CDoor(const CDoor& other)
    : m_nStatus(other.m_nStatus), m_nID(other.m_nID), m_nControllerID(other.m_nControllerID),
      m_strName(other.m_strName), m_nWorkMode(other.m_nWorkMode)
{
}

CDoor::~CDoor()
{
    CountIn(nullptr);
}

void CDoor::SetWorkMode(int32_t workMode)
{
    // Taking the door out and adding it back means the tally's Remove sees the same work mode that
    // its Add saw.
    DoorTally* tally = m_pTally;
    CountIn(nullptr);
    m_nWorkMode = workMode;
    CountIn(tally);
}

void CDoor::CountIn(DoorTally* tally)
{
    if (m_pTally)
        m_pTally->Remove(*this);
    m_pTally = tally;
    if (m_pTally)
        m_pTally->Add(*this);
}

bool CDoor::IsOpen() const
{
    return m_nStatus == 2;
}

bool CDoor::IsLockedDown() const
{
    return m_nWorkMode == 6 || m_nWorkMode == 9;
}

bool CDoor::IsForceUnlocked() const
{
    return m_nWorkMode == 5 || m_nWorkMode == 8;
}

CController::CController(int32_t id) : m_nID(id), m_strName(DefaultName(L"Controller", id)) {}

bool CController::IsOnline() const
{
    // Online only when both bits 0x2 and 0x4 are set.
    return (m_nStatus & 0x6u) == 0x6u;
}

CDoor* CController::FindDoor(int32_t doorId) const
{
    auto it = m_mapDoors.find(doorId);
    return it == m_mapDoors.end() ? nullptr : it->second.get();
}

bool CController::AddDoor(std::unique_ptr<CDoor>&& door)
{
    if (!door || m_mapDoors.count(door->m_nID))
        return false;
    const int32_t id = door->m_nID;
    // A new door joins the tally its controller was last given. A null door or a duplicate id is
    // refused and stays with the caller.
    m_mapDoors.emplace(id, std::move(door)).first->second->CountIn(m_pTally);
    return true;
}

void CController::CountIn(DoorTally* tally)
{
    m_pTally = tally;
    for (const auto& [id, door] : m_mapDoors)
        door->CountIn(tally);
}

bool CController::RemoveDoor(int32_t doorId)
{
    // Erasing destroys the door, whose destructor takes it out of the tally.
    return m_mapDoors.erase(doorId) != 0;
}

CASHost::CASHost(int32_t id) : m_strGuid(NewIdentityText()), m_nID(id) {}

CController* CASHost::FindController(int32_t controllerId) const
{
    auto it = m_mapControllers.find(controllerId);
    return it == m_mapControllers.end() ? nullptr : it->second.get();
}

bool CASHost::AddController(std::unique_ptr<CController>&& controller)
{
    if (!controller || m_mapControllers.count(controller->m_nID))
        return false;
    const int32_t id = controller->m_nID;
    m_mapControllers.emplace(id, std::move(controller)).first->second->CountIn(m_pTally);
    return true;
}

bool CASHost::RemoveController(int32_t controllerId)
{
    return m_mapControllers.erase(controllerId) != 0;
}

void CASHost::RemoveAllControllers()
{
    m_mapControllers.clear();
}

void CASHost::CountIn(DoorTally* tally)
{
    m_pTally = tally;
    for (const auto& [id, controller] : m_mapControllers)
        controller->CountIn(tally);
}

uint32_t GroupToPrivilege(uint32_t group)
{
    static const uint32_t kPrivilegeOfGroupBit[9] = {0x80,   0x200, 0x400,   0x1000, 0x2000,
                                                     0x4000, 0x4,   0x40000, 0x100};
    uint32_t privilege = 0;
    // Only the low nine group bits count, each mapped through the table: group 0x3 gives 0x80 |
    // 0x200 = 0x280, and bit 6 alone gives 0x4.
    for (unsigned bit = 0; bit < 9; ++bit)
        if (group & (1u << bit))
            privilege |= kPrivilegeOfGroupBit[bit];
    return privilege;
}
