#pragma once
// A security descriptor that lets the system and the administrators do everything and ordinary
// accounts only read: for what the agent trusts, which no ordinary account may change. The access
// list is protected, so nothing inherited from the parent widens it.
#include <windows.h>

namespace agent
{
class AdministratorsOnlySecurity
{
public:
    AdministratorsOnlySecurity(DWORD fullAccess, DWORD readAccess);
    AdministratorsOnlySecurity(const AdministratorsOnlySecurity&) = delete;
    AdministratorsOnlySecurity& operator=(const AdministratorsOnlySecurity&) = delete;

    // False when the descriptor could not be built; it must not be used then, since an object
    // created without it would get the default, wider access.
    bool valid() const { return m_bValid; }
    PSECURITY_DESCRIPTOR descriptor() { return &m_descriptor; }

private:
    // Three access-allowed entries, each at most a header and a SID of SECURITY_MAX_SID_SIZE bytes.
    alignas(DWORD) BYTE m_acl[sizeof(ACL) + 3 * (sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE)]{};
    SECURITY_DESCRIPTOR m_descriptor{};
    bool m_bValid = false;
};
} // namespace agent
