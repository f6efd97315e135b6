#include "client/VoZadoraDlg.h"
#include "client/VoZadoraIds.h"
#include "res/resource.h"

#include <ocidl.h>
#include <olectl.h>

#include <utility>

// The sink that the control calls for its events. Reference counted for the control's sake; the
// control host detaches it before it goes, so late calls find no host and do nothing.
class CVoZadoraEventSink final : public IDispatch
{
public:
    explicit CVoZadoraEventSink(CVoZadoraDlg* host) : m_pHost(host) {}
    CVoZadoraEventSink(const CVoZadoraEventSink&) = delete;
    CVoZadoraEventSink& operator=(const CVoZadoraEventSink&) = delete;

    void Detach() { m_pHost = nullptr; }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
            IsEqualIID(iid, DIID_VoZadoraEvents))
        {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&m_nRefs)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG refs = ::InterlockedDecrement(&m_nRefs);
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        UINT* argErr) override;

private:
    ~CVoZadoraEventSink() = default;

    LONG m_nRefs = 1;
    CVoZadoraDlg* m_pHost;
};

namespace
{
// Argument i, counted from the left, of an automation call.
const VARIANT* Argument(const DISPPARAMS& params, UINT i)
{
    return i < params.cArgs ? &params.rgvarg[params.cArgs - 1 - i] : nullptr;
}

// Sources send integers as VT_I2, VT_I4 or by reference; coerce instead of trusting V_I4.
bool ArgumentToInt(const VARIANT* arg, int& out)
{
    if (!arg)
        return false;
    Variant value;
    if (FAILED(::VariantCopyInd(value.get(), const_cast<VARIANT*>(arg))))
        return false;
    LONG number = 0;
    if (!value.ToInt(number))
        return false;
    out = number;
    return true;
}

// A name that is no text at all (a null string, VT_NULL or VT_EMPTY) stays null.
bool ArgumentToName(const VARIANT* arg, Bstr& out)
{
    if (!arg)
        return false;
    if (V_VT(arg) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(arg))
        arg = V_VARIANTREF(arg);
    const VARTYPE type = V_VT(arg);
    if (type == VT_EMPTY || type == VT_NULL || (type == VT_BSTR && !V_BSTR(arg)) ||
        (type == (VT_BYREF | VT_BSTR) && (!V_BSTRREF(arg) || !*V_BSTRREF(arg))))
    {
        out = Bstr();
        return true;
    }
    Variant value;
    if (FAILED(::VariantCopyInd(value.get(), const_cast<VARIANT*>(arg))))
        return false;
    std::wstring text;
    if (!value.ToString(text))
        return false;
    out = Bstr(text);
    return true;
}
} // namespace

