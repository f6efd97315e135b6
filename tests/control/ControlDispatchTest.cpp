// The control as a dispatch object, without any link: names, argument handling, failure results,
// the connection point and the module count.
#include "control/Identity.h"
#include "tests/control/ControlHarness.h"

#include <olectl.h>

#include <gtest/gtest.h>

using namespace control_test;
using namespace vozadora;

namespace
{

// COM is initialised for each test and uninitialised after it; the controls are locals of the test
// body, so they are released before TearDown runs.
class ControlDispatch : public testing::Test
{
protected:
    void SetUp() override { ::CoInitialize(nullptr); }
    void TearDown() override { ::CoUninitialize(); }
};

// The method names with the dispatch ids the control must give them; an id missing here, such as
// 3, is expected to be unknown to Invoke.
const struct
{
    const wchar_t* name;
    DISPID id;
} kNames[] = {
    {L"Initialize", 1},       {L"Uninitialize", 2}, {L"Connect", 4},         {L"Disconnect", 5},
    {L"SendRequest", 6},      {L"SetIntParam", 7},  {L"SetStringParam", 11}, {L"GetResultInt", 13},
    {L"GetResultString", 17}, {L"GetIntParam", 19}, {L"GetStringParam", 23},
};

// The HRESULT is ignored; a failed lookup shows only in the id it leaves behind, which the callers
// compare with the expected one.
DISPID IdOf(IDispatch* control, const wchar_t* name)
{
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    control->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    return id;
}

} // namespace

