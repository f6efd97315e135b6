/*
 * Test helpers for an installed Windows program: they run msiexec with a log, list folders, read
 * registry values and service settings, and query installed package versions by upgrade code. They
 * also start the installed program directly or through a privileged agent, and check which file a
 * COM control loads from. Win32, MSI and service handles are wrapped in owning types so each early
 * return releases them. Process starts wait until the program's frame window belongs to the
 * expected process, and kill it otherwise.
 */
#include "tests/installer/InstalledSystem.h"
#include "framework/Com.h"
#include "shell/Relaunch.h"

#include <msi.h>
#include <msiquery.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace installer_test
{
namespace
{
// Lets UniqueHandle close MSI handles with MsiCloseHandle, with 0 as the empty value.
struct MsiHandleTraits
{
    using Handle = MSIHANDLE;
    static Handle Invalid() { return 0; }
    static bool IsValid(Handle h) { return h != 0; }
    static void Close(Handle h) { ::MsiCloseHandle(h); }
};
using MsiHandle = UniqueHandle<MsiHandleTraits>;

// Polls every 50 ms; the condition is tested before the clock, so one already true returns at
// once.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 15000)
{
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    while (!condition())
    {
        if (::GetTickCount64() >= end)
            return false;
        ::Sleep(50);
    }
    return true;
}

// The process that owns Kestrane's frame window, the running instance; 0 when none runs.
DWORD RunningInstance()
{
    // FindWindowW with a null class matches a top-level window by its title.
    HWND frame = ::FindWindowW(nullptr, L"KestraneMainFrame");
    DWORD processId = 0;
    if (frame)
        ::GetWindowThreadProcessId(frame, &processId);
    return processId;
}

std::wstring ImagePath(HANDLE process)
{
    wchar_t image[MAX_PATH]{};
    DWORD length = MAX_PATH;
    // The length is updated to the characters written; a failed query yields an empty string.
    return ::QueryFullProcessImageNameW(process, 0, image, &length) ? std::wstring(image, length) : L"";
}

std::wstring LastLines(const std::wstring& file, size_t count)
{
    std::ifstream in(std::filesystem::path(file), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t start = bytes.size();
    // Stops at the newline before the last count lines: with count 1 and "a\nb\nc\n" it stops at
    // index 3, giving "\nc\n".
    for (size_t lines = 0; start > 0 && lines <= count;)
        if (bytes[--start] == '\n')
            ++lines;
    const std::string tail = bytes.substr(start);
    std::wstring text(tail.size(), L'\0');
    // Each ANSI byte yields at most one wide character, so the byte count is enough and resize
    // trims to what was written; a missing file gives an empty string.
    text.resize(static_cast<size_t>(::MultiByteToWideChar(
        CP_ACP, 0, tail.data(), static_cast<int>(tail.size()), text.data(), static_cast<int>(text.size()))));
    return text;
}
} // namespace

std::wstring TestFolder()
{
    wchar_t path[MAX_PATH]{};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    // The executable's folder without its trailing backslash.
    return folder.substr(0, folder.find_last_of(L'\\'));
}

std::wstring InstallFolder()
{
    wchar_t programFiles[MAX_PATH]{};
    ::SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programFiles);
    return std::wstring(programFiles) + L"\\Brevant\\Kestrane";
}

std::wstring AgentDataFolder()
{
    wchar_t commonData[MAX_PATH]{};
    ::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, commonData);
    return std::wstring(commonData) + L"\\Orvalis";
}

bool Is64BitWindows()
{
    BOOL wow64 = FALSE;
    // True only when this process runs under WOW64; a failed call also gives false.
    return ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
}

