/*
 * Converts between the host map and the file's records. HostListRecordsOf copies each host's texts
 * and port out. MergeHostListRecords writes records back into hosts, creating missing ones through
 * the map's emplace so their doors count in its tally.
 */
#include "model/HostListRecords.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "host texts are UTF-16 units on Windows");

namespace
{
std::u16string Units(const std::wstring& text)
{
    // Copies unit by unit; the assertion above makes each wchar_t unit become one char16_t
    // unchanged.
    return std::u16string(text.begin(), text.end());
}

std::wstring Wide(const std::u16string& text)
{
    return std::wstring(text.begin(), text.end());
}
} // namespace

std::vector<HostListRecord> HostListRecordsOf(const HostMap& hosts)
{
    std::vector<HostListRecord> records;
    records.reserve(hosts.size());
    // The map iterates by ascending id, so the records come out sorted by id.
    for (const auto& [id, host] : hosts)
        records.push_back({host->m_nID, Units(host->m_strName), Units(host->m_strUser),
                           Units(host->m_strPassword), Units(host->m_strAddress), host->m_nPort});
    return records;
}

std::vector<CASHost*> MergeHostListRecords(const std::vector<HostListRecord>& records, HostMap& hosts,
                                           int32_t& lastHostId)
{
    std::vector<CASHost*> added;
    for (const HostListRecord& record : records)
    {
        // lastHostId rises before the sign check, so even a negative id that is then dropped can
        // raise it.
        if (record.id > lastHostId)
            lastHostId = record.id;
        if (record.id < 0)
            continue;
        CASHost* host = FindHostIn(hosts, record.id);
        // A repeated id finds the host its first record made, so it updates that host and is
        // listed once.
        const bool isNew = !host;
        if (isNew)
            host = hosts.emplace(record.id, std::make_unique<CASHost>(record.id)).first->second.get();
        host->m_strName = Wide(record.name);
        host->m_strUser = Wide(record.user);
        host->m_strPassword = Wide(record.password);
        host->m_strAddress = Wide(record.address);
        host->m_nPort = record.port;
        if (isNew)
            added.push_back(host);
    }
    return added;
}
