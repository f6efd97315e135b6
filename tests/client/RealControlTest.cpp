// The control host with the real client control: its connection point and its events reach the
// callback through the host's own sink, over a real loopback socket.
#include "client/VoZadoraDlg.h"
#include "client/VoZadoraIds.h"
#include "tests/client/RecordingCallback.h"
#include "tests/support/ControlFile.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/PumpMessages.h"

#include <gtest/gtest.h>

TEST(RealControl, ConnectionFailureReachesTheCallbackWithClientId200)
{
    ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
    WSADATA wsa;
    ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &wsa), 0);
    HMODULE ocx = ::LoadLibraryW(KESTRANE_VOZADORA_OCX);
    ASSERT_NE(ocx, nullptr);
    {
        RecordingCallback callback;
        CVoZadoraDlg host(&callback);
        host.SetControlFactory([ocx] { return CreateControlFromFile(ocx); });
        ASSERT_TRUE(host.Create());
        ASSERT_TRUE(host.m_client.Initialize(200));

        const long link = host.m_client.Connect(L"127.0.0.1", UnusedLoopbackPort());
        ASSERT_GT(link, 0);
        EXPECT_TRUE(PumpUntil([&] { return !callback.events.empty(); }));
        EXPECT_EQ(callback.events,
                  std::vector<std::wstring>{L"OnConnectFailed 200 " + std::to_wstring(link)});
        host.DestroyWindow();
    }
    ::WSACleanup();
    ::CoUninitialize();
}
