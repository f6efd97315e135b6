/*
 * Replays only the calls a tree of the benchmark's shape cannot avoid, in a bare window holding a
 * tree view and a progress bar the size of the dialog's tree. Each call runs under a named mutex,
 * and the wait and release are timed apart from the call itself. Item names and image indices live
 * in m_texts and m_images, indexed by each item's lParam. Images are answered through
 * TVN_GETDISPINFOW, so changing one needs only a vector write and a repaint. The expected order is
 * the constructor, then Start, which fills m_doors, then LockDown or LockDownBySetItem.
 */
#include "bench/scale/RequiredCalls.h"
#include "bench/scale/Memory.h"
#include "res/resource.h"

#include <shlwapi.h>

#include <algorithm>

namespace
{
const wchar_t kClass[] = L"KestraneBenchRequiredCalls";
// These are positions in kIcons and therefore in the image list. For example, kDoorClosed = 5 is
// IDI_DOOR_CLOSED and kDoorLockedDown = 7 is IDI_DOOR_LOCKED_DOWN.
const int kHostConnected = 0, kHostDisconnected = 1, kControllerOnline = 2, kControllerOffline = 3,
          kDoorClosed = 5, kDoorLockedDown = 7;
const UINT kIcons[] = {IDI_HOST_CONNECTED,      IDI_HOST_DISCONNECTED, IDI_CONTROLLER_ONLINE,
                       IDI_CONTROLLER_OFFLINE,  IDI_DOOR_OPEN,         IDI_DOOR_CLOSED,
                       IDI_DOOR_FORCE_UNLOCKED, IDI_DOOR_LOCKED_DOWN};
} // namespace

RequiredCalls::RequiredCalls(const Shape& shape, SIZE tree) : m_shape(shape)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &RequiredCalls::WindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClass;
    ::RegisterClassExW(&wc);
    // The extra 60 by 120 pixels leave room for the tree at (10,10) and for the 30-pixel bar below
    // it at tree.cy + 20.
    m_window = ::CreateWindowExW(0, kClass, L"required calls", WS_OVERLAPPEDWINDOW, 0, 0, tree.cx + 60,
                                 tree.cy + 120, nullptr, nullptr, wc.hInstance, nullptr);
    // If creation fails, the object keeps no window, and the destructor checks for that.
    if (!m_window)
        return;
    ::SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_tree = ::CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                               WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | TVS_HASBUTTONS |
                                   TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                               10, 10, tree.cx, tree.cy, m_window, nullptr, wc.hInstance, nullptr);
    m_progress = ::CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10,
                                   tree.cy + 20, tree.cx, 30, m_window, nullptr, wc.hInstance, nullptr);
    m_bar.SubclassWindow(m_progress);
    // Icons are added in kIcons order, so each image index equals the icon's position in that
    // array.
    m_imageList = ::ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 8, 1);
    for (UINT id : kIcons)
    {
        HICON icon =
            static_cast<HICON>(::LoadImageW(wc.hInstance, MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0));
        ::ImageList_AddIcon(m_imageList, icon);
        ::DestroyIcon(icon);
    }
    ::SendMessageW(m_tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_imageList));
    // Named mutexes are shared with any process that opens the same names. Guarded takes and
    // releases them around each call.
    m_treeUpdate.reset(::CreateMutexW(nullptr, FALSE, L"Tree_Update"));
    m_calibrate.reset(::CreateMutexW(nullptr, FALSE, L"CalibrateProgress"));
    ::ShowWindow(m_window, SW_SHOWNOACTIVATE);
    // Paint also drains the queue, so the window is drawn before the clock starts.
    Paint();
}

RequiredCalls::~RequiredCalls()
{
    if (m_window)
        ::DestroyWindow(m_window);
    if (m_imageList)
        ::ImageList_Destroy(m_imageList);
}

