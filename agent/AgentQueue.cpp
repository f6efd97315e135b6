#include "AgentQueue.h"

#include <shlobj.h>
#include <wtsapi32.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace agent
{
const char kServiceName[] = "OrvStartupAgent";
const char kMutexName[] = "Global\\OrvMutex_StartupAgent_StartupIni";
const char kEventName[] = "Global\\OrveEvent_StartupAgent_CreateProcess";

namespace
{
std::string ReadString(const std::string& section, const char* key, const std::string& file)
{
    std::vector<char> buffer(32768);
    const DWORD length = ::GetPrivateProfileStringA(section.c_str(), key, "", buffer.data(),
                                                    static_cast<DWORD>(buffer.size()), file.c_str());
    return std::string(buffer.data(), length);
}

// The token of the user at the console with its full (elevated) rights, so the process appears on
// that user's desktop as an administrator; null when there is none (then the service's own is used).
HANDLE ConsoleUserToken()
{
    HANDLE user = nullptr;
    if (!::WTSQueryUserToken(::WTSGetActiveConsoleSessionId(), &user))
        return nullptr;
    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    if (::GetTokenInformation(user, TokenLinkedToken, &linked, sizeof(linked), &size) && linked.LinkedToken)
    {
        ::CloseHandle(user);
        return linked.LinkedToken;
    }
    return user;
}

bool Start(const std::string& exePath, const std::string& cmdLine)
{
    std::string commandLine = "\"" + exePath + "\"";
    if (!cmdLine.empty())
        commandLine += " " + cmdLine;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.lpDesktop = const_cast<char*>("winsta0\\default");
    PROCESS_INFORMATION process{};
    BOOL started = FALSE;
    if (HANDLE token = ConsoleUserToken())
    {
        started = ::CreateProcessAsUserA(token, exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                         0, nullptr, nullptr, &startup, &process);
        ::CloseHandle(token);
    }
    if (!started)
        started = ::CreateProcessA(exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &process);
    if (!started)
        return false;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

bool TakeMutex(HANDLE mutex)
{
    const DWORD result = ::WaitForSingleObject(mutex, INFINITE);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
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

int StartQueuedEntries(HANDLE mutex)
{
    const std::string file = IniFile();
    if (file.empty() || !TakeMutex(mutex))
        return 0;
    // The entries are found among the sections that exist, not by counting up to "Count": a damaged
    // count then costs nothing, and no section is left behind to lend its keys to a later entry.
    const int count = static_cast<int>(::GetPrivateProfileIntA("Startup", "Count", 0, file.c_str()));
    std::vector<char> names(65536);
    const DWORD length =
        ::GetPrivateProfileSectionNamesA(names.data(), static_cast<DWORD>(names.size()), file.c_str());
    std::map<long, std::string> entries; // in the order they were queued
    for (const char* name = names.data(); name < names.data() + length && *name;
         name += std::strlen(name) + 1)
    {
        char* end = nullptr;
        if ((name[0] == 'A' || name[0] == 'a') && (name[1] == 'P' || name[1] == 'p') &&
            std::isdigit(static_cast<unsigned char>(name[2])))
        {
            const long n = std::strtol(name + 2, &end, 10);
            if (*end == '\0')
                entries.emplace(n, name);
        }
    }
    int started = 0;
    for (const auto& [n, section] : entries)
    {
        // Only counted entries were completed by their writer; the others are dropped unstarted.
        const std::string exePath = n < count ? ReadString(section, "ExePath", file) : std::string();
        if (!exePath.empty() && Start(exePath, ReadString(section, "CmdLine", file)))
            ++started;
        ::WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, file.c_str());
    }
    if (count != 0)
        ::WritePrivateProfileStringA("Startup", "Count", "0", file.c_str());
    ::ReleaseMutex(mutex);
    return started;
}
} // namespace agent