MsiexecRun RunMsiexec(const std::wstring& arguments, DWORD timeoutMs)
{
    wchar_t folder[MAX_PATH]{};
    ::GetSystemDirectoryW(folder, MAX_PATH);
    const std::wstring msiexec = std::wstring(folder) + L"\\msiexec.exe";
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring log = std::wstring(folder) + L"kestrane-msiexec.log";
    ::DeleteFileW(log.c_str());
    // Non-const, because CreateProcessW may write into the command-line buffer.
    std::wstring commandLine = L"\"" + msiexec + L"\" " + arguments + L" /l*v \"" + log + L"\"";

    MsiexecRun run;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const ULONGLONG start = ::GetTickCount64();
    if (!::CreateProcessW(msiexec.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process))
        return run;
    KernelHandle processHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    // On time-out the process is terminated and its exit code is not read.
    if (::WaitForSingleObject(processHandle.get(), timeoutMs) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(processHandle.get(), &run.exitCode);
    else
        ::TerminateProcess(processHandle.get(), 1);
    std::printf("msiexec %ls: exit %lu after %.1f s\n", arguments.c_str(), run.exitCode,
                static_cast<double>(::GetTickCount64() - start) / 1000);
    // The last 40 log lines are kept only for a nonzero exit code.
    if (run.exitCode != 0)
        run.logTail = LastLines(log, 40);
    return run;
}

std::vector<std::wstring> FileNames(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
    {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    // Sorted so callers can compare listings directly; subfolders are included too.
    std::sort(names.begin(), names.end());
    return names;
}

bool Exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::wstring> ReadString(HKEY root, const std::wstring& key, const wchar_t* name, REGSAM view)
{
    HKEY raw = nullptr;
    if (::RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | view, &raw) != ERROR_SUCCESS)
        return std::nullopt;
    RegKey owner(raw);
    wchar_t data[1024]{};
    // One character is held back so the zeroed buffer always ends with a terminator.
    DWORD size = sizeof(data) - sizeof(wchar_t);
    DWORD type = 0;
    if (::RegQueryValueExW(raw, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    return std::wstring(data);
}

bool KeyExists(HKEY root, const std::wstring& key, REGSAM view)
{
    HKEY raw = nullptr;
    if (::RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | view, &raw) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(raw);
    return true;
}

std::optional<ServiceInfo> QueryService(const wchar_t* name)
{
    ServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    ServiceHandle service(
        manager ? ::OpenServiceW(manager.get(), name, SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG) : nullptr);
    if (!service)
        return std::nullopt;
    ServiceInfo info;
    SERVICE_STATUS status{};
    if (::QueryServiceStatus(service.get(), &status))
        info.state = status.dwCurrentState;
    DWORD needed = 0;
    ::QueryServiceConfigW(service.get(), nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (needed && ::QueryServiceConfigW(service.get(), config, needed, &needed) && config->lpBinaryPathName)
        info.binary = config->lpBinaryPathName;
    return info;
}

std::wstring PackageUpgradeCode(const std::wstring& package)
{
    // The one raw variable is reused for database, view and record, each wrapped at once so
    // earlier handles close on any return.
    MSIHANDLE raw = 0;
    if (::MsiOpenDatabaseW(package.c_str(), MSIDBOPEN_READONLY, &raw) != ERROR_SUCCESS)
        return {};
    MsiHandle database(raw);
    if (::MsiDatabaseOpenViewW(database.get(),
                               L"SELECT `Value` FROM `Property` WHERE `Property` = 'UpgradeCode'",
                               &raw) != ERROR_SUCCESS)
        return {};
    MsiHandle view(raw);
    if (::MsiViewExecute(view.get(), 0) != ERROR_SUCCESS || ::MsiViewFetch(view.get(), &raw) != ERROR_SUCCESS)
        return {};
    MsiHandle record(raw);
    // Room for a braced GUID and its terminator; any failure gives an empty string.
    wchar_t code[40]{};
    DWORD length = 40;
    return ::MsiRecordGetStringW(record.get(), 1, code, &length) == ERROR_SUCCESS ? code : L"";
}

std::vector<std::wstring> InstalledVersions(const std::wstring& upgradeCode)
{
    std::vector<std::wstring> versions;
    wchar_t product[40]{};
    // Enumeration ends at the first failing index, normally when the related products run out.
    for (DWORD index = 0; ::MsiEnumRelatedProductsW(upgradeCode.c_str(), 0, index, product) == ERROR_SUCCESS;
         ++index)
    {
        wchar_t version[64]{};
        DWORD length = 64;
        ::MsiGetProductInfoW(product, INSTALLPROPERTY_VERSIONSTRING, version, &length);
        versions.push_back(version);
    }
    return versions;
}

KernelHandle StartInstalledKestrane()
{
    const std::wstring program = InstallFolder() + L"\\Kestrane.exe";
    std::wstring commandLine = L"\"" + program + L"\" /minimize";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process))
        return KernelHandle();
    KernelHandle handle(process.hProcess);
    ::CloseHandle(process.hThread);
    // Succeeds only when the frame window belongs to this very process, not to an instance that
    // was already running.
    if (!WaitUntil([&] { return RunningInstance() == process.dwProcessId; }))
    {
        ::TerminateProcess(handle.get(), 1);
        return KernelHandle();
    }
    return handle;
}

KernelHandle StartInstalledKestraneThroughAgent()
{
    const std::wstring program = InstallFolder() + L"\\Kestrane.exe";
    // Any running instance satisfies the wait, so its image path is checked against the installed
    // program below.
    if (RunElevated(program.c_str(), L"/minimize /Service") != kHandedToAgent || !WaitUntil(&RunningInstance))
        return KernelHandle();
    KernelHandle process(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
                                       FALSE, RunningInstance()));
    // If OpenProcess fails, the empty handle is returned as is.
    if (process && ::lstrcmpiW(ImagePath(process.get()).c_str(), program.c_str()) != 0)
    {
        ::TerminateProcess(process.get(), 1);
        return KernelHandle();
    }
    return process;
}

bool Ended(HANDLE process, DWORD timeoutMs)
{
    return ::WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0;
}

std::wstring ControlFileByProgId()
{
    std::wstring file;
    if (FAILED(::CoInitialize(nullptr)))
        return file;
    {
        CLSID clsid{};
        ComPtr<IDispatch> control;
        if (SUCCEEDED(::CLSIDFromProgID(L"VoZadora.VoZadoraCtrl.1", &clsid)) &&
            SUCCEEDED(
                ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, control.put_void())))
        {
            wchar_t path[MAX_PATH]{};
            // The path stays empty if no module of that name is loaded, even after creation
            // succeeded.
            if (HMODULE module = ::GetModuleHandleW(L"VoZadora.ocx"))
                ::GetModuleFileNameW(module, path, MAX_PATH);
            file = path;
        }
    }
    ::CoFreeUnusedLibrariesEx(0, 0);
    ::CoUninitialize();
    return file;
}

} // namespace installer_test
