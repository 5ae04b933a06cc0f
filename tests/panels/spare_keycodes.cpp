// Kept apart from the rest of the test support: Xlib's names (Cursor, Bool,
// None) clash with the window layer's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>
#include <vector>

namespace dp {

// Walks the keycodes from the highest down and gives each one that has no keysym at all to the
// next name, so names are placed in order. False means no display, a name Xlib does not know, or
// too few free codes; names placed before that stay mapped.
bool PutKeysOnSpareKeycodes(const std::vector<std::string>& keyNames) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    int low = 0, high = 0, perCode = 0;
    XDisplayKeycodes(display, &low, &high);
    KeySym* map = XGetKeyboardMapping(display, KeyCode(low), high - low + 1, &perCode);
    std::size_t placed = 0;
    for (int code = high; map && code >= low && placed < keyNames.size(); --code) {
        const KeySym* row = map + std::size_t(code - low) * std::size_t(perCode);
        if (std::any_of(row, row + perCode, [](KeySym k) { return k != NoSymbol; })) continue;
        const KeySym sym = XStringToKeysym(keyNames[placed].c_str());
        if (sym == NoSymbol) break;
        // Lower case goes first and upper case second, so Shift picks the capital; a keysym
        // without case fills both places.
        KeySym both[2];
        XConvertCase(sym, &both[0], &both[1]);
        XChangeKeyboardMapping(display, code, 2, both, 1);
        ++placed;
    }
    if (map) XFree(map);
    XSync(display, False);
    XCloseDisplay(display);
    return placed == keyNames.size();
}

}  // namespace dp
