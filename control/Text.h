#pragma once
// Automation texts are UTF-16, the wire's texts UTF-8.
#include <string>
#include <string_view>

namespace vozadora
{

std::string Utf8FromWide(std::wstring_view text);
std::wstring WideFromUtf8(std::string_view text);

} // namespace vozadora
