#pragma once
// Receiver of the door tree's right click: the kind and id of the node under the pointer (-1 and -1
// on empty space) and the pointer's screen position.
#include <windows.h>

#include <cstdint>

class CDoorTreeCtrlCallback
{
public:
    virtual BOOL OnDoorTreeRClick(int32_t nodeType, int32_t nodeId, int x, int y) = 0;

protected:
    ~CDoorTreeCtrlCallback() = default;
};
