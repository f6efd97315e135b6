#include "monitor/NamedMutex.h"

bool CNamedMutex::Acquire()
{
    if (!m_handle)
        m_handle.reset(::CreateMutexW(nullptr, FALSE, m_pszName));
    if (!m_handle)
        return false;
    switch (::WaitForSingleObject(m_handle.get(), kWaitMs))
    {
    case WAIT_OBJECT_0:
        return true;
    case WAIT_ABANDONED:
        // The wait made this thread the owner although its holder died mid-step: give it back, and
        // skip this step as for any wait that did not end cleanly.
        ::ReleaseMutex(m_handle.get());
        return false;
    default:
        return false;
    }
}
