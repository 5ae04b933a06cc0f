// What the layer asks of the X server directly, on Qt's own connection to it
// (only on Qt's X11 backend).
//
// Implements (internal): detectable auto-repeat, the owner hint announced
// anew or for the program's group, no task-list entry, the window manager's
// stacking order.
//
// The request goes out through xcb by hand rather than through Xlib's XKB
// calls, which would set up XKB state of their own on the connection Qt
// reads its keyboard events from.
#include <qguiapplication_platform.h>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace zv {

namespace {

xcb_connection_t* Connection() {
#if QT_CONFIG(xcb)
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
#else
    return nullptr;
#endif
}

// The keyboard extension's PerClientFlags request and reply, as the protocol
// lays them out.
constexpr std::uint8_t kPerClientFlags = 21;
constexpr std::uint16_t kCoreKeyboard = 0x0100;
constexpr std::uint32_t kDetectableAutoRepeat = 0x1;

struct PerClientFlagsRequest {
    std::uint8_t major = 0, minor = kPerClientFlags;  // filled in by xcb
    std::uint16_t length = 0;                         // filled in by xcb
    std::uint16_t device = kCoreKeyboard, pad = 0;
    std::uint32_t change = 0, value = 0, controlsToChange = 0, autoControls = 0, autoControlValues = 0;
};
static_assert(sizeof(PerClientFlagsRequest) == 28);

struct PerClientFlagsReply {
    std::uint8_t type, device;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint32_t supported, value, autoControls, autoControlValues, pad1, pad2;
};
static_assert(sizeof(PerClientFlagsReply) == 32);

xcb_extension_t g_keyboardExtension = {"XKEYBOARD", 0};

// Changes the flags in change to value (nothing when change is 0) and
// returns whether detectable auto-repeat is on afterwards.
bool PerClientFlags(std::uint32_t change, std::uint32_t value) {
    xcb_connection_t* c = Connection();
    if (!c) return false;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &g_keyboardExtension);
    if (!ext || !ext->present) return false;
    PerClientFlagsRequest request;
    request.change = change;
    request.value = value;
    iovec parts[4];  // xcb uses the two before the request for itself
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    parts[3].iov_base = nullptr;
    parts[3].iov_len = 0;
    xcb_protocol_request_t protocol{};
    protocol.count = 2;
    protocol.ext = &g_keyboardExtension;
    protocol.opcode = kPerClientFlags;
    protocol.isvoid = 0;
    const unsigned sequence = xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &protocol);
    xcb_generic_error_t* error = nullptr;
    void* reply = xcb_wait_for_reply(c, sequence, &error);
    std::free(error);
    if (!reply) return false;
    PerClientFlagsReply r;
    std::memcpy(&r, reply, sizeof r);
    std::free(reply);
    return (r.supported & kDetectableAutoRepeat) && (r.value & kDetectableAutoRepeat);
}

}  // namespace

// A held key then reaches the program as presses only, each after the first
// a repeat, and one release at the end: the server does not send the
// release-press pairs that Qt would otherwise have to pair up by timing.
bool EnableDetectableAutoRepeat() { return PerClientFlags(kDetectableAutoRepeat, kDetectableAutoRepeat); }

bool DetectableAutoRepeat() { return PerClientFlags(0, 0); }

void AnnounceOwner(std::uintptr_t window, std::uintptr_t owner) {
    xcb_connection_t* c = Connection();
    if (!c || !window || !owner) return;
    // Writing the property, even with the value it has, tells the window
    // manager to read it again.
    const auto ownerId = static_cast<xcb_window_t>(owner);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window), XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &ownerId);
    xcb_flush(c);
}

namespace {
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    if (!r) return XCB_ATOM_NONE;
    const xcb_atom_t a = r->atom;
    std::free(r);
    return a;
}
}  // namespace

void AnnounceGroupOwner(std::uintptr_t window) {
    xcb_connection_t* c = Connection();
    if (!c || !window) return;
    const auto w = static_cast<xcb_window_t>(window);
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!g) return;
    // Transient for the root window: for the window's group (every window
    // of the program shares Qt's group leader).
    const xcb_window_t root = g->root;
    std::free(g);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &root);
    xcb_flush(c);
}

void KeepOffTaskList(std::uintptr_t window) {
    xcb_connection_t* c = Connection();
    if (!c || !window) return;
    const auto w = static_cast<xcb_window_t>(window);
    const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
    const xcb_atom_t wanted[] = {Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), Atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE) return;
    // Qt adds its own states to what the property holds when it maps the window.
    std::vector<xcb_atom_t> atoms;
    if (xcb_get_property_reply_t* r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, state, XCB_ATOM_ATOM, 0, 1024), nullptr)) {
        if (r->format == 32) {
            const auto* held = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
            atoms.assign(held, held + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
    }
    for (xcb_atom_t a : wanted)
        if (a != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), a) == atoms.end()) atoms.push_back(a);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32, std::uint32_t(atoms.size()),
                        atoms.data());
    xcb_flush(c);
}

void SetExactTitle(std::uintptr_t window, const std::string& title) {
    xcb_connection_t* c = Connection();
    if (!c || !window) return;
    const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");
    const xcb_atom_t netName = Atom(c, "_NET_WM_NAME");
    if (utf8 == XCB_ATOM_NONE || netName == XCB_ATOM_NONE) return;
    const auto w = static_cast<xcb_window_t>(window);
    const auto n = static_cast<std::uint32_t>(title.size());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netName, utf8, 8, n, title.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, utf8, 8, n, title.data());
    xcb_flush(c);
}

std::vector<std::uintptr_t> ManagedStackingOrder() {
    std::vector<std::uintptr_t> order;
    xcb_connection_t* c = Connection();
    if (!c) return order;
    const char name[] = "_NET_CLIENT_LIST_STACKING";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
    if (!atom) return order;
    const xcb_atom_t stacking = atom->atom;
    std::free(atom);
    if (stacking == XCB_ATOM_NONE) return order;
    const xcb_setup_t* setup = xcb_get_setup(c);
    for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s)) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, s.data->root, stacking, XCB_ATOM_WINDOW, 0, 4096), nullptr);
        if (!reply) continue;
        if (reply->format == 32) {
            const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
            const int n = xcb_get_property_value_length(reply) / 4;
            order.insert(order.end(), ids, ids + n);
        }
        std::free(reply);
    }
    return order;
}

}  // namespace zv
