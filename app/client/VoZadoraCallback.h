#pragma once
// Receiver of the client control's five events, each with the control host's client id in front.
// A message name is null when the control passed no text at all.
#include <windows.h>

class CVoZadoraCallback
{
public:
    virtual BOOL OnMessage(int clientId, LPCWSTR name, int linkNo) = 0;
    virtual BOOL OnMessage2(int clientId, LPCWSTR name, int linkNo) = 0;
    virtual BOOL OnConnected(int clientId, int linkNo) = 0;
    virtual BOOL OnConnectFailed(int clientId, int linkNo) = 0;
    virtual BOOL OnClosed(int clientId, int linkNo) = 0;

protected:
    ~CVoZadoraCallback() = default;
};