LRESULT CALLBACK RequiredCalls::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<RequiredCalls*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Only the display-info request is answered here. Insert stores each item's index in its
    // lParam.
    if (msg == WM_NOTIFY && self && reinterpret_cast<NMHDR*>(lParam)->code == TVN_GETDISPINFOW)
    {
        TVITEMW& item = reinterpret_cast<NMTVDISPINFOW*>(lParam)->item;
        const auto index = static_cast<size_t>(item.lParam);
        if (item.mask & TVIF_IMAGE)
            item.iImage = self->m_images[index];
        if (item.mask & TVIF_SELECTEDIMAGE)
            item.iSelectedImage = self->m_images[index];
        // StrCpyNW copies at most cchTextMax characters, counting the terminator, so long names
        // are cut short.
        if ((item.mask & TVIF_TEXT) && item.pszText && item.cchTextMax > 0)
            ::StrCpyNW(item.pszText, self->m_texts[index].c_str(), item.cchTextMax);
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

HTREEITEM RequiredCalls::Insert(HTREEITEM parent, int image)
{
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<LPWSTR>(m_texts[m_nextText].c_str());
    // The image is left to the callback, so later changes to m_images appear without any tree
    // call.
    insert.item.iImage = insert.item.iSelectedImage = I_IMAGECALLBACK;
    insert.item.lParam = static_cast<LPARAM>(m_nextText);
    // m_nextText advances once per insert, so inserts must follow the order in which Start built
    // m_texts.
    m_images[m_nextText++] = static_cast<int8_t>(image);
    return reinterpret_cast<HTREEITEM>(
        ::SendMessageW(m_tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

void RequiredCalls::SetImage(HTREEITEM item, int image)
{
    TVITEMW tv{};
    tv.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    tv.hItem = item;
    // A fixed image set this way takes the place of the callback for this item.
    tv.iImage = tv.iSelectedImage = image;
    ::SendMessageW(m_tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
}

template <class Call> void RequiredCalls::Guarded(HANDLE mutex, RequiredTimes& times, Call call)
{
    // If waiting takes 0.2 ms, the call 1 ms and the release 0.1 ms, mutexes grows by 0.3 ms and
    // tree by 1 ms. The 3000 ms bound caps each wait.
    const double t0 = Now();
    ::WaitForSingleObject(mutex, 3000);
    const double t1 = Now();
    call();
    const double t2 = Now();
    ::ReleaseMutex(mutex);
    const double t3 = Now();
    times.mutexes += (t1 - t0) + (t3 - t2);
    times.tree += t2 - t1;
}

void RequiredCalls::Paint()
{
    ::UpdateWindow(m_window);
    ::RedrawWindow(m_window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    // Dispatches every queued message, paints included, before returning.
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageW(&msg);
}

RequiredTimes RequiredCalls::Start()
{
    RequiredTimes times;
    // The names in the order of the inserts, made before the clock starts.
    m_texts.reserve(static_cast<size_t>(m_shape.TreeItems()));
    for (int h = 0; h < m_shape.hosts; ++h)
        m_texts.push_back(L"Host " + std::to_wstring(h + 1));
    for (int h = 0; h < m_shape.hosts; ++h)
        for (int c = 0; c < m_shape.controllers; ++c)
        {
            m_texts.push_back(L"Controller " + std::to_wstring(c + 1));
            for (int d = 0; d < m_shape.doors; ++d)
                m_texts.push_back(L"Door " + std::to_wstring(d));
        }
    // Every item starts at image 0 until its insert sets it.
    m_images.assign(m_texts.size(), 0);
    m_doors.reserve(static_cast<size_t>(m_shape.Doors()));
    m_doorIndex.reserve(static_cast<size_t>(m_shape.Doors()));
    const int64_t privateBefore = PrivateBytes();
    const double start = Now();
    HANDLE mutex = m_treeUpdate.get();
    // A burst of new items goes in with the control's redrawing off, as Kestrane's tree does it.
    ::SendMessageW(m_tree, WM_SETREDRAW, FALSE, 0);
    // The connect pass shows every host; then each host connects and reports its devices. An
    // image that changes is answered anew when the tree draws the item.
    std::vector<std::pair<HTREEITEM, size_t>> hosts;
    // m_nextText - 1 is the index of the host just inserted, kept so its image can change later.
    for (int h = 0; h < m_shape.hosts; ++h)
        Guarded(mutex, times,
                [&] { hosts.emplace_back(Insert(TVI_ROOT, kHostDisconnected), m_nextText - 1); });
    // Connecting a host is only a write to its image. The tree asks for the image when it draws
    // the item.
    for (const auto& host : hosts)
        Guarded(mutex, times, [&] { m_images[host.second] = kHostConnected; });
    for (const auto& [host, hostIndex] : hosts)
        for (int c = 0; c < m_shape.controllers; ++c)
        {
            HTREEITEM controller = nullptr;
            Guarded(mutex, times,
                    [&]
                    {
                        controller = Insert(host, kControllerOffline);
                        // Only the first child expands its parent, since one expand per parent is
                        // enough.
                        if (c == 0)
                            ::SendMessageW(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(host));
                    });
            const size_t controllerIndex = m_nextText - 1;
            Guarded(mutex, times, [&] { m_images[controllerIndex] = kControllerOnline; });
            for (int d = 0; d < m_shape.doors; ++d)
                Guarded(mutex, times,
                        [&]
                        {
                            // The index is taken before Insert increments m_nextText, so it points
                            // at this door's name and image.
                            m_doorIndex.push_back(m_nextText);
                            m_doors.push_back(Insert(controller, kDoorClosed));
                            if (d == 0)
                                ::SendMessageW(m_tree, TVM_EXPAND, TVE_EXPAND,
                                               reinterpret_cast<LPARAM>(controller));
                        });
        }
    // Turning redraw back on and painting the whole tree once is counted as tree time.
    const double beforePaint = Now();
    ::SendMessageW(m_tree, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_tree, nullptr, TRUE);
    Paint();
    times.tree += Now() - beforePaint;
    times.total = Now() - start;
    // This counts all private bytes the process gained while the tree was filled, divided among
    // the items.
    m_treeBytesPerItem =
        static_cast<double>(PrivateBytes() - privateBefore) / static_cast<double>(m_shape.TreeItems());
    return times;
}

RequiredTimes RequiredCalls::LockDown()
{
    RequiredTimes times;
    const double start = Now();
    ::SendMessageW(m_progress, PBM_SETPOS, 0, 0);
    ::SendMessageW(m_progress, PBM_SETRANGE32, 0, static_cast<LPARAM>(m_shape.Doors()));
    // done is pre-incremented, so the bar reaches Doors() with the last door.
    WPARAM done = 0;
    // The door's new image is answered when the tree draws it: nothing to call but the repaint.
    for (size_t i = 0; i < m_doors.size(); ++i)
    {
        // Locking a door is only a write to its image. The change appears when the final paint
        // asks for the images again.
        Guarded(m_treeUpdate.get(), times, [&] { m_images[m_doorIndex[i]] = kDoorLockedDown; });
        Guarded(m_calibrate.get(), times, [&] { ::SendMessageW(m_progress, PBM_SETPOS, ++done, 0); });
    }
    const double beforePaint = Now();
    ::InvalidateRect(m_tree, nullptr, TRUE);
    Paint();
    times.tree += Now() - beforePaint;
    times.total = Now() - start;
    return times;
}

RequiredTimes RequiredCalls::LockDownBySetItem(size_t sample)
{
    // Evenly spread over the tree, scaled up to every door.
    const size_t step = std::max<size_t>(1, m_doors.size() / std::max<size_t>(1, sample));
    RequiredTimes times;
    size_t taken = 0;
    const double start = Now();
    WPARAM done = 0;
    for (size_t i = 0; i < m_doors.size(); i += step, ++taken)
    {
        Guarded(m_treeUpdate.get(), times, [&] { SetImage(m_doors[i], kDoorLockedDown); });
        Guarded(m_calibrate.get(), times, [&] { ::SendMessageW(m_progress, PBM_SETPOS, ++done, 0); });
    }
    const double beforePaint = Now();
    Paint();
    times.tree += Now() - beforePaint;
    times.total = Now() - start;
    // With 10 doors and a sample of 3, the step is 3, so i takes 0, 3, 6 and 9. That makes taken
    // 4, and each time is multiplied by 10 / 4 = 2.5.
    const double scale =
        static_cast<double>(m_doors.size()) / static_cast<double>(std::max<size_t>(1, taken));
    times.total *= scale;
    times.mutexes *= scale;
    times.tree *= scale;
    // Callers can read how many doors were really set.
    times.sampled = taken;
    return times;
}
