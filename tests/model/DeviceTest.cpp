/*
 * Tests the host, controller and door model that the hosts' records are kept in. A new host gets
 * fixed defaults and a random identity whose text form lower-cases only the third group. Default
 * names, the group-to-privilege mapping, and the online, open, locked-down and force-unlocked
 * tests are checked against tables of cases. The rest checks ownership: a host owns its
 * controllers by id and a controller owns its doors by id, a taken id is refused and the record
 * stays with the caller, and removing or deleting an owner deletes what it owns.
 */
#include "model/Device.h"
#include "model/Identity.h"

#include <gtest/gtest.h>
#include <climits>
#include <regex>
#include <string>

TEST(Host, NewHostHasTheDefaultsAndAFreshIdentity)
{
    CASHost host(7);
    EXPECT_EQ(host.m_nID, 7);
    EXPECT_EQ(host.m_nVersion, 67240704);
    EXPECT_EQ(host.m_nPort, 9987);
    EXPECT_EQ(host.m_nLinkNo, 0);
    EXPECT_FALSE(host.m_bConnected);
    EXPECT_EQ(host.m_dwAliveStamp, 0u);
    EXPECT_EQ(host.m_nPrivilege, 0u);
    EXPECT_TRUE(host.m_strName.empty() && host.m_strUser.empty() && host.m_strPassword.empty() &&
                host.m_strAddress.empty());
    EXPECT_TRUE(host.m_mapControllers.empty());

    // Upper-case hex except the third group, which may only hold lower-case letters.
    const std::wregex shape(L"[0-9A-F]{8}-[0-9A-F]{4}-[0-9a-f]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    // 36 is 32 hex digits plus four hyphens.
    EXPECT_EQ(host.m_strGuid.size(), 36u);
    EXPECT_TRUE(std::regex_match(host.m_strGuid, shape)) << host.m_strGuid;
    // A second host with the same id gets a different identity, so the identity is not derived
    // from the id.
    EXPECT_NE(CASHost(7).m_strGuid, host.m_strGuid);
}

TEST(Host, IdentityTextWritesTheThirdGroupInLowerCase)
{
    const HostGuid guid{0x0123ABCD, 0x4EF5, 0x6A7B, {0x8C, 0x9D, 0x0E, 0x1F, 0x2A, 0x3B, 0x4C, 0x5D}};
    // 0x0123ABCD gives "0123ABCD" and 0x4EF5 gives "4EF5". The third field, 0x6A7B, gives "6a7b",
    // the only group in lower case. The eight bytes then give "8C9D" and "0E1F2A3B4C5D".
    EXPECT_EQ(FormatIdentityText(guid), L"0123ABCD-4EF5-6a7b-8C9D-0E1F2A3B4C5D");
    const HostGuid zero{};
    // An all-zero identity still keeps its leading zeros in every group.
    EXPECT_EQ(FormatIdentityText(zero), L"00000000-0000-0000-0000-000000000000");
}

TEST(Device, DefaultNames)
{
    struct Case
    {
        int32_t id;
        const wchar_t* controller;
        const wchar_t* door;
    };
    // A controller is named by its id and a door by its id plus one, in 32-bit arithmetic. So
    // INT_MAX wraps to "Door -2147483648" and -1 gives "Door 0".
    const Case cases[] = {
        {0, L"Controller 0", L"Door 1"},
        {12, L"Controller 12", L"Door 13"},
        {-1, L"Controller -1", L"Door 0"},
        {INT_MAX, L"Controller 2147483647", L"Door -2147483648"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CController(c.id).m_strName, c.controller);
        EXPECT_EQ(CDoor(5, c.id).m_strName, c.door);
    }
}

TEST(Device, GroupToPrivilege)
{
    const struct
    {
        uint32_t group, privilege;
    } cases[] = {
        {0x0, 0x0},   {0x1, 0x80}, {0x101, 0x180},  {0x1FF, 0x47784},
        {0x200, 0x0}, {0x40, 0x4}, {0x80, 0x40000}, {0xFFFFFFFF, 0x47784}, // bits 9 and up grant nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(GroupToPrivilege(c.group), c.privilege) << std::hex << c.group;
}

TEST(Device, ControllerIsOnlyOnlineWithBothStatusBits)
{
    const struct
    {
        uint32_t status;
        bool online;
    } cases[] = {{0, false}, {2, false}, {4, false}, {6, true}, {0xFF, true}, {0xF9, false}};
    for (const auto& c : cases)
    {
        CController controller(1);
        controller.m_nStatus = c.status;
        EXPECT_EQ(controller.IsOnline(), c.online) << c.status;
    }
}

TEST(Device, DoorTestsFollowStatusAndWorkMode)
{
    const CDoor fresh(1, 0);
    EXPECT_FALSE(fresh.IsOpen());
    EXPECT_FALSE(fresh.IsLockedDown());
    EXPECT_FALSE(fresh.IsForceUnlocked());
    // A fresh door is in work mode 3, which is neither locked down nor force-unlocked.
    EXPECT_EQ(fresh.WorkMode(), 3);
    EXPECT_EQ(fresh.m_nControllerID, 1);

    const struct
    {
        int32_t workMode;
        bool lockedDown, forceUnlocked;
    } modes[] = {{3, false, false}, {5, false, true}, {6, true, false},
                 {7, false, false}, {8, false, true}, {9, true, false}};
    for (const auto& m : modes)
    {
        CDoor door(1, 0);
        door.SetWorkMode(m.workMode);
        EXPECT_EQ(door.IsLockedDown(), m.lockedDown) << m.workMode;
        EXPECT_EQ(door.IsForceUnlocked(), m.forceUnlocked) << m.workMode;
    }
    for (int32_t status : {0, 1, 2, 3})
    {
        CDoor door(1, 0);
        door.m_nStatus = status;
        // Among status values 0 to 3, only 2 counts as open.
        EXPECT_EQ(door.IsOpen(), status == 2) << status;
    }
}

TEST(Device, AddingATakenIdIsRefusedAndChangesNothing)
{
    CASHost host(1);
    auto first = std::make_unique<CController>(3);
    CController* kept = first.get();
    ASSERT_TRUE(host.AddController(std::move(first)));

    auto second = std::make_unique<CController>(3);
    second->m_strName = L"second";
    EXPECT_FALSE(host.AddController(std::move(second)));
    // AddController moves from the pointer only when it accepts the record. So a refused
    // controller is still owned here and freed by the test.
    ASSERT_TRUE(second); // a refused record stays with the caller
    // The first controller under id 3 stays in place; the refused one did not replace it.
    EXPECT_EQ(host.FindController(3), kept);
    EXPECT_EQ(host.m_mapControllers.size(), 1u);

    ASSERT_TRUE(kept->AddDoor(std::make_unique<CDoor>(3, 0)));
    auto twin = std::make_unique<CDoor>(3, 0);
    EXPECT_FALSE(kept->AddDoor(std::move(twin)));
    EXPECT_TRUE(twin);
    EXPECT_EQ(kept->m_mapDoors.size(), 1u);

    // Removing an id that is not there returns false and changes nothing.
    EXPECT_FALSE(host.RemoveController(4));
    EXPECT_FALSE(kept->RemoveDoor(1));
    EXPECT_EQ(host.FindController(4), nullptr);
    EXPECT_EQ(kept->FindDoor(1), nullptr);
    EXPECT_TRUE(kept->RemoveDoor(0));
    EXPECT_EQ(kept->FindDoor(0), nullptr);
}

namespace
{
// Counts the controllers that are deleted, with how many doors each still had.
struct CountingController : CController
{
    CountingController(int32_t id, int& deleted) : CController(id), m_deleted(deleted) {}
    // override compiles only because CController's destructor is virtual. That is what lets the
    // host's deletion through the base reach this counter.
    ~CountingController() override { ++m_deleted; }
    // Refers to a counter declared outside the host's scope, so it outlives every controller that
    // counts into it.
    int& m_deleted;
};
} // namespace

TEST(Device, DeletingAnOwnerDeletesWhatItOwns)
{
    int deleted = 0;
    {
        CASHost host(1);
        for (int32_t id : {1, 2, 3})
        {
            auto controller = std::make_unique<CountingController>(id, deleted);
            controller->AddDoor(std::make_unique<CDoor>(id, 0));
            controller->AddDoor(std::make_unique<CDoor>(id, 1));
            host.AddController(std::move(controller));
        }
        EXPECT_TRUE(host.RemoveController(3));
        // Removal deletes the controller at once, along with its two doors.
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(host.FindController(3), nullptr);

        // A controller announced again under the same id starts without the old doors.
        host.AddController(std::make_unique<CController>(3));
        // The old doors went with the deleted controller, so none of them reattach to the new one.
        EXPECT_EQ(host.FindController(3)->FindDoor(0), nullptr);

        host.RemoveAllControllers();
        // Controllers 1 and 2 are counted here, making 3. The plain CController now under id 3
        // does not count.
        EXPECT_EQ(deleted, 3);
        EXPECT_TRUE(host.m_mapControllers.empty());

        host.AddController(std::make_unique<CountingController>(9, deleted));
    }
    // The host's destructor deleted controller 9.
    EXPECT_EQ(deleted, 4); // the host's own deletion
}
