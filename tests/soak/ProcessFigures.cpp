/*
 * Samples the figures of the current process. Each count is tried through the usual Win32 call
 * first. A zero answer is taken as unknown, and handles and GDI objects then fall back to scanning
 * the system handle list or Wine's GDI table. Within compares with a baseline and passes any count
 * that is unknown on either side. Compare shows the signed change beside each bound, and Describe
 * prints the figures as they are.
 */
#include "tests/soak/ProcessFigures.h"

#include <psapi.h>
#include <winternl.h>

#include <algorithm>
#include <vector>

namespace
{
// The handles of this process in the system's handle list: what GetProcessHandleCount answers on
// Windows, which Wine's answers 0.
std::optional<DWORD> HandlesInSystemList()
{
    using Query = LONG(WINAPI*)(SYSTEM_INFORMATION_CLASS, PVOID, ULONG, PULONG);
    // The entry point is looked up at run time, so nothing links against it.
    const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return std::nullopt;
    constexpr LONG kLengthMismatch = static_cast<LONG>(0xC0000004);
    // The buffer starts at 64 KiB and grows on length mismatch. It grows to at least twice its
    // size or to the needed size plus 4096, whichever is larger. For example, 65536 bytes with
    // 200000 needed becomes 204096.
    std::vector<BYTE> buffer(1 << 16);
    // The list can grow between calls, so the loop retries. After eight mismatches it gives up and
    // the count is unknown.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        ULONG needed = 0;
        const LONG status = query(static_cast<SYSTEM_INFORMATION_CLASS>(16), buffer.data(),
                                  static_cast<ULONG>(buffer.size()), &needed);
        if (status == kLengthMismatch)
        {
            buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
            continue;
        }
        // Any other failure status (negative) means the count is unknown.
        if (status < 0)
            return std::nullopt;
        const auto* list = reinterpret_cast<const SYSTEM_HANDLE_INFORMATION*>(buffer.data());
        DWORD mine = 0;
        // Every entry in the system is scanned, and only those whose owner is this process are
        // counted.
        for (ULONG i = 0; i < list->Count; ++i)
            mine += list->Handle[i].OwnerPid == ::GetCurrentProcessId() ? 1 : 0;
        return mine;
    }
    return std::nullopt;
}

// Under Wine, which answers GetGuiResources with 0: the used entries of the process's GDI handle
// table, which Wine maps at the PEB's GdiSharedHandleTable as 65536 entries of 24 bytes, the object's
// type in byte 14 (0 when the entry is free). Checked by creating and deleting objects; never read on
// Windows, whose table differs and whose GetGuiResources answers.
std::optional<DWORD> GdiObjectsInWineTable()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    // The scan runs only under Wine, detected by ntdll exporting wine_get_version.
    if (!ntdll || !::GetProcAddress(ntdll, "wine_get_version"))
        return std::nullopt;
    auto* peb = reinterpret_cast<const BYTE*>(NtCurrentTeb()->ProcessEnvironmentBlock);
    const BYTE* table = *reinterpret_cast<const BYTE* const*>(peb + 0x94);
    MEMORY_BASIC_INFORMATION region{};
    // A missing pointer, or one outside committed memory, means the count is unknown.
    if (!table || !::VirtualQuery(table, &region, sizeof region) || region.State != MEM_COMMIT)
        return std::nullopt;
    constexpr size_t kEntry = 24;
    // The scan ends at whichever comes first: the end of the region or 65536 entries. A partial
    // entry at the end is never read.
    const size_t bytes = std::min<size_t>(
        static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize - table, 65536 * kEntry);
    DWORD used = 0;
    for (size_t at = 0; at + kEntry <= bytes; at += kEntry)
        used += table[at + 14] != 0 ? 1 : 0;
    return used;
}

// A zero count is treated as unknown, since Wine answers zero for these queries.
std::optional<DWORD> Known(DWORD count)
{
    return count ? std::optional<DWORD>(count) : std::nullopt;
}

std::string Text(const std::optional<DWORD>& count)
{
    return count ? std::to_string(*count) : std::string("unknown");
}

bool Within(const std::optional<DWORD>& now, const std::optional<DWORD>& then, DWORD slack)
{
    // A count unknown on either side passes. For example, now 20, then 10 and slack 16 passes,
    // since 20 ≤ 26.
    return !now || !then || *now <= *then + slack;
}

std::string Change(const std::optional<DWORD>& now, const std::optional<DWORD>& then, DWORD slack)
{
    if (!now || !then)
        return "unknown here";
    // Both counts are cast to signed so that a drop shows as negative.
    return std::to_string(static_cast<long>(*now) - static_cast<long>(*then)) + " (bound +" +
           std::to_string(slack) + ")";
}
} // namespace

ProcessFigures ProcessFigures::Now()
{
    ProcessFigures f;
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                               sizeof memory))
        f.privateBytes = memory.PrivateUsage ? memory.PrivateUsage : memory.PagefileUsage;
    DWORD handles = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &handles);
    f.handles = handles ? std::optional<DWORD>(handles) : HandlesInSystemList();
    f.gdiObjects = Known(::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS));
    if (!f.gdiObjects)
        f.gdiObjects = GdiObjectsInWineTable();
    // USER objects have no fallback, so under Wine they stay unknown.
    f.userObjects = Known(::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS));
    return f;
}

std::string ProcessFigures::Describe() const
{
    return "private bytes " + std::to_string(privateBytes) + ", handles " + Text(handles) + ", GDI objects " +
           Text(gdiObjects) + ", USER objects " + Text(userObjects);
}

bool ProcessFigures::Within(const ProcessFigures& baseline, SIZE_T byteSlack, DWORD handleSlack,
                            DWORD guiSlack) const
{
    // Private bytes are always compared. The three counts pass whenever either side is unknown.
    return privateBytes <= baseline.privateBytes + byteSlack &&
           ::Within(handles, baseline.handles, handleSlack) &&
           ::Within(gdiObjects, baseline.gdiObjects, guiSlack) &&
           ::Within(userObjects, baseline.userObjects, guiSlack);
}

std::string ProcessFigures::Compare(const ProcessFigures& baseline, SIZE_T byteSlack, DWORD handleSlack,
                                    DWORD guiSlack) const
{
    return "private bytes " +
           std::to_string(static_cast<long long>(privateBytes) -
                          static_cast<long long>(baseline.privateBytes)) +
           " (bound +" + std::to_string(byteSlack) + "), handles " +
           Change(handles, baseline.handles, handleSlack) + ", GDI objects " +
           Change(gdiObjects, baseline.gdiObjects, guiSlack) + ", USER objects " +
           Change(userObjects, baseline.userObjects, guiSlack);
}
