/*
 * Pins how start-up cuts the argument text out of a command line and how it finds a switch in that
 * text, using a table of command lines and single checks.
 */
#include "shell/StartupState.h"

#include <gtest/gtest.h>

// Wine always quotes the program path of a process it starts, so the unquoted forms are pinned here.
TEST(ArgumentText, FollowsTheFirstQuoteBlankOrIsTheWholeCommandLine)
{
    // Only a quote followed by a blank ends the program path, and just one blank is consumed: a
    // closing quote with nothing after it returns the whole line, and two blanks leave one leading
    // blank.
    const struct
    {
        const wchar_t* commandLine;
        const wchar_t* arguments;
    } cases[] = {
        {L"\"C:\\Program Files\\Kestrane\\Kestrane.exe\" /minimize", L"/minimize"},
        {L"\"C:\\Program Files\\Kestrane\\Kestrane.exe\"", L"\"C:\\Program Files\\Kestrane\\Kestrane.exe\""},
        {L"C:\\Kestrane\\Kestrane.exe /uninstall", L"C:\\Kestrane\\Kestrane.exe /uninstall"},
        {L"C:\\Kestrane\\Kestrane.exe", L"C:\\Kestrane\\Kestrane.exe"},
        {L"\"C:\\K\\Kestrane.exe\"  two blanks", L" two blanks"},
        {L"\"C:\\K\\Kestrane.exe\" \"quoted\" /Service", L"\"quoted\" /Service"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArgumentTextFromCommandLine(c.commandLine), c.arguments);
}

TEST(ArgumentText, SwitchesMatchCaseSensitivelyAnywhere)
{
    // The match is a plain substring test, so "/minimized" counts as "/minimize", while a change
    // of case does not.
    EXPECT_TRUE(HasSwitch(L"/minimized", L"/minimize"));
    EXPECT_TRUE(HasSwitch(L"x/uninstallx", L"/uninstall"));
    EXPECT_FALSE(HasSwitch(L"/MINIMIZE", L"/minimize"));
    EXPECT_FALSE(HasSwitch(L"/service", L"/Service"));
}
