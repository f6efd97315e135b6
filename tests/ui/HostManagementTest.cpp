// Host management on the real main dialog: the tree's context menu, adding, editing, removing and
// reconnecting hosts through the host dialog and the confirmation, and the host list file that the
// dialog reads when it starts and writes when the list changes and when it goes.
#include "model/HostListFormat.h"
#include "res/resource.h"
#include "tests/monitor/MainDialogFixture.h"
#include "tests/support/HostDialogSteps.h"
#include "tests/support/ModalScript.h"
#include "tests/ui/StringTableLanguage.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using Entry = ModalScript::Entry;

class HostManagement : public MainDialogFixture
{
protected:
    // Formatted texts in the expectations come from the same English table that the dialog uses.
    StringTableLanguage m_strings{StringTableLanguage::kEnglish};

    std::wstring HostListFile() const { return folder.File(L"BrevantKestraneHosts"); }

    // The file's records; none when there is no file.
    std::vector<HostListRecord> FileRecords() const
    {
        // When the file cannot be opened the stream reads nothing, so the reader gets no bytes.
        std::ifstream file(HostListFile().c_str(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        return ReadHostList(bytes);
    }
    bool FileExists() const
    {
        return ::GetFileAttributesW(HostListFile().c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    void WriteFile(const std::vector<HostListRecord>& records) const
    {
        const std::vector<uint8_t> bytes = WriteHostList(records);
        // trunc replaces whatever the file held before.
        std::ofstream file(HostListFile().c_str(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Opens the tree's menu for a node and chooses the command (0: dismisses it), then runs the steps
    // that follow. Returns the menu's items as "command:text" ("-" for a separator), empty when no
    // menu opened.
    std::vector<std::wstring> UseMenu(int32_t nodeType, int32_t nodeId, UINT command,
                                      std::vector<Entry> then = {})
    {
        std::vector<std::wstring> items;
        std::vector<Entry> steps = {
            {L"#32768", [&items, command](HWND menuWindow)
             {
                 // The popup menu window, class "#32768", hands back its menu through MN_GETHMENU.
                 HMENU menu = reinterpret_cast<HMENU>(::SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
                 int position = 0, presses = 0;
                 for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
                 {
                     const UINT id = ::GetMenuItemID(menu, i);
                     wchar_t text[64]{};
                     ::GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
                     // A zero id is taken as a separator: it is listed as "-" and not counted as a
                     // position.
                     if (id == 0)
                     {
                         items.push_back(L"-");
                         continue;
                     }
                     items.push_back(std::to_wstring(id) + L":" + text);
                     // position counts commands only, as the keys skip separators: on the host
                     // menu 504 comes fourth, so four presses of Down reach it.
                     ++position;
                     if (id == command)
                         presses = position;
                 }
                 for (int i = 0; i < presses; ++i)
                     ::PostMessageW(menuWindow, WM_KEYDOWN, VK_DOWN, 0);
                 ::PostMessageW(menuWindow, WM_KEYDOWN, presses ? VK_RETURN : VK_ESCAPE, 0);
                 return true;
             }}};
        for (Entry& step : then)
            steps.push_back(std::move(step));
        ModalScript script(std::move(steps));
        // The menu runs inside this call, so the script's steps run while it is open; 200, 200 are
        // the screen coordinates passed in.
        dlg->OnDoorTreeRClick(nodeType, nodeId, 200, 200);
        // When no menu opened the menu step never ran, so an empty item list also passes.
        EXPECT_TRUE(script.Finished() || items.empty()) << "every step ran";
        return items;
    }

    void AddThroughTheButton(const HostFields& fields)
    {
        ModalScript script({HostDialogStep(&fields)});
        // The click is sent as the button's BN_CLICKED command, with the button's handle.
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ADD_HOST, BN_CLICKED),
                         reinterpret_cast<LPARAM>(dlg->GetDlgItem(IDC_ADD_HOST)));
        EXPECT_TRUE(script.Finished());
    }

    // The ids of the tree's top-level items, in their order.
    std::vector<int32_t> TreeHostIds() const
    {
        std::vector<int32_t> ids;
        for (HTREEITEM item : ChildItems(dlg->m_tree.m_hWnd))
        {
            // Each top-level item's data points to its node record, whose nID is the host's id.
            TVITEMW data{TVIF_PARAM, item};
            TreeView_GetItem(dlg->m_tree.m_hWnd, &data);
            ids.push_back(reinterpret_cast<CDoorTreeCtrl::tagNode*>(data.lParam)->nID);
        }
        return ids;
    }

    // A second dialog made now, so it reads the file as it is now.
    std::unique_ptr<CVOZadoraTestDlg> StartAnotherDialog()
    {
        auto other = std::make_unique<CVOZadoraTestDlg>();
        // The second dialog gets the same fake control, so its link calls are recorded alongside
        // the fixture dialog's.
        other->m_clientHost.SetControlFactory(
            [this] { return ComPtr<IDispatch>(static_cast<IDispatch*>(fake.get())); });
        EXPECT_TRUE(other->Create(&tray));
        // With both timers stopped, nothing runs on a timer while the test drives the dialog.
        other->KillTimer(CVOZadoraTestDlg::kConnectTimer);
        other->KillTimer(CVOZadoraTestDlg::kKeepAliveTimer);
        return other;
    }

    static HostListRecord Record(int32_t id, std::u16string name, int32_t port = 9987)
    {
        // Fields in the record's order: id, name, user, password, address, port.
        return {id, std::move(name), u"operator", u"secret", u"10.0.0.1", port};
    }
};

// Fields in the dialog's order: name, address, port, user, password.
const HostFields kNorth{L"Nord", L"10.0.0.7", L"9990", L"operator", L"secret"};
} // namespace

TEST_F(HostManagement, MenuOffersAddOnEmptySpaceFourCommandsOnAHostAndNothingOnDevices)
{
    AddHost(1, 0, false);
    const auto text = [](UINT id, const wchar_t* key)
    { return std::to_wstring(id) + L":" + CStringTable::Format(key); };
    // Empty space offers only Add (501); a host offers Add, Edit (503), Remove (502), a separator,
    // then Reconnect (504).
    EXPECT_EQ(UseMenu(-1, -1, 0), (std::vector<std::wstring>{text(501, L"ORV_ID_DEVICE_ADD_HOST")}));
    EXPECT_EQ(UseMenu(CDoorTreeCtrl::NODE_HOST, 1, 0),
              (std::vector<std::wstring>{
                  text(501, L"ORV_ID_DEVICE_ADD_HOST"), text(503, L"ORV_IDD_EDITHOST_DLG"),
                  text(502, L"ORV_ID_DEVICE_REMOVE_HOST"), L"-", text(504, L"ORV_ID_DEVICE_RECONNECT")}));
    EXPECT_TRUE(UseMenu(CDoorTreeCtrl::NODE_CONTROLLER, 1, 0).empty());
    EXPECT_TRUE(UseMenu(CDoorTreeCtrl::NODE_DOOR, 1, 0).empty());
    EXPECT_EQ(dlg->m_mapHosts.size(), 1u);
    EXPECT_FALSE(FileExists()) << "dismissing changes nothing";
}

TEST_F(HostManagement, AddGivesTheNextIdListsItLastAndSavesAtOnce)
{
    std::vector<std::wstring> opened;
    UseMenu(-1, -1, 501, {HostDialogStep(&kNorth, &opened)});
    // The add dialog opens with its title, empty fields and the default port 9987.
    EXPECT_EQ(opened, (std::vector<std::wstring>{CStringTable::Format(L"ORV_IDD_ADDHOST_DLG"), L"", L"",
                                                 L"9987", L"", L""}));
    ASSERT_NE(dlg->FindHost(1), nullptr);
    const CASHost& host = *dlg->FindHost(1);
    EXPECT_EQ(host.m_strName, L"Nord");
    EXPECT_EQ(host.m_strAddress, L"10.0.0.7");
    EXPECT_EQ(host.m_nPort, 9990);
    EXPECT_EQ(host.m_strUser, L"operator");
    EXPECT_EQ(host.m_strPassword, L"secret");
    EXPECT_EQ(LinkCalls(), std::vector<std::wstring>{}) << "the next connect pass connects it";
    EXPECT_EQ(FileRecords(),
              (std::vector<HostListRecord>{{1, u"Nord", u"operator", u"secret", u"10.0.0.7", 9990}}));

    // Hosts 2 and 3 are added, then 3 is removed again.
    AddThroughTheButton({L"b", L"a", L"1", L"", L""});
    AddThroughTheButton({L"c", L"a", L"1", L"", L""});
    std::vector<std::wstring> shown;
    UseMenu(CDoorTreeCtrl::NODE_HOST, 3, 502, {ConfirmationStep(IDYES, shown)});
    EXPECT_EQ(FileRecords().size(), 2u) << "the removal is in the file at once";
    // The next add takes 4 even though 3 is free again, because the last id given was 3.
    AddThroughTheButton({L"d", L"a", L"1", L"", L""});
    EXPECT_EQ(dlg->m_nLastHostID, 4);
    EXPECT_EQ(TreeHostIds(), (std::vector<int32_t>{1, 2, 4}));
    EXPECT_EQ(FileRecords().size(), 3u);
}

TEST_F(HostManagement, CancelChangesNothing)
{
    // Both the add and the edit are cancelled.
    UseMenu(-1, -1, 501, {HostDialogStep(nullptr)});
    AddHost(5, 0, false);
    UseMenu(CDoorTreeCtrl::NODE_HOST, 5, 503, {HostDialogStep(nullptr)});
    // The cancelled add took no id.
    EXPECT_EQ(dlg->m_nLastHostID, 0);
    EXPECT_EQ(dlg->m_mapHosts.size(), 1u);
    EXPECT_TRUE(dlg->FindHost(5)->m_strName.empty());
    EXPECT_EQ(LinkCalls(), std::vector<std::wstring>{});
    EXPECT_FALSE(FileExists());
}

TEST_F(HostManagement, EditOfAConnectedHostClosesItsLinkAndConnectsWithTheNewAddress)
{
    CASHost* host = AddHost(1, 5);
    host->m_strName = L"Nord";
    host->m_strAddress = L"10.0.0.1";
    host->m_strUser = L"operator";
    host->m_strPassword = L"old";
    std::vector<std::wstring> opened;
    const HostFields moved{L"Nord", L"10.0.0.2", L"9990", L"operator", L"new"};
    UseMenu(CDoorTreeCtrl::NODE_HOST, 1, 503, {HostDialogStep(&moved, &opened)});
    EXPECT_EQ(opened, (std::vector<std::wstring>{CStringTable::Format(L"ORV_IDD_EDITHOST_DLG"), L"Nord",
                                                 L"10.0.0.1", L"9987", L"operator", L"old"}));
    // The edit closes the old link right away but does not connect yet.
    EXPECT_EQ(LinkCalls(), std::vector<std::wstring>{L"Disconnect 5"})
        << "connected until its link reports closed";
    EXPECT_EQ(FileRecords(),
              (std::vector<HostListRecord>{{1, u"Nord", u"operator", u"new", u"10.0.0.2", 9990}}));

    // The link with id 5 reports that it closed.
    fake->Fire(DISPID_VZ_EVENT_CLOSED,
               []
               {
                   std::vector<Variant> args;
                   args.push_back(Variant::Int4(5));
                   return args;
               }());
    // The next connect pass uses the edited address and port.
    dlg->ConnectAllHosts();
    EXPECT_EQ(LinkCalls(), (std::vector<std::wstring>{L"Disconnect 5", L"Connect 10.0.0.2:9990"}));
}

TEST_F(HostManagement, RemovalAsksAndOnlyYesRemovesAndSaves)
{
    AddHost(1, 5)->m_strName = L"Nord";
    std::vector<std::wstring> shown;
    // No keeps the host and writes no file.
    UseMenu(CDoorTreeCtrl::NODE_HOST, 1, 502, {ConfirmationStep(IDNO, shown)});
    EXPECT_EQ(shown,
              (std::vector<std::wstring>{CStringTable::Format(L"ORV_IDS_CONFIRM_HOST_DELETE_MSG", L"Nord"),
                                         CStringTable::Format(L"ORV_IDS_CONFIRM_HOST_DELETE_TITLE")}));
    EXPECT_NE(dlg->FindHost(1), nullptr);
    EXPECT_FALSE(FileExists());

    // Yes removes the host, closes its link 5 and writes a list that is now empty.
    UseMenu(CDoorTreeCtrl::NODE_HOST, 1, 502, {ConfirmationStep(IDYES, shown)});
    EXPECT_EQ(dlg->FindHost(1), nullptr);
    EXPECT_EQ(LinkCalls(), std::vector<std::wstring>{L"Disconnect 5"});
    EXPECT_TRUE(FileExists());
    EXPECT_TRUE(FileRecords().empty());
}

TEST_F(HostManagement, ReconnectClosesTheLinkAndConnectsAnIdleHostAtOnce)
{
    CASHost* host = AddHost(1, 0, false);
    host->m_strAddress = L"hall";
    UseMenu(CDoorTreeCtrl::NODE_HOST, 1, 504);
    // The host has no link yet, so Reconnect still sends the disconnect, for link 0, and then
    // connects straight away at the default port.
    EXPECT_EQ(LinkCalls(), (std::vector<std::wstring>{L"Disconnect 0", L"Connect hall:9987"}));
}

// The dialog reads the file when it starts (by the reader's rules, hosts sorted by id) and writes it
// when it goes, with its hosts still there.
TEST_F(HostManagement, StartReadsTheFileAndTheEndWritesIt)
{
    // The id -2 record is not loaded, and of the two id-7 records the later one, named "again"
    // with port 1, is the one kept.
    WriteFile({Record(7, u"seven"), Record(-2, u"dropped"), Record(3, u"three"), Record(7, u"again", 1)});
    tray.m_states.clear();
    auto other = StartAnotherDialog();
    // The last id is the largest id loaded, 7.
    EXPECT_EQ(other->m_nLastHostID, 7);
    ASSERT_EQ(other->m_mapHosts.size(), 2u);
    EXPECT_EQ(other->FindHost(7)->m_strName, L"again");
    EXPECT_EQ(tray.m_states, (std::vector<WPARAM>{2, 2})) << "a report per loaded host";
    EXPECT_EQ(LinkCalls(), std::vector<std::wstring>{}) << "loading never connects";

    // Emptying the file first shows that the list written at the end comes from the dialog's
    // hosts.
    WriteFile({});
    other->DestroyWindow();
    // The written list is ordered by id: 3, then 7.
    EXPECT_EQ(FileRecords(), (std::vector<HostListRecord>{Record(3, u"three"), Record(7, u"again", 1)}));
}

TEST_F(HostManagement, FileThatCannotBeReadAtStartIsNotOverwrittenAtTheEnd)
{
    WriteFile({Record(1, u"kept")});
    std::unique_ptr<CVOZadoraTestDlg> other;
    {
        // Share mode 0 lets no other open of the file succeed while this handle lives, so the
        // dialog's start cannot read it.
        KernelHandle exclusive(
            ::CreateFileW(HostListFile().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(exclusive);
        other = StartAnotherDialog();
    }
    EXPECT_TRUE(other->m_mapHosts.empty());
    other->DestroyWindow();
    // After the failed read the dialog does not write at its end, so the record written before
    // stays.
    EXPECT_EQ(FileRecords(), (std::vector<HostListRecord>{Record(1, u"kept")}));
}

TEST_F(HostManagement, AddAfterTheLargestIdTakesTheLowestFreeId)
{
    // The fixture's dialog goes first, so its end-of-life write cannot overwrite the file written
    // next.
    dlg.reset(); // its end writes the file
    // After INT_MAX there is no next id, so the adds take the lowest free ids, 1 and 2.
    WriteFile({Record(0, u"zero"), Record(INT_MAX, u"largest")});
    dlg = StartAnotherDialog();
    AddThroughTheButton({L"one", L"a", L"1", L"", L""});
    AddThroughTheButton({L"two", L"a", L"1", L"", L""});
    EXPECT_NE(dlg->FindHost(1), nullptr);
    EXPECT_NE(dlg->FindHost(2), nullptr);
    EXPECT_EQ(dlg->m_nLastHostID, INT_MAX);
    // The tree places the new hosts by id, between 0 and INT_MAX.
    EXPECT_EQ(TreeHostIds(), (std::vector<int32_t>{0, 1, 2, INT_MAX}));
}
