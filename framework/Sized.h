#pragma once
// A zeroed Win32 structure with its size field set: no call site forgets cbSize.
template <class T> T Sized()
{
    T value{};
    value.cbSize = sizeof(T);
    return value;
}
