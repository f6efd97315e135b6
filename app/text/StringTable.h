#pragma once
// CStringTable: every text the user sees, looked up by key in the string-table file beside the
// executable, in the language of the system.
//
// The process has one instance, built before start-up; the static operations use the instance built
// most recently and still alive (tests build their own). Without one they behave as with no file.
#include "text/TextFormat.h"

#include <windows.h>
#include <array>
#include <string>

class CWnd;

class CStringTable
{
public:
    // Chooses the language and reads the right-to-left flag now; both stay fixed afterwards.
    CStringTable();
    ~CStringTable();
    CStringTable(const CStringTable&) = delete;
    CStringTable& operator=(const CStringTable&) = delete;

    static CStringTable* Current();

    // The key's text in the current language, else in English, else empty; unescaped and formatted
    // with the arguments. An invalid directive gives the unescaped text as it stands.
    template <class... Args> static std::wstring Format(LPCWSTR key, const Args&... args)
    {
        const std::array<CFormatArg, sizeof...(Args)> list{CFormatArg(args)...};
        return FormatArgs(key, list);
    }
    // Sets the looked-up text on the dialog's control; nothing when the dialog is null.
    template <class... Args> static void SetDlgItemText(HWND dialog, int id, LPCWSTR key, const Args&... args)
    {
        const std::array<CFormatArg, sizeof...(Args)> list{CFormatArg(args)...};
        SetDlgItemTextArgs(dialog, id, key, list);
    }
    template <class... Args>
    static void SetDlgItemText(CWnd* dialog, int id, LPCWSTR key, const Args&... args)
    {
        SetDlgItemText(DialogHandle(dialog), id, key, args...);
    }
    static BOOL IsRightToLeft();

    static std::wstring FormatArgs(LPCWSTR key, std::span<const CFormatArg> args);
    static void SetDlgItemTextArgs(HWND dialog, int id, LPCWSTR key, std::span<const CFormatArg> args);

    const std::wstring& GetFilePath() const { return m_strFilePath; }
    const std::wstring& GetLanguage() const { return m_strLanguage; }

private:
    static HWND DialogHandle(CWnd* dialog);
    // The key's raw text: current language, then English, then empty; at most 1023 characters.
    std::wstring ReadText(LPCWSTR key) const;

    std::wstring m_strFilePath;
    std::wstring m_strLanguage;
    int m_nRightToLeft = 0;
    CStringTable* m_pPrevious;
};
