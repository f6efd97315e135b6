#include "monitor/NamedMutex.h"

bool CNamedMutex::Acquire(DWORD waitMs)
{
    if (!m_handle)
        m_handle.reset(::CreateMutexW(nullptr, FALSE, m_pszName));
    if (!m_handle)
    {
        m_bHeldElsewhere = true; // the name is taken by another kind of object
        return false;
    }
    switch (::WaitForSingleObject(m_handle.get(), waitMs))
    {
    case WAIT_OBJECT_0:
        m_bHeldElsewhere = false;
        return true;
    case WAIT_TIMEOUT:
        m_bHeldElsewhere = true;
        return false;
    case WAIT_ABANDONED:
        // The wait made this thread the owner although its holder died mid-step: give it back, and
        // skip this step as for any wait that did not end cleanly.
        ::ReleaseMutex(m_handle.get());
        return false;
    default:
        return false;
    }
}
