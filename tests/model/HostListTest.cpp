// The host list as the application keeps it: records into the host map by the reader's rules, the
// next host id, and the file on disk (atomic replace, failed saves, unreadable files, access list).
#include "model/HostListFile.h"
#include "model/HostListRecords.h"
#include "tests/support/ScratchAppFolder.h"
#include "framework/Handles.h"
#include "framework/SecurityAttributes.h"

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
HostListRecord Host(int32_t id, std::u16string name, int32_t port = 9987)
{
    return {id, std::move(name), u"user", u"secret", u"10.0.0.1", port};
}

std::vector<uint8_t> ReadBytes(const std::wstring& path)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path.c_str(), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A folder of its own for each test, removed with what it holds.
class HostListFolder : public testing::Test
{
protected:
    std::wstring Path() const { return m_scratch.File(L"BrevantKestraneHosts"); }

    ScratchAppFolder m_scratch;
    const std::wstring m_folder = m_scratch.Path();
};

// The access list of a file as "SID=mask" entries, and whether it is protected from inheritance.
struct AccessList
{
    std::vector<std::wstring> entries;
    bool isProtected = false;
};

AccessList AccessListOf(PSECURITY_DESCRIPTOR descriptor)
{
    AccessList list;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    list.isProtected = (control & SE_DACL_PROTECTED) != 0;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (!::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl)
        return list;
    for (DWORD i = 0; i < dacl->AceCount; ++i)
    {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        if (!::GetAce(dacl, i, reinterpret_cast<void**>(&ace)))
            continue;
        LPWSTR sid = nullptr;
        ::ConvertSidToStringSidW(&ace->SidStart, &sid);
        wchar_t entry[128]{};
        swprintf(entry, 128, L"%ls%ls=%lx", ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE ? L"" : L"deny ",
                 sid ? sid : L"?", ace->Mask);
        ::LocalFree(sid);
        list.entries.push_back(entry);
    }
    return list;
}

AccessList AccessListOf(const std::wstring& path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return {};
    AccessList list = AccessListOf(descriptor);
    ::LocalFree(descriptor);
    return list;
}

const std::vector<std::wstring> kAdminsAndSystemOnly = {L"S-1-5-18=1f01ff", L"S-1-5-32-544=1f01ff"};
} // namespace

TEST(HostListRecords, LoadingFollowsTheReadersRules)
{
    HostMap hosts;
    int32_t lastId = 0;
    const std::vector<CASHost*> added = MergeHostListRecords(
        {Host(5, u"five"), Host(-3, u"negative"), Host(2, u"two", 1), Host(5, u"again", 2)}, hosts, lastId);

    // The later record with id 5 updated the first host; the negative one made none.
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(added, (std::vector<CASHost*>{FindHostIn(hosts, 5), FindHostIn(hosts, 2)}));
    EXPECT_EQ(FindHostIn(hosts, 5)->m_strName, L"again");
    EXPECT_EQ(FindHostIn(hosts, 5)->m_nPort, 2);
    EXPECT_EQ(FindHostIn(hosts, 2)->m_strPassword, L"secret");
    EXPECT_EQ(lastId, 5);
    EXPECT_EQ(HostListRecordsOf(hosts),
              (std::vector<HostListRecord>{Host(2, u"two", 1), Host(5, u"again", 2)}));
}

TEST(HostListRecords, LastHostIdRisesOnlyToTheLargestIdRead)
{
    const struct
    {
        std::vector<int32_t> ids;
        int32_t expected;
    } cases[] = {{{}, 0}, {{0, -7}, 0}, {{3, 9, 4}, 9}, {{INT_MAX}, INT_MAX}, {{INT_MIN}, 0}};
    for (const auto& c : cases)
    {
        HostMap hosts;
        int32_t lastId = 0;
        std::vector<HostListRecord> records;
        for (int32_t id : c.ids)
            records.push_back(Host(id, u"h"));
        MergeHostListRecords(records, hosts, lastId);
        EXPECT_EQ(lastId, c.expected) << testing::PrintToString(c.ids);
    }
}

TEST(HostListRecords, NextIdIsLastPlusOneUntilTheLargestThenTheLowestFree)
{
    HostMap hosts;
    for (int32_t id : {0, 1, 3, INT_MAX})
        hosts.emplace(id, std::make_unique<CASHost>(id));
    EXPECT_EQ(NextHostId(hosts, 3), 4);
    EXPECT_EQ(NextHostId(hosts, 0), 1); // ids once given stay given, even when free again
    EXPECT_EQ(NextHostId(hosts, INT_MAX), 2);
    EXPECT_EQ(NextHostId(HostMap{}, INT_MAX), 0);
}

