#pragma once
// What every fuzz target shares, under libFuzzer and under the mutation loop alike: a reader that
// takes the values a target needs from the front of an input, and the check of a property.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// A broken property ends the run; the fuzzer keeps the input that broke it.
inline void Require(bool condition, const char* property)
{
    if (condition)
        return;
    std::fprintf(stderr, "property broken: %s\n", property);
    std::fflush(stderr);
    std::abort();
}

// Shows a text on the error output when a property breaks: ASCII as it is, other units as \uXXXX.
inline void PrintText(const char* label, const std::wstring& text)
{
    std::fprintf(stderr, "%s: \"", label);
    for (wchar_t c : text)
    {
        if (c >= 0x20 && c < 0x7F && c != L'\\')
            std::fputc(static_cast<int>(c), stderr);
        else
            std::fprintf(stderr, "\\u%04x", static_cast<unsigned>(c));
    }
    std::fprintf(stderr, "\"\n");
}

// Reads values from the front of an input; past its end every value is zero and every text empty.
class FuzzInput
{
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Empty() const { return m_at >= m_size; }

    std::uint8_t Byte() { return Empty() ? 0 : m_data[m_at++]; }

    std::uint32_t Word32()
    {
        std::uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8)
            value |= static_cast<std::uint32_t>(Byte()) << shift;
        return value;
    }

    // At most `units` UTF-16 units. A byte below 0xF8 is the unit of the same value, so ASCII and
    // Latin-1 texts stay readable in a corpus file; 0xF8 to 0xFF take the next two bytes (low first)
    // as one unit, so every 16-bit unit can appear. Units only, whatever the width of wchar_t.
    std::wstring Text(std::size_t units)
    {
        std::wstring text;
        while (text.size() < units && !Empty())
        {
            const std::uint8_t b = Byte();
            if (b < 0xF8)
            {
                text += static_cast<wchar_t>(b);
                continue;
            }
            const unsigned low = Byte();
            text += static_cast<wchar_t>(low | Byte() << 8);
        }
        return text;
    }

    std::wstring Rest() { return Text(m_size); }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};
