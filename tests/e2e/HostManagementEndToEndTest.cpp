// Hosts added, edited and removed through the host dialog and the confirmation, with the real client
// control against simulated hosts: each change moves the link to where the host now points.
#include "tests/e2e/EndToEndFixture.h"
#include "tests/support/HostDialogSteps.h"
#include "tests/support/HostsimProcess.h"

#include <string>
#include <vector>

namespace
{
HostFields SimulatedHost(const wchar_t* name, LONG port)
{
    return {name, L"127.0.0.1", std::to_wstring(port), L"operator", L"operator"};
}

// Host names as the tree shows them, in its order.
std::vector<std::wstring> TreeHosts(HWND tree)
{
    std::vector<std::wstring> names;
    for (HTREEITEM item : ChildItems(tree))
        names.push_back(ItemText(tree, item));
    return names;
}
} // namespace

TEST_F(MonitorEndToEnd, AddEditAndRemoveThroughTheDialogsMoveTheLinkWhereTheHostPoints)
{
    HostsimProcess sim; // the sample: North Gate, then two more hosts
    ASSERT_EQ(sim.ports().size(), 3u);
    ASSERT_TRUE(dlg->Create());
    dlg->KillTimer(CVOZadoraTestDlg::kConnectTimer); // the test runs the connect passes itself

    const HostFields north = SimulatedHost(L"Nord", sim.ports()[0]);
    {
        ModalScript script({HostDialogStep(&north)});
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ADD_HOST, BN_CLICKED),
                         reinterpret_cast<LPARAM>(dlg->GetDlgItem(IDC_ADD_HOST)));
        ASSERT_TRUE(script.Finished());
    }
    dlg->ConnectAllHosts();
    EXPECT_TRUE(Received(sim, 1, "REMOTEMONITOR_LOGIN"));
    EXPECT_TRUE(PumpUntil([&] { return TreeHosts(Tree()) == std::vector<std::wstring>{L"North Gate"}; }));

    const HostFields moved = SimulatedHost(L"Nord", sim.ports()[2]);
    {
        ModalScript script({HostDialogStep(&moved)});
        dlg->EditHost(dlg->FindHost(1));
        ASSERT_TRUE(script.Finished());
    }
    CASHost* host = dlg->FindHost(1);
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return host->m_nLinkNo == 0 && sim.Links(1) == 0; })) << "the old link went";
    dlg->ConnectAllHosts();
    EXPECT_TRUE(Received(sim, 3, "REMOTEMONITOR_LOGIN"));
    EXPECT_TRUE(PumpUntil([&] { return TreeHosts(Tree()) == std::vector<std::wstring>{L"Head Office"}; }))
        << (TreeHosts(Tree()).empty() ? L"" : TreeHosts(Tree())[0]);

    std::vector<std::wstring> shown;
    {
        ModalScript script({ConfirmationStep(IDYES, shown)});
        dlg->ConfirmRemoveHost(host);
        ASSERT_TRUE(script.Finished());
    }
    EXPECT_EQ(dlg->FindHost(1), nullptr);
    EXPECT_TRUE(TreeHosts(Tree()).empty());
    EXPECT_TRUE(PumpUntil([&] { return sim.Links(3) == 0; })) << "its link went with it";
    EXPECT_EQ(sim.Links(1) + sim.Links(2), 0);
}
