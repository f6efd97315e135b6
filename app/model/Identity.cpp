/*
 * Formats a HostGuid as hex groups of 8, 4, 4, 4 and 12 digits joined by hyphens.
 */
#include "model/Identity.h"

#include <cstdio>
#include <iterator>

std::wstring FormatIdentityText(const HostGuid& g)
{
    // 40 units hold the 36 characters and the terminator.
    wchar_t text[40];
    std::swprintf(text, std::size(text), L"%08lX-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned long>(g.data1), unsigned{g.data2}, unsigned{g.data3},
                  unsigned{g.data4[0]}, unsigned{g.data4[1]}, unsigned{g.data4[2]}, unsigned{g.data4[3]},
                  unsigned{g.data4[4]}, unsigned{g.data4[5]}, unsigned{g.data4[6]}, unsigned{g.data4[7]});
    return text;
}
