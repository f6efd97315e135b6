#pragma once
// Security attributes with a null access list: every account gets full access to the object created
// with them. Kernel objects shared across sessions and accounts are created this way; the descriptor
// only has to live for the creation call.
#include <windows.h>

class CNullDaclAttributes
{
public:
    CNullDaclAttributes()
    {
        ::InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION);
        ::SetSecurityDescriptorDacl(&m_descriptor, TRUE, nullptr, FALSE);
        m_attributes.nLength = sizeof(m_attributes);
        m_attributes.lpSecurityDescriptor = &m_descriptor;
        m_attributes.bInheritHandle = FALSE;
    }
    CNullDaclAttributes(const CNullDaclAttributes&) = delete;
    CNullDaclAttributes& operator=(const CNullDaclAttributes&) = delete;

    SECURITY_ATTRIBUTES* get() { return &m_attributes; }

private:
    SECURITY_DESCRIPTOR m_descriptor{};
    SECURITY_ATTRIBUTES m_attributes{};
};
