/*
 * Replaces the global operator new and delete with versions that call malloc and free with a size
 * header, and keeps two atomic counters of live bytes and blocks. OperatorNewUse takes a snapshot
 * of them. PrivateBytes reads the process's pagefile usage. HeapOverheadPerBlock estimates the C
 * runtime heap's cost per small block by comparing private bytes before and after a batch of
 * malloc calls.
 */
#include "bench/scale/Memory.h"

#include <windows.h>

#include <psapi.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
std::atomic<int64_t> g_bytes{0};
std::atomic<int64_t> g_blocks{0};

// Each block carries its size in front, so a delete knows what it gives back.
constexpr size_t kHeader = 8;

void* Allocate(size_t size)
{
    // A 24-byte request mallocs 32 bytes, stores 24 in front and returns raw + 8. Free steps back
    // 8 bytes, reads the 24 and subtracts it.
    void* raw = std::malloc(size + kHeader);
    if (!raw)
        throw std::bad_alloc();
    *static_cast<size_t*>(raw) = size;
    g_bytes += static_cast<int64_t>(size);
    ++g_blocks;
    return static_cast<char*>(raw) + kHeader;
}

void Free(void* p) noexcept
{
    // Deleting null changes neither counter.
    if (!p)
        return;
    void* raw = static_cast<char*>(p) - kHeader;
    g_bytes -= static_cast<int64_t>(*static_cast<size_t*>(raw));
    --g_blocks;
    std::free(raw);
}
} // namespace

void* operator new(size_t size)
{
    return Allocate(size);
}
void* operator new[](size_t size)
{
    return Allocate(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn bad_alloc into nullptr.
    try
    {
        return Allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* p) noexcept
{
    Free(p);
}
void operator delete[](void* p) noexcept
{
    Free(p);
}
// The sized deletes ignore the size passed in and trust the header.
void operator delete(void* p, size_t) noexcept
{
    Free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    Free(p);
}

HeapUse OperatorNewUse()
{
    return {g_bytes.load(), g_blocks.load()};
}

int64_t PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    // Returns 0 when the query fails.
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return static_cast<int64_t>(counters.PagefileUsage);
}

double HeapOverheadPerBlock()
{
    // Blocks of the sizes a model record or a map node has; touched so they count as resident.
    const int count = 200000;
    const size_t size = 24;
    std::vector<void*> blocks(count);
    const int64_t before = PrivateBytes();
    for (void*& block : blocks)
    {
        block = std::malloc(size);
        static_cast<char*>(block)[0] = 1;
    }
    const int64_t after = PrivateBytes();
    for (void* block : blocks)
        std::free(block);
    // Calls malloc directly, so the counters stay untouched. If 200000 blocks of 24 bytes raise
    // private bytes by 9600000, the result is 9600000 / 200000 - 24 = 24 bytes of overhead per
    // block.
    return static_cast<double>(after - before) / count - static_cast<double>(size);
}
