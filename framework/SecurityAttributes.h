#pragma once
// Security attributes for the creation of kernel objects and files; the descriptor only has to live
// for the creation call.
#include <windows.h>
#include <sddl.h>

// A null access list: every account gets full access to the object created with them. Kernel objects
// shared across sessions and accounts are created this way.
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

// Security attributes whose descriptor is given in the security descriptor definition language
// ("D:P(A;;FA;;;SY)"). get() is null when the text does not convert: a caller must not fall back to
// the default access list without knowing it.
class CSddlAttributes
{
public:
    explicit CSddlAttributes(LPCWSTR sddl)
    {
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &m_pDescriptor,
                                                                    nullptr))
            m_pDescriptor = nullptr;
        m_attributes.nLength = sizeof(m_attributes);
        m_attributes.lpSecurityDescriptor = m_pDescriptor;
        m_attributes.bInheritHandle = FALSE;
    }
    ~CSddlAttributes()
    {
        if (m_pDescriptor)
            ::LocalFree(m_pDescriptor);
    }
    CSddlAttributes(const CSddlAttributes&) = delete;
    CSddlAttributes& operator=(const CSddlAttributes&) = delete;

    SECURITY_ATTRIBUTES* get() { return m_pDescriptor ? &m_attributes : nullptr; }
    PSECURITY_DESCRIPTOR descriptor() const { return m_pDescriptor; }

private:
    PSECURITY_DESCRIPTOR m_pDescriptor = nullptr;
    SECURITY_ATTRIBUTES m_attributes{};
};
