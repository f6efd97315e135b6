#pragma once
// The one program the agent may start. Its INI file is writable by every account that relaunches
// Kestrane, so the file cannot decide what runs with administrator rights: the allowed program is
// the value "AllowedProgram" (REG_SZ, a full path) under the service's own machine-wide key, which
// only administrators can write. "/install" writes it, and so does the installer.
#include <windows.h>
#include <string>

namespace agent
{
extern const wchar_t kParametersKey[]; // under HKEY_LOCAL_MACHINE
extern const wchar_t kAllowedProgramValue[];

// The full path (GetFullPathNameW) with every short name expanded (GetLongPathNameW, when the file
// exists on a local drive); empty when the path cannot be made full.
std::wstring CanonicalPath(const std::wstring& path);
// Whether both name the same file, compared as Windows compares file names: canonical full paths,
// case-insensitively. An empty or unresolvable path is never the same.
bool SamePath(const std::wstring& a, const std::wstring& b);

// The canonical allowed program; empty when none is configured.
std::wstring AllowedProgram();
// Writes the allowed program (made full), and the key's access list so that only the system and the
// administrators can change it. False when either fails.
bool SetAllowedProgram(const std::wstring& program);
} // namespace agent
