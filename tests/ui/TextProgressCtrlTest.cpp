/*
 * Tests the text progress control by sending it messages and checking what it answers, what it
 * leaves behind and what it paints into its window style. The table test builds a fresh
 * ProgressWindow per row, sends the row's setup messages, then one message whose result is
 * checked, then a query whose answer shows the state that message left. Separate tests cover the
 * range structure of PBM_GETRANGE, the marquee timer that moves the position on its own, and
 * binding the class to the main dialog's progress bar through data exchange.
 */
#include "framework/Dialog.h"
#include "res/resource.h"
#include "tests/support/PumpMessages.h"
#include "tests/ui/ProgressWindow.h"

#include <gtest/gtest.h>
#include <climits>
#include <string>
#include <vector>

namespace
{
// A message and its two parameters; both default to zero, so {PBM_STEPIT} sends 0 and 0.
struct Msg
{
    UINT msg;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// The lower bound travels in wParam, so a negative bound such as -5 is sent as its unsigned bit
// pattern and the control must read it back as signed.
Msg SetRange32(int lower, int upper)
{
    return {PBM_SETRANGE32, static_cast<WPARAM>(lower), upper};
}
Msg SetPos(int pos)
{
    return {PBM_SETPOS, static_cast<WPARAM>(pos)};
}
Msg MarqueeOn()
{
    return {PBM_SETMARQUEE, TRUE, 100000}; // a tick that never comes while the row runs
}
// The usual query of a row, with no parameters.
const Msg kGetPos{PBM_GETPOS};

// One message and its result after some setup, then a query and its answer.
struct Row
{
    const char* name;
    std::vector<Msg> setup;
    // result is what sending msg must return; answer is what query must return afterwards.
    Msg msg;
    LRESULT result;
    Msg query;
    LRESULT answer;
};
} // namespace

// With no setup the rows expect range 0 to 100, position 0 and step 10. The two marquee-limit rows
// fit a limit of upper bound plus block size: 120 by default, 150 after a block size of 50.
TEST(TextProgressCtrl, AnswersEveryMessageOfItsTable)
{
    // What a colour setter returns when no colour was set before, and what a getter must not
    // return, since it resolves the default to a system colour.
    const LRESULT kDefault = static_cast<LRESULT>(CLR_DEFAULT);
    // Wrapping steps carry over the amount passed: 95 + 10 passes 100 by 5 and lands on 5, and
    // INT_MAX - 5 + 10 passes INT_MAX by 5 and lands on 5 without overflowing. PBM_SETRANGE
    // returns the old bounds cut to 16 bits, so -5 comes back as 0xFFFB.
    const Row rows[] = {
        {"setpos returns the previous position", {SetPos(37)}, SetPos(60), 37, kGetPos, 60},
        {"setpos below the lower bound", {SetRange32(10, 100)}, SetPos(5), 0, kGetPos, 10},
        {"setpos above the upper bound", {}, SetPos(150), 0, kGetPos, 100},
        {"a marquee may pass the upper bound up to its limit", {MarqueeOn()}, SetPos(500), 0, kGetPos, 120},
        {"the marquee limit follows the block size",
         {{PBX_SETMARQUEESIZE, 50}, MarqueeOn()},
         SetPos(500),
         0,
         kGetPos,
         150},
        {"the marquee limit of a huge range stays positive",
         {SetRange32(0, INT_MAX), MarqueeOn()},
         SetPos(INT_MAX),
         0,
         kGetPos,
         INT_MAX},
        {"deltapos adds", {SetPos(90)}, {PBM_DELTAPOS, 5}, 90, kGetPos, 95},
        {"deltapos clamps at the lower bound",
         {SetPos(3)},
         {PBM_DELTAPOS, static_cast<WPARAM>(-10)},
         3,
         kGetPos,
         0},
        {"deltapos does not wrap past INT_MAX",
         {SetRange32(0, INT_MAX), SetPos(INT_MAX - 1)},
         {PBM_DELTAPOS, 10},
         INT_MAX - 1,
         kGetPos,
         INT_MAX},
        {"deltapos does not wrap past INT_MIN",
         {SetRange32(INT_MIN, 0), SetPos(INT_MIN + 1)},
         {PBM_DELTAPOS, static_cast<WPARAM>(-10)},
         INT_MIN + 1,
         kGetPos,
         INT_MIN},
        {"stepit wraps past the upper bound", {SetPos(95)}, {PBM_STEPIT}, 95, kGetPos, 5},
        {"stepit wraps past the lower bound",
         {SetPos(5), {PBM_SETSTEP, static_cast<WPARAM>(-10)}},
         {PBM_STEPIT},
         5,
         kGetPos,
         95},
        {"stepit near INT_MAX carries over what it passed by",
         {SetRange32(0, INT_MAX), SetPos(INT_MAX - 5)},
         {PBM_STEPIT},
         INT_MAX - 5,
         kGetPos,
         5},
        {"setstep returns the previous step", {}, {PBM_SETSTEP, 7}, 10, {PBM_SETSTEP, 1}, 7},
        {"setrange returns 16-bit halves and keeps the position",
         {SetRange32(-5, 70000), SetPos(50)},
         {PBM_SETRANGE, 0, MAKELPARAM(0, 100)},
         MAKELONG(0xFFFB, 70000 & 0xFFFF),
         kGetPos,
         50},
        {"setrange takes its halves as unsigned",
         {},
         {PBM_SETRANGE, 0, MAKELPARAM(40000, 60000)},
         MAKELONG(0, 100),
         {PBM_GETRANGE, TRUE},
         40000},
        {"setrange32 keeps a range above 65535",
         {},
         SetRange32(0, 200000),
         MAKELONG(0, 100),
         {PBM_GETRANGE, FALSE},
         200000},
        {"getrange without a structure",
         {SetRange32(-7, 9)},
         {PBM_GETRANGE, TRUE},
         -7,
         {PBM_GETRANGE, FALSE},
         9},
        {"setbarcolor returns the raw previous colour",
         {},
         {PBM_SETBARCOLOR, 0, RGB(1, 2, 3)},
         kDefault,
         {PBM_GETBARCOLOR},
         RGB(1, 2, 3)},
        {"getbarcolor resolves the default",
         {},
         {PBM_GETBARCOLOR},
         static_cast<LRESULT>(::GetSysColor(COLOR_HIGHLIGHT)),
         {PBM_SETBARCOLOR, 0, kDefault},
         kDefault},
        {"setbkcolor", {}, {PBM_SETBKCOLOR, 0, RGB(4, 5, 6)}, kDefault, {PBM_GETBKCOLOR}, RGB(4, 5, 6)},
        {"getbkcolor resolves the default",
         {},
         {PBM_GETBKCOLOR},
         static_cast<LRESULT>(::GetSysColor(COLOR_BTNFACE)),
         {PBM_SETBKCOLOR, 0, RGB(4, 5, 6)},
         kDefault},
        {"text colour",
         {},
         {PBX_GETTEXTCOLOR},
         static_cast<LRESULT>(::GetSysColor(COLOR_WINDOWTEXT)),
         {PBX_SETTEXTCOLOR, 0, RGB(7, 8, 9)},
         kDefault},
        {"text colour set",
         {{PBX_SETTEXTCOLOR, 0, RGB(7, 8, 9)}},
         {PBX_GETTEXTCOLOR},
         RGB(7, 8, 9),
         {PBX_SETTEXTCOLOR, 0, RGB(0, 0, 0)},
         RGB(7, 8, 9)},
        {"bar text colour",
         {},
         {PBX_GETBARTEXTCOLOR},
         static_cast<LRESULT>(::GetSysColor(COLOR_WINDOW)),
         {PBX_SETBARTEXTCOLOR, 0, RGB(1, 1, 1)},
         kDefault},
        {"bar text colour set",
         {{PBX_SETBARTEXTCOLOR, 0, RGB(1, 1, 1)}},
         {PBX_GETBARTEXTCOLOR},
         RGB(1, 1, 1),
         {PBX_SETBARTEXTCOLOR, 0, RGB(2, 2, 2)},
         RGB(1, 1, 1)},
        {"showpercent returns the previous value",
         {},
         {PBX_SHOWPERCENT, FALSE},
         TRUE,
         {PBX_SHOWPERCENT, TRUE},
         FALSE},
        {"a marquee switched on and off leaves the percentage off",
         {MarqueeOn(), {PBM_SETMARQUEE, FALSE}},
         {PBX_SHOWPERCENT, TRUE},
         FALSE,
         kGetPos,
         0},
        {"settextalign returns the previous value", {}, {PBX_SETTEXTALIGN, 2}, 1, {PBX_SETTEXTALIGN, 0}, 2},
        {"setmarqueesize returns the new value",
         {},
         {PBX_SETMARQUEESIZE, 30},
         30,
         {PBX_SETMARQUEESIZE, 40},
         40},
        {"setmarquee returns its switch", {}, {PBM_SETMARQUEE, 5, 100000}, 5, {PBM_SETMARQUEE, 0}, 0},
    };
    // A new window per row keeps state from carrying between rows; the row's name is streamed with
    // each failure.
    for (const Row& row : rows)
    {
        ProgressWindow window;
        for (const Msg& m : row.setup)
            window.Send(m.msg, m.wParam, m.lParam);
        // The message goes first so the query sees the state it left.
        EXPECT_EQ(window.Send(row.msg.msg, row.msg.wParam, row.msg.lParam), row.result) << row.name;
        EXPECT_EQ(window.Send(row.query.msg, row.query.wParam, row.query.lParam), row.answer) << row.name;
    }
}

// With FALSE the message returns the upper bound and also fills both members of the structure.
TEST(TextProgressCtrl, GetRangeFillsTheStructure)
{
    ProgressWindow window;
    window.Send(PBM_SETRANGE32, static_cast<WPARAM>(-3), 250000);
    PBRANGE range{};
    EXPECT_EQ(window.Send(PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range)), 250000);
    EXPECT_EQ(range.iLow, -3);
    EXPECT_EQ(range.iHigh, 250000);
}

