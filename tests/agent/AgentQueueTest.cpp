#include "AgentLog.h"
#include "AgentQueue.h"
#include "AllowList.h"
#include "framework/Handles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
std::string ReadFile(const std::wstring& path)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

HANDLE NoConsoleUser()
{
    return nullptr;
}

// The queue in a file, log and mutex of its own, so the agent service installed for other tests never
// sees it.
class Queue : public testing::Test
{
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH]{};
        ::GetTempPathW(MAX_PATH, temp);
        const std::wstring stem =
            std::wstring(temp) + L"agent-queue-" + std::to_wstring(::GetCurrentProcessId());
        m_strIni = Narrow(stem + L".ini");
        m_strLog = stem + L".log";
        Clean();
    }
    void TearDown() override { Clean(); }
    void Clean()
    {
        ::DeleteFileA(m_strIni.c_str());
        ::DeleteFileW(m_strLog.c_str());
        ::DeleteFileW((m_strLog + L".old").c_str());
    }
    std::string Read(const char* section, const char* key)
    {
        char value[MAX_PATH]{};
        return std::string(
            value, ::GetPrivateProfileStringA(section, key, "<missing>", value, MAX_PATH, m_strIni.c_str()));
    }

    std::string m_strIni;
    std::wstring m_strLog;
    KernelHandle m_mutex{::CreateMutexW(nullptr, FALSE, nullptr)};
    KernelHandle m_stop{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

// Never as the service itself: with no one at the console the allowed entry starts nothing, and it is
// dropped rather than kept for a later signal, which might come from another user's session.
TEST_F(Queue, WithoutAConsoleUserTheAllowedEntryIsDroppedUnstarted)
{
    wchar_t system[MAX_PATH]{};
    ::GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring allowed = std::wstring(system) + L"\\cmd.exe";
    ::WritePrivateProfileStringA("AP0", "ExePath", Narrow(allowed).c_str(), m_strIni.c_str());
    ::WritePrivateProfileStringA("AP0", "CmdLine", "/Service", m_strIni.c_str());
    ::WritePrivateProfileStringA("Startup", "Count", "1", m_strIni.c_str());

    const agent::QueueContext context{m_strIni, m_mutex.get(), m_stop.get(), agent::CanonicalPath(allowed),
                                      m_strLog, &NoConsoleUser};
    EXPECT_EQ(agent::StartQueuedEntries(context), 0);
    EXPECT_EQ(Read("AP0", "ExePath"), "<missing>");
    EXPECT_EQ(Read("Startup", "Count"), "0");
    const std::string log = ReadFile(m_strLog);
    EXPECT_NE(log.find("dropped AP0"), std::string::npos) << log;
    EXPECT_NE(log.find("no user at the console"), std::string::npos) << log;
}

// Entries written in a loop cannot fill the disk, and no text can add a line of its own.
TEST_F(Queue, LogIsBoundedAndEachTextStaysOneLine)
{
    {
        std::ofstream full(m_strLog.c_str(), std::ios::binary);
        full << std::string(agent::kMaxLogBytes, 'x');
    }
    agent::AppendLog(m_strLog, L"refused AP0 (CmdLine \"a\r\n2000-01-01 00:00:00 started AP1\")");
    EXPECT_EQ(ReadFile(m_strLog + L".old").size(), agent::kMaxLogBytes);
    const std::string log = ReadFile(m_strLog);
    EXPECT_EQ(log.find("\r\n"), log.size() - 2) << log;
    EXPECT_NE(log.find("\"a??2000-01-01 00:00:00 started AP1\")"), std::string::npos) << log;
}
// The service runs as the system, and whoever created the queue's folder may put a link where the file
// was: the file linked to must be neither read nor rewritten.
TEST_F(Queue, QueueFileThatIsALinkIsNeitherReadNorRewritten)
{
    const std::string victim = m_strIni + ".victim";
    const std::string entry = "[Startup]\r\nCount=1\r\n[AP0]\r\nExePath=C:\\windows\\system32\\cmd.exe\r\n";
    std::ofstream(victim.c_str(), std::ios::binary) << entry;
    const std::wstring victimWide(victim.begin(), victim.end());
    wchar_t system[MAX_PATH]{};
    ::GetSystemDirectoryW(system, MAX_PATH);
    const agent::QueueContext context{m_strIni,     m_mutex.get(),
                                      m_stop.get(), agent::CanonicalPath(std::wstring(system) + L"\\cmd.exe"),
                                      m_strLog,     &NoConsoleUser};

    ASSERT_TRUE(::CreateHardLinkA(m_strIni.c_str(), victim.c_str(), nullptr));
    EXPECT_EQ(agent::StartQueuedEntries(context), 0);
    EXPECT_EQ(ReadFile(victimWide), entry);
    std::string log = ReadFile(m_strLog);
    EXPECT_NE(log.find("refused the queue file"), std::string::npos) << log;
    EXPECT_NE(log.find("hard link"), std::string::npos) << log;
    EXPECT_EQ(log.find("AP0"), std::string::npos) << "no entry was decided on: " << log;

    // A plain file with the same text is worked through and emptied, so the refusal was the link's.
    ::DeleteFileA(m_strIni.c_str());
    std::ofstream(m_strIni.c_str(), std::ios::binary) << entry;
    EXPECT_EQ(agent::StartQueuedEntries(context), 0);
    EXPECT_EQ(ReadFile(std::wstring(m_strIni.begin(), m_strIni.end())), "[Startup]\r\nCount=0\r\n");
    log = ReadFile(m_strLog);
    EXPECT_NE(log.find("dropped AP0"), std::string::npos) << log;
    ::DeleteFileA(victim.c_str());
}
} // namespace
