/*
 * Hosts the client control in a hidden dialog. Create builds the window, and OnInitDialog makes
 * the control through m_factory, attaches it to m_client and connects an event sink; Create then
 * ends the window when no control was attached. OnDestroy undoes this in order: it tells the
 * control Uninitialize, disconnects and detaches the sink, and releases the control. Each event
 * reaches an OnControl handler through the sink and goes on to the callback with client id 200,
 * and its BOOL goes back to the control.
 */
#include "client/VoZadoraDlg.h"
#include "client/VoZadoraEventSink.h"
#include "client/VoZadoraIds.h"
#include "res/resource.h"

#include <ocidl.h>
#include <olectl.h>

#include <utility>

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

ComPtr<IDispatch> (*g_pfnCreateClientControl)() = &CreateVoZadoraControl;

// The lambda reads g_pfnCreateClientControl when the control is made, not at construction, so a
// pointer set after construction still counts.
CVoZadoraDlg::CVoZadoraDlg(CVoZadoraCallback* callback)
    : CDialog(IDD_VOZADORA_DIALOG), m_pCallback(callback),
      m_factory([] { return g_pfnCreateClientControl(); })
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
    // A failed Advise leaves the control in use, only without events.
    Advise();
    return TRUE;
}

void CVoZadoraDlg::OnDestroy()
{
    // Uninitialize goes before Unadvise, so events the control raises meanwhile still reach the
    // callback.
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
    // The sink starts with one reference, the dialog's. On a failed Advise, Detach and Release
    // drop it, deleting the sink unless the control kept a reference.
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
        // Detached first, so a control still holding the sink reaches no host; the exchange leaves
        // m_pSink null, so a second call does nothing.
        m_pSink->Detach();
        std::exchange(m_pSink, nullptr)->Release();
    }
}

BOOL CVoZadoraDlg::OnControlMessage(LPCWSTR name, int linkNo)
{
    // Without a callback every event is reported as not handled.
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
