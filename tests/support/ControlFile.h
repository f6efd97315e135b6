#pragma once
// The client control straight from its file's class factory, as a test loads it: nothing is written
// to the registry.
#include "client/VoZadoraIds.h"
#include "framework/Com.h"

#include <unknwn.h>

inline ComPtr<IDispatch> CreateControlFromFile(HMODULE ocx)
{
    using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    auto get = ocx ? reinterpret_cast<GetClassObject>(::GetProcAddress(ocx, "DllGetClassObject")) : nullptr;
    ComPtr<IClassFactory> factory;
    ComPtr<IDispatch> control;
    if (get && SUCCEEDED(get(CLSID_VoZadora, IID_IClassFactory, factory.put_void())))
        factory->CreateInstance(nullptr, IID_IDispatch, control.put_void());
    return control;
}
