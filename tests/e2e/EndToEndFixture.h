#pragma once
// The main dialog with the real client control (VoZadora.ocx, loaded from beside the test) against
// real simulated hosts over loopback.
#include "shell/Seams.h"
#include "tests/support/ControlFile.h"
#include "tests/support/HostsimProcess.h"
#include "tests/support/PumpMessages.h"
#include "tests/support/ScratchAppFolder.h"
#include "tests/support/TestFolder.h"
#include "tests/support/TreeInspector.h"
#include "ui/VOZadoraTestDlg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

class MonitorEndToEnd : public testing::Test
{
protected:
    static inline DWORD s_now = 1000;

    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
        m_ocx = ::LoadLibraryW((TestExecutableFolder() + L"VoZadora.ocx").c_str());
        ASSERT_NE(m_ocx, nullptr);
        dlg = std::make_unique<CVOZadoraTestDlg>();
        dlg->m_clientHost.SetControlFactory([this] { return CreateControlFromFile(m_ocx); });
    }

    void TearDown() override
    {
        dlg.reset();
        g_pfnTickCount = &SystemTickCount;
        ::CoUninitialize();
    }

    void AddHost(int32_t id, LONG port)
    {
        auto host = std::make_unique<CASHost>(id);
        host->m_strName = L"host " + std::to_wstring(id);
        host->m_strAddress = L"127.0.0.1";
        host->m_nPort = port;
        host->m_strUser = L"operator";
        host->m_strPassword = L"operator";
        ASSERT_TRUE(dlg->AddHost(std::move(host)));
    }

    HWND Tree() const { return dlg->m_tree.m_hWnd; }
    std::wstring Host(const std::wstring& name) const
    {
        for (HTREEITEM item : ChildItems(Tree()))
            if (ItemText(Tree(), item) == name)
                return ItemText(Tree(), item) + L":" + std::to_wstring(ItemImage(Tree(), item)) + L"+[" +
                       DescribeTree(Tree(), item) + L"]";
        return L"(no host " + name + L")";
    }
    // Pumps until the tree shows the host as given.
    bool Shows(const std::wstring& expected, DWORD timeoutMs = 15000)
    {
        const std::wstring name = expected.substr(0, expected.find(L':'));
        return PumpUntil([&] { return Host(name) == expected; }, timeoutMs);
    }

    // Pumps until the simulated host has received `count` messages of the name: the control's events,
    // and so the application's answers to them, come only while this thread pumps.
    static bool Received(HostsimProcess& sim, int host, const std::string& name, int count = 1)
    {
        const std::string command =
            "wait " + std::to_string(host) + " " + name + " " + std::to_string(count) + " 1";
        return PumpUntil([&] { return sim.Command(command).rfind("OK", 0) == 0; }, 15000);
    }

    static std::wstring Installation()
    {
        return L"--file \"" + TestExecutableFolder() + L"installation.json\"";
    }

    ScratchAppFolder m_folder; // the dialog's host list file goes here
    std::unique_ptr<CVOZadoraTestDlg> dlg;

private:
    HMODULE m_ocx = nullptr;
};

// An installation file written for one test and deleted after it.
class TemporaryInstallation
{
public:
    explicit TemporaryInstallation(const std::string& json)
    {
        wchar_t folder[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, folder);
        m_path =
            std::wstring(folder) + L"kestrane-e2e-" + std::to_wstring(::GetCurrentProcessId()) + L".json";
        std::ofstream(m_path.c_str(), std::ios::binary) << json;
    }
    ~TemporaryInstallation() { ::DeleteFileW(m_path.c_str()); }
    std::wstring Argument() const { return L"--file \"" + m_path + L"\""; }

private:
    std::wstring m_path;
};
