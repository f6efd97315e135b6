#pragma once
// Owners of COM objects and automation values: ComPtr (reference), Bstr (SysAllocString'd
// text) and Variant (VariantClear'd value). All move-only except ComPtr, which copies with AddRef.
#include <windows.h>
#include <oleauto.h>
#include <string>
#include <string_view>
#include <utility>

template <class T> class ComPtr
{
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference of its own.
    explicit ComPtr(T* p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.m_p) {}
    ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }
    ~ComPtr() { reset(); }

    // Adopts a reference that the caller already owns (an out parameter's result).
    static ComPtr Attach(T* p)
    {
        ComPtr c;
        c.m_p = p;
        return c;
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    void reset()
    {
        if (m_p)
            std::exchange(m_p, nullptr)->Release();
    }
    // For out parameters: releases what it held and hands out the slot.
    T** put()
    {
        reset();
        return &m_p;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }

    template <class U> ComPtr<U> As(REFIID iid) const
    {
        ComPtr<U> other;
        if (m_p)
            m_p->QueryInterface(iid, other.put_void());
        return other;
    }

private:
    T* m_p = nullptr;
};

class Bstr
{
public:
    Bstr() = default;
    explicit Bstr(std::wstring_view text)
        : m_s(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))
    {
    }
    ~Bstr() { ::SysFreeString(m_s); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& other) noexcept : m_s(std::exchange(other.m_s, nullptr)) {}
    Bstr& operator=(Bstr&& other) noexcept
    {
        if (this != &other)
        {
            ::SysFreeString(m_s);
            m_s = std::exchange(other.m_s, nullptr);
        }
        return *this;
    }

    static Bstr Attach(BSTR s)
    {
        Bstr b;
        b.m_s = s;
        return b;
    }
    BSTR get() const { return m_s; }
    BSTR release() { return std::exchange(m_s, nullptr); }
    // A null BSTR is the empty text by automation's rules.
    std::wstring str() const { return m_s ? std::wstring(m_s, ::SysStringLen(m_s)) : std::wstring(); }

private:
    BSTR m_s = nullptr;
};

class Variant
{
public:
    Variant() { ::VariantInit(&m_v); }
    ~Variant() { ::VariantClear(&m_v); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    Variant(Variant&& other) noexcept
    {
        m_v = other.m_v;
        ::VariantInit(&other.m_v);
    }
    Variant& operator=(Variant&& other) noexcept
    {
        if (this != &other)
        {
            ::VariantClear(&m_v);
            m_v = other.m_v;
            ::VariantInit(&other.m_v);
        }
        return *this;
    }

    static Variant Int2(SHORT value)
    {
        Variant v;
        V_VT(&v.m_v) = VT_I2;
        V_I2(&v.m_v) = value;
        return v;
    }
    static Variant Int4(LONG value)
    {
        Variant v;
        V_VT(&v.m_v) = VT_I4;
        V_I4(&v.m_v) = value;
        return v;
    }
    static Variant Bool(bool value)
    {
        Variant v;
        V_VT(&v.m_v) = VT_BOOL;
        V_BOOL(&v.m_v) = value ? VARIANT_TRUE : VARIANT_FALSE;
        return v;
    }
    static Variant String(std::wstring_view text)
    {
        Variant v;
        V_VT(&v.m_v) = VT_BSTR;
        V_BSTR(&v.m_v) = Bstr(text).release();
        return v;
    }

    VARIANT* get() { return &m_v; }
    const VARIANT* get() const { return &m_v; }
    VARTYPE type() const { return V_VT(&m_v); }

    // Coerced reads: callers may send any integer or string type, never trust V_I4 directly.
    bool ToInt(LONG& out) const;
    bool ToString(std::wstring& out) const;

private:
    VARIANT m_v;
};
