// SPDX-License-Identifier: MIT

#include "widgets/FixedSizeHints.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace korvane {

namespace {

// The Motif hints' flags and functions, as Motif and the window managers
// read them.
constexpr std::uint32_t HintsFunctions = 1;
constexpr std::uint32_t FunctionAll = 1, FunctionResize = 2, FunctionMinimize = 8, FunctionMaximize = 16;

} // namespace

void TellFixedSize(QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || window->minimumSize() != window->maximumSize())
        return;
    xcb_connection_t *connection = x11->connection();
    const auto id = xcb_window_t(window->winId());
    constexpr char name[] = "_MOTIF_WM_HINTS";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name),
                              nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return;
    // flags, functions, decorations, input mode, status: Qt's, with resizing,
    // minimising and maximising taken out of the functions.
    std::uint32_t hints[5] = {};
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> current(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, id, atom->atom, atom->atom, 0, 5), nullptr),
        &std::free);
    if (current && current->format == 32 && xcb_get_property_value_length(current.get()) == int(sizeof hints))
        std::memcpy(hints, xcb_get_property_value(current.get()), sizeof hints);
    if (!(hints[0] & HintsFunctions) || (hints[1] & FunctionAll)) {
        // All functions, or all but those listed: none but moving and closing.
        hints[0] |= HintsFunctions;
        hints[1] = 4 | 32;
    }
    hints[1] &= ~(FunctionResize | FunctionMinimize | FunctionMaximize);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom->atom, atom->atom, 32, 5, hints);
    xcb_flush(connection);
}

} // namespace korvane
