#pragma once
// Names and keys of every message that goes between the application's control and a host.
// Requests go to the host, reports come from it; the login reply and the keep-alive answer carry the
// name of their request.
namespace protocol::names
{
inline constexpr const char* kLogin = "REMOTEMONITOR_LOGIN"; // request and reply
inline constexpr const char* kCheckAlive = "CHECK_ALIVE";    // request and answer, no keys
inline constexpr const char* kLockDown = "LOCK_DOWN";        // request, no keys
inline constexpr const char* kForceUnlock = "FORCE_UNLOCK";  // request, no keys
inline constexpr const char* kHostParam = "HOST_PARAM";
inline constexpr const char* kCtrlParam = "CTRL_PARAM";
inline constexpr const char* kCtrlStatus = "CTRL_STATUS";
inline constexpr const char* kDoorParam = "DOOR_PARAM";
inline constexpr const char* kDoorStatus = "DOOR_STATUS";
inline constexpr const char* kDoorWorkMode = "DOOR_WORKMODE";
inline constexpr const char* kRemoveMonitor = "KESTRANE_REMOVE_MONITOR";
} // namespace protocol::names

namespace protocol::keys
{
// Login request.
inline constexpr const char* kVersion = "VERSION";          // int
inline constexpr const char* kUserName = "USERNAME";        // text
inline constexpr const char* kPassword = "PASSWORD";        // text
inline constexpr const char* kBrevantType = "BREVANT_TYPE"; // int
// Login reply.
inline constexpr const char* kResult = "R_RESULT";       // int, 0 accepted
inline constexpr const char* kGuid = "R_GUID";           // text
inline constexpr const char* kHostVersion = "R_VERSION"; // int
inline constexpr const char* kPrivilege = "R_PRIVILEGE"; // int bit set
inline constexpr const char* kGroup = "R_GP";            // int bit set, read when R_PRIVILEGE is 0
// Device reports.
inline constexpr const char* kHostName = "H_NAME";     // text
inline constexpr const char* kCtrlId = "C_ID";         // int
inline constexpr const char* kCtrlType = "C_TYPE";     // int
inline constexpr const char* kCtrlName = "C_NAME";     // text
inline constexpr const char* kCtrlStatus = "C_STATUS"; // int bit set, 0x2|0x4 online
inline constexpr const char* kDoorId = "D_ID";         // int
inline constexpr const char* kDoorName = "D_NAME";     // text
inline constexpr const char* kDoorStatus = "D_STATUS"; // int, 2 open
inline constexpr const char* kWorkMode = "D_WORKMODE"; // int, 6/9 locked down, 5/8 force-unlocked
} // namespace protocol::keys