STDMETHODIMP CVoZadoraEventSink::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                        VARIANT* result, EXCEPINFO*, UINT* argErr)
{
    if (!(flags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    if (!params)
        return E_INVALIDARG;
    if (params->cNamedArgs != 0)
        return DISP_E_NONAMEDARGS;
    // Events arrive from outside: nothing may unwind back into the control.
    try
    {
        BOOL handled = FALSE;
        int linkNo = 0;
        switch (id)
        {
        case DISPID_VZ_EVENT_MESSAGE:
        case DISPID_VZ_EVENT_MESSAGE2:
        {
            if (params->cArgs != 2)
                return DISP_E_BADPARAMCOUNT;
            Bstr name;
            if (!ArgumentToName(Argument(*params, 0), name) || !ArgumentToInt(Argument(*params, 1), linkNo))
            {
                if (argErr)
                    *argErr = 0;
                return DISP_E_TYPEMISMATCH;
            }
            if (m_pHost)
                handled = id == DISPID_VZ_EVENT_MESSAGE ? m_pHost->OnControlMessage(name.get(), linkNo)
                                                        : m_pHost->OnControlMessage2(name.get(), linkNo);
            break;
        }
        case DISPID_VZ_EVENT_CLOSED:
        case DISPID_VZ_EVENT_CONNECTED:
        case DISPID_VZ_EVENT_CONNECT_FAILED:
            if (params->cArgs != 1)
                return DISP_E_BADPARAMCOUNT;
            if (!ArgumentToInt(Argument(*params, 0), linkNo))
            {
                if (argErr)
                    *argErr = 0;
                return DISP_E_TYPEMISMATCH;
            }
            if (!m_pHost)
                break;
            if (id == DISPID_VZ_EVENT_CLOSED)
                handled = m_pHost->OnControlClosed(linkNo);
            else if (id == DISPID_VZ_EVENT_CONNECTED)
                handled = m_pHost->OnControlConnected(linkNo);
            else
                handled = m_pHost->OnControlConnectFailed(linkNo);
            break;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
        if (result)
        {
            ::VariantInit(result);
            V_VT(result) = VT_BOOL;
            V_BOOL(result) = handled ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return S_OK;
    }
    catch (...)
    {
        return E_FAIL;
    }
}

ComPtr<IDispatch> CreateVoZadoraControl()
{
    ComPtr<IDispatch> control;
    if (FAILED(::CoCreateInstance(CLSID_VoZadora, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                  control.put_void())))
        return {};
    // A control expects to be told that it starts without saved state.
    if (auto init = control.As<IPersistStreamInit>(IID_IPersistStreamInit))
        init->InitNew();
    return control;
}

CVoZadoraDlg::CVoZadoraDlg(CVoZadoraCallback* callback)
    : CDialog(IDD_VOZADORA_DIALOG), m_pCallback(callback), m_factory(&CreateVoZadoraControl)
{
}

CVoZadoraDlg::~CVoZadoraDlg()
{
    // Destroyed while alive, so the control still hears Uninitialize and the sink is released.
    DestroyWindow();
}

BOOL CVoZadoraDlg::Create()
{
    if (!CDialog::Create(IDD_VOZADORA_DIALOG, nullptr))
        return FALSE;
    if (!m_client.GetControl())
    {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

void CVoZadoraDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_VOZADORA, m_client);
}

BOOL CVoZadoraDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ComPtr<IDispatch> control = m_factory ? m_factory() : ComPtr<IDispatch>();
    if (!control)
        return TRUE; // Create sees no control and ends the window
    m_client.AttachControl(std::move(control));
    Advise();
    return TRUE;
}

void CVoZadoraDlg::OnDestroy()
{
    if (m_client.GetControl())
        m_client.Uninitialize();
    Unadvise();
    m_client.ReleaseControl();
    CDialog::OnDestroy();
}

bool CVoZadoraDlg::Advise()
{
    auto container =
        ComPtr<IDispatch>(m_client.GetControl()).As<IConnectionPointContainer>(IID_IConnectionPointContainer);
    if (!container)
        return false;
    ComPtr<IConnectionPoint> point;
    if (FAILED(container->FindConnectionPoint(DIID_VoZadoraEvents, point.put())) || !point)
        return false;
    auto* sink = new CVoZadoraEventSink(this);
    DWORD cookie = 0;
    if (FAILED(point->Advise(sink, &cookie)))
    {
        sink->Detach();
        sink->Release();
        return false;
    }
    m_pSink = sink;
    m_connectionPoint = std::move(point);
    m_dwCookie = cookie;
    return true;
}

void CVoZadoraDlg::Unadvise()
{
    if (m_connectionPoint)
        m_connectionPoint->Unadvise(m_dwCookie);
    m_connectionPoint.reset();
    m_dwCookie = 0;
    if (m_pSink)
    {
        m_pSink->Detach();
        std::exchange(m_pSink, nullptr)->Release();
    }
}

BOOL CVoZadoraDlg::OnControlMessage(LPCWSTR name, int linkNo)
{
    return m_pCallback ? m_pCallback->OnMessage(m_nClientId, name, linkNo) : FALSE;
}

BOOL CVoZadoraDlg::OnControlMessage2(LPCWSTR name, int linkNo)
{
    return m_pCallback ? m_pCallback->OnMessage2(m_nClientId, name, linkNo) : FALSE;
}

BOOL CVoZadoraDlg::OnControlClosed(int linkNo)
{
    return m_pCallback ? m_pCallback->OnClosed(m_nClientId, linkNo) : FALSE;
}

BOOL CVoZadoraDlg::OnControlConnected(int linkNo)
{
    return m_pCallback ? m_pCallback->OnConnected(m_nClientId, linkNo) : FALSE;
}

BOOL CVoZadoraDlg::OnControlConnectFailed(int linkNo)
{
    return m_pCallback ? m_pCallback->OnConnectFailed(m_nClientId, linkNo) : FALSE;
}
