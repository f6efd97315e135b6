// Self-registration and creation through the registry, as an application and a script do.
#include "control/Identity.h"
#include "framework/Handles.h"
#include "tests/control/ControlHarness.h"
#include "tests/control/TestPeer.h"
#include "tests/support/RegistryTurn.h"

#include <gtest/gtest.h>

using namespace control_test;
using namespace vozadora;

namespace
{

// Looks an export up by name in the control's library and calls it; a missing export gives
// E_NOTIMPL, so the check fails instead of crashing.
HRESULT CallExport(const char* name)
{
    using Export = HRESULT(WINAPI*)();
    const auto function = reinterpret_cast<Export>(::GetProcAddress(ControlLibrary(), name));
    return function ? function() : E_NOTIMPL;
}

// Reads a string value under HKEY_CLASSES_ROOT; any failure, including a missing key, gives an
// empty string, which the checks after unregistering rely on. size is in bytes.
std::wstring ReadClassValue(const std::wstring& subKey, const wchar_t* name)
{
    wchar_t value[MAX_PATH] = {};
    DWORD size = sizeof(value);
    if (::RegGetValueW(HKEY_CLASSES_ROOT, subKey.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return {};
    return value;
}

// The braced GUID form takes 39 wide characters with its terminator, so a 40-character buffer
// fits.
std::wstring GuidText(REFGUID guid)
{
    wchar_t text[40] = {};
    ::StringFromGUID2(guid, text, 40);
    return text;
}

class ControlRegistration : public testing::Test
{
protected:
    void SetUp() override { ::CoInitialize(nullptr); }
    void TearDown() override { ::CoUninitialize(); }
    RegistryTurn m_turn;
};

} // namespace

TEST_F(ControlRegistration, RegistersClassProgIdAndTypeLibraryAndRemovesThem)
{
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);

    // The in-process server key of the class, which holds the library path and the threading
    // model.
    const std::wstring server = L"CLSID\\" + GuidText(kClsid) + L"\\InprocServer32";
    // Compared without regard to case against the library in the test executable's folder.
    EXPECT_EQ(
        ::lstrcmpiW(ReadClassValue(server, nullptr).c_str(), (ExecutableFolder() + L"VoZadora.ocx").c_str()),
        0);
    EXPECT_EQ(ReadClassValue(server, L"ThreadingModel"), L"Apartment");
    CLSID clsid = {};
    // The ProgId must resolve back to the class id.
    ASSERT_EQ(::CLSIDFromProgID(kProgId, &clsid), S_OK);
    EXPECT_EQ(clsid, kClsid);
    ComPtr<ITypeLib> library;
    ASSERT_EQ(::LoadRegTypeLib(kLibid, kLibVersionMajor, kLibVersionMinor, 0, library.put()), S_OK);
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, kLibid) << "the type library must carry the contract's LIBID";
    library->ReleaseTLibAttr(attr);
    library.reset();

    ComPtr<IDispatch> byClsid;
    // Created by class id and driven through Initialize and Uninitialize, as an application would.
    ASSERT_EQ(::CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, byClsid.put_void()),
              S_OK);
    EXPECT_TRUE(CallBool(byClsid.get(), kInitialize, Args(I2(200))));
    EXPECT_TRUE(CallBool(byClsid.get(), kUninitialize));
    ComPtr<IDispatch> byProgId;
    // Created again with the id resolved from the ProgId.
    ASSERT_EQ(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, byProgId.put_void()),
              S_OK);
    byClsid.reset();
    byProgId.reset();

    ASSERT_EQ(CallExport("DllUnregisterServer"), S_OK);
    // After unregistering, the ProgId, the server path and the type library must all be gone.
    EXPECT_NE(::CLSIDFromProgID(kProgId, &clsid), S_OK);
    EXPECT_EQ(ReadClassValue(server, nullptr), L"");
    EXPECT_NE(::LoadRegTypeLib(kLibid, kLibVersionMajor, kLibVersionMinor, 0, library.put()), S_OK);
    EXPECT_EQ(CallExport("DllUnregisterServer"), S_OK) << "unregistering twice is harmless";

    // Left registered: other tools in this prefix may use it.
    EXPECT_EQ(CallExport("DllRegisterServer"), S_OK);
}

TEST_F(ControlRegistration, ScriptCallsTheControlByProgIdAndName)
{
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
    // Runs the script under cscript and passes it a port number from ClosedPort.
    std::wstring command =
        L"cscript.exe \"" + ExecutableFolder() + L"control_by_progid.js\" " + std::to_wstring(ClosedPort());
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into its command line, hence command.data() rather than a constant
    // string; no handles are inherited.
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &process));
    // The process and thread handles are closed on scope exit, even when a later assertion fails.
    KernelHandle processHandle(process.hProcess);
    KernelHandle threadHandle(process.hThread);
    ASSERT_EQ(::WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    // Starts at 99, so a failed GetExitCodeProcess cannot pass as success.
    DWORD exitCode = 99;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u) << "the script prints which call failed";
}
