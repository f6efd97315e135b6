/*
 * Gets the token of whoever is logged on at the console, taking an administrator's full token over
 * its UAC-limited half, and starts a process with a given token on the interactive desktop. The
 * returned token belongs to the caller.
 */
#include "ConsoleUser.h"
#include "framework/Handles.h"

#include <wtsapi32.h>

namespace agent
{
HANDLE ConsoleUserToken()
{
    const DWORD session = ::WTSGetActiveConsoleSessionId();
    HANDLE rawUser = nullptr;
    // WTSGetActiveConsoleSessionId returns 0xFFFFFFFF while no session is attached to the console.
    if (session == 0xFFFFFFFF || !::WTSQueryUserToken(session, &rawUser))
        return nullptr;
    KernelHandle user(rawUser);
    TOKEN_ELEVATION_TYPE type{};
    DWORD size = 0;
    TOKEN_LINKED_TOKEN linked{};
    // Only a limited token's linked token is the full one; a full token's is the limited one.
    if (::GetTokenInformation(user.get(), TokenElevationType, &type, sizeof(type), &size) &&
        type == TokenElevationTypeLimited &&
        ::GetTokenInformation(user.get(), TokenLinkedToken, &linked, sizeof(linked), &size) &&
        linked.LinkedToken)
        return linked.LinkedToken;
    return user.release();
}

DWORD StartAsUser(HANDLE token, const std::wstring& program, std::wstring commandLine)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.lpDesktop = const_cast<wchar_t*>(L"winsta0\\default");
    PROCESS_INFORMATION process{};
    if (!::CreateProcessAsUserW(token, program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                nullptr, nullptr, &startup, &process))
        return ::GetLastError();
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // The child's handles are closed at once and it is never waited on, so 0 only means the
    // process was created.
    return 0;
}
} // namespace agent
