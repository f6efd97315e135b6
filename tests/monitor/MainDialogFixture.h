#pragma once
// The main dialog created for real from its template, owned by a window that records the tray
// reports, with the fake control in place of the client control and the tick count from the test.
// The timers are stopped: tests run the passes themselves. Hosts are put straight into the host map
// (AddHost) or through the dialog's own AddHost.
#include "client/VoZadoraIds.h"
#include "shell/Seams.h"
#include "tests/support/FakeControl.h"
#include "tests/support/ScratchAppFolder.h"
#include "tests/support/TreeInspector.h"
#include "ui/VOZadoraTestDlg.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// The dialog's parent: the tray frame's place, recording each WM_TRAY_STATUS.
class TrayRecorder : public CWnd
{
public:
    std::vector<WPARAM> m_states;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_TRAY_STATUS)
        {
            m_states.push_back(wParam);
            return 0;
        }
        return CWnd::WindowProc(msg, wParam, lParam);
    }
};

struct MainDialogFixture : testing::Test
{
    static inline DWORD s_now = 1000;
    // Before the dialog: it takes its host list file from the executable's folder.
    ScratchAppFolder folder;
    ComPtr<FakeControl> fake = FakeControl::Make();
    TrayRecorder tray;
    std::unique_ptr<CVOZadoraTestDlg> dlg = std::make_unique<CVOZadoraTestDlg>();

    void SetUp() override
    {
        s_now = 1000;
        g_pfnTickCount = [] { return s_now; };
        ASSERT_TRUE(
            tray.CreateEx(0, CWnd::DefaultClassName(), L"tray", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        dlg->m_clientHost.SetControlFactory(
            [this] { return ComPtr<IDispatch>(static_cast<IDispatch*>(fake.get())); });
        ASSERT_TRUE(dlg->Create(&tray));
        dlg->KillTimer(CVOZadoraTestDlg::kConnectTimer);
        dlg->KillTimer(CVOZadoraTestDlg::kKeepAliveTimer);
        fake->m_calls.clear();
    }

    void TearDown() override { g_pfnTickCount = &SystemTickCount; }

    CASHost* AddHost(int32_t id, int32_t linkNo, bool connected = true)
    {
        auto host = std::make_unique<CASHost>(id);
        host->m_nLinkNo = linkNo;
        host->m_bConnected = connected;
        CASHost* raw = host.get();
        dlg->m_mapHosts.emplace(id, std::move(host));
        return raw;
    }

    // A message event from the control, as the control fires it.
    HRESULT FireMessage(const std::wstring& name, LONG linkNo, DISPID event = DISPID_VZ_EVENT_MESSAGE)
    {
        std::vector<Variant> args;
        args.push_back(Variant::String(name));
        args.push_back(Variant::Int4(linkNo));
        return fake->Fire(event, std::move(args));
    }

    std::wstring Tree() const { return DescribeTree(dlg->m_tree.m_hWnd); }

    // The calls that open, close and use links, in order: "Connect hall:9987", "Disconnect 5",
    // "SendRequest CHECK_ALIVE 5".
    std::vector<std::wstring> LinkCalls() const
    {
        std::vector<std::wstring> calls;
        auto value = [](const std::wstring& arg) { return arg.substr(arg.find(L':') + 1); };
        for (const FakeCall& call : fake->m_calls)
        {
            if (call.dispid == DISPID_VZ_CONNECT)
                calls.push_back(L"Connect " + value(call.args[0]) + L":" + value(call.args[1]));
            else if (call.dispid == DISPID_VZ_DISCONNECT)
                calls.push_back(L"Disconnect " + value(call.args[0]));
            else if (call.dispid == DISPID_VZ_SEND_REQUEST)
                calls.push_back(L"SendRequest " + value(call.args[0]) + L" " + value(call.args[1]));
        }
        return calls;
    }
};