// The style bit is the marquee's only record; timer 1 moves the position one unit per tick, turning at
// the marquee limit and at the lower bound.
TEST(TextProgressCtrl, MarqueeRunsToItsLimitAndBack)
{
    ProgressWindow window;
    // lParam is the tick, here 1 so the timer runs quickly; the message returns its switch.
    EXPECT_EQ(window.Send(PBM_SETMARQUEE, TRUE, 1), TRUE);
    window.Send(PBM_SETPOS, 118); // past the upper bound, as only a marquee may go
    EXPECT_TRUE(::GetWindowLongW(window.m_bar.m_hWnd, GWL_STYLE) & PBS_MARQUEE);
    // Only changes are recorded, so repeated polls of one position count once; five distinct
    // values show the turn at the limit of 120 and the way back.
    std::vector<LRESULT> seen{118};
    PumpUntil(
        [&]
        {
            const LRESULT pos = window.Send(PBM_GETPOS);
            if (pos != seen.back())
                seen.push_back(pos);
            return seen.size() >= 5;
        },
        5000);
    EXPECT_EQ(seen, (std::vector<LRESULT>{118, 119, 120, 119, 118}));

    // Switching off must clear the style bit and stop the timer, so the position stays where it
    // was while messages are pumped.
    window.Send(PBM_SETMARQUEE, FALSE);
    EXPECT_FALSE(::GetWindowLongW(window.m_bar.m_hWnd, GWL_STYLE) & PBS_MARQUEE);
    const LRESULT stopped = window.Send(PBM_GETPOS);
    PumpFor(100);
    EXPECT_EQ(window.Send(PBM_GETPOS), stopped);
}

