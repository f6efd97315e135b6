// The about box run modally: its texts from the table, the fixed version, its mirrored layout.
#include "res/resource.h"
#include "tests/support/ModalScript.h"
#include "tests/ui/StringTableLanguage.h"
#include "ui/AboutDlg.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
struct AboutSeen
{
    std::vector<std::wstring> texts; // title, name, version, OK
    bool mirrored = false;
};

// The script is set up before DoModal so it can act on the dialog (window class #32770) once it
// appears. It records the title, name, version and OK texts, and the layout flag, then presses OK.
// DoModal therefore returns IDOK, and Finished confirms the step ran.
AboutSeen RunAbout()
{
    AboutSeen seen;
    ModalScript script({{L"#32770", [&](HWND dialog)
                         {
                             seen.texts = {ModalScript::Text(dialog),
                                           ModalScript::Text(::GetDlgItem(dialog, IDC_ABOUT_NAME)),
                                           ModalScript::Text(::GetDlgItem(dialog, IDC_ABOUT_VERSION)),
                                           ModalScript::Text(::GetDlgItem(dialog, IDOK))};
                             // WS_EX_LAYOUTRTL in the extended style is what mirrors the dialog's
                             // layout.
                             seen.mirrored = (::GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
                             ModalScript::Press(dialog, IDOK);
                             return true;
                         }}});
    CAboutDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(script.Finished());
    return seen;
}
} // namespace

// The English table lives only inside the inner block, so the second RunAbout runs with no table
// alive.
TEST(AboutBox, ShowsNameAndButtonFromTheTableAndAFixedVersion)
{
    {
        StringTableLanguage english(StringTableLanguage::kEnglish);
        const AboutSeen seen = RunAbout();
        EXPECT_EQ(seen.texts, (std::vector<std::wstring>{CStringTable::Format(L"ORV_IDD_ABOUT_DLG"),
                                                         CStringTable::Format(L"ORV_IDS_APP_NAME"),
                                                         L"v6.3.0.0", CStringTable::Format(L"ORV_IDS_OK")}));
        // A non-empty title keeps the comparison above from passing merely because every text came
        // back empty.
        EXPECT_FALSE(seen.texts[0].empty());
        EXPECT_FALSE(seen.mirrored);
    }
    // Without a string table only the version remains.
    EXPECT_EQ(RunAbout().texts, (std::vector<std::wstring>{L"", L"", L"v6.3.0.0", L""}));
}

TEST(AboutBox, IsMirroredInARightToLeftLanguage)
{
    StringTableLanguage arabic(StringTableLanguage::kArabic);
    // Confirms the table actually chose a right-to-left language before the mirroring is judged.
    ASSERT_TRUE(CStringTable::IsRightToLeft());
    const AboutSeen seen = RunAbout();
    EXPECT_TRUE(seen.mirrored);
    EXPECT_EQ(seen.texts[1], CStringTable::Format(L"ORV_IDS_APP_NAME"));
    EXPECT_EQ(seen.texts[2], L"v6.3.0.0");
}
