#pragma once
// The calls that the monitoring code must make per report, made alone in the same run: into a tree
// view of the same size, style and images as Kestrane's, with the same named mutexes, in the order
// the reports arrive. Kestrane's time less this and the baseline client's is Kestrane's own.
//   start:     per guarded update a "Tree_Update" wait and release; each host, controller and door
//              inserted once with its name and its image (answered when drawn); a host's and a
//              controller's image changed once (connected, online); each parent expanded once.
//   lock-down: per DOOR_WORKMODE the "Tree_Update" wait and release around the door's new image,
//              then the "CalibrateProgress" wait and release around the bar's new position. The
//              image is either drawn on demand (one repaint at the end) or set with TVM_SETITEM
//              item by item; the latter costs milliseconds a door in Wine's tree view (it
//              recomputes its scroll bars and redraws them), so it is timed on a sample and scaled.
// Both run bursts as Kestrane's tree does: items inserted with the control's redrawing off.
#include "bench/scale/Shape.h"
#include "framework/Handles.h"
#include "ui/TextProgressCtrl.h"

#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

struct RequiredTimes
{
    double total = 0; // seconds
    double mutexes = 0;
    double tree = 0;    // tree view and progress bar calls
    size_t sampled = 0; // doors timed when scaled from a sample, else 0
};

class RequiredCalls
{
public:
    // A visible window whose tree has the given size.
    RequiredCalls(const Shape& shape, SIZE tree);
    ~RequiredCalls();
    RequiredCalls(const RequiredCalls&) = delete;
    RequiredCalls& operator=(const RequiredCalls&) = delete;

    bool ok() const { return m_tree != nullptr; }
    RequiredTimes Start();
    RequiredTimes LockDown();
    RequiredTimes LockDownBySetItem(size_t sample);
    // The tree view's own bytes per item (private bytes grown by Start).
    double TreeBytesPerItem() const { return m_treeBytesPerItem; }

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HTREEITEM Insert(HTREEITEM parent, int image);
    void SetImage(HTREEITEM item, int image);
    // Runs call inside a wait and release of mutex; the times go to the totals.
    template <class Call> void Guarded(HANDLE mutex, RequiredTimes& times, Call call);
    void Paint();

    Shape m_shape;
    HWND m_window = nullptr;
    HWND m_tree = nullptr;
    HWND m_progress = nullptr;
    CTextProgressCtrl m_bar; // Kestrane's bar, which repaints at once on each new position
    HIMAGELIST m_imageList = nullptr;
    KernelHandle m_treeUpdate;
    KernelHandle m_calibrate;
    std::vector<std::wstring> m_texts; // each item's name, by its item data
    std::vector<int8_t> m_images;      // each item's image, answered when the tree draws it
    size_t m_nextText = 0;
    std::vector<size_t> m_doorIndex; // the doors' item data
    std::vector<HTREEITEM> m_doors;  // in the order of the hosts' reports
    double m_treeBytesPerItem = 0;
};
