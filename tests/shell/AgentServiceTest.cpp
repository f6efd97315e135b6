#include "AllowList.h"
#include "ShellTestSupport.h"
#include "shell/Relaunch.h"

#include <gtest/gtest.h>

#include <sddl.h>

#include <algorithm>
#include <map>

namespace
{
// The real agent service, allowed to start KestraneUnderTest.exe. Entries it must refuse start cmd.exe
// writing a marker file, so a marker proves a refusal failed.
class AgentService : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartAgent());
        CloseRunningInstance();
        wchar_t temp[MAX_PATH]{};
        ::GetTempPathW(MAX_PATH, temp);
        m_strMarker =
            std::wstring(temp) + L"kestrane-agent-refused-" + std::to_wstring(::GetCurrentProcessId());
        Clean();
    }
    void TearDown() override
    {
        CloseRunningInstance();
        Clean();
    }
    void Clean()
    {
        ::DeleteFileW(ReportFile().c_str());
        DeleteAgentIniFile();
        ::DeleteFileW(AgentLogFile().c_str());
        ::DeleteFileW(m_strMarker.c_str());
    }
    bool MarkerExists() const { return ::GetFileAttributesW(m_strMarker.c_str()) != INVALID_FILE_ATTRIBUTES; }

    // Three entries as any account could write them: another program, Kestrane asked to uninstall, and
    // Kestrane spelt otherwise with a command line that tries to add to it.
    void WriteHostileEntries()
    {
        const std::string ini = AgentIniFile();
        const auto write = [&](const char* section, const char* key, const std::wstring& value)
        { ::WritePrivateProfileStringA(section, key, ToAnsi(value).c_str(), ini.c_str()); };
        write("AP0", "ExePath", SystemCmdPath());
        write("AP0", "CmdLine", L"/c echo refused>\"" + m_strMarker + L"\"");
        write("AP1", "ExePath", UnderTestPath());
        write("AP1", "CmdLine", L"/uninstall /Service");
        std::wstring otherSpelling = UnderTestPath();
        std::transform(otherSpelling.begin(), otherSpelling.end(), otherSpelling.begin(),
                       [](wchar_t c) { return c == L'\\' ? L'/' : static_cast<wchar_t>(::towlower(c)); });
        write("AP2", "ExePath", otherSpelling);
        write("AP2", "CmdLine",
              L"/minimize\" & \"" + SystemCmdPath() + L"\" /c echo refused>\"" + m_strMarker +
                  L"\" & rem /Service --probe");
        write("Startup", "Count", L"3");
    }

    MachineStateLock m_lock;
    std::wstring m_strMarker;
};

class AgentEntries : public AgentService, public testing::WithParamInterface<bool>
{
};

// Entries are decided on when the service starts (queued while it was stopped) and on every signal.
TEST_P(AgentEntries, StartOnlyTheAllowedProgramWithKestranesOwnSwitches)
{
    if (GetParam())
    {
        ASSERT_TRUE(StopAgent());
        WriteHostileEntries();
        ASSERT_TRUE(StartAgent());
    }
    else
    {
        KernelHandle mutex(::OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kStartupAgentMutex));
        ASSERT_EQ(::WaitForSingleObject(mutex.get(), 10000), WAIT_OBJECT_0);
        WriteHostileEntries();
        ::ReleaseMutex(mutex.get());
        KernelHandle event(::OpenEventA(EVENT_MODIFY_STATE, FALSE, kStartupAgentEvent));
        ASSERT_TRUE(event);
        ::SetEvent(event.get());
    }

    // The entries are handled in order, so once the allowed one runs the others have been decided on.
    ASSERT_NE(WaitForFrame(), nullptr);
    CloseRunningInstance();
    EXPECT_EQ(ReportLines(), std::vector<std::wstring>{L"/Service /minimize|1"});
    ::Sleep(300);
    EXPECT_FALSE(MarkerExists()) << "cmd.exe was started";
    EXPECT_EQ(ReadIni("Startup", "Count"), "0");
    EXPECT_EQ(ReadIni("AP0", "ExePath"), "<missing>");

    const std::string log = ReadAgentLog();
    EXPECT_NE(log.find("refused AP0 (ExePath \"" + ToAnsi(SystemCmdPath())), std::string::npos) << log;
    EXPECT_NE(log.find("refused AP1"), std::string::npos) << log;
    EXPECT_NE(log.find("asks for /uninstall"), std::string::npos) << log;
    EXPECT_NE(log.find("started AP2"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Agent, AgentEntries, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info)
                         { return std::string(info.param ? "AtServiceStart" : "OnTheEvent"); });

// Anyone can take the INI mutex and keep it; the agent waits for it together with its stop request.
TEST_F(AgentService, StopsWhileTheIniMutexIsHeld)
{
    KernelHandle mutex(::OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kStartupAgentMutex));
    ASSERT_EQ(::WaitForSingleObject(mutex.get(), 10000), WAIT_OBJECT_0);
    KernelHandle event(::OpenEventA(EVENT_MODIFY_STATE, FALSE, kStartupAgentEvent));
    ASSERT_TRUE(event);
    ::SetEvent(event.get());
    ::Sleep(200); // the agent is now waiting for the mutex
    EXPECT_TRUE(StopAgent());
    ::ReleaseMutex(mutex.get());
}

