/*
 * Validates UTF-8 by decoding each multi-byte sequence from its lead byte. Each continuation byte
 * is checked, then the decoded value is checked against the range its length may carry.
 * IsValidName layers the size and control-character rules on top and runs the UTF-8 check last.
 */
#include "protocol/Utf8.h"

#include <cstdint>

namespace protocol
{

bool IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n)
    {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        std::size_t length;
        std::uint32_t code;
        std::uint32_t minimum;
        // The lead byte picks the sequence length, keeps its payload bits and sets the smallest
        // code point that length may encode. A stray continuation byte (10xxxxxx) or any byte from
        // 0xF8 up falls to the else branch and fails.
        if ((lead & 0xE0) == 0xC0)
        {
            length = 2;
            code = lead & 0x1F;
            minimum = 0x80;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            length = 3;
            code = lead & 0x0F;
            minimum = 0x800;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            length = 4;
            code = lead & 0x07;
            minimum = 0x10000;
        }
        else
            return false;
        if (n - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k)
        {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Example: C0 80 decodes to 0, below the 2-byte minimum 0x80, so this overlong form is
        // refused. ED A0 80 decodes to 0xD800, a surrogate.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

bool IsValidName(std::string_view name)
{
    if (name.empty() || name.size() > 255)
        return false;
    for (char c : name)
    {
        const auto byte = static_cast<std::uint8_t>(c);
        // This check works on single bytes, so bytes of multi-byte characters (all 0x80 and above)
        // pass it and are left to IsValidUtf8.
        if (byte < 0x20 || byte == 0x7F)
            return false;
    }
    return IsValidUtf8(name);
}

} // namespace protocol
