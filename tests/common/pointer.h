// The pointer as the window layer sees it, for tests built on the layer.
#pragma once

#include "platform/platform.h"
#include "tests/common/command.h"

namespace zt {

// Reads the pointer's screen position as zt::MovePointer wants it.
inline bool LayerPointer(int& x, int& y) {
    POINT p;
    if (!GetCursorPos(&p)) return false;
    x = p.x;
    y = p.y;
    return true;
}

}  // namespace zt
