#pragma once
// The control's public identity: class, ProgID, interfaces, type library and dispatch ids.
// Callers depend on every value here; none may change.
#include <windows.h>

namespace vozadora
{

// {B054243C-E05C-4BAF-9FD4-6341F55343CA}
inline constexpr CLSID kClsid = {
    0xB054243C, 0xE05C, 0x4BAF, {0x9F, 0xD4, 0x63, 0x41, 0xF5, 0x53, 0x43, 0xCA}};
// {2724D457-A211-4B8A-AF16-DD47BAC10681}
inline constexpr IID kDispatchIid = {
    0x2724D457, 0xA211, 0x4B8A, {0xAF, 0x16, 0xDD, 0x47, 0xBA, 0xC1, 0x06, 0x81}};
// {AF926248-7EA8-43F3-A50B-518637715D03}
inline constexpr IID kEventsIid = {
    0xAF926248, 0x7EA8, 0x43F3, {0xA5, 0x0B, 0x51, 0x86, 0x37, 0x71, 0x5D, 0x03}};
// {21975A08-7FC2-4C3E-A9D6-D821602DFC62}
inline constexpr GUID kLibid = {0x21975A08, 0x7FC2, 0x4C3E, {0xA9, 0xD6, 0xD8, 0x21, 0x60, 0x2D, 0xFC, 0x62}};
inline constexpr WORD kLibVersionMajor = 1;
inline constexpr WORD kLibVersionMinor = 0;

inline constexpr wchar_t kProgId[] = L"VoZadora.VoZadoraCtrl.1";
inline constexpr wchar_t kClassName[] = L"VoZadora Control";

// Methods, called through IDispatch::Invoke.
enum MethodId : LONG
{
    kInitialize = 1,
    kUninitialize = 2,
    kConnect = 4,
    kDisconnect = 5,
    kSendRequest = 6,
    kSetIntParam = 7,
    kSetStringParam = 11,
    kGetResultInt = 13,
    kGetResultString = 17,
    kGetIntParam = 19,
    kGetStringParam = 23,
};

// Events, fired through IDispatch::Invoke on every advised sink.
enum EventId : LONG
{
    kEventMessage = 1,
    kEventMessage2 = 2,
    kEventClosed = 3,
    kEventConnected = 4,
    kEventConnectFailed = 5,
};

} // namespace vozadora
