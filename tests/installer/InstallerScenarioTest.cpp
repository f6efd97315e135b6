// The package as an administrator uses it, in a Wine prefix of its own: a silent installation, an
// upgrade to a newer package while Kestrane runs, an older package refused over the newer one, and a
// silent removal while Kestrane runs. The prefix is 32-bit or 64-bit Windows; the test is the same.
#include "KestraneVersion.h"
#include "tests/installer/InstalledSystem.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

using namespace installer_test;
using testing::AnyOf;
using testing::ElementsAre;
using testing::Eq;

namespace
{
// The machine-wide Run key. ExpectInstalled wants Kestrane's value only in the 64-bit view, and
// ExpectRemoved wants it gone from both views.
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// The agent service's key. Its Parameters subkey names the one program the agent may start, and
// after removal the whole key must be gone.
const wchar_t kAgentKey[] = L"SYSTEM\\CurrentControlSet\\Services\\OrvStartupAgent";
// The operator's file. The test writes it into the install folder after the first installation,
// and it must outlast both the upgrade and the removal.
const wchar_t kHostList[] = L"BrevantKestraneHosts";

// Copies each byte into one wide unit by value. That gives the right text only for ASCII version
// strings.
std::wstring Widen(const char* text)
{
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

// A version of "1.2.3" gives <TestFolder>\Kestrane-1.2.3.msi. Both packages must lie beside the
// test.
std::wstring Package(const std::wstring& version)
{
    return TestFolder() + L"\\Kestrane-" + version + L".msi";
}

std::wstring Quoted(const std::wstring& text)
{
    return L"\"" + text + L"\"";
}

// Everything an installation of the given version must have put in place.
void ExpectInstalled(const std::wstring& upgradeCode, const std::wstring& version)
{
    const std::wstring folder = InstallFolder();
    for (const wchar_t* file :
         {L"Kestrane.exe", L"VoZadora.ocx", L"BrevantKestrane.StringTable", L"OrvStartupAgent.exe"})
        EXPECT_TRUE(Exists(folder + L"\\" + file)) << file;
    // ElementsAre holds only when exactly one product of the upgrade code is installed. After the
    // upgrade, this proves the older product was removed and not left beside the newer one.
    EXPECT_THAT(InstalledVersions(upgradeCode), ElementsAre(version)) << "one entry in Programs and Features";

    const auto agent = QueryService(L"OrvStartupAgent");
    // The ASSERT returns from this helper only, so agent-> below is never read on an empty
    // optional. The test itself goes on.
    ASSERT_TRUE(agent.has_value()) << "the agent service is installed";
    EXPECT_EQ(agent->state, static_cast<DWORD>(SERVICE_RUNNING));
    const std::wstring agentFile = folder + L"\\OrvStartupAgent.exe";
    // The service's command line is accepted with or without quotes around the path.
    EXPECT_THAT(agent->binary, AnyOf(Eq(Quoted(agentFile)), Eq(agentFile)));
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, std::wstring(kAgentKey) + L"\\Parameters", L"AllowedProgram",
                         KEY_WOW64_64KEY),
              folder + L"\\Kestrane.exe");

    // Where Kestrane itself keeps it, and nowhere else: a second value would start it twice.
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kRunKey, L"Kestrane", KEY_WOW64_64KEY),
              Quoted(folder + L"\\Kestrane.exe") + L" /minimize");
    // On 32-bit Windows both views are one key, so this check would contradict the one above. It
    // runs only where the views differ.
    if (Is64BitWindows())
        EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kRunKey, L"Kestrane", KEY_WOW64_32KEY), std::nullopt);

    // ControlFileByProgId releases the control and unloads its file. The next line checks that it
    // really did, because a held file would stand in the way of the later upgrade and removal.
    EXPECT_EQ(ControlFileByProgId(), folder + L"\\VoZadora.ocx");
    EXPECT_EQ(::GetModuleHandleW(L"VoZadora.ocx"), nullptr) << "the test must not hold the control's file";
}

