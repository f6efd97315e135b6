#pragma once
// CAboutDlg: the modal about box with the application's icon, name and version.
#include "framework/Dialog.h"

class CAboutDlg : public CDialog
{
public:
    // The owner should be the window the box is opened from, so that window waits for it.
    explicit CAboutDlg(CWnd* parent = nullptr);

protected:
    // Mirrored in a right-to-left language: the style must be there before the controls are made.
    int OnCreate(CREATESTRUCTW* create) override;
    BOOL OnInitDialog() override;
};

// The version the about box shows; it is not a text of the string table.
extern const wchar_t kAboutVersion[];
