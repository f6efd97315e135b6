/*
 * A test double for CVoZadoraCallback that turns every callback into one text line, in call order.
 * Tests can then check a whole sequence of events with a single vector comparison.
 */
#pragma once
#include "client/VoZadoraCallback.h"

#include <string>
#include <vector>

// Writes down each callback as text, e.g. "OnConnected 200 12".
struct RecordingCallback : CVoZadoraCallback
{
    std::vector<std::wstring> events;

    BOOL OnMessage(int clientId, LPCWSTR name, int linkNo) override
    {
        return Record(L"OnMessage", clientId, name, linkNo);
    }
    BOOL OnMessage2(int clientId, LPCWSTR name, int linkNo) override
    {
        return Record(L"OnMessage2", clientId, name, linkNo);
    }
    BOOL OnConnected(int clientId, int linkNo) override
    {
        return Record(L"OnConnected", clientId, L"", linkNo);
    }
    BOOL OnConnectFailed(int clientId, int linkNo) override
    {
        return Record(L"OnConnectFailed", clientId, L"", linkNo);
    }
    BOOL OnClosed(int clientId, int linkNo) override { return Record(L"OnClosed", clientId, L"", linkNo); }

    // Each line is the event, the client id, the name only when non-empty, then the link number. A
    // null name prints "(null)", so it differs from an empty one, which adds nothing. Always
    // returns TRUE.
    BOOL Record(const wchar_t* what, int clientId, LPCWSTR name, int linkNo)
    {
        std::wstring text = std::wstring(what) + L" " + std::to_wstring(clientId);
        if (!name)
            text += L" (null)";
        else if (*name)
            text += L" " + std::wstring(name);
        events.push_back(text + L" " + std::to_wstring(linkNo));
        return TRUE;
    }
};
