#include "AgentQueue.h"
#include "AgentLog.h"
#include "ConsoleUser.h"
#include "EntryPolicy.h"
#include "IniText.h"
#include "QueueFile.h"
#include "framework/Handles.h"

#include <shlobj.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <string_view>

namespace agent
{
const char kServiceName[] = "OrvStartupAgent";
const char kMutexName[] = "Global\\OrvMutex_StartupAgent_StartupIni";
const char kEventName[] = "Global\\OrveEvent_StartupAgent_CreateProcess";

namespace
{
// The INI file is in the ANSI code page.
std::wstring Wide(const std::string& text)
{
    std::wstring wide(text.size(), L'\0');
    wide.resize(static_cast<size_t>(::MultiByteToWideChar(
        CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), static_cast<int>(wide.size()))));
    return wide;
}

// n of a section named "AP<n>", -1 for any other name.
long EntryNumber(std::string_view name)
{
    if (name.size() < 3 || (name[0] != 'A' && name[0] != 'a') || (name[1] != 'P' && name[1] != 'p') ||
        !std::isdigit(static_cast<unsigned char>(name[2])))
        return -1;
    const std::string digits(name.substr(2));
    char* end = nullptr;
    const long n = std::strtol(digits.c_str(), &end, 10);
    return *end == '\0' && n >= 0 ? n : -1;
}

struct MutexHold
{
    HANDLE mutex;
    ~MutexHold() { ::ReleaseMutex(mutex); }
};

bool TakeMutex(const QueueContext& context)
{
    const HANDLE waits[] = {context.stop, context.mutex};
    const DWORD result = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    return result == WAIT_OBJECT_0 + 1 || result == WAIT_ABANDONED_0 + 1;
}

// Decides on one entry and logs what became of it; true when a process was started.
bool HandleEntry(const QueueContext& context, const std::string& section, const std::wstring& exePath,
                 const std::wstring& cmdLine)
{
    const std::wstring entry =
        Wide(section) + L" (ExePath \"" + exePath + L"\", CmdLine \"" + cmdLine + L"\"): ";
    const EntryDecision decision = DecideEntry(context.allowedProgram, exePath, cmdLine);
    if (decision.verdict == Verdict::NotAllowed)
    {
        AppendLog(context.logFile,
                  L"refused " + entry +
                      (context.allowedProgram.empty()
                           ? std::wstring(L"no allowed program is configured")
                           : L"not the allowed program \"" + context.allowedProgram + L"\""));
        return false;
    }
    if (decision.verdict == Verdict::AskUninstall)
    {
        AppendLog(context.logFile, L"refused " + entry + L"asks for /uninstall");
        return false;
    }
    KernelHandle token(context.consoleUserToken());
    if (!token)
    {
        AppendLog(context.logFile, L"dropped " + entry + L"no user at the console");
        return false;
    }
    const DWORD error = StartAsUser(token.get(), context.allowedProgram, decision.commandLine);
    AppendLog(context.logFile, (error == 0 ? L"started " : L"failed " + std::to_wstring(error) + L" ") +
                                   entry + decision.commandLine);
    return error == 0;
}
} // namespace

std::string DataFolder()
{
    char path[MAX_PATH]{};
    if (!::SHGetSpecialFolderPathA(nullptr, path, CSIDL_COMMON_APPDATA, TRUE) || !path[0])
        return {};
    std::string folder = path;
    folder += folder.back() == '\\' ? "Orvalis\\" : "\\Orvalis\\";
    ::SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    return folder;
}

std::string IniFile()
{
    const std::string folder = DataFolder();
    return folder.empty() ? std::string() : folder + "OrvStartupAgent.ini";
}

int StartQueuedEntries(const QueueContext& context)
{
    if (context.iniFile.empty() || !TakeMutex(context))
        return 0;
    MutexHold hold{context.mutex};
    std::wstring refusal;
    QueueFile file(Wide(context.iniFile), refusal);
    if (!file)
    {
        if (!refusal.empty())
            AppendLog(context.logFile,
                      L"refused the queue file \"" + Wide(context.iniFile) + L"\": it " + refusal);
        return 0;
    }
    IniText ini(file.Read());
    // The entries are found among the sections that exist, not by counting up to "Count": a damaged
    // count then costs nothing, and no section is left behind to lend its keys to a later entry.
    const int count = static_cast<int>(std::strtol(ini.Value("Startup", "Count").c_str(), nullptr, 10));
    std::map<long, std::string> entries; // in the order they were queued; a repeated name counts once
    for (const std::string& name : ini.SectionNames())
        if (const long n = EntryNumber(name); n >= 0)
            entries.emplace(n, name);
    int started = 0;
    for (const auto& [n, section] : entries)
    {
        // Only counted entries were completed by their writer; the others are dropped unstarted.
        const std::string exePath = n < count ? ini.Value(section, "ExePath") : std::string();
        if (!exePath.empty() &&
            HandleEntry(context, section, Wide(exePath), Wide(ini.Value(section, "CmdLine"))))
            ++started;
    }
    ini.RemoveSections([](std::string_view name) { return EntryNumber(name) >= 0; });
    if (count != 0)
        ini.SetValue("Startup", "Count", "0");
    if (!file.Replace(ini.Text()))
        AppendLog(context.logFile, L"failed to clear the queue file \"" + Wide(context.iniFile) + L"\"");
    return started;
}
} // namespace agent
