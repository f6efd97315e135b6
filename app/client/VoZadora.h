#pragma once
// CVoZadora: the client control's operations, each one dispatch call by its id.
// The wrapper is bound to the control host's child 1000 and owns the control's IDispatch.
// A call that the control rejects, or one made without a control, gives the operation's failure
// result (FALSE, 0 or an empty text): a control fault never escapes as an exception.
#include "framework/Com.h"
#include "framework/Wnd.h"

#include <initializer_list>
#include <string>

class CVoZadora : public CWnd
{
public:
    void AttachControl(ComPtr<IDispatch> control) { m_control = std::move(control); }
    void ReleaseControl() { m_control.reset(); }
    IDispatch* GetControl() const { return m_control.get(); }

    BOOL Initialize(short clientId);
    BOOL Uninitialize();
    long Connect(const std::wstring& address, long port);
    BOOL Disconnect(long linkNo);
    BOOL SendRequest(const std::wstring& name, long linkNo);
    BOOL SetIntParam(const std::wstring& key, long value);
    BOOL SetStringParam(const std::wstring& key, const std::wstring& value);
    long GetResultInt(const std::wstring& key);
    // For a value whose failure result would read as success: false when the call failed.
    bool TryGetResultInt(const std::wstring& key, long& value);
    std::wstring GetResultString(const std::wstring& key);
    long GetIntParam(const std::wstring& key);
    std::wstring GetStringParam(const std::wstring& key);

private:
    // Calls the method; false when there is no control or the call failed.
    bool Invoke(DISPID id, std::initializer_list<const Variant*> args, Variant& result);
    BOOL InvokeBool(DISPID id, std::initializer_list<const Variant*> args);
    long InvokeLong(DISPID id, std::initializer_list<const Variant*> args);
    std::wstring InvokeString(DISPID id, std::initializer_list<const Variant*> args);

    ComPtr<IDispatch> m_control;
};
