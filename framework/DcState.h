#pragma once
// Saves a device context's state and restores it when the scope ends, so every pen, brush, mode
// and colour selected in between goes back to what the caller had.
#include <windows.h>

class CDcState
{
public:
    explicit CDcState(HDC dc) : m_dc(dc), m_nSaved(::SaveDC(dc)) {}
    ~CDcState()
    {
        if (m_nSaved)
            ::RestoreDC(m_dc, m_nSaved);
    }
    CDcState(const CDcState&) = delete;
    CDcState& operator=(const CDcState&) = delete;

private:
    HDC m_dc;
    int m_nSaved;
};
