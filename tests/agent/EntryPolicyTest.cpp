#include "AllowList.h"
#include "EntryPolicy.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

namespace
{
std::wstring SystemFile(const wchar_t* name)
{
    wchar_t folder[MAX_PATH]{};
    ::GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\" + name;
}

std::wstring ShortPath(const std::wstring& path)
{
    wchar_t shortPath[MAX_PATH]{};
    const DWORD length = ::GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
    return std::wstring(shortPath, length);
}

// The same file however it is spelt; another file, or nothing, never.
TEST(AllowList, SamePathComparesCanonicalPathsIgnoringCase)
{
    const std::wstring cmd = SystemFile(L"cmd.exe");
    std::wstring upper = cmd, slashes = cmd;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::towupper);
    std::replace(slashes.begin(), slashes.end(), L'\\', L'/');
    const std::wstring folder = cmd.substr(0, cmd.find_last_of(L'\\'));
    const std::wstring dotted =
        folder + L"\\..\\" + folder.substr(folder.find_last_of(L'\\') + 1) + L"\\cmd.exe";
    wchar_t self[MAX_PATH]{};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring shortSelf = ShortPath(self);
    ASSERT_NE(shortSelf, self) << "a path with long names";

    const struct
    {
        std::wstring a, b;
        bool same;
    } cases[] = {
        {cmd, cmd, true},
        {cmd, upper, true},
        {cmd, slashes, true},
        {cmd, dotted, true},
        {self, shortSelf, true},
        {cmd, SystemFile(L"notepad.exe"), false},
        {cmd, cmd + L".exe", false},
        {cmd, L"cmd.exe", false}, // relative: wherever the agent happens to run
        {cmd, L"", false},
        {L"", L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(agent::SamePath(c.a, c.b), c.same)
            << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b);
}

// An entry chooses among what starting Kestrane itself allows, and nothing more.
TEST(EntryPolicy, OnlyTheAllowedProgramWithKestranesSwitches)
{
    const std::wstring allowed = SystemFile(L"cmd.exe");
    const std::wstring quoted = L"\"" + allowed + L"\"";
    const struct
    {
        std::wstring allowedProgram, exePath, cmdLine;
        agent::Verdict verdict;
        std::wstring commandLine;
    } cases[] = {
        {allowed, allowed, L"/Service", agent::Verdict::Start, quoted + L" /Service"},
        {allowed, allowed, L"", agent::Verdict::Start, quoted},
        // The whole command line of a start without switches, as Kestrane writes it: the path is
        // dropped, the switch passed.
        {allowed, allowed, quoted + L" /Service", agent::Verdict::Start, quoted + L" /Service"},
        // Found as Kestrane finds them, in a fixed order, each once.
        {allowed, allowed, L"/minimized /Service /Service", agent::Verdict::Start,
         quoted + L" /Service /minimize"},
        {allowed, allowed, L"/SERVICE /Minimize", agent::Verdict::Start, quoted},
        // Nothing of the entry's own reaches the new process.
        {allowed, allowed, L"/Service\" & calc.exe & \"", agent::Verdict::Start, quoted + L" /Service"},
        {allowed, allowed, L"/uninstall /Service", agent::Verdict::AskUninstall, L""},
        {allowed, SystemFile(L"notepad.exe"), L"/Service", agent::Verdict::NotAllowed, L""},
        {allowed, L"", L"/Service", agent::Verdict::NotAllowed, L""},
        {L"", allowed, L"/Service", agent::Verdict::NotAllowed, L""},
    };
    for (const auto& c : cases)
    {
        const agent::EntryDecision decision = agent::DecideEntry(c.allowedProgram, c.exePath, c.cmdLine);
        EXPECT_EQ(decision.verdict, c.verdict) << testing::PrintToString(c.exePath + L" " + c.cmdLine);
        EXPECT_EQ(decision.commandLine, c.commandLine)
            << testing::PrintToString(c.exePath + L" " + c.cmdLine);
    }
}
} // namespace
