/*
 * UniqueHandle keeps one handle and leaves the rest to a traits type, which gives the empty value,
 * decides which values count as live, and names the call that frees one. A move hands the handle
 * over and leaves the source empty, so only one owner ever closes it. reset frees a live handle
 * before it stores the next one. Each traits struct below pairs a handle kind with its release
 * call, and the aliases name the owners that result.
 */
#pragma once
// Move-only owners of Win32 handles: each frees its handle exactly once.
#include <windows.h>
#include <utility>

template <class Traits> class UniqueHandle
{
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() = default;
    explicit UniqueHandle(Handle h) : m_h(h) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : m_h(other.release()) {}
    // The incoming handle is taken before the old one is touched, and reset closes the old one
    // only if it is live.
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    Handle get() const { return m_h; }
    // For KernelHandle, both null and INVALID_HANDLE_VALUE test false.
    explicit operator bool() const { return Traits::IsValid(m_h); }
    // Gives up ownership without closing, so the caller must free the returned value; this owner
    // is left empty.
    Handle release() { return std::exchange(m_h, Traits::Invalid()); }
    // The current value is closed only when the traits call it live, so resetting an empty owner
    // calls no close function.
    void reset(Handle h = Traits::Invalid())
    {
        if (Traits::IsValid(m_h))
            Traits::Close(m_h);
        m_h = h;
    }

private:
    Handle m_h = Traits::Invalid();
};

struct KernelHandleTraits
{
    using Handle = HANDLE;
    // A stored INVALID_HANDLE_VALUE is kept as it is, but it is never passed to CloseHandle.
    static Handle Invalid() { return nullptr; }
    // CreateFile reports failure as INVALID_HANDLE_VALUE, everything else as null.
    static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { ::CloseHandle(h); }
};
using KernelHandle = UniqueHandle<KernelHandleTraits>;

template <class T> struct GdiObjectTraits
{
    using Handle = T;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::DeleteObject(h); }
};
template <class T> using GdiObject = UniqueHandle<GdiObjectTraits<T>>;
using BitmapHandle = GdiObject<HBITMAP>;
using BrushHandle = GdiObject<HBRUSH>;
using FontHandle = GdiObject<HFONT>;
using PenHandle = GdiObject<HPEN>;

// DestroyMenu also destroys the menu's submenus, so a pop-up inserted into an owned menu needs no
// owner of its own.
struct MenuTraits
{
    using Handle = HMENU;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::DestroyMenu(h); }
};
using MenuHandle = UniqueHandle<MenuTraits>;

// Only for icons this process created; shared icons (LR_SHARED) are never destroyed.
struct IconTraits
{
    using Handle = HICON;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::DestroyIcon(h); }
};
using IconHandle = UniqueHandle<IconTraits>;

struct RegKeyTraits
{
    using Handle = HKEY;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::RegCloseKey(h); }
};
using RegKey = UniqueHandle<RegKeyTraits>;

// Each FreeLibrary lowers the module's load count by one, balancing one load.
struct ModuleTraits
{
    using Handle = HMODULE;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::FreeLibrary(h); }
};
using ModuleHandle = UniqueHandle<ModuleTraits>;

struct ServiceHandleTraits
{
    using Handle = SC_HANDLE;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::CloseServiceHandle(h); }
};
using ServiceHandle = UniqueHandle<ServiceHandleTraits>;

// A memory device context from CreateCompatibleDC.
struct MemoryDcTraits
{
    using Handle = HDC;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::DeleteDC(h); }
};
using MemoryDc = UniqueHandle<MemoryDcTraits>;
