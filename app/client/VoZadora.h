#pragma once
// CVoZadora: the client control's operations, each one dispatch call by its id.
// The wrapper is bound to the control host's child 1000 and owns the control's IDispatch.
// A call that the control rejects, or one made without a control, gives the operation's failure
// result (FALSE, 0 or an empty text): a control fault never escapes as an exception.
#include "framework/Com.h"
#include "framework/Wnd.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CVoZadora : public CWnd
{
public:
    void AttachControl(ComPtr<IDispatch> control) { m_control = std::move(control); }
    void ReleaseControl() { m_control.reset(); }
    IDispatch* GetControl() const { return m_control.get(); }

    BOOL Initialize(short clientId);
    BOOL Uninitialize();
    long Connect(std::wstring_view address, long port);
    BOOL Disconnect(long linkNo);
    BOOL SendRequest(std::wstring_view name, long linkNo);
    BOOL SetIntParam(std::wstring_view key, long value);
    BOOL SetStringParam(std::wstring_view key, std::wstring_view value);
    long GetResultInt(std::wstring_view key);
    // For a value whose failure result would read as success: false when the call failed.
    bool TryGetResultInt(std::wstring_view key, long& value);
    std::wstring GetResultString(std::wstring_view key);
    long GetIntParam(std::wstring_view key);
    std::wstring GetStringParam(std::wstring_view key);

private:
    // Calls the method with the arguments in call order, which it only reads; false when there is
    // no control or the call failed.
    bool Invoke(DISPID id, std::initializer_list<VARIANTARG> args, Variant& result);
    BOOL InvokeBool(DISPID id, std::initializer_list<VARIANTARG> args);
    long InvokeLong(DISPID id, std::initializer_list<VARIANTARG> args);
    std::wstring InvokeString(DISPID id, std::initializer_list<VARIANTARG> args);
    // A key or a message name as an argument. The few names the application uses are made into
    // automation strings once, as they go with every message a host sends.
    VARIANTARG Name(std::wstring_view name);

    ComPtr<IDispatch> m_control;
    std::vector<std::pair<std::wstring, Bstr>> m_names;
    Bstr m_otherName; // a name beyond the kept ones, alive until the next such call
};
