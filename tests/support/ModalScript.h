#pragma once
// Drives modal windows (dialogs, message boxes, pop-up menus) from inside their own modal loop, the
// way a user would: a thread timer runs one step at a time, each step seeing the thread's topmost
// visible window of the kind it waits for. A step answers true when it has acted; it then runs no
// more, and the next step waits for its window. Steps post their clicks rather than send them, so a
// window that a click opens runs its loop outside the step.
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class ModalScript
{
public:
    using Step = std::function<bool(HWND window)>;

    // windowClass: "#32770" for dialogs and message boxes, "#32768" for pop-up menus.
    struct Entry
    {
        const wchar_t* windowClass;
        Step step;
    };

    explicit ModalScript(std::vector<Entry> steps) : m_steps(std::move(steps))
    {
        s_pCurrent = this;
        m_timer = ::SetTimer(nullptr, 0, 30, &ModalScript::Tick);
    }
    ~ModalScript()
    {
        ::KillTimer(nullptr, m_timer);
        s_pCurrent = nullptr;
    }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    bool Finished() const { return m_next == m_steps.size(); }

    // The thread's topmost visible and enabled top-level window of the class, or null: while a modal
    // window runs, its owner is disabled.
    static HWND TopWindow(const wchar_t* windowClass)
    {
        Search search{windowClass, nullptr};
        ::EnumThreadWindows(::GetCurrentThreadId(), &ModalScript::Match, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // The text of a message box: its longest static text.
    static std::wstring MessageText(HWND box)
    {
        std::wstring longest;
        for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        {
            wchar_t name[16]{};
            ::GetClassNameW(child, name, 16);
            if (lstrcmpiW(name, L"Static") != 0)
                continue;
            wchar_t text[1024]{};
            ::GetWindowTextW(child, text, 1024);
            if (wcslen(text) > longest.size())
                longest = text;
        }
        return longest;
    }

    static std::wstring Text(HWND window)
    {
        wchar_t text[1024]{};
        ::GetWindowTextW(window, text, 1024);
        return text;
    }

    // Presses a dialog's button the way a click does, after the current step has returned.
    static void Press(HWND dialog, int id)
    {
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
    }

private:
    struct Search
    {
        const wchar_t* windowClass;
        HWND found;
    };
    // Enumeration runs from the top of the z-order: the first match is the topmost one.
    static BOOL CALLBACK Match(HWND hwnd, LPARAM param)
    {
        auto* search = reinterpret_cast<Search*>(param);
        wchar_t name[16]{};
        ::GetClassNameW(hwnd, name, 16);
        if (::IsWindowVisible(hwnd) && ::IsWindowEnabled(hwnd) && lstrcmpW(name, search->windowClass) == 0)
        {
            search->found = hwnd;
            return FALSE;
        }
        return TRUE;
    }

    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        ModalScript* script = s_pCurrent;
        if (!script || script->m_bRunning || script->Finished())
            return;
        script->m_bRunning = true;
        Entry& entry = script->m_steps[script->m_next];
        if (HWND window = TopWindow(entry.windowClass))
            if (entry.step(window))
                ++script->m_next;
        script->m_bRunning = false;
    }

    static inline thread_local ModalScript* s_pCurrent = nullptr;
    std::vector<Entry> m_steps;
    size_t m_next = 0;
    bool m_bRunning = false;
    UINT_PTR m_timer = 0;
};
