/*
 * Builds, in storage the object owns, a descriptor whose protected access list gives full access
 * to the local system and the administrators and read access to users.
 */
#include "AdministratorsOnlySecurity.h"

namespace agent
{
namespace
{
bool AddAllowed(PACL acl, WELL_KNOWN_SID_TYPE account, DWORD access)
{
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(sid);
    return ::CreateWellKnownSid(account, nullptr, sid, &size) &&
           ::AddAccessAllowedAce(acl, ACL_REVISION, access, sid);
}
} // namespace

AdministratorsOnlySecurity::AdministratorsOnlySecurity(DWORD fullAccess, DWORD readAccess)
{
    const PACL acl = reinterpret_cast<PACL>(m_acl);
    // The && chain stops at the first failing call, so m_bValid is true only when every step
    // succeeded.
    m_bValid = ::InitializeAcl(acl, sizeof(m_acl), ACL_REVISION) &&
               AddAllowed(acl, WinLocalSystemSid, fullAccess) &&
               AddAllowed(acl, WinBuiltinAdministratorsSid, fullAccess) &&
               AddAllowed(acl, WinBuiltinUsersSid, readAccess) &&
               ::InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) &&
               ::SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE) &&
               ::SetSecurityDescriptorControl(&m_descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
}
} // namespace agent
