/*
 * Parses the drill's command line into DrillOptions, where every flag is one name followed by one
 * value. Counts go through ReadCount, which accepts only whole decimal text from 0 to 10000000;
 * the port and the timeout get their own extra bounds. An unknown name, a missing value or a bad
 * number prints the usage to standard error and gives an empty result. So does a line without
 * hosts or a screenshot, or one with more held doors than doors.
 */
#include "DrillOptions.h"

#include <cstdio>
#include <cwchar>

namespace
{
const wchar_t kUsage[] = L"usage: KestraneDrill --hosts N --doors N --held N --screenshot FILE.png "
                         L"[--shots FOLDER --control-port N] [--timeout SECONDS]\n";

bool ReadCount(const wchar_t* text, int& count)
{
    wchar_t* end = nullptr;
    const long value = std::wcstol(text, &end, 10);
    // The checks reject text with no digits, since end then stays at text, and text with anything
    // after the number, so "12x" stops at 'x' and fails. The upper bound keeps the cast to int in
    // range.
    if (end == text || *end != L'\0' || value < 0 || value > 10000000)
        return false;
    count = static_cast<int>(value);
    return true;
}
} // namespace

std::optional<DrillOptions> ReadDrillOptions(int argc, wchar_t** argv)
{
    DrillOptions options;
    for (int i = 1; i < argc; ++i)
    {
        const std::wstring name = argv[i];
        // The value is taken even for an unknown name, so the loop always moves two arguments at a
        // time. A flag at the very end gets null and fails.
        const wchar_t* value = i + 1 < argc ? argv[++i] : nullptr;
        bool good = value != nullptr;
        // An empty branch, so a missing value keeps good false and reaches the error below.
        if (!good)
            ;
        else if (name == L"--hosts")
            good = ReadCount(value, options.hosts);
        else if (name == L"--doors")
            good = ReadCount(value, options.doors);
        else if (name == L"--held")
            good = ReadCount(value, options.held);
        else if (name == L"--control-port")
            good = ReadCount(value, options.controlPort) && options.controlPort <= 65535;
        else if (name == L"--timeout")
            good = ReadCount(value, options.timeoutS) && options.timeoutS > 0;
        else if (name == L"--screenshot")
            options.screenshot = value;
        else if (name == L"--shots")
            options.shots = value;
        else
            good = false;
        if (!good)
        {
            std::fwprintf(stderr, L"KestraneDrill: %ls %ls not understood\n%ls", name.c_str(),
                          value ? value : L"", kUsage);
            return std::nullopt;
        }
    }
    // These checks run after the loop because --held may come before --doors. For example,
    // "--doors 4 --held 5" is rejected here.
    if (options.hosts == 0 || options.screenshot.empty() || options.held > options.doors)
    {
        std::fwprintf(stderr, L"%ls", kUsage);
        return std::nullopt;
    }
    return options;
}
