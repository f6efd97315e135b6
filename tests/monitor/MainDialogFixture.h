#pragma once
// The main dialog created for real from its template, with the fake control in place of the client
// control. Hosts are put straight into the host map.
#include "client/VoZadoraIds.h"
#include "tests/support/FakeControl.h"
#include "ui/VOZadoraTestDlg.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

struct MainDialogFixture : testing::Test
{
    ComPtr<FakeControl> fake = FakeControl::Make();
    std::unique_ptr<CVOZadoraTestDlg> dlg = std::make_unique<CVOZadoraTestDlg>();

    void SetUp() override
    {
        dlg->m_clientHost.SetControlFactory(
            [this] { return ComPtr<IDispatch>(static_cast<IDispatch*>(fake.get())); });
        ASSERT_TRUE(dlg->Create());
        fake->m_calls.clear();
    }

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
};
