#pragma once
// Hosts, controllers and doors: what the system knows about the installation. Portable C++: the
// model knows nothing of windows, the tree or the client control.
//
// A host in a host map counts its doors in the map's tally (DoorTally.h): controllers and doors
// join it through AddController and AddDoor, a door's work mode changes through SetWorkMode, and
// whatever is deleted leaves it. So the maps below are read freely but changed only through those.
#include "model/DoorTally.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CDoor final
{
public:
    CDoor(int32_t controllerId, int32_t doorId);
    ~CDoor();
    // A copy is counted nowhere until a controller takes it.
    CDoor(const CDoor& other);
    CDoor& operator=(const CDoor&) = delete;

    virtual bool IsOpen() const;
    virtual bool IsLockedDown() const;
    virtual bool IsForceUnlocked() const;

    int32_t WorkMode() const { return m_nWorkMode; }
    void SetWorkMode(int32_t workMode);

    int32_t m_nStatus = 0;
    int32_t m_nID;
    int32_t m_nControllerID;
    std::wstring m_strName;

private:
    friend class CController;
    // Leaves the tally it counts in, if any, and joins the one given (or none).
    void CountIn(DoorTally* tally);

    int32_t m_nWorkMode = 3;
    DoorTally* m_pTally = nullptr;
};

class CController
{
public:
    explicit CController(int32_t id);
    virtual ~CController() = default;
    CController(const CController&) = delete;
    CController& operator=(const CController&) = delete;

    // Online when both status bits 0x2 and 0x4 are set.
    virtual bool IsOnline() const;

    CDoor* FindDoor(int32_t doorId) const;
    // Takes the door only when its id is free; a refused door stays with the caller.
    bool AddDoor(std::unique_ptr<CDoor>&& door);
    bool RemoveDoor(int32_t doorId);

    std::map<int32_t, std::unique_ptr<CDoor>> m_mapDoors;
    uint32_t m_nStatus = 0;
    int32_t m_nID;
    std::wstring m_strName;
    int32_t m_nType = 1;

private:
    friend class CASHost;
    void CountIn(DoorTally* tally);

    DoorTally* m_pTally = nullptr;
};

class CASHost
{
public:
    // The host gets a fresh identity text and the default port.
    explicit CASHost(int32_t id);
    CASHost(const CASHost&) = delete;
    CASHost& operator=(const CASHost&) = delete;

    CController* FindController(int32_t controllerId) const;
    // Takes the controller only when its id is free; a refused controller stays with the caller.
    bool AddController(std::unique_ptr<CController>&& controller);
    bool RemoveController(int32_t controllerId);
    void RemoveAllControllers();

    std::wstring m_strGuid;
    int32_t m_nVersion = 67240704; // 0x04020300
    bool m_bConnected = false;
    uint32_t m_dwAliveStamp = 0;
    std::map<int32_t, std::unique_ptr<CController>> m_mapControllers;
    int32_t m_nID;
    std::wstring m_strName;
    int32_t m_nPort = 9987;
    int32_t m_nLinkNo = 0;
    std::wstring m_strAddress;
    std::wstring m_strUser;
    std::wstring m_strPassword;
    uint32_t m_nPrivilege = 0;

private:
    friend class HostMap;
    void CountIn(DoorTally* tally);

    DoorTally* m_pTally = nullptr;
};

// The privilege bits that a user's group bits 0 to 8 grant; higher group bits grant nothing.
uint32_t GroupToPrivilege(uint32_t group);
