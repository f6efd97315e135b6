#pragma once
#include <string_view>

namespace protocol
{
// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);
// A name or key: non-empty, at most 255 bytes, valid UTF-8, no control character (below 0x20, 0x7F).
bool IsValidName(std::string_view name);
} // namespace protocol
