#pragma once
// What one INI entry may start. Every account that relaunches Kestrane can write the file, so an
// entry only chooses among what starting Kestrane itself would allow: the allowed program, with
// "/Service" and "/minimize" when the entry's command line holds them (found as Kestrane finds its
// switches: case-sensitive, anywhere in the text). Nothing else of the entry reaches the new process,
// not even its own spelling of the program's path. An entry asking for "/uninstall" is refused: it
// would let any account close the running instance and remove its autostart value; the uninstaller
// runs with rights of its own and never comes this way.
#include <string>

namespace agent
{
enum class Verdict
{
    Start,
    NotAllowed,  // the entry names another program, or no program is allowed at all
    AskUninstall // the entry's command line asks for "/uninstall"
};

struct EntryDecision
{
    Verdict verdict;
    std::wstring commandLine; // for Start: the allowed program quoted, then the switches passed on
};

EntryDecision DecideEntry(const std::wstring& allowedProgram, const std::wstring& exePath,
                          const std::wstring& cmdLine);
} // namespace agent