TEST_F(ControlDispatch, NamesGiveTheContractIdsAsTheTypeLibraryDoes)
{
    // Created through the library's exported class factory, as an outside container would create
    // it.
    const ComPtr<IDispatch> control = CreateFromLibrary();
    ASSERT_TRUE(control);
    ComPtr<ITypeInfo> info;
    // Type info 0 describes the control's dispatch interface; its GetIDsOfNames is the reference
    // that the control's own ids must agree with.
    ASSERT_EQ(control->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.put()), S_OK);
    for (const auto& row : kNames)
    {
        EXPECT_EQ(IdOf(control.get(), row.name), row.id) << row.name;
        // A lower-case copy, for example "getresultint", must still resolve to 13, because script
        // hosts may pass names in any case.
        std::wstring lower(row.name);
        for (auto& c : lower)
            c = static_cast<wchar_t>(::towlower(c));
        EXPECT_EQ(IdOf(control.get(), lower.c_str()), row.id) << "scripts ignore case: " << row.name;
        DISPID fromLibrary = 0;
        LPOLESTR names[] = {const_cast<LPOLESTR>(row.name)};
        EXPECT_EQ(info->GetIDsOfNames(names, 1, &fromLibrary), S_OK) << row.name;
        EXPECT_EQ(fromLibrary, row.id) << row.name;
    }
    DISPID id = 0;
    LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"Reboot")};
    // An unknown name fails with DISP_E_UNKNOWNNAME and sets the id to DISPID_UNKNOWN (-1).
    EXPECT_EQ(control->GetIDsOfNames(IID_NULL, unknown, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST_F(ControlDispatch, BadCallsFailWithDispatchErrors)
{
    const ComPtr<IDispatch> control = CreateFromLibrary();
    ASSERT_TRUE(control);
    struct Row
    {
        const char* what;
        DISPID id;
        std::vector<Variant> args;
        WORD flags;
        HRESULT expected;
    };
    // The rows cover one rejection each: an argument count that does not match the method, text
    // that is no number, an I4 70000 beyond the I2 range of -32768..32767, an id with no method,
    // and a property put on a method.
    Row rows[] = {
        {"too few arguments", kConnect, Args(Str(L"127.0.0.1")), DISPATCH_METHOD, DISP_E_BADPARAMCOUNT},
        {"too many arguments", kUninitialize, Args(I4(1)), DISPATCH_METHOD, DISP_E_BADPARAMCOUNT},
        {"text where a number belongs", kDisconnect, Args(Str(L"seven")), DISPATCH_METHOD,
         DISP_E_TYPEMISMATCH},
        {"number out of range for I2", kInitialize, Args(I4(70000)), DISPATCH_METHOD, DISP_E_OVERFLOW},
        {"unknown dispid", 3, {}, DISPATCH_METHOD, DISP_E_MEMBERNOTFOUND},
        {"property put", kGetIntParam, Args(Str(L"K")), DISPATCH_PROPERTYPUT, DISP_E_MEMBERNOTFOUND},
    };
    // The rows are not const so each row's arguments can be moved into Invoke.
    for (Row& row : rows)
    {
        Variant result;
        EXPECT_EQ(Invoke(control.get(), row.id, std::move(row.args), &result, row.flags), row.expected)
            << row.what;
    }

    // Built by hand because the harness Invoke never passes named arguments; a single named
    // argument (DISPID 0) must be refused with DISP_E_NONAMEDARGS.
    VARIANT arg;
    V_VT(&arg) = VT_I4;
    V_I4(&arg) = 1;
    DISPID named = 0;
    DISPPARAMS withName = {&arg, &named, 1, 1};
    Variant result;
    EXPECT_EQ(
        control->Invoke(kDisconnect, IID_NULL, 0, DISPATCH_METHOD, &withName, result.get(), nullptr, nullptr),
        DISP_E_NONAMEDARGS);
    // Invoke reserves riid for IID_NULL, so any other interface id must give
    // DISP_E_UNKNOWNINTERFACE.
    EXPECT_EQ(control->Invoke(kDisconnect, IID_IDispatch, 0, DISPATCH_METHOD, &withName, result.get(),
                              nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
}

TEST_F(ControlDispatch, ArgumentsAreCoercedAndBooleansComeBackAsVariantBool)
{
    const ComPtr<IDispatch> control = CreateFromLibrary();
    ASSERT_TRUE(control);
    // Scripts pass small numbers as VT_I2, variables by reference, and anything as text.
    Variant byRefTarget = Variant::Int2(200);
    Variant byRef;
    V_VT(byRef.get()) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(byRef.get()) = byRefTarget.get();
    Variant result;
    ASSERT_EQ(Invoke(control.get(), kInitialize, Args(std::move(byRef)), &result), S_OK);
    // Boolean results come back as VT_BOOL holding VARIANT_TRUE, not as an integer.
    EXPECT_EQ(result.type(), VT_BOOL);
    EXPECT_EQ(V_BOOL(result.get()), VARIANT_TRUE);

    EXPECT_TRUE(CallBool(control.get(), kSetIntParam, Args(Str(L"VERSION"), I2(3))));
    // The text "12" is accepted where a number is expected, and the I4 42 where text is expected.
    EXPECT_TRUE(CallBool(control.get(), kSetIntParam, Args(Str(L"BREVANT_TYPE"), Str(L"12"))));
    EXPECT_TRUE(CallBool(control.get(), kSetStringParam, Args(Str(L"USERNAME"), I4(42))));
    EXPECT_TRUE(CallBool(control.get(), kUninitialize));
}

TEST_F(ControlDispatch, CallsThatCannotMakeALinkAreHarmless)
{
    const ComPtr<IDispatch> control = CreateFromLibrary();
    ASSERT_TRUE(control);
    // Connect before Initialize returns link 0 instead of failing the Invoke.
    EXPECT_EQ(CallInt(control.get(), kConnect, Args(Str(L"127.0.0.1"), I4(80))), 0) << "before Initialize";

    // The Client advises a recording sink and initialises, so any event that a failed call raised
    // would be recorded.
    Client client(control);
    // Ports 0, -1 and 65536 fall outside 1..65535, and the empty address names no host; each must
    // return link 0.
    for (const auto& [address, port] : std::vector<std::pair<std::wstring, LONG>>{
             {L"127.0.0.1", 0}, {L"127.0.0.1", -1}, {L"127.0.0.1", 65536}, {L"", 80}})
        EXPECT_EQ(client.Connect(address, port), 0) << port;
    // Disconnect of a link that does not exist still returns true.
    for (LONG link : {0, -5, 12345})
        EXPECT_TRUE(CallBool(control.get(), kDisconnect, Args(I4(link)))) << link;
    EXPECT_FALSE(CallBool(control.get(), kSendRequest, Args(Str(L"CHECK_ALIVE"), I4(12345))));
    EXPECT_FALSE(CallBool(control.get(), kSetIntParam, Args(Str(L""), I4(1)))) << "empty key";
    EXPECT_FALSE(CallBool(control.get(), kSetStringParam, Args(Str(L"A\nB"), Str(L"x")))) << "control char";
    // Outside an event there is no delivered message: every key reads as missing.
    EXPECT_EQ(CallInt(control.get(), kGetResultInt, Args(Str(L"R_RESULT"))), 0);
    EXPECT_EQ(CallInt(control.get(), kGetIntParam, Args(Str(L"D_ID"))), 0);
    EXPECT_EQ(CallString(control.get(), kGetResultString, Args(Str(L"R_GUID"))), L"");
    EXPECT_EQ(CallString(control.get(), kGetStringParam, Args(Str(L"D_NAME"))), L"");
    // Messages are pumped for 200 ms so a queued event has time to arrive; none may.
    PumpFor(200);
    EXPECT_TRUE(client.sink.events.empty());
}

TEST_F(ControlDispatch, ConnectionPointServesOnlyTheEventInterface)
{
    const ComPtr<IDispatch> control = CreateFromLibrary();
    ASSERT_TRUE(control);
    const auto container = control.As<IConnectionPointContainer>(IID_IConnectionPointContainer);
    ASSERT_TRUE(container);
    ComPtr<IConnectionPoint> point;
    // Only the events interface has a connection point; plain IDispatch gives
    // CONNECT_E_NOCONNECTION.
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, point.put()), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(container->FindConnectionPoint(kEventsIid, point.put()), S_OK);
    IID iid = {};
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, kEventsIid);
    ComPtr<IConnectionPointContainer> back;
    ASSERT_EQ(point->GetConnectionPointContainer(back.put()), S_OK);
    EXPECT_EQ(back.get(), container.get());

    RecordingSink sink;
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    // A cookie that was never handed out is refused, and so is the real one once its first
    // Unadvise has removed it.
    EXPECT_EQ(point->Unadvise(cookie + 1), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);

    // The class info must describe the coclass registered under kClsid.
    const auto classInfo = control.As<IProvideClassInfo>(IID_IProvideClassInfo);
    ASSERT_TRUE(classInfo);
    ComPtr<ITypeInfo> coclass;
    ASSERT_EQ(classInfo->GetClassInfo(coclass.put()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(coclass->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, kClsid);
    // The attributes belong to the type info and must be handed back through ReleaseTypeAttr.
    coclass->ReleaseTypeAttr(attr);
}

TEST_F(ControlDispatch, ModuleCountFollowsObjectsAndServerLocks)
{
    using CanUnloadNow = HRESULT(WINAPI*)();
    using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    // The same module the harness loaded once; its exports are read directly.
    const HMODULE module = ControlLibrary();
    const auto canUnload = reinterpret_cast<CanUnloadNow>(::GetProcAddress(module, "DllCanUnloadNow"));
    const auto getClass = reinterpret_cast<GetClassObject>(::GetProcAddress(module, "DllGetClassObject"));
    ASSERT_TRUE(canUnload && getClass);
    // Expects that no object or lock from earlier tests in this process is still alive.
    EXPECT_EQ(canUnload(), S_OK);

    ComPtr<IClassFactory> factory;
    // A class id the module does not serve gives CLASS_E_CLASSNOTAVAILABLE.
    EXPECT_EQ(getClass(IID_IDispatch, IID_IClassFactory, factory.put_void()), CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(getClass(kClsid, IID_IClassFactory, factory.put_void()), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE) << "the class object counts";
    // Any non-null outer unknown, here the factory's own, asks for aggregation, which
    // CreateInstance must refuse.
    ComPtr<IUnknown> outer = ComPtr<IUnknown>(factory.get());
    ComPtr<IDispatch> control;
    EXPECT_EQ(factory->CreateInstance(outer.get(), IID_IDispatch, control.put_void()), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, control.put_void()), S_OK);
    // A server lock keeps the module loaded independently of any object.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    outer.reset();
    factory.reset();
    EXPECT_EQ(canUnload(), S_FALSE) << "a control and a server lock are alive";
    // With no object left, the lock alone still makes DllCanUnloadNow answer S_FALSE.
    control.reset();
    EXPECT_EQ(canUnload(), S_FALSE) << "the server lock remains";
    // The lock is released through a fresh class object; once that object is also released nothing
    // holds the module and the answer is S_OK.
    ASSERT_EQ(getClass(kClsid, IID_IClassFactory, factory.put_void()), S_OK);
    factory->LockServer(FALSE);
    factory.reset();
    EXPECT_EQ(canUnload(), S_OK);
}
