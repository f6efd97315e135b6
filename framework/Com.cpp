/*
 * Coerces the held automation value to a 32-bit integer or to text through VariantChangeType,
 * leaving the held value unchanged.
 */
#include "framework/Com.h"

bool Variant::ToInt(LONG& out) const
{
    VARIANT tmp;
    ::VariantInit(&tmp);
    if (FAILED(::VariantChangeType(&tmp, const_cast<VARIANT*>(&m_v), 0, VT_I4)))
        return false;
    out = V_I4(&tmp);
    return true;
}

bool Variant::ToString(std::wstring& out) const
{
    VARIANT tmp;
    ::VariantInit(&tmp);
    if (FAILED(::VariantChangeType(&tmp, const_cast<VARIANT*>(&m_v), 0, VT_BSTR)))
        return false;
    // Attach takes ownership of the converted string.
    out = Bstr::Attach(V_BSTR(&tmp)).str();
    return true;
}