// Ends the process of the service that never stops and removes it, however the test ended.
struct StuckServiceRemoval
{
    ~StuckServiceRemoval()
    {
        ServiceHandle service = OpenAgent(SERVICE_QUERY_STATUS | DELETE);
        if (!service)
            return;
        SERVICE_STATUS_PROCESS status{};
        DWORD size = 0;
        if (::QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                   sizeof(status), &size) &&
            status.dwProcessId != 0)
        {
            KernelHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, status.dwProcessId));
            if (process && ::TerminateProcess(process.get(), 1))
                ::WaitForSingleObject(process.get(), 10000);
        }
        ::DeleteService(service.get());
        service.reset();
        WaitUntil([] { return !OpenAgent(SERVICE_QUERY_STATUS); });
    }
};

TEST_F(AgentService, RemoveSucceedsOnlyWhenTheServiceStopped)
{
    EXPECT_EQ(RunAgent(L"/remove"), 0u);
    EXPECT_FALSE(OpenAgent(SERVICE_QUERY_STATUS));

    StuckServiceRemoval removal;
    ServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    const std::wstring binary = Quoted(TestFolder() + L"\\AgentThatNeverStops.exe");
    ServiceHandle stuck(::CreateServiceW(manager.get(), L"OrvStartupAgent", L"Agent that never stops",
                                         SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                         SERVICE_ERROR_NORMAL, binary.c_str(), nullptr, nullptr, nullptr,
                                         nullptr, nullptr));
    ASSERT_TRUE(stuck);
    ASSERT_TRUE(::StartServiceW(stuck.get(), 0, nullptr));
    ASSERT_TRUE(WaitUntil([] { return AgentInState(SERVICE_RUNNING); }));

    EXPECT_EQ(RunAgent(L"/remove"), 1u);
    EXPECT_TRUE(AgentInState(SERVICE_STOP_PENDING)) << "still installed, still stopping";
}

std::map<std::wstring, ACCESS_MASK> AllowedAccess(PSECURITY_DESCRIPTOR descriptor, bool& isProtected)
{
    std::map<std::wstring, ACCESS_MASK> allowed;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    isProtected =
        ::GetSecurityDescriptorControl(descriptor, &control, &revision) && (control & SE_DACL_PROTECTED);
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    if (!::GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) || !present || !acl)
        return {{L"<no access list: everyone>", GENERIC_ALL}};
    for (DWORD i = 0; i < acl->AceCount; ++i)
    {
        void* ace = nullptr;
        ::GetAce(acl, i, &ace);
        const auto* header = static_cast<ACE_HEADER*>(ace);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        auto* allowedAce = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        wchar_t* sid = nullptr;
        ::ConvertSidToStringSidW(&allowedAce->SidStart, &sid);
        allowed[sid ? sid : L"?"] |= allowedAce->Mask;
        ::LocalFree(sid);
    }
    return allowed;
}

// Wine runs everything as an administrator, so who may write the allow-list shows only in the access
// list that /install gives its key: the system and the administrators everything, users reading, no
// one else anything, and nothing inherited.
TEST_F(AgentService, InstallWritesTheAllowListUnderAKeyOnlyAdministratorsCanChange)
{
    ASSERT_EQ(RunAgent(L"/install"), 0u);
    const std::wstring agent = AgentPath();
    wchar_t value[MAX_PATH]{};
    DWORD size = sizeof(value);
    ASSERT_EQ(::RegGetValueW(HKEY_LOCAL_MACHINE, agent::kParametersKey, agent::kAllowedProgramValue,
                             RRF_RT_REG_SZ, nullptr, value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(value), agent.substr(0, agent.find_last_of(L'\\') + 1) + L"Kestrane.exe")
        << "without a program, Kestrane.exe beside the agent";

    HKEY rawKey = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, agent::kParametersKey, 0, READ_CONTROL, &rawKey),
              ERROR_SUCCESS);
    RegKey key(rawKey);
    std::vector<BYTE> descriptor(4096);
    DWORD descriptorSize = static_cast<DWORD>(descriptor.size());
    ASSERT_EQ(::RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, descriptor.data(), &descriptorSize),
              ERROR_SUCCESS);
    bool isProtected = false;
    const std::map<std::wstring, ACCESS_MASK> expected = {
        {L"S-1-5-18", KEY_ALL_ACCESS}, {L"S-1-5-32-544", KEY_ALL_ACCESS}, {L"S-1-5-32-545", KEY_READ}};
    EXPECT_EQ(AllowedAccess(descriptor.data(), isProtected), expected);
    EXPECT_TRUE(isProtected);

    ASSERT_TRUE(StartAgent()) << "allowed KestraneUnderTest.exe again";
}
} // namespace
