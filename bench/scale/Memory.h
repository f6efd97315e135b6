#pragma once
// Memory figures: what this program's own code holds through operator new (Kestrane's model, tree
// records and maps, linked in statically; the control and the tree view allocate elsewhere) and the
// process's private bytes (under Wine PagefileUsage, as PrivateUsage is always 0).
#include <cstddef>
#include <cstdint>

struct HeapUse
{
    int64_t bytes = 0;  // as requested by the callers of operator new
    int64_t blocks = 0; // live allocations
};

HeapUse OperatorNewUse();
int64_t PrivateBytes();
// What the C runtime's heap adds to each small block, measured once: a structure's real cost is
// its requested bytes plus this per allocation.
double HeapOverheadPerBlock();