// The main dialog binds its template's progress bar by data exchange; from then on the bar answers.
TEST(TextProgressCtrl, BindsToTheMainDialogsProgressBarByDataExchange)
{
    // A dialog on the application's main template whose only exchange attaches m_progress to the
    // template's progress bar.
    class BarDialog : public CDialog
    {
    public:
        BarDialog() : CDialog(IDD_VOZADORATEST_DIALOG) {}
        CTextProgressCtrl m_progress;

    protected:
        void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_PROGRESS, m_progress); }
    };
    // The progress class must be registered before the template's control can be created.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    BarDialog dlg;
    ASSERT_TRUE(dlg.Create());
    // The handle's permanent object must be m_progress itself, showing that data exchange attached
    // the class to that child.
    ASSERT_EQ(CWnd::FromHandlePermanent(dlg.GetDlgItem(IDC_PROGRESS)), &dlg.m_progress);
    // PBX_SHOWPERCENT is not a stock message, so TRUE proves the bound class answers it and that
    // the percentage starts switched on.
    EXPECT_EQ(dlg.m_progress.SendMessage(PBX_SHOWPERCENT, FALSE), TRUE); // a message of its own
    // A range above 65535 read back through GetRange checks the 32-bit path after binding.
    dlg.m_progress.SetRange32(0, 200000);
    dlg.m_progress.SetPos(150000);
    int lower = -1, upper = -1;
    dlg.m_progress.GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 200000);
    EXPECT_EQ(dlg.m_progress.GetPos(), 150000);
    dlg.DestroyWindow();
}
