#pragma once
// The host dialog and the removal's confirmation, answered the way an operator does: fields typed in,
// then a button pressed. Also for the dialogs of another process: their texts and clicks are plain
// window messages.
#include "res/resource.h"
#include "tests/support/ModalScript.h"

#include <windows.h>

#include <iterator>
#include <string>
#include <vector>

struct HostFields
{
    std::wstring name, address, port, user, password;
};

inline bool IsHostDialog(HWND window)
{
    return ::GetDlgItem(window, IDC_HOST_PORT) != nullptr;
}

// Types the fields into the host dialog and presses OK.
inline void FillHostDialog(HWND dialog, const HostFields& fields)
{
    const int ids[] = {IDC_HOST_NAME, IDC_HOST_ADDRESS, IDC_HOST_PORT, IDC_HOST_USER, IDC_HOST_PASSWORD};
    const std::wstring* values[] = {&fields.name, &fields.address, &fields.port, &fields.user,
                                    &fields.password};
    for (size_t i = 0; i < std::size(ids); ++i)
        ::SetDlgItemTextW(dialog, ids[i], values[i]->c_str());
    ModalScript::Press(dialog, IDOK);
}

// Fills the host dialog and presses OK, or just cancels it (no fields); records what it opened with.
inline ModalScript::Entry HostDialogStep(const HostFields* fields,
                                         std::vector<std::wstring>* opened = nullptr)
{
    return {L"#32770", [fields, opened](HWND dialog)
            {
                if (!IsHostDialog(dialog))
                    return false;
                if (opened)
                {
                    opened->push_back(ModalScript::Text(dialog));
                    for (int id :
                         {IDC_HOST_NAME, IDC_HOST_ADDRESS, IDC_HOST_PORT, IDC_HOST_USER, IDC_HOST_PASSWORD})
                        opened->push_back(ModalScript::Text(::GetDlgItem(dialog, id)));
                }
                if (fields)
                    FillHostDialog(dialog, *fields);
                else
                    ModalScript::Press(dialog, IDCANCEL);
                return true;
            }};
}

// Answers the confirmation box, recording its text and caption.
inline ModalScript::Entry ConfirmationStep(int answer, std::vector<std::wstring>& shown)
{
    return {L"#32770", [answer, &shown](HWND box)
            {
                if (IsHostDialog(box))
                    return false;
                shown = {ModalScript::MessageText(box), ModalScript::Text(box)};
                ModalScript::Press(box, answer);
                return true;
            }};
}
