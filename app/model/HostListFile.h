#pragma once
// The host list file on disk: read whole at start, written whole and atomically, and kept from being
// overwritten by an empty list after a read that failed.
//
// The file holds every host's password in clear, in a format other tools read, beside the executable,
// where every local account may read what is not protected. So whenever it is written it gets an
// access list that admits only administrators and the system.
#include "model/HostListFormat.h"

#include <windows.h>

#include <string>
#include <vector>

// The access list of the written file: full access for the system and the administrators, nothing
// inherited from the folder.
extern const wchar_t kHostListAccess[];

class CHostListFile
{
public:
    enum class ReadResult
    {
        Loaded,  // read; a damaged file gives its complete records
        Missing, // no such file: an empty list
        Failed,  // there but not readable: an empty list, and the file is kept (see Write)
    };

    explicit CHostListFile(std::wstring path) : m_strPath(std::move(path)) {}

    const std::wstring& GetPath() const { return m_strPath; }
    // Where a write puts the new list before it replaces the file.
    std::wstring GetTemporaryPath() const { return m_strPath + L".new"; }

    ReadResult Read(std::vector<HostListRecord>& records);

    // Writes the whole list to a temporary file beside the file, flushes it, and only then replaces the
    // file with it, so a failure at any point leaves the old file as it was. After a failed Read nothing
    // is written (FALSE) until NoteChangedByOperator: the empty list would wipe out hosts that the
    // file may still hold.
    BOOL Write(const std::vector<HostListRecord>& records);

    // The operator added, edited or removed a host: the list is the operator's now, whatever the file
    // held.
    void NoteChangedByOperator() { m_bKeepUnreadFile = false; }
    bool IsKeepingUnreadFile() const { return m_bKeepUnreadFile; }

private:
    std::wstring m_strPath;
    bool m_bKeepUnreadFile = false;
};

// Files larger than this are not read: no host list comes near it, and a 32-bit process must not try
// to hold whatever happens to lie under the file's name.
constexpr ULONGLONG kHostListReadLimit = 64ull * 1024 * 1024;