void ExpectRemoved(const std::wstring& upgradeCode)
{
    // FileNames gives an empty list for a missing folder. So this holds only when the folder still
    // exists and holds the host list and nothing else.
    EXPECT_THAT(FileNames(InstallFolder()), ElementsAre(kHostList)) << "only the operator's host list stays";
    EXPECT_THAT(InstalledVersions(upgradeCode), ElementsAre());
    EXPECT_FALSE(QueryService(L"OrvStartupAgent").has_value());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kAgentKey, KEY_WOW64_64KEY));
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY})
        EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kRunKey, L"Kestrane", view), std::nullopt);
    // The control's class, ProgID and type library registrations, all looked up in the 32-bit
    // view.
    for (const wchar_t* key : {L"CLSID\\{B054243C-E05C-4BAF-9FD4-6341F55343CA}", L"VoZadora.VoZadoraCtrl.1",
                               L"TypeLib\\{21975A08-7FC2-4C3E-A9D6-D821602DFC62}"})
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, key, KEY_WOW64_32KEY)) << key;
    EXPECT_FALSE(Exists(AgentDataFolder())) << "the agent's queue folder";
}
} // namespace

// The steps share one prefix and each starts from the state the previous one left. They cannot be
// reordered or run alone.
TEST(InstallerScenario, InstallsUpgradesRefusesAnOlderPackageAndRemovesWhileKestraneRuns)
{
    const std::wstring current = Widen(KESTRANE_VERSION_TEXT);
    const std::wstring next = Widen(KESTRANE_NEXT_VERSION_TEXT);
    // Both packages must carry the same upgrade code, since InstalledVersions finds installed
    // products by it.
    const std::wstring upgradeCode = PackageUpgradeCode(Package(current));
    ASSERT_FALSE(upgradeCode.empty());
    ASSERT_EQ(PackageUpgradeCode(Package(next)), upgradeCode);
    // Leftovers of an earlier run would make the removal checks and the host list's survival
    // meaningless.
    ASSERT_FALSE(Exists(InstallFolder())) << "a fresh prefix";

    MsiexecRun run = RunMsiexec(L"/i " + Quoted(Package(current)) + L" /qn");
    ASSERT_EQ(run.exitCode, 0u) << run.logTail;
    {
        SCOPED_TRACE("installed");
        ExpectInstalled(upgradeCode, current);
    }

    KernelHandle kestrane = StartInstalledKestrane();
    ASSERT_TRUE(kestrane) << "Kestrane starts from the installed folder and becomes the running instance";
    // The file is written while Kestrane runs. It is no part of any package, so the installer must
    // leave it alone.
    std::ofstream(std::filesystem::path(InstallFolder() + L"\\" + kHostList)) << "hosts of the operator\n";

    run = RunMsiexec(L"/i " + Quoted(Package(next)) + L" /qn");
    ASSERT_EQ(run.exitCode, 0u) << run.logTail;
    // Ended waits 15000 ms by default.
    EXPECT_TRUE(Ended(kestrane.get())) << "the upgrade closes the running instance before replacing it";
    {
        SCOPED_TRACE("upgraded");
        ExpectInstalled(upgradeCode, next);
        EXPECT_TRUE(Exists(InstallFolder() + L"\\" + kHostList));
    }

    // Reinstalls the older package over the newer one. The exit code must be
    // ERROR_INSTALL_FAILURE, and only the newer version may remain registered.
    run = RunMsiexec(L"/i " + Quoted(Package(current)) + L" /qn");
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(ERROR_INSTALL_FAILURE)) << "an older package is refused";
    EXPECT_THAT(InstalledVersions(upgradeCode), ElementsAre(next));

    // Starts Kestrane through the agent that the upgrade installed. This also shows the upgraded
    // agent service works.
    kestrane = StartInstalledKestraneThroughAgent();
    ASSERT_TRUE(kestrane) << "the installed agent starts the installed Kestrane.exe";
    // /x removes the product through the package that installed it. Kestrane must still be running
    // at this point, so the removal has to close it.
    run = RunMsiexec(L"/x " + Quoted(Package(next)) + L" /qn");
    ASSERT_EQ(run.exitCode, 0u) << run.logTail;
    EXPECT_TRUE(Ended(kestrane.get())) << "the removal closes the running instance";
    {
        SCOPED_TRACE("removed");
        ExpectRemoved(upgradeCode);
    }
}
