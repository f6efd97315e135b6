#pragma once
// What the installer test reads of the machine, straight from Windows: the packages beside the test,
// msiexec runs, files, registry values in a chosen view, the agent service, the installed products
// of one upgrade code, the running Kestrane instance and the control created by its ProgID.
#include "framework/Handles.h"

#include <windows.h>
#include <optional>
#include <string>
#include <vector>

namespace installer_test
{

// This executable's folder, where the packages lie.
std::wstring TestFolder();
// <Program Files>\Brevant\Kestrane as a 32-bit process sees it ("Program Files (x86)" on 64-bit Windows).
std::wstring InstallFolder();
// Where the agent keeps its queue file: <common application data>\Orvalis.
std::wstring AgentDataFolder();
// Whether this 32-bit process runs on 64-bit Windows, where the registry has two views.
bool Is64BitWindows();

struct MsiexecRun
{
    DWORD exitCode = STILL_ACTIVE; // STILL_ACTIVE: it did not end in time and was ended
    std::wstring logTail;          // the end of its verbose log, for a failure's message
};
// Runs msiexec with the arguments and its verbose log, waiting at most timeoutMs; prints how long it took.
MsiexecRun RunMsiexec(const std::wstring& arguments, DWORD timeoutMs = 120000);

// The names in a folder, sorted; empty when it does not exist.
std::vector<std::wstring> FileNames(const std::wstring& folder);
bool Exists(const std::wstring& path);

// view: KEY_WOW64_64KEY or KEY_WOW64_32KEY (the same key on 32-bit Windows).
std::optional<std::wstring> ReadString(HKEY root, const std::wstring& key, const wchar_t* name, REGSAM view);
bool KeyExists(HKEY root, const std::wstring& key, REGSAM view);

struct ServiceInfo
{
    DWORD state = 0;     // SERVICE_RUNNING, ...
    std::wstring binary; // the command line the service control manager starts
};
std::optional<ServiceInfo> QueryService(const wchar_t* name);

// The upgrade code in a package's Property table.
std::wstring PackageUpgradeCode(const std::wstring& package);
// The version of every installed product of the upgrade code.
std::vector<std::wstring> InstalledVersions(const std::wstring& upgradeCode);

// Starts the installed Kestrane.exe with /minimize and waits until it is the running instance, whose
// frame window it owns. An empty handle when it did not get there in time.
KernelHandle StartInstalledKestrane();
// Asks the startup agent service to start the installed Kestrane.exe, as Kestrane does when it lacks
// administrator rights, and waits until a process of that file is the running instance. An empty
// handle when the request did not go to the agent or nothing of that file started.
KernelHandle StartInstalledKestraneThroughAgent();
// Whether the process has ended within the time.
bool Ended(HANDLE process, DWORD timeoutMs = 15000);

// The file from which COM loads the control created by its ProgID; empty when it cannot be created.
// The control is released and its file unloaded again: a file this test held would be in use when the
// installer replaces or removes it.
std::wstring ControlFileByProgId();

} // namespace installer_test