TEST_F(HostListFolder, SaveThenLoadGivesTheSameList)
{
    const std::vector<HostListRecord> hosts = {Host(1, u"Zürich \U0001F512"), Host(INT_MAX, u"", 70000)};
    CHostListFile file(Path());
    std::vector<HostListRecord> read;
    EXPECT_EQ(file.Read(read), CHostListFile::ReadResult::Missing);
    ASSERT_TRUE(file.Write(hosts));
    EXPECT_EQ(ReadBytes(Path()), WriteHostList(hosts));
    EXPECT_FALSE(Exists(file.GetTemporaryPath()));

    // A second save replaces the first.
    ASSERT_TRUE(file.Write({}));
    EXPECT_EQ(ReadBytes(Path()).size(), 16u);
    ASSERT_TRUE(file.Write(hosts));

    CHostListFile again(Path());
    EXPECT_EQ(again.Read(read), CHostListFile::ReadResult::Loaded);
    EXPECT_EQ(read, hosts);
}

TEST_F(HostListFolder, FailedSaveLeavesTheOldFileByteIdentical)
{
    const std::vector<uint8_t> old = WriteHostList({Host(1, u"old")});
    CHostListFile file(Path());

    {
        // The old file is open elsewhere without delete sharing: the replace itself fails.
        WriteBytes(Path(), old);
        KernelHandle holder(::CreateFileW(Path().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder);
        EXPECT_FALSE(file.Write({Host(1, u"new"), Host(2, u"more")}));
    }
    EXPECT_EQ(ReadBytes(Path()), old);
    EXPECT_FALSE(Exists(file.GetTemporaryPath()));

    // The temporary file cannot be made: a folder has its name.
    ASSERT_TRUE(::CreateDirectoryW(file.GetTemporaryPath().c_str(), nullptr));
    EXPECT_FALSE(file.Write({Host(1, u"new")}));
    EXPECT_EQ(ReadBytes(Path()), old);
    ::RemoveDirectoryW(file.GetTemporaryPath().c_str());
}

TEST_F(HostListFolder, FileThatCannotBeReadIsNotOverwrittenUntilTheOperatorChangesTheList)
{
    const std::vector<uint8_t> old = WriteHostList({Host(1, u"kept")});
    WriteBytes(Path(), old);
    CHostListFile file(Path());
    std::vector<HostListRecord> read;
    {
        KernelHandle exclusive(
            ::CreateFileW(Path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(exclusive);
        EXPECT_EQ(file.Read(read), CHostListFile::ReadResult::Failed);
    }
    EXPECT_TRUE(read.empty());
    EXPECT_TRUE(file.IsKeepingUnreadFile());
    EXPECT_FALSE(file.Write({}));
    EXPECT_EQ(ReadBytes(Path()), old);

    file.NoteChangedByOperator();
    EXPECT_TRUE(file.Write({Host(2, u"new")}));
    EXPECT_EQ(ReadBytes(Path()), WriteHostList({Host(2, u"new")}));

    // A missing file is no reason to hold back, nor is a damaged one that was read.
    CHostListFile missing(m_folder + L"\\none");
    EXPECT_EQ(missing.Read(read), CHostListFile::ReadResult::Missing);
    EXPECT_FALSE(missing.IsKeepingUnreadFile());
    WriteBytes(Path(), {1, 2, 3});
    EXPECT_EQ(file.Read(read), CHostListFile::ReadResult::Loaded);
    EXPECT_FALSE(file.IsKeepingUnreadFile());
}

// The access list a written file gets: the system and the administrators, nothing inherited.
TEST(HostListAccess, AdmitsOnlyAdministratorsAndTheSystem)
{
    CSddlAttributes access(kHostListAccess);
    ASSERT_NE(access.get(), nullptr);
    const AccessList list = AccessListOf(access.descriptor());
    EXPECT_EQ(list.entries, kAdminsAndSystemOnly);
    EXPECT_TRUE(list.isProtected);
}

// Wine keeps no descriptor of a file's own: it turns the access list into the file's Unix mode and
// reports a list made from that mode (the owner, the system, and everyone when others may read). So
// here the written file shows what reaches the disk: everyone else loses access, on a first save and
// over an old file that everyone could read.
TEST_F(HostListFolder, WrittenFileIsClosedToEveryoneElse)
{
    const auto opensToOthers = [this]
    {
        for (const std::wstring& entry : AccessListOf(Path()).entries)
            if (entry.starts_with(L"S-1-1-0=") || entry.starts_with(L"S-1-5-32-545="))
                return true;
        return false;
    };
    CHostListFile file(Path());
    ASSERT_TRUE(file.Write({Host(1, u"a")}));
    EXPECT_FALSE(opensToOthers());

    ASSERT_TRUE(::DeleteFileW(Path().c_str()));
    WriteBytes(Path(), {});
    ASSERT_TRUE(opensToOthers()) << "a plain file is open to everyone here";
    ASSERT_TRUE(file.Write({Host(1, u"a")}));
    EXPECT_FALSE(opensToOthers());
}
