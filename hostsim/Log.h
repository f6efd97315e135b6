#pragma once
// The simulator's log: one line per event on standard error, unless told to be quiet.
#include <string_view>

namespace hostsim
{
void SetQuiet(bool quiet);
void Log(std::string_view line);
} // namespace hostsim
