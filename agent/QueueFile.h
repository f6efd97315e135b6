#pragma once
// The agent's INI file, opened once per pass and then read and written only through that handle.
// Every account that relaunches Kestrane may write in the file's folder, and whoever created the
// folder owns it, so the path may lead through a link to a file of the system's: the service runs as
// the system and must never read or rewrite such a file. A plain file is one that is no link itself,
// has one name only, and is reached through no link on the way (its final path is the path asked for).
#include "framework/Handles.h"

#include <string>

namespace agent
{
class QueueFile
{
public:
    // Opens `path` for reading and writing when it is a plain file. Otherwise the file is invalid and
    // `why` says why ("" when there is no file: nothing is queued).
    QueueFile(const std::wstring& path, std::wstring& why);

    explicit operator bool() const { return static_cast<bool>(m_file); }
    // The whole content; a file above kMaxBytes reads as empty, as no one queues that much.
    std::string Read();
    // Writes `content` over the whole file; false when that failed.
    bool Replace(const std::string& content);

    static constexpr DWORD kMaxBytes = 1 << 20;

private:
    KernelHandle m_file;
};
} // namespace agent
