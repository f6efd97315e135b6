#include "model/Identity.h"

#include <objbase.h>

#include <cstring>

std::wstring NewIdentityText()
{
    // A failed CoCreateGuid leaves the zero GUID, which still formats as a valid identity text.
    GUID guid{};
    ::CoCreateGuid(&guid);
    HostGuid g{};
    g.data1 = guid.Data1;
    g.data2 = guid.Data2;
    g.data3 = guid.Data3;
    std::memcpy(g.data4, guid.Data4, sizeof g.data4);
    return FormatIdentityText(g);
}
