#pragma once
// CDialog: a dialog from a resource template, run modeless (Create) or modal (DoModal).
// Both initialise through OnInitDialog and exchange data through DoDataExchange; they differ only in
// how they end: a modal run returns EndDialog's result, a modeless dialog destroys its window.
#include "framework/FrameworkIds.h"
#include "framework/Wnd.h"

#include <string>

class CDialog;

class CDataExchange
{
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate) : m_pDlg(dialog), m_bSaveAndValidate(saveAndValidate)
    {
    }

    CDialog* m_pDlg;
    // TRUE: controls to members; FALSE: members to controls.
    BOOL m_bSaveAndValidate;
    bool m_bFailed = false;

    // Ends the exchange where it stands: the control gets the focus, no later exchange step runs, and
    // UpdateData returns FALSE. A step that fails has told the user why before it calls this.
    [[noreturn]] void Fail(int controlId);
    // Shows one of the framework's prompts (FrameworkIds.h), a text of the application's resources;
    // nothing when the application has not supplied it.
    void Prompt(UINT textId);

    struct Failure
    {
    };
};

// Binds a child control to its wrapper, routing its messages through the wrapper.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
void DDX_Text(CDataExchange* pDX, int id, std::wstring& value);
// A signed decimal integer; anything else prompts IDP_PARSE_INT and fails the exchange.
void DDX_Text(CDataExchange* pDX, int id, int& value);

class CDialog : public CWnd
{
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr)
        : m_nIDTemplate(templateId), m_pParentWnd(parent)
    {
    }

    // Modeless. The extended styles are added to the template's own, before any control exists (so
    // WS_EX_LAYOUTRTL mirrors the controls too).
    BOOL Create(UINT templateId, CWnd* parent = nullptr, DWORD addExStyle = 0);
    BOOL Create(CWnd* parent = nullptr) { return Create(m_nIDTemplate, parent ? parent : m_pParentWnd); }
    // Modal: returns the EndDialog result, or -1 when the dialog could not be created.
    INT_PTR DoModal();
    void EndDialog(int result);

    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // The dialog's keyboard navigation (IsDialogMessage) for the messages of its windows.
    BOOL PreTranslateMessage(MSG* msg) override;

    UINT m_nIDTemplate;

protected:
    // The default fills the controls from the members.
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange*) {}
    // The defaults for the OK and Cancel buttons (and Enter and Esc).
    virtual void OnOK();
    virtual void OnCancel();

    BOOL OnCommand(WORD id, WORD code, HWND control) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    CWnd* m_pParentWnd;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    bool m_bModal = false;
};
