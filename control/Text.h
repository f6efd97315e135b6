#pragma once
// Automation texts are UTF-16, the wire's texts UTF-8.
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <string_view>

namespace vozadora
{

std::string Utf8FromWide(std::wstring_view text);
std::wstring WideFromUtf8(std::string_view text);
// An automation string of the text, made without a copy in between; null when out of memory.
BSTR BstrFromUtf8(std::string_view text);

} // namespace vozadora
