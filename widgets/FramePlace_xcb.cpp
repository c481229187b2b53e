// SPDX-License-Identifier: MIT

#include "widgets/FramePlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace korvane {

namespace {

template <class Reply>
std::unique_ptr<Reply, decltype(&std::free)> Owned(Reply *reply)
{
    return {reply, &std::free};
}

// The frame's top-left corner in device pixels, as the X server has it.
std::optional<QPoint> NativeFramePlace(xcb_connection_t *connection, xcb_window_t window)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    constexpr char name[] = "_NET_FRAME_EXTENTS";
    const auto atomCookie = xcb_intern_atom(connection, 1, std::uint16_t(std::strlen(name)), name);
    const auto placeCookie = xcb_translate_coordinates(connection, window, root, 0, 0);
    const auto atom = Owned(xcb_intern_atom_reply(connection, atomCookie, nullptr));
    const auto place = Owned(xcb_translate_coordinates_reply(connection, placeCookie, nullptr));
    if (!place)
        return std::nullopt;
    QPoint frame(place->dst_x, place->dst_y);
    if (atom && atom->atom != XCB_ATOM_NONE) {
        const auto extents = Owned(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr));
        // left, right, top, bottom
        if (extents && extents->format == 32 && xcb_get_property_value_length(extents.get()) == 16) {
            const auto *sides = static_cast<const std::uint32_t *>(xcb_get_property_value(extents.get()));
            frame -= QPoint(int(sides[0]), int(sides[2]));
        }
    }
    return frame;
}

// The place along one axis that Qt maps onto native, as it maps a window's
// place: from the screen's origin, which it keeps unscaled, by the factor,
// rounded. The nearest one where no place maps onto native exactly.
int PlaceFor(int native, int origin, qreal factor)
{
    const int guess = int(std::lround((native - origin) / factor)) + origin;
    int best = guess;
    qreal bestMiss = std::numeric_limits<qreal>::max();
    for (int place : {guess, guess - 1, guess + 1}) {
        const qreal miss = std::abs(std::round((place - origin) * factor) + origin - native);
        if (miss < bestMiss) {
            best = place;
            bestMiss = miss;
        }
    }
    return best;
}

} // namespace

QPoint FramePlace(const QWidget *window)
{
    const QPoint logical = window->frameGeometry().topLeft();
    const QWindow *handle = window->windowHandle();
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!handle || !handle->screen() || !x11 || !x11->connection())
        return logical;
    const qreal factor = handle->devicePixelRatio();
    const std::optional<QPoint> native = NativeFramePlace(x11->connection(), xcb_window_t(window->winId()));
    if (!native)
        return logical;
    const QPoint origin = handle->screen()->geometry().topLeft();
    return QPoint(PlaceFor(native->x(), origin.x(), factor), PlaceFor(native->y(), origin.y(), factor));
}

} // namespace korvane
