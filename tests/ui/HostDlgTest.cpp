// The host dialog run modally and driven like a user: its texts, the order of its exchange, and the
// port's two checks with their messages.
#include "res/resource.h"
#include "tests/support/ModalScript.h"
#include "tests/ui/StringTableLanguage.h"
#include "ui/HostDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Message boxes share the dialog class "#32770", so the host dialog is told apart by having a port
// box.
bool IsHostDialog(HWND window)
{
    return ::GetDlgItem(window, IDC_HOST_PORT) != nullptr;
}

std::wstring ItemText(HWND dialog, int id)
{
    return ModalScript::Text(::GetDlgItem(dialog, id));
}

// What a message box showed.
struct Shown
{
    // The message the box showed.
    std::wstring text;
    // The box window's own title, its caption.
    std::wstring caption;
};

// Types the port and presses OK; when a message box answers, records it, closes it and checks that
// the focus went back to the port box.
struct PortAttempt
{
    // The text typed into the port box for this attempt.
    const wchar_t* port;
    // True when OK is expected to bring a message box rather than close the dialog.
    bool refused;
};

// Each attempt gives one step, or three when it is refused: type and press OK, then record and
// close the box, then check the focus; every step returns false when the window shown is not the
// one it expects.
std::vector<ModalScript::Entry> TryPorts(const std::vector<PortAttempt>& attempts, std::vector<Shown>& shown,
                                         std::vector<bool>& focusOnPort)
{
    std::vector<ModalScript::Entry> steps;
    for (const PortAttempt& attempt : attempts)
    {
        // The port pointer is copied into the step, because the steps run later, during DoModal,
        // after this loop has moved on.
        steps.push_back({L"#32770", [port = attempt.port](HWND dialog)
                         {
                             if (!IsHostDialog(dialog))
                                 return false;
                             ::SetDlgItemTextW(dialog, IDC_HOST_PORT, port);
                             ModalScript::Press(dialog, IDOK);
                             return true;
                         }});
        if (!attempt.refused)
            continue;
        // shown and focusOnPort are captured by reference, so the caller's vectors must outlive
        // the script's run.
        steps.push_back({L"#32770", [&shown](HWND box)
                         {
                             if (IsHostDialog(box))
                                 return false;
                             // MessageText gives the box's message and Text gives its window
                             // title.
                             shown.push_back({ModalScript::MessageText(box), ModalScript::Text(box)});
                             ModalScript::Press(box, IDOK);
                             return true;
                         }});
        steps.push_back({L"#32770", [&focusOnPort](HWND dialog)
                         {
                             if (!IsHostDialog(dialog))
                                 return false;
                             // Checked after the box has closed, once the dialog is active again.
                             focusOnPort.push_back(::GetFocus() == ::GetDlgItem(dialog, IDC_HOST_PORT));
                             return true;
                         }});
    }
    return steps;
}
} // namespace

TEST(HostDialog, OpensWithTheHostsFieldsAndItsTextsAndCancelKeepsThem)
{
    StringTableLanguage english(StringTableLanguage::kEnglish);
    CHostDlg dlg;
    // Before anything is set, the title is the add-host text and the port is 9987.
    EXPECT_EQ(dlg.m_strTitle, CStringTable::Format(L"ORV_IDD_ADDHOST_DLG"));
    EXPECT_EQ(dlg.m_nPort, 9987);
    dlg.m_strTitle = L"Edit host";
    dlg.m_strHostName = L"Nord";
    dlg.m_strAddress = L"10.1.2.3";
    dlg.m_nPort = 70000; // stored out of range: the dialog still opens, so it can be mended
    dlg.m_strUserId = L"operator";
    dlg.m_strPassword = L"secret";

    std::vector<std::wstring> seen;
    LONG portStyle = 0, passwordStyle = 0;
    ModalScript script(
        {{L"#32770", [&](HWND dialog)
          {
              // The dialog's title comes first, then each label with its field, then the two
              // buttons, which is the order the expected list follows.
              seen.push_back(ModalScript::Text(dialog));
              for (int id : {IDC_HOST_NAME_LABEL, IDC_HOST_NAME, IDC_HOST_ADDRESS_LABEL, IDC_HOST_ADDRESS,
                             IDC_HOST_PORT_LABEL, IDC_HOST_PORT, IDC_HOST_USER_LABEL, IDC_HOST_USER,
                             IDC_HOST_PASSWORD_LABEL, IDC_HOST_PASSWORD, IDOK, IDCANCEL})
                  seen.push_back(ItemText(dialog, id));
              portStyle = ::GetWindowLongW(::GetDlgItem(dialog, IDC_HOST_PORT), GWL_STYLE);
              passwordStyle = ::GetWindowLongW(::GetDlgItem(dialog, IDC_HOST_PASSWORD), GWL_STYLE);
              ::SetDlgItemTextW(dialog, IDC_HOST_NAME, L"changed");
              ModalScript::Press(dialog, IDCANCEL);
              return true;
          }}});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"Edit host", CStringTable::Format(L"ORV_IDC_HOSTNAME_LABEL"),
                                               L"Nord", CStringTable::Format(L"ORV_IDC_ADDRESS_LABEL"),
                                               L"10.1.2.3", CStringTable::Format(L"ORV_IDC_PORT_LABEL"),
                                               L"70000", CStringTable::Format(L"ORV_IDC_USERNAME_LABEL"),
                                               L"operator", CStringTable::Format(L"ORV_IDC_PASSWORD_LABEL"),
                                               L"secret", CStringTable::Format(L"ORV_IDS_OK"),
                                               CStringTable::Format(L"ORV_IDS_CANCEL")}));
    // ES_NUMBER makes the port box take digits only, and ES_PASSWORD hides what is typed in the
    // password box.
    EXPECT_TRUE(portStyle & ES_NUMBER);
    EXPECT_TRUE(passwordStyle & ES_PASSWORD);
    EXPECT_EQ(dlg.m_strHostName, L"Nord");
    // After Cancel the members keep the values they were given, the out-of-range port included.
    EXPECT_EQ(dlg.m_nPort, 70000);
}

