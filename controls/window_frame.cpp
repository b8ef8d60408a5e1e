/*
 * Asks the X server, over Qt's own connection, how wide a window's frame is and where its client
 * area lies. The atom, the property and the position are each a request that waits for its reply,
 * so a call costs up to three round trips. windowFrame() returns nothing as soon as one of them
 * fails, so a caller gets both values or none. Builds without xcb have no server to ask and always
 * return nothing.
 */
#include "controls/window_frame.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <memory>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace fractal {

#if QT_CONFIG(xcb)

namespace {

template <typename Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// The xcb library allocates replies with malloc and leaves freeing them to the caller. A null
// reply, meaning failure, is fine here: unique_ptr then frees nothing.
template <typename Reply> Owned<Reply> own(Reply* reply) {
    return Owned<Reply>(reply, &std::free);
}

// The 1 asks only for an atom that already exists, so a name unknown to the server gives
// XCB_ATOM_NONE instead of being created.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const auto reply = own(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::optional<QMargins> frameExtents(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_atom_t extents = atom(connection, "_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE)
        return std::nullopt;
    const auto reply = own(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4),
        nullptr));
    // A window without the property answers with format 0 and no data. Four 32-bit numbers make
    // the 16 bytes read below.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    // Points into the reply, which must outlive the reads. QMargins wants left, top, right,
    // bottom, so values 4, 4, 28, 4 become QMargins(4, 28, 4, 4).
    const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // left, right, top, bottom
    return QMargins(static_cast<int>(value[0]), static_cast<int>(value[2]),
                    static_cast<int>(value[1]), static_cast<int>(value[3]));
}

} // namespace

std::optional<WindowFrame> windowFrame(const QWidget* window) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Null until the widget has a native window.
    const QWindow* handle = window->windowHandle();
    if (!x11 || !handle)
        return std::nullopt;
    xcb_connection_t* connection = x11->connection(); // none on Qt's offscreen platform
    if (!connection || xcb_connection_has_error(connection))
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(handle->winId());
    const std::optional<QMargins> extents = frameExtents(connection, id);
    if (!extents)
        return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // Translates the client area's own (0, 0) to the root window, so the frame is not included.
    // With an origin of (104, 128) and extents of 4 left and 28 top, the frame starts at (100,
    // 100).
    const auto origin = own(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, screen->root, 0, 0), nullptr));
    if (!origin)
        return std::nullopt;
    return WindowFrame{QPoint(origin->dst_x, origin->dst_y), *extents};
}

#else

std::optional<WindowFrame> windowFrame(const QWidget*) {
    return std::nullopt;
}

#endif

} // namespace fractal
