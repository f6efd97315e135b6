#pragma once
// Kestrane's main dialog, real and whole: the real control against the simulator's hosts, shown on
// the screen as an operator would have it, driven by a message loop like the application's.
#include "bench/scale/Memory.h"
#include "bench/scale/Shape.h"
#include "tests/support/ScratchAppFolder.h"

#include <memory>
#include <vector>

class CVOZadoraTestDlg;

struct PhaseResult
{
    double seconds = -1; // negative: it did not finish in time
    double longestAnswerMs = 0;
    double longestAnswerAt = 0; // on the monotonic clock
    long probes = 0;
    long late = 0;           // answers that took longer than 100 ms
    double from = 0, to = 0; // the phase on the raw monotonic clock (seconds), as perf -k CLOCK_MONOTONIC_RAW
};

class KestraneRun
{
public:
    // The dialog with one host per port, not yet created.
    KestraneRun(HMODULE ocx, const Shape& shape, const std::vector<LONG>& ports);
    ~KestraneRun();
    KestraneRun(const KestraneRun&) = delete;
    KestraneRun& operator=(const KestraneRun&) = delete;

    // From the dialog's creation (whose first connect pass runs at once) to every host connected
    // and every door in the tree.
    PhaseResult Start(DWORD timeoutMs);
    // From the emergency action "Lock Down" to the last door counted on the bar.
    PhaseResult LockDown(DWORD timeoutMs);
    // What the start added to Kestrane's own heap and to the process.
    HeapUse OwnGrowth() const { return m_ownGrowth; }
    int64_t PrivateGrowth() const { return m_privateGrowth; }
    SIZE TreeSize() const;
    // Destroys the dialog (every link closed, every item and record deleted); its seconds.
    double Stop();

private:
    template <class Done> PhaseResult Pump(Done done, DWORD timeoutMs);

    Shape m_shape;
    HMODULE m_ocx;
    ScratchAppFolder m_folder; // before the dialog, which reads and writes its host list file there
    std::unique_ptr<CVOZadoraTestDlg> m_dlg;
    HeapUse m_ownGrowth;
    int64_t m_privateGrowth = 0;
};