TEST(HostDialog, PortOutsideOneTo65535IsRefusedWithTheRangeMessage)
{
    StringTableLanguage english(StringTableLanguage::kEnglish);
    CHostDlg dlg;
    dlg.m_strTitle = L"Add";
    std::vector<Shown> shown;
    std::vector<bool> focusOnPort;
    // 0 and 65536 each lie one step outside the range and are refused; 1, the lower bound, is
    // accepted and closes the dialog with OK.
    ModalScript script(TryPorts({{L"0", true}, {L"65536", true}, {L"1", false}}, shown, focusOnPort));
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(dlg.m_nPort, 1);

    // The range message is formatted with the two bounds, 1 and 65535.
    const std::wstring range = CStringTable::Format(L"ORV_IDS_PARSE_INT_RANGE", 1, 65535);
    ASSERT_EQ(shown.size(), 2u);
    for (const Shown& box : shown)
    {
        EXPECT_EQ(box.text, range);
        EXPECT_EQ(box.caption, L"Add") << "the dialog's own title";
    }
    // After each refusal the focus is back in the port box.
    EXPECT_EQ(focusOnPort, (std::vector<bool>{true, true}));

    CHostDlg upper;
    // A second dialog accepts the upper bound 65535; no box appears, so shown and focusOnPort stay
    // as they were.
    ModalScript again(TryPorts({{L"65535", false}}, shown, focusOnPort));
    EXPECT_EQ(upper.DoModal(), IDOK);
    EXPECT_EQ(upper.m_nPort, 65535);
}

// The port is read back before the user ID and the password, and a port that fails ends the
// exchange: nothing after it is read, and no second message follows the first.
TEST(HostDialog, NoIntegerInThePortBoxAsksForOneAndReadsNoFurther)
{
    StringTableLanguage english(StringTableLanguage::kEnglish);
    CHostDlg dlg;
    dlg.m_strUserId = L"before";
    std::vector<Shown> shown;
    std::vector<bool> focusOnPort;
    // The first step types a name and a user ID before any attempt and presses nothing.
    std::vector<ModalScript::Entry> steps = {{L"#32770", [](HWND dialog)
                                              {
                                                  ::SetDlgItemTextW(dialog, IDC_HOST_NAME, L"typed");
                                                  ::SetDlgItemTextW(dialog, IDC_HOST_USER, L"after");
                                                  return true;
                                              }}};
    for (ModalScript::Entry& step :
         TryPorts({{L"", true}, {L"12ab", true}, {L"9988", false}}, shown, focusOnPort))
        steps.push_back(std::move(step));
    // Between the failed attempts the members show how far the exchange went.
    std::wstring userAfterFailure;
    // Index 4 falls after the first refusal's focus check and before the second attempt, so this
    // step reads the member while the dialog is still open after a failed port.
    steps.insert(steps.begin() + 4, {L"#32770", [&](HWND dialog)
                                     {
                                         userAfterFailure = dlg.m_strUserId;
                                         // Returning whether this is the host dialog keeps the
                                         // step from counting a message box as its window.
                                         return IsHostDialog(dialog);
                                     }});
    ModalScript script(std::move(steps));
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(shown.size(), 2u);
    // The empty box and "12ab" both bring the same message.
    EXPECT_EQ(shown[0].text, L"Enter an integer.");
    EXPECT_EQ(shown[1].text, L"Enter an integer.");
    EXPECT_EQ(focusOnPort, (std::vector<bool>{true, true}));
    // The user ID was still unread when the first port failed.
    EXPECT_EQ(userAfterFailure, L"before");
    EXPECT_EQ(dlg.m_strHostName, L"typed");
    EXPECT_EQ(dlg.m_nPort, 9988);
    // Once the port passes, the user ID typed at the start is read back.
    EXPECT_EQ(dlg.m_strUserId, L"after");
}
