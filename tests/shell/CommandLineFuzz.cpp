// Fuzz target for what start-up reads from the process command line: the argument text and the
// switches found in it. The input is the command line. Checked for every input:
//  - the argument text is the whole command line, or exactly what follows its first quote + blank;
//  - a switch found in the argument text is in the command line, and a switch anywhere in a text is
//    found, whatever surrounds it;
//  - a relaunch, which passes the argument text followed by " /Service" behind the quoted program
//    path, is read back as that text and finds "/Service", so it cannot relaunch again.
#include "shell/StartupState.h"
#include "tests/support/FuzzInput.h"

namespace
{
const wchar_t* const kSwitches[] = {L"/Service", L"/uninstall", L"/minimize"};

bool EndsWith(const std::wstring& text, const std::wstring& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::wstring commandLine = in.Rest();
    const std::wstring arguments = ArgumentTextFromCommandLine(commandLine);

    const size_t quoteBlank = commandLine.find(L"\" ");
    if (quoteBlank == std::wstring::npos)
        Require(arguments == commandLine, "without a quote + blank the argument text is the command line");
    else
        Require(EndsWith(commandLine, arguments) && arguments.size() == commandLine.size() - quoteBlank - 2,
                "the argument text is what follows the first quote + blank");

    const std::wstring around = commandLine.substr(0, commandLine.size() / 2);
    for (const wchar_t* name : kSwitches)
    {
        Require(!HasSwitch(arguments, name) || HasSwitch(commandLine, name),
                "a switch in the argument text is in the command line");
        Require(HasSwitch(around + name + arguments, name), "a switch is found whatever surrounds it");
    }

    // A program path is a full path, so it starts with a drive, and it holds no quote: the drive and
    // the part of the input before its first quote serve as one.
    const std::wstring program = L"C:\\" + commandLine.substr(0, commandLine.find(L'"'));
    const std::wstring relaunched =
        ArgumentTextFromCommandLine(L"\"" + program + L"\" " + arguments + L" /Service");
    Require(relaunched == arguments + L" /Service", "a relaunch reads back the argument text it was given");
    Require(HasSwitch(relaunched, L"/Service"), "a relaunch finds /Service");
    return 0;
}
