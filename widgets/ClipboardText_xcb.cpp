// SPDX-License-Identifier: MIT

#include "widgets/ClipboardText.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <poll.h>

namespace korvane {

namespace {

using Clock = std::chrono::steady_clock;
// As long as Qt waits for a clipboard's owner.
constexpr auto OwnerTimeout = std::chrono::seconds(5);

template <class Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply>
ReplyPointer<Reply> Owned(Reply *reply)
{
    return ReplyPointer<Reply>(reply, &std::free);
}

// One transfer of a selection to a window of the reader's own, on a
// connection of its own, so that none of Qt's buffers hold what was offered.
class Transfer
{
public:
    Transfer() : connection(xcb_connect(nullptr, nullptr)) {}
    ~Transfer()
    {
        // Destroying the window ends a transfer cut short: its owner stops
        // at the next chunk it cannot give.
        if (window)
            xcb_destroy_window(connection, window);
        xcb_disconnect(connection);
    }
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    // The text in the selection as target, at most maxBytes of it; nothing
    // when the owner cannot give it in that form (or there is no owner).
    std::optional<std::string> Read(const char *selectionName, const char *targetName, std::size_t maxBytes, bool &more)
    {
        if (xcb_connection_has_error(connection) || !Start())
            return std::nullopt;
        const xcb_atom_t selection = Atom(selectionName), target = Atom(targetName);
        property = Atom("XSEL_DATA");
        incr = Atom("INCR");
        if (!selection || !target || !property || !incr)
            return std::nullopt;
        const auto owner =
            Owned(xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
        if (!owner || owner->owner == XCB_NONE)
            return std::nullopt;
        xcb_convert_selection(connection, window, selection, target, property, XCB_CURRENT_TIME);
        xcb_flush(connection);
        const auto notify = WaitFor(XCB_SELECTION_NOTIFY);
        if (!notify || reinterpret_cast<const xcb_selection_notify_event_t *>(notify.get())->property == XCB_NONE)
            return std::nullopt;

        auto reply = GetProperty(maxBytes, false);
        if (!reply)
            return std::nullopt;
        std::string text;
        if (reply->type != incr) {
            text.assign(static_cast<const char *>(xcb_get_property_value(reply.get())),
                        std::size_t(xcb_get_property_value_length(reply.get())));
            more = reply->bytes_after > 0;
            xcb_delete_property(connection, window, property);
            xcb_flush(connection);
            return text;
        }
        // Chunk by chunk, each asked for by deleting the one before, and no
        // more of them than the text needs.
        xcb_delete_property(connection, window, property);
        xcb_flush(connection);
        for (;;) {
            const auto changed = WaitFor(XCB_PROPERTY_NOTIFY, true);
            if (!changed)
                return text.empty() ? std::nullopt : std::optional<std::string>(text);
            auto chunk = GetProperty(maxBytes - text.size(), true);
            if (!chunk)
                return std::nullopt;
            const std::size_t length = std::size_t(xcb_get_property_value_length(chunk.get()));
            if (length == 0)
                return text;
            text.append(static_cast<const char *>(xcb_get_property_value(chunk.get())), length);
            if (text.size() >= maxBytes || chunk->bytes_after > 0) {
                more = true;
                return text;
            }
        }
    }

private:
    bool Start()
    {
        const xcb_setup_t *setup = xcb_get_setup(connection);
        const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
        if (!screens.rem)
            return false;
        window = xcb_generate_id(connection);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        return true;
    }

    xcb_atom_t Atom(const char *name)
    {
        const auto reply = Owned(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : XCB_NONE;
    }

    ReplyPointer<xcb_get_property_reply_t> GetProperty(std::size_t maxBytes, bool remove)
    {
        // In 32-bit units, as X counts them.
        const std::uint32_t units = std::uint32_t(std::min<std::size_t>((maxBytes + 3) / 4, 0x10000000));
        return Owned(xcb_get_property_reply(
            connection, xcb_get_property(connection, remove, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, units),
            nullptr));
    }

    // The next event of type on the window (a new value of the property, for
    // a property notification), or nothing after the owner's time is up.
    ReplyPointer<xcb_generic_event_t> WaitFor(std::uint8_t type, bool newValue = false)
    {
        const auto deadline = Clock::now() + OwnerTimeout;
        for (;;) {
            while (auto event = Owned(xcb_poll_for_event(connection))) {
                if ((event->response_type & 0x7F) != type)
                    continue;
                if (type == XCB_PROPERTY_NOTIFY) {
                    const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
                    if (notify->atom != property || (newValue && notify->state != XCB_PROPERTY_NEW_VALUE))
                        continue;
                }
                return event;
            }
            if (xcb_connection_has_error(connection))
                return Owned<xcb_generic_event_t>(nullptr);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return Owned<xcb_generic_event_t>(nullptr);
            pollfd wait{xcb_get_file_descriptor(connection), POLLIN, 0};
            poll(&wait, 1, int(left.count()));
        }
    }

    xcb_connection_t *connection;
    xcb_window_t window = 0;
    xcb_atom_t property = XCB_NONE;
    xcb_atom_t incr = XCB_NONE;
};

ClippedText FromQt(QClipboard::Mode mode, qsizetype limit)
{
    ClippedText clipped{QGuiApplication::clipboard()->text(mode)};
    clipped.more = clipped.text.size() > limit;
    clipped.text.truncate(limit);
    return clipped;
}

} // namespace

ClippedText ClipboardText(QClipboard::Mode mode, qsizetype limit)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const bool own = mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
    if (own || QGuiApplication::platformName() != QLatin1String("xcb"))
        return FromQt(mode, limit);
    // Three bytes of UTF-8 at most for each UTF-16 code unit, and one more
    // character to tell that there was more.
    const std::size_t maxBytes = std::size_t(std::max<qsizetype>(limit, 0) + 1) * 3;
    const char *selection = mode == QClipboard::Selection ? "PRIMARY" : "CLIPBOARD";
    for (const char *target : {"UTF8_STRING", "text/plain;charset=utf-8"}) {
        Transfer transfer;
        bool more = false;
        if (std::optional<std::string> bytes = transfer.Read(selection, target, maxBytes, more)) {
            ClippedText clipped{QString::fromUtf8(bytes->data(), qsizetype(bytes->size())), more};
            clipped.more = clipped.more || clipped.text.size() > limit;
            clipped.text.truncate(limit);
            return clipped;
        }
    }
    return FromQt(mode, limit);
}

} // namespace korvane
