/*
 * Turns one queue entry into a verdict and, for an allowed entry, a command line rebuilt from the
 * allowed path and two fixed switches.
 */
#include "EntryPolicy.h"
#include "AllowList.h"

namespace agent
{
EntryDecision DecideEntry(const std::wstring& allowedProgram, const std::wstring& exePath,
                          const std::wstring& cmdLine)
{
    if (allowedProgram.empty() || !SamePath(exePath, allowedProgram))
        return {Verdict::NotAllowed, {}};
    if (cmdLine.find(L"/uninstall") != std::wstring::npos)
        return {Verdict::AskUninstall, {}};
    // Switches follow in this fixed order: cmdLine "/minimize /Service" yields "\"<program>\"
    // /Service /minimize".
    std::wstring commandLine = L"\"" + allowedProgram + L"\"";
    for (const wchar_t* passed : {L"/Service", L"/minimize"})
        if (cmdLine.find(passed) != std::wstring::npos)
            commandLine += std::wstring(L" ") + passed;
    return {Verdict::Start, commandLine};
}
} // namespace agent
