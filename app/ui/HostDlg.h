#pragma once
// CHostDlg: the modal dialog in which the operator enters or changes one host's name, address, port,
// user ID and password. It edits its own members only; the caller stores them into the host once the
// dialog has closed with OK.
#include "framework/Dialog.h"

#include <cstdint>
#include <string>

class CHostDlg : public CDialog
{
public:
    static constexpr int32_t kMinPort = 1;
    static constexpr int32_t kMaxPort = 65535;

    // The title starts as the add-host title. The owner should be the window the dialog is opened
    // from, so that window waits for it.
    explicit CHostDlg(CWnd* parent = nullptr);

    std::wstring m_strTitle;
    std::wstring m_strHostName;
    std::wstring m_strAddress;
    int32_t m_nPort = 9987;
    std::wstring m_strUserId;
    std::wstring m_strPassword;

protected:
    // The port's range is checked only when the boxes are read back, so a host whose stored port is
    // out of range still opens and can be mended.
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    void CheckPortRange(CDataExchange* pDX);
};
