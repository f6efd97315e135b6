// Kestrane with the same static objects, start-up and exit as the shipped executable, plus what the
// process tests need from outside:
//   KESTRANE_TEST_ADMIN=0|1         the administrator-rights answer (unset: the real one)
//   KESTRANE_TEST_LANGUAGE=0x0401   the system language (unset: the real one)
//   KESTRANE_TEST_FAKE_CONTROL=1    the main dialog hosts the tests' stand-in control (unset: the
//                                   client control by its class id)
// and, at the end of every run, one line "<argument text>|<start-minimised flag>" appended (UTF-8) to
// KestraneUnderTest.report beside the executable. The report is a file rather than an environment
// setting because a relaunched process may be started by the agent service, outside the test's
// environment.
#include "client/VoZadoraDlg.h"
#include "shell/Seams.h"
#include "shell/StartupState.h"
#include "shell/VOZadoraTestApp.h"
#include "tests/support/FakeControl.h"
#include "text/StringTable.h"

#include <windows.h>
#include <cwchar>
#include <string>

namespace
{
std::wstring Environment(const wchar_t* name)
{
    wchar_t value[MAX_PATH]{};
    const DWORD length = ::GetEnvironmentVariableW(name, value, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

BOOL AdminRightsFromEnvironment()
{
    return Environment(L"KESTRANE_TEST_ADMIN") != L"0";
}

LANGID LanguageFromEnvironment()
{
    return static_cast<LANGID>(std::wcstoul(Environment(L"KESTRANE_TEST_LANGUAGE").c_str(), nullptr, 16));
}

ComPtr<IDispatch> FakeClientControl()
{
    ComPtr<FakeControl> fake = FakeControl::Make();
    return ComPtr<IDispatch>(static_cast<IDispatch*>(fake.get()));
}

// Built before the application's objects, so start-up sees the seams already set.
struct EnvironmentSeams
{
    EnvironmentSeams()
    {
        if (!Environment(L"KESTRANE_TEST_ADMIN").empty())
            g_pfnHasAdminRights = &AdminRightsFromEnvironment;
        if (!Environment(L"KESTRANE_TEST_LANGUAGE").empty())
            g_pfnSystemLanguage = &LanguageFromEnvironment;
        if (Environment(L"KESTRANE_TEST_FAKE_CONTROL") == L"1")
            g_pfnCreateClientControl = &FakeClientControl;
    }
} environmentSeams;

void AppendReport()
{
    const std::wstring file = ExecutableFolder() + L"\\KestraneUnderTest.report";
    const std::wstring line = g_strArguments + (g_bStartMinimized ? L"|1\n" : L"|0\n");
    std::string utf8(static_cast<size_t>(line.size() * 4), '\0');
    utf8.resize(static_cast<size_t>(::WideCharToMultiByte(CP_UTF8, 0, line.c_str(),
                                                          static_cast<int>(line.size()), utf8.data(),
                                                          static_cast<int>(utf8.size()), nullptr, nullptr)));
    HANDLE handle = ::CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    ::WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    ::CloseHandle(handle);
}
} // namespace

CVOZadoraTestApp theApp;
CStringTable theStringTable;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    const int exitCode = RunApplication();
    AppendReport();
    return exitCode;
}
