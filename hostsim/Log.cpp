/*
 * Writes each line to standard error with a "hostsim: " prefix and a newline, unless
 * SetQuiet(true) has been called.
 */
#include "hostsim/Log.h"

#include <cstdio>

namespace hostsim
{

namespace
{
bool g_bQuiet = false;
}

void SetQuiet(bool quiet)
{
    g_bQuiet = quiet;
}

void Log(std::string_view line)
{
    if (g_bQuiet)
        return;
    std::fprintf(stderr, "hostsim: %.*s\n", static_cast<int>(line.size()), line.data());
}

} // namespace hostsim
