/*
 * Ids by which the client code reaches the control: the class id for CoCreateInstance, the event
 * interface id for FindConnectionPoint, the method ids that CVoZadora invokes and the event ids
 * that the sink matches. Method and event ids belong to different interfaces, so equal values
 * never meet.
 */
#pragma once
// Identities and dispatch ids of the client control.
#include <windows.h>
#include <oaidl.h>

inline constexpr GUID CLSID_VoZadora = {
    0xB054243C, 0xE05C, 0x4BAF, {0x9F, 0xD4, 0x63, 0x41, 0xF5, 0x53, 0x43, 0xCA}};
inline constexpr GUID DIID_VoZadoraEvents = {
    0xAF926248, 0x7EA8, 0x43F3, {0xA5, 0x0B, 0x51, 0x86, 0x37, 0x71, 0x5D, 0x03}};

enum VoZadoraDispId : DISPID
{
    DISPID_VZ_INITIALIZE = 1,
    DISPID_VZ_UNINITIALIZE = 2,
    DISPID_VZ_CONNECT = 4,
    DISPID_VZ_DISCONNECT = 5,
    DISPID_VZ_SEND_REQUEST = 6,
    DISPID_VZ_SET_INT_PARAM = 7,
    DISPID_VZ_SET_STRING_PARAM = 11,
    DISPID_VZ_GET_RESULT_INT = 13,
    DISPID_VZ_GET_RESULT_STRING = 17,
    DISPID_VZ_GET_INT_PARAM = 19,
    DISPID_VZ_GET_STRING_PARAM = 23,
};

enum VoZadoraEventId : DISPID
{
    DISPID_VZ_EVENT_MESSAGE = 1,
    DISPID_VZ_EVENT_MESSAGE2 = 2,
    DISPID_VZ_EVENT_CLOSED = 3,
    DISPID_VZ_EVENT_CONNECTED = 4,
    DISPID_VZ_EVENT_CONNECT_FAILED = 5,
};
